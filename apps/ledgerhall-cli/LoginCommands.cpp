// Commands about the login itself.

#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "users/AccessRules.h"

#include "common/Session.h"
#include "common/uSystemInfo.h"

namespace {

// Who the login made us, as the windows see it; the stored password digest stays out.
class WhoamiCommand final : public CliCommand
{
public:
    // Login-gated command that prints the session's login values, and two yes/no judgements, as
    // NAME=VALUE lines on the result stream.
    WhoamiCommand()
        : CliCommand(QStringLiteral("whoami"),
                     QStringLiteral("the login values of the --user, as the windows see them"),
                     CliGate::Login)
    {
        setDetails(QStringLiteral("Prints LoginUserId, LoginUserName, LoginOrgCode, LoginOrgName, "
                                  "LoginParentOrg,\nadministrator and serverMachine as NAME=VALUE lines."));
    }

protected:
    int run(const QCommandLineParser &, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        const TSystemInfo *info = TSystemInfo::instance();
        // With no TSystemInfo instance, userLog stays empty and is passed as it is to the
        // administrator test.
        const QString userLog = info ? info->User.UserLog : QString();
        const TSession &session = Session();
        const auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
        // The session values are appended as they stand, without the printable escaping that other
        // commands apply.
        printer.result(QStringLiteral("LoginUserId=") + session.LoginUserId);
        printer.result(QStringLiteral("LoginUserName=") + session.LoginUserName);
        printer.result(QStringLiteral("LoginOrgCode=") + session.LoginOrgCode);
        printer.result(QStringLiteral("LoginOrgName=") + session.LoginOrgName);
        printer.result(QStringLiteral("LoginParentOrg=") + session.LoginParentOrg);
        // Whether the user is an administrator is judged by TAccessRules from the user's UserLog,
        // not from any session field.
        printer.result(QStringLiteral("administrator=") + yesNo(TAccessRules::IsAdministrator(userLog)));
        // Whether this is the server machine is judged from the session's CurrentServer and
        // LocalIP.
        printer.result(QStringLiteral("serverMachine=") + yesNo(TAccessRules::IsServerMachine(session.CurrentServer, session.LocalIP)));
        return CliExit::Ok;
    }
};

} // namespace

void addLoginCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<WhoamiCommand>());
}
