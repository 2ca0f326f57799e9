#pragma once

#include <QString>

class IPrompter;

// The two rules that gate the administrator's functions, shared by the main window and the
// command-line companion so that both refuse exactly the same things.
class TAccessRules
{
public:
    static inline const QString kAdministratorOnlyMessage =
        QStringLiteral("当前模块只有管理员可以进行维护");
    static inline const QString kServerOnlyMessage = QStringLiteral("当前操作必须在服务器端操作");

    // The administrator is the user whose stored identifier is exactly "admin" (case counts:
    // a user stored as "Admin" is an ordinary user).
    static bool IsAdministrator(const QString &userLog);
    // The configured database server is this machine: exactly "127.0.0.1", or the machine's own
    // address. Names such as "localhost" or "(local)" do not count. An unknown address (empty)
    // never matches.
    static bool IsServerMachine(const QString &currentServer, const QString &localIp);

    // The same checks that tell the user when they refuse.
    static bool CheckAdministrator(const QString &userLog, IPrompter &prompter);
    static bool CheckServerMachine(const QString &currentServer, const QString &localIp,
                                   IPrompter &prompter);
    // Both, as a command that needs them asks: the administrator first, then the machine.
    // Only the first refusal is said.
    static bool Check(bool administratorOnly, bool serverMachineOnly, const QString &userLog,
                      const QString &currentServer, const QString &localIp, IPrompter &prompter);
};
