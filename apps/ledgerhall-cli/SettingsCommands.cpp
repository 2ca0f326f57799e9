// Commands that help an administrator write statistics.ini: the scrambler both ways and a
// writer for a whole settings file.
#include "apps/ledgerhall-cli/CliInput.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/GbkText.h"
#include "common/Scrambler.h"
#include "common/SettingsFile.h"


namespace {

// scramble and unscramble: the same work in two directions. What goes in differs: scramble
// takes a text, unscramble the scrambled bytes, which may hold any byte value (line ends too),
// so its "-" takes standard input whole and exactly: "scramble TEXT | unscramble -" gives TEXT
// back.
class TransformCommand final : public CliCommand
{
public:
    using Transform = QByteArray (*)(const QByteArray &);
    enum class Input { Text, ScrambledBytes };

    TransformCommand(const QString &name, const QString &description, Transform transform, Input input)
        : CliCommand(name, description)
        , m_transform(transform)
        , m_input(input)
        , m_hex(QStringList{QStringLiteral("hex")},
                QStringLiteral("TEXT and the result are hexadecimal, so that bytes survive a terminal"))
    {
        addOption(m_hex);
        addArgument(QStringLiteral("TEXT"),
                    input == Input::Text
                        ? QStringLiteral("the text (GBK bytes), or '-' for one line of standard input")
                        : QStringLiteral("the scrambled text (GBK bytes), or '-' for all of standard input "
                                         "as it is (one line with --hex)"));
        setDetails(QStringLiteral("Without --hex the result is written as raw bytes. A TEXT that "
                                  "starts with '-' follows '--'."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // "--hex" switches both input and output to hexadecimal, so that bytes survive a terminal.
        const bool hex = parser.isSet(m_hex);
        const QString argument = parser.positionalArguments().front();
        // "-" reads from standard input, so that a password stays off the command line.
        const bool fromInput = argument == QLatin1String("-");
        QByteArray input;
        if (fromInput && !hex && m_input == Input::ScrambledBytes) {
            input = readInputBytes(); // bytes, not text: nothing to decode or check
        } else {
            const QString text = fromInput ? readInputLine() : argument;
            if (hex) {
                const QByteArray raw = text.toLatin1();
                input = QByteArray::fromHex(raw);
                if (input.toHex() != raw.toLower())
                    return usageError(context.printer, QStringLiteral("TEXT is not hexadecimal"));
            } else {
                // A '?' in place of a character would be scrambled and stored without a word.
                if (!fitsGbk(text))
                    return usageError(context.printer, QStringLiteral("TEXT holds characters that GBK cannot store"));
                input = GbkText::encode(text);
            }
        }
        const QByteArray output = m_transform(input);
        context.printer.resultBytes(hex ? output.toHex() + '\n' : output);
        return CliExit::Ok;
    }

private:
    Transform m_transform;
    Input m_input;
    QCommandLineOption m_hex;
};

// One option of write-settings: its name, what it sets and the value written without it.
struct SettingOption
{
    const char *name;
    const char *valueName;
    const char *fallback;
    const char *description;
};

constexpr SettingOption kSettingOptions[] = {
    {"server", "HOST", "127.0.0.1", "the database server (ServerName)"},
    {"port", "PORT", "54321", "its port (PORT)"},
    {"database", "NAME", "TARNBROOK", "the database (Database)"},
    {"user", "LOGIN", "ADMIN", "the database login (LogId); not the global --user"},
    {"driver", "NAME", "KingbaseES 6 ODBC driver", "the ODBC driver's name, without braces (DRIVER)"},
    {"version-type", "NAME", "vtSingle", "the deployment kind (VersionType, stored scrambled)"},
    {"kb-version", "NO", "6.1", "the server's version number (KBVersionNo)"},
};

class WriteSettingsCommand final : public CliCommand
{
public:
    WriteSettingsCommand()
        : CliCommand(QStringLiteral("write-settings"),
                     QStringLiteral("writes a whole settings file (section ValidDataBase) for --ini PATH"))
    {
        for (const SettingOption &o : kSettingOptions)
            addOption(QCommandLineOption(QStringList{QLatin1String(o.name)},
                                         QStringLiteral("%1; default %2")
                                             .arg(QLatin1String(o.description), QLatin1String(o.fallback)),
                                         QLatin1String(o.valueName)));
        setDetails(QStringLiteral("--ini PATH names the file to write (owner read/write only). The "
                                  "database password is\ntaken from $MARROWFIELD_DB_PASSWORD and "
                                  "stored scrambled."));
        addExitCode(CliExit::Unstorable);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        if (context.iniPath.isEmpty())
            return usageError(printer, QStringLiteral("write-settings needs --ini PATH"));
        const QString password = qEnvironmentVariable("MARROWFIELD_DB_PASSWORD");
        if (password.isEmpty())
            return usageError(printer, QStringLiteral("MARROWFIELD_DB_PASSWORD is not set"));
        const auto opt = [&](const char *name) -> QString {
            for (const SettingOption &o : kSettingOptions) {
                if (qstrcmp(o.name, name) == 0) {
                    const QString option = QLatin1String(name);
                    return parser.isSet(option) ? parser.value(option) : QLatin1String(o.fallback);
                }
            }
            Q_UNREACHABLE();
        };
        // In the order the file has always been written; what each key means and how it is
        // stored (the password and the kind scrambled, everything as GBK) is the settings table's.
        const struct
        {
            TSettingKey key;
            QString value;
            QString source; // named in the message when the value cannot be stored
        } values[] = {
            {TSettingKey::Provider, QStringLiteral("MSDASQL.1"), QStringLiteral("the provider")},
            {TSettingKey::Driver, QLatin1Char('{') + opt("driver") + QLatin1Char('}'), QStringLiteral("--driver")},
            {TSettingKey::ServerName, opt("server"), QStringLiteral("--server")},
            {TSettingKey::Database, opt("database"), QStringLiteral("--database")},
            {TSettingKey::LogId, opt("user"), QStringLiteral("--user")},
            {TSettingKey::Port, opt("port"), QStringLiteral("--port")},
            {TSettingKey::UserName, QStringLiteral("admin"), QStringLiteral("the user name")},
            {TSettingKey::KBVersionNo, opt("kb-version"), QStringLiteral("--kb-version")},
            {TSettingKey::LogPassword, password, QStringLiteral("MARROWFIELD_DB_PASSWORD")},
            {TSettingKey::VersionType, opt("version-type"), QStringLiteral("--version-type")},
        };
        // A line break would end the settings line early: the value would come back cut short
        // (or as a key of its own), so it is refused before anything is written.
        for (const auto &v : values) {
            if (v.value.contains(QLatin1Char('\n')) || v.value.contains(QLatin1Char('\r')))
                return usageError(printer, v.source + QStringLiteral(" holds a line break, which a settings "
                                                                     "line cannot hold"));
        }
        TSettingsFile settings;
        for (const auto &v : values) {
            switch (settings.SetValue(v.key, v.value)) {
            case TSettingWrite::Stored:
                break;
            case TSettingWrite::NotGbk:
                return usageError(printer, v.source + QStringLiteral(" holds characters GBK cannot store"));
            case TSettingWrite::NotInLine:
                // Scrambled values may hold any byte; a few cannot live in an INI line.
                printer.error(v.source + QStringLiteral(" cannot be stored in an INI line")
                              + (v.key == TSettingKey::LogPassword ? QStringLiteral("; choose another password")
                                                                   : QString()));
                return CliExit::Unstorable;
            }
        }
        const QString path = context.iniPath;
        if (!settings.Save(path)) {
            printer.error(QStringLiteral("cannot write %1").arg(path));
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }
};

} // namespace

void addSettingsCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<TransformCommand>(
        QStringLiteral("scramble"), QStringLiteral("scrambles a text as statistics.ini stores secrets"),
        ScrambleText, TransformCommand::Input::Text));
    commands.push_back(std::make_unique<TransformCommand>(
        QStringLiteral("unscramble"), QStringLiteral("the text behind a scrambled value of statistics.ini"),
        UnscrambleText, TransformCommand::Input::ScrambledBytes));
    commands.push_back(std::make_unique<WriteSettingsCommand>());
}
