#include "CliCommand.h"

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
    return commands;
}

void printUsage(const QList<CliCommand> &commands)
{
    QTextStream err(stderr);
    err << "usage: ledgerhall-cli COMMAND [ARGS]\n\ncommands:\n";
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
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    std::fprintf(stderr, "ledgerhall-cli: unknown command '%s'\n", qUtf8Printable(name));
    printUsage(commands);
    return CliExit::Usage;
}
