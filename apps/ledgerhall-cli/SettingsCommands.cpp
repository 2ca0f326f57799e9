// Commands that help an administrator write statistics.ini: the scrambler both ways and a
// writer for a whole settings file.
#include "apps/ledgerhall-cli/CliCommand.h"

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/Scrambler.h"

#include <QFileDevice>
#include <QHash>

#include <cstdio>
#include <optional>

namespace {

void writeBytes(const QByteArray &bytes, bool hex)
{
    const QByteArray out = hex ? bytes.toHex() + '\n' : bytes;
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fflush(stdout);
}

// "--hex" switches both input and output to hexadecimal, so that bytes survive a terminal.
int runTransform(const QStringList &args, QByteArray (*transform)(const QByteArray &))
{
    QStringList rest = args;
    const bool hex = rest.removeAll(QStringLiteral("--hex")) > 0;
    if (rest.size() != 1) {
        std::fprintf(stderr, "expected exactly one TEXT argument\n");
        return CliExit::Usage;
    }
    // "-" reads the text from standard input, so that a password stays off the command line.
    const QString text = rest.front() == QLatin1String("-") ? readInputLine() : rest.front();
    QByteArray input;
    if (hex) {
        const QByteArray raw = text.toLatin1();
        input = QByteArray::fromHex(raw);
        if (input.toHex() != raw.toLower()) {
            std::fprintf(stderr, "TEXT is not hexadecimal\n");
            return CliExit::Usage;
        }
    } else {
        // A '?' in place of a character would be scrambled and stored without a word.
        if (!fitsGbk(text)) {
            std::fprintf(stderr, "TEXT holds characters that GBK cannot store\n");
            return CliExit::Usage;
        }
        input = GbkText::encode(text);
    }
    writeBytes(transform(input), hex);
    return CliExit::Ok;
}

// Parses "--name value" pairs; answers nothing on a stray argument.
std::optional<QHash<QString, QString>> parseOptions(const QStringList &args)
{
    QHash<QString, QString> options;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!args[i].startsWith(QLatin1String("--")) || i + 1 >= args.size())
            return std::nullopt;
        options.insert(args[i].mid(2), args[i + 1]);
    }
    return options;
}

int writeSettings(const QStringList &args)
{
    const auto options = parseOptions(args);
    if (!options || !options->contains(QStringLiteral("ini"))) {
        std::fprintf(stderr, "usage: write-settings --ini PATH [--server HOST] [--port PORT] "
                             "[--database NAME] [--user LOGIN] [--driver NAME] "
                             "[--version-type NAME] [--kb-version NO]\n"
                             "the password is taken from $MARROWFIELD_DB_PASSWORD\n");
        return CliExit::Usage;
    }
    // The programs read the file as GBK, so the password is scrambled as GBK bytes too.
    const QString plainPassword = qEnvironmentVariable("MARROWFIELD_DB_PASSWORD");
    const QByteArray password = GbkText::encode(plainPassword);
    if (GbkText::decode(password) != plainPassword) {
        std::fprintf(stderr, "MARROWFIELD_DB_PASSWORD holds characters GBK cannot store\n");
        return CliExit::Usage;
    }
    if (password.isEmpty()) {
        std::fprintf(stderr, "MARROWFIELD_DB_PASSWORD is not set\n");
        return CliExit::Usage;
    }
    const auto opt = [&](const char *name, const char *fallback) {
        return GbkText::encode(options->value(QLatin1String(name), QLatin1String(fallback)));
    };
    const QByteArray section = "ValidDataBase";
    IniFile ini;
    ini.setValue(section, "Provider", "MSDASQL.1");
    ini.setValue(section, "DRIVER", '{' + opt("driver", "KingbaseES 6 ODBC driver") + '}');
    ini.setValue(section, "ServerName", opt("server", "127.0.0.1"));
    ini.setValue(section, "Database", opt("database", "TARNBROOK"));
    ini.setValue(section, "LogId", opt("user", "ADMIN"));
    ini.setValue(section, "PORT", opt("port", "54321"));
    ini.setValue(section, "UserName", "admin");
    ini.setValue(section, "KBVersionNo", opt("kb-version", "6.1"));
    // Scrambled values may hold any byte; a few cannot live in an INI line.
    if (!ini.setValue(section, "LogPassword", ScrambleText(password))) {
        std::fprintf(stderr, "the scrambled password cannot be stored in an INI line; "
                             "choose another password\n");
        return 3;
    }
    if (!ini.setValue(section, "VersionType", ScrambleText(opt("version-type", "vtSingle")))) {
        std::fprintf(stderr, "the scrambled version type cannot be stored in an INI line\n");
        return 3;
    }
    const QString path = options->value(QStringLiteral("ini"));
    if (!ini.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> settingsCommands()
{
    return {
        {"scramble", "[--hex] TEXT|-", [](const QStringList &a) { return runTransform(a, ScrambleText); }},
        {"unscramble", "[--hex] TEXT|-",
         [](const QStringList &a) { return runTransform(a, UnscrambleText); }},
        {"write-settings", "--ini PATH [--server HOST] [--port PORT] ... (password from "
                           "$MARROWFIELD_DB_PASSWORD)",
         writeSettings},
    };
}
