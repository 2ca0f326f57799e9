/*
 * Gives two pure tests (administrator, server machine), versions of them that tell the user on
 * refusal, and Check, which combines both in a fixed order.
 */
#include "users/AccessRules.h"

#include "users/LoginValues.h"
#include "common/Prompter.h"

bool TAccessRules::IsAdministrator(const QString &userLog)
{
    return userLog == QLatin1String(kAdministratorUserId);
}

bool TAccessRules::IsServerMachine(const QString &currentServer, const QString &localIp)
{
    if (currentServer == QLatin1String("127.0.0.1"))
        return true;
    // The emptiness test keeps an empty server setting from matching an unknown (empty) local
    // address.
    return !localIp.isEmpty() && currentServer == localIp;
}

bool TAccessRules::CheckAdministrator(const QString &userLog, IPrompter &prompter)
{
    if (IsAdministrator(userLog))
        return true;
    prompter.ShowInfo(kAdministratorOnlyMessage);
    return false;
}

bool TAccessRules::CheckServerMachine(const QString &currentServer, const QString &localIp,
                                      IPrompter &prompter)
{
    if (IsServerMachine(currentServer, localIp))
        return true;
    prompter.ShowInfo(kServerOnlyMessage);
    return false;
}

bool TAccessRules::Check(bool administratorOnly, bool serverMachineOnly, const QString &userLog,
                         const QString &currentServer, const QString &localIp, IPrompter &prompter)
{
    // Short-circuits: a refused administrator check returns before the machine check, so only one
    // message is shown.
    if (administratorOnly && !CheckAdministrator(userLog, prompter))
        return false;
    return !serverMachineOnly || CheckServerMachine(currentServer, localIp, prompter);
}
