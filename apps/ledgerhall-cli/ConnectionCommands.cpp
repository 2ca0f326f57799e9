// Checks that the settings in statistics.ini reach the database, the way the desktop programs
// connect at start-up. The password is never printed.

#include "apps/ledgerhall-cli/CliCommand.h"

#include "common/ConsolePrompter.h"
#include "common/uDMMain.h"
#include "common/uSystemInfo.h"

#include <QSqlQuery>

#include <cstdio>

namespace {

void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
}

int checkConnection(const QStringList &args)
{
    QString iniPath;
    if (args.size() == 2 && args.front() == QLatin1String("--ini")) {
        iniPath = args.at(1);
    } else if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: check-connection [--ini PATH]\n");
        return CliExit::Usage;
    }

    ConsolePrompter prompter;
    TSystemInfo systemInfo;
    TDMComPty::Profile profile = TDMComPty::SystemToolsProfile();
    profile.createLogWriter = false;
    profile.iniPath = iniPath;
    TDMComPty dataModule(prompter, {}, profile);
    if (!dataModule.connected()) {
        // The data module has printed the message; the driver's reason helps the administrator.
        if (!dataModule.ConnectError().isEmpty())
            printLine(stderr, QStringLiteral("reason: ") + dataModule.ConnectError());
        return CliExit::Failed;
    }
    QString version;
    QString database;
    {
        QSqlQuery query(dataModule.ADOConParty());
        if (query.exec(QStringLiteral("SELECT version(), current_database()")) && query.next()) {
            version = query.value(0).toString();
            database = query.value(1).toString();
        }
    }
    if (version.isEmpty()) {
        printLine(stderr, QStringLiteral("connected, but the server does not tell its version"));
        return CliExit::Failed;
    }
    printLine(stdout, QStringLiteral("server version: ") + version);
    printLine(stdout, QStringLiteral("database: ") + database);
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> connectionCommands()
{
    return {
        {"check-connection", "[--ini PATH]  (default: statistics.ini beside the program)",
         checkConnection},
    };
}
