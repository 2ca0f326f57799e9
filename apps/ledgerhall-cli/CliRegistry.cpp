/*
 * Builds the list of every command and dispatches a command line to one of them. The constructor
 * fills the list through the add functions; their order sets the order of the help listing and,
 * because find returns the first match, which command wins if two share a name. run removes the
 * global options, picks the command by the next word and passes the remaining arguments and the
 * options to its execute. generalHelp builds its text from the same list and from the exit-code
 * table.
 */
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "apps/ledgerhall-cli/CliLogin.h"
#include "apps/ledgerhall-cli/CliPrinter.h"

#include <utility>

namespace {

// None gives an empty mark. Otherwise the mark names the stronger rule, followed by the
// server-machine rule when it applies: "[administrator] " or "[login, server machine] ".
QString gateMark(CliGate gate)
{
    if (gate == CliGate::None)
        return {};
    QStringList rules{GateNeedsAdministrator(gate) ? QStringLiteral("administrator") : QStringLiteral("login")};
    if (GateNeedsServerMachine(gate))
        rules << QStringLiteral("server machine");
    return QLatin1Char('[') + rules.join(QStringLiteral(", ")) + QStringLiteral("] ");
}

} // namespace

// The help command receives the registry itself rather than the list, and it is added first, while
// the later calls are still filling m_commands.
CliRegistry::CliRegistry()
{
    addHelpCommand(m_commands, *this);
    addConnectionCommands(m_commands);
    addLoginCommands(m_commands);
    addSettingsCommands(m_commands);
    addDigestCommands(m_commands);
    addArchiveCommands(m_commands);
    addRecordSetCommands(m_commands);
    addManifestCommands(m_commands);
    addUserCommands(m_commands);
    addBackupCommand(m_commands);
    addRestoreCommand(m_commands);
    addVerifyBackupCommand(m_commands);
    addTidyCommand(m_commands);
    addInitialiseCommand(m_commands);
    addInfoSetCommands(m_commands);
    addCodeSetCommands(m_commands);
    addSysMaintCommands(m_commands);
    addReceivePredecessorCommand(m_commands);
    addDistributionCommands(m_commands);
    addExportPackageCommand(m_commands);
    addInspectPackageCommand(m_commands);
    addIncrementCommands(m_commands);
    addReceivePackageCommand(m_commands);
}

// A linear search with exact QString equality; null when no name matches.
CliCommand *CliRegistry::find(const QString &name) const
{
    for (const auto &command : m_commands) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

QString CliRegistry::generalHelp() const
{
    QString text = QStringLiteral(
        "usage: ledgerhall-cli [--user NAME] [--ini PATH] COMMAND [options] [ARGUMENTS]\n"
        "       ledgerhall-cli help [COMMAND]\n"
        "\n"
        "The command-line companion of the system tools: the same settings file, database,\n"
        "login and rules as the programs.\n"
        "\n"
        "global options (before the command):\n");
    text += CliPrinter::table({
        {QStringLiteral("--user NAME"),
         QStringLiteral("log in as NAME; needed by the commands marked [login] or [administrator]. "
                        "The password comes from MARROWFIELD_PASSWORD or a prompt without echo, "
                        "never from the command line.")},
        {QStringLiteral("--ini PATH"),
         QStringLiteral("the settings file every command uses (default: statistics.ini beside the "
                        "program); it may also follow the command.")},
        {QStringLiteral("-h, --help"), QStringLiteral("this help")},
    });
    text += QStringLiteral("\ncommands:\n");
    QList<std::pair<QString, QString>> rows;
    for (const auto &command : m_commands)
        rows.append({command->name(), gateMark(command->gate()) + command->description()});
    text += CliPrinter::table(rows);
    rows.clear();
    for (const CliExit::Code &code : CliExit::kCodes)
        rows.append({QStringLiteral("%1 %2").arg(code.code).arg(QLatin1String(code.name)),
                     QString::fromUtf8(code.meaning)});
    text += QStringLiteral("\nexit codes:\n") + CliPrinter::table(rows);
    text += QStringLiteral("\n'ledgerhall-cli help COMMAND' or 'ledgerhall-cli COMMAND --help' tells a "
                           "command's arguments and options.\n");
    return text;
}

// Only options placed before the command are taken here; anything after the command name stays in
// arguments for the command's own parser.
int CliRegistry::run(QStringList arguments, CliPrinter &printer) const
{
    const auto usage = [&](const QString &error) {
        printer.error(error);
        printer.message(QStringLiteral("usage: ledgerhall-cli [--user NAME] [--ini PATH] COMMAND "
                                       "[options] [ARGUMENTS]"));
        printer.message(QStringLiteral("(ledgerhall-cli help lists the commands)"));
        return CliExit::Usage;
    };
    // With no arguments the help goes to standard error with the usage code; chopped(1) drops the
    // text's last newline because message adds one.
    if (arguments.isEmpty()) {
        printer.message(generalHelp().chopped(1));
        return CliExit::Usage;
    }
    CliGlobalOptions options;
    QString optionError;
    if (!TakeGlobalOptions(arguments, options, optionError))
        return usage(optionError);
    // For example "ledgerhall-cli --user ann" with no command after it.
    if (arguments.isEmpty())
        return usage(QStringLiteral("no command"));
    const QString name = arguments.takeFirst();
    // "-h" arrives here because TakeGlobalOptions stops at words that do not start with "--", and
    // "--help" because it stops there explicitly. This help goes to standard output and counts as
    // success.
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printer.resultBytes(generalHelp().toUtf8());
        return CliExit::Ok;
    }
    CliCommand *command = find(name);
    if (!command)
        return usage(QStringLiteral("unknown command '%1'").arg(name));
    return command->execute(arguments, options, printer);
}
