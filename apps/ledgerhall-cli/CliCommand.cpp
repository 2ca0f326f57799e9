/*
 * Builds each command's usage and help text from the options and arguments its constructor
 * registered, and runs it. execute parses what follows the command's name with QCommandLineParser,
 * adding --ini and --help, checks the positional count, merges a command-level --ini into the
 * global options, and then runs directly for gate None or after a CliSession login for every other
 * gate. Registration has to be finished before execute or helpText is called, since both read the
 * same lists.
 */
#include "apps/ledgerhall-cli/CliCommand.h"

#include "apps/ledgerhall-cli/CliLogin.h"
#include "apps/ledgerhall-cli/CliPrinter.h"

#include <algorithm>
#include <utility>

namespace {

// A function-local static, so one and the same option object is added to the parser and later
// asked with isSet and values.
const QCommandLineOption &iniOption()
{
    static const QCommandLineOption option(
        QStringList{QStringLiteral("ini")},
        QStringLiteral("the settings file (default: $MARROWFIELD_INI, else statistics.ini beside the program); "
                       "the same as --ini before the command"),
        QStringLiteral("PATH"));
    return option;
}

const QCommandLineOption &helpOption()
{
    static const QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("this help"));
    return option;
}

// For example, names {"h", "help"} give "-h, --help", and "ini" with value name PATH gives "--ini
// PATH".
QString optionSyntax(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString syntax = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        syntax += QLatin1Char(' ') + option.valueName();
    return syntax;
}

QString loginText(CliGate gate)
{
    if (gate == CliGate::None)
        return QStringLiteral("none; any --user is refused");
    QString text = QStringLiteral("--user NAME before the command (the password from "
                                  "MARROWFIELD_PASSWORD or a prompt without echo)");
    if (GateNeedsAdministrator(gate))
        text += QStringLiteral("; the administrator only");
    if (GateNeedsServerMachine(gate))
        text += QStringLiteral("; only on the database server's machine");
    return text;
}

} // namespace

CliCommand::CliCommand(QString name, QString description, CliGate gate)
    : m_name(std::move(name))
    , m_description(std::move(description))
    , m_gate(gate)
{
}

CliCommand::~CliCommand() = default;

void CliCommand::addOption(const QCommandLineOption &option)
{
    m_options.append(option);
}

void CliCommand::addArgument(const QString &name, const QString &description, bool optional)
{
    m_arguments.append({name, description, optional});
}

void CliCommand::addExitCode(int code)
{
    m_extraExitCodes.append(code);
}

// For example, archive-pack (gate None, no options, FOLDER ARCHIVE and optional LEVEL) gives
// "usage: ledgerhall-cli [--ini PATH] archive-pack FOLDER ARCHIVE [LEVEL]".
QString CliCommand::usageLine() const
{
    QString line = QStringLiteral("usage: ledgerhall-cli ");
    if (m_gate != CliGate::None)
        line += QStringLiteral("--user NAME ");
    line += QStringLiteral("[--ini PATH] ") + m_name;
    if (!m_options.isEmpty())
        line += QStringLiteral(" [options]");
    for (const Argument &argument : m_arguments)
        line += argument.optional ? QStringLiteral(" [%1]").arg(argument.name)
                                  : QLatin1Char(' ') + argument.name;
    return line;
}

QString CliCommand::helpText() const
{
    QString text = usageLine() + QStringLiteral("\n\n") + m_description + QLatin1Char('\n');
    if (!m_details.isEmpty())
        text += QLatin1Char('\n') + m_details + QLatin1Char('\n');
    text += QStringLiteral("\nlogin: ") + loginText(m_gate) + QLatin1Char('\n');
    if (!m_arguments.isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const Argument &argument : m_arguments)
            rows.append({argument.name, argument.description});
        text += QStringLiteral("\narguments:\n") + CliPrinter::table(rows);
    }
    QList<std::pair<QString, QString>> rows;
    // --ini and --help are appended after the command's own options, so every help lists them
    // last.
    for (const QCommandLineOption &option : m_options + QList<QCommandLineOption>{iniOption(), helpOption()})
        rows.append({optionSyntax(option), option.description()});
    text += QStringLiteral("\noptions:\n") + CliPrinter::table(rows);
    rows.clear();
    for (const CliExit::Code &code : CliExit::kCodes) {
        // Codes 0 to 2 are always listed; a higher one, such as Unstorable (3), only when the
        // command named it with addExitCode.
        if (code.code <= CliExit::Usage || m_extraExitCodes.contains(code.code))
            rows.append({QString::number(code.code) + QLatin1Char(' ') + QLatin1String(code.name),
                         QString::fromUtf8(code.meaning)});
    }
    text += QStringLiteral("\nexit codes:\n") + CliPrinter::table(rows);
    return text;
}

int CliCommand::usageError(CliPrinter &printer, const QString &text) const
{
    printer.error(text);
    printer.message(usageLine());
    printer.message(QStringLiteral("(ledgerhall-cli help %1 tells more)").arg(m_name));
    return CliExit::Usage;
}

int CliCommand::execute(const QStringList &arguments, const CliGlobalOptions &global,
                        CliPrinter &printer)
{
    QCommandLineParser parser;
    parser.addOptions(m_options);
    parser.addOption(iniOption());
    parser.addOption(helpOption());
    // The first entry stands for the program; the parser skips it.
    if (!parser.parse(QStringList{m_name} + arguments))
        return usageError(printer, parser.errorText());
    if (parser.isSet(helpOption())) {
        // Help goes to the result output and ends with Ok, before any count check or login.
        printer.resultBytes(helpText().toUtf8());
        return CliExit::Ok;
    }

    const QStringList positional = parser.positionalArguments();
    const auto required = std::count_if(m_arguments.cbegin(), m_arguments.cend(),
                                        [](const Argument &a) { return !a.optional; });
    // Optional arguments follow the required ones, so the first missing one sits at index
    // positional.size(): one word given to archive-pack reports "ARCHIVE is missing".
    if (positional.size() < required)
        return usageError(printer, QStringLiteral("%1 is missing").arg(m_arguments.at(positional.size()).name));
    if (positional.size() > m_arguments.size())
        return usageError(printer, QStringLiteral("unexpected argument '%1'").arg(positional.at(m_arguments.size())));

    CliGlobalOptions options = global;
    if (parser.isSet(iniOption())) {
        // --ini both before and after the command, or twice after it, is refused rather than one
        // silently winning.
        if (!options.iniPath.isEmpty() || parser.values(iniOption()).size() > 1)
            return usageError(printer, QStringLiteral("--ini given twice"));
        options.iniPath = parser.value(iniOption());
        // An empty value is refused because an empty iniPath already means the default settings
        // file.
        if (options.iniPath.isEmpty())
            return usageError(printer, QStringLiteral("--ini needs a value"));
    }
    const CliContext context{printer, options.user, options.iniPath};

    if (m_gate == CliGate::None) {
        // A command without a gate refuses a --user, so no password is asked for nothing.
        if (!options.user.isEmpty())
            return usageError(printer, QStringLiteral("'%1' takes no login").arg(m_name));
        return run(parser, context);
    }
    // The session stays in scope while run works; when Open answers anything but Ok, that code is
    // returned and run never starts.
    CliSession session(printer);
    const int opened = session.Open(m_gate, options);
    return opened == CliExit::Ok ? run(parser, context) : opened;
}
