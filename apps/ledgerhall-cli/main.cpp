#include "apps/ledgerhall-cli/CliCommand.h"
#include "apps/ledgerhall-cli/CliLogin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QList<CliCommand> allCommands()
{
    QList<CliCommand> commands;
    commands += settingsCommands();
    commands += connectionCommands();
    commands += digestCommands();
    commands += archiveCommands();
    commands += recordSetCommands();
    commands += loginCommands();
    return commands;
}

void printUsage(const QList<CliCommand> &commands)
{
    QTextStream err(stderr);
    err << "usage: ledgerhall-cli [--user NAME] [--ini PATH] COMMAND [ARGS]\n\n"
           "Commands that act on the database log in as NAME (the password from\n"
           "MARROWFIELD_PASSWORD or a prompt) and follow the system tools' rules.\n\ncommands:\n";
    for (const CliCommand &c : commands)
        err << "  " << c.name << ' ' << c.usage << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ledgerhall-cli"));
    const QList<CliCommand> commands = allCommands();
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.front() == QLatin1String("--help")) {
        printUsage(commands);
        return args.isEmpty() ? CliExit::Usage : CliExit::Ok;
    }
    CliGlobalOptions options;
    QString optionError;
    if (!TakeGlobalOptions(args, options, optionError) || args.isEmpty()) {
        std::fprintf(stderr, "ledgerhall-cli: %s\n",
                     qUtf8Printable(optionError.isEmpty() ? QStringLiteral("no command") : optionError));
        printUsage(commands);
        return CliExit::Usage;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands) {
        if (name != QLatin1String(c.name))
            continue;
        if (c.gate == CliGate::None) {
            if (options.any) {
                std::fprintf(stderr, "ledgerhall-cli: '%s' takes no login or global settings\n",
                             c.name);
                return CliExit::Usage;
            }
            return c.run(args);
        }
        CliSession session;
        const int opened = session.Open(c.gate, options);
        return opened == CliExit::Ok ? c.run(args) : opened;
    }
    std::fprintf(stderr, "ledgerhall-cli: unknown command '%s'\n", qUtf8Printable(name));
    printUsage(commands);
    return CliExit::Usage;
}
