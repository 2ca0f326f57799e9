// Commands that help an administrator write statistics.ini: the scrambler both ways and a
// writer for a whole settings file.
#include "apps/ledgerhall-cli/CliInput.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/Scrambler.h"

#include <QFileDevice>

namespace {

// scramble and unscramble: the same work in two directions.
class TransformCommand final : public CliCommand
{
public:
    using Transform = QByteArray (*)(const QByteArray &);

    TransformCommand(const QString &name, const QString &description, Transform transform)
        : CliCommand(name, description)
        , m_transform(transform)
        , m_hex(QStringList{QStringLiteral("hex")},
                QStringLiteral("TEXT and the result are hexadecimal, so that bytes survive a terminal"))
    {
        addOption(m_hex);
        addArgument(QStringLiteral("TEXT"),
                    QStringLiteral("the text (GBK bytes), or '-' for one line of standard input"));
        setDetails(QStringLiteral("Without --hex the result is written as raw bytes. A TEXT that "
                                  "starts with '-' follows '--'."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // "--hex" switches both input and output to hexadecimal, so that bytes survive a terminal.
        const bool hex = parser.isSet(m_hex);
        const QString argument = parser.positionalArguments().front();
        // "-" reads the text from standard input, so that a password stays off the command line.
        const QString text = argument == QLatin1String("-") ? readInputLine() : argument;
        QByteArray input;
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
        const QByteArray output = m_transform(input);
        context.printer.resultBytes(hex ? output.toHex() + '\n' : output);
        return CliExit::Ok;
    }

private:
    Transform m_transform;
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
        // The programs read the file as GBK, so the password is scrambled as GBK bytes too.
        const QString plainPassword = qEnvironmentVariable("MARROWFIELD_DB_PASSWORD");
        const QByteArray password = GbkText::encode(plainPassword);
        if (GbkText::decode(password) != plainPassword)
            return usageError(printer, QStringLiteral("MARROWFIELD_DB_PASSWORD holds characters GBK cannot store"));
        if (password.isEmpty())
            return usageError(printer, QStringLiteral("MARROWFIELD_DB_PASSWORD is not set"));
        const auto opt = [&](const char *name) {
            for (const SettingOption &o : kSettingOptions) {
                if (qstrcmp(o.name, name) == 0) {
                    const QString option = QLatin1String(name);
                    return GbkText::encode(parser.isSet(option) ? parser.value(option)
                                                                : QLatin1String(o.fallback));
                }
            }
            Q_UNREACHABLE();
        };
        const QByteArray section = "ValidDataBase";
        IniFile ini;
        ini.setValue(section, "Provider", "MSDASQL.1");
        ini.setValue(section, "DRIVER", '{' + opt("driver") + '}');
        ini.setValue(section, "ServerName", opt("server"));
        ini.setValue(section, "Database", opt("database"));
        ini.setValue(section, "LogId", opt("user"));
        ini.setValue(section, "PORT", opt("port"));
        ini.setValue(section, "UserName", "admin");
        ini.setValue(section, "KBVersionNo", opt("kb-version"));
        // Scrambled values may hold any byte; a few cannot live in an INI line.
        if (!ini.setValue(section, "LogPassword", ScrambleText(password))) {
            printer.error(QStringLiteral("the scrambled password cannot be stored in an INI line; "
                                         "choose another password"));
            return CliExit::Unstorable;
        }
        if (!ini.setValue(section, "VersionType", ScrambleText(opt("version-type")))) {
            printer.error(QStringLiteral("the scrambled version type cannot be stored in an INI line"));
            return CliExit::Unstorable;
        }
        const QString path = context.iniPath;
        if (!ini.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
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
        ScrambleText));
    commands.push_back(std::make_unique<TransformCommand>(
        QStringLiteral("unscramble"), QStringLiteral("the text behind a scrambled value of statistics.ini"),
        UnscrambleText));
    commands.push_back(std::make_unique<WriteSettingsCommand>());
}
