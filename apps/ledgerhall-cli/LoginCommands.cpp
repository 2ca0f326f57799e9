// Commands about the login itself.

#include "apps/ledgerhall-cli/CliCommand.h"

#include "users/AccessRules.h"

#include "common/Session.h"
#include "common/uSystemInfo.h"

#include <cstdio>

namespace {

void printLine(const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
}

// Who the login made us, as the windows see it; the stored password digest stays out.
int whoami(const QStringList &args)
{
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: --user NAME whoami\n");
        return CliExit::Usage;
    }
    const TSystemInfo *info = TSystemInfo::instance();
    const QString userLog = info ? info->User.UserLog : QString();
    const TSession &session = Session();
    const auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    printLine(QStringLiteral("LoginUserId=") + session.LoginUserId);
    printLine(QStringLiteral("LoginUserName=") + session.LoginUserName);
    printLine(QStringLiteral("LoginOrgCode=") + session.LoginOrgCode);
    printLine(QStringLiteral("LoginOrgName=") + session.LoginOrgName);
    printLine(QStringLiteral("LoginParentOrg=") + session.LoginParentOrg);
    printLine(QStringLiteral("administrator=") + yesNo(TAccessRules::IsAdministrator(userLog)));
    printLine(QStringLiteral("serverMachine=")
              + yesNo(TAccessRules::IsServerMachine(session.CurrentServer, session.LocalIP)));
    std::fflush(stdout);
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> loginCommands()
{
    return {
        {"whoami", "(with --user NAME: the login values of that user)", whoami, CliGate::Login},
    };
}
