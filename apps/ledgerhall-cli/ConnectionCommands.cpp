// Checks that the settings in statistics.ini reach the database, the way the desktop programs
// connect at start-up. The password is never printed.

#include "apps/ledgerhall-cli/CliLogin.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/uDMMain.h"
#include "common/uSystemInfo.h"

#include <QSqlQuery>

namespace {

// Built without a gate argument; it tests the settings without logging in.
class CheckConnectionCommand final : public CliCommand
{
public:
    CheckConnectionCommand()
        : CliCommand(QStringLiteral("check-connection"),
                     QStringLiteral("connects with the settings file as the programs do and prints the "
                                    "server's version and the database"))
    {
        setDetails(QStringLiteral("Needs no login: it checks the settings themselves. A refused "
                                  "connection prints the driver's reason, never the password."));
    }

protected:
    // It builds its own TSystemInfo and data module as locals, so both are released when run
    // returns: the data module first, then the system info.
    int run(const QCommandLineParser &, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        if (!SettingsFileFound(context.iniPath, printer))
            return CliExit::Failed;
        TSystemInfo systemInfo;
        TDMComPty::Profile profile = TDMComPty::SystemToolsProfile();
        // The check turns off the log writer that the system-tools profile would otherwise create.
        profile.createLogWriter = false;
        profile.iniPath = context.iniPath;
        TDMComPty dataModule(printer.prompter(), {}, profile);
        // A failed connection prints the driver's text only when there is one; the password is
        // never part of the output.
        if (!dataModule.connected()) {
            // The data module has printed the message; the driver's reason helps the administrator.
            if (!dataModule.ConnectError().isEmpty())
                printer.message(QStringLiteral("reason: ") + dataModule.ConnectError());
            return CliExit::Failed;
        }
        QString version;
        QString database;
        {
            // The block ends the query before the results are printed and before the connection
            // goes away.
            QSqlQuery query(dataModule.ADOConParty());
            // version() and current_database() are standard PostgreSQL functions. A failed query
            // or an empty result leaves version empty, and the check below treats that as a
            // failure.
            if (query.exec(QStringLiteral("SELECT version(), current_database()")) && query.next()) {
                version = query.value(0).toString();
                database = query.value(1).toString();
            }
        }
        if (version.isEmpty()) {
            printer.message(QStringLiteral("connected, but the server does not tell its version"));
            return CliExit::Failed;
        }
        printer.result(QStringLiteral("server version: ") + version);
        printer.result(QStringLiteral("database: ") + database);
        return CliExit::Ok;
    }
};

} // namespace

// Adds only check-connection.
void addConnectionCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<CheckConnectionCommand>());
}
