// Commands that help an administrator write statistics.ini: the scrambler both ways and a
// writer for a whole settings file.
#include "apps/ledgerhall-cli/CliCommand.h"

#include "common/GbkText.h"
#include "common/Scrambler.h"
#include "common/SettingsFile.h"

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
    const QString password = qEnvironmentVariable("MARROWFIELD_DB_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "MARROWFIELD_DB_PASSWORD is not set\n");
        return CliExit::Usage;
    }
    const auto opt = [&](const char *name, const char *fallback) {
        return options->value(QLatin1String(name), QLatin1String(fallback));
    };
    // In the order the file has always been written; what each key means and how it is
    // stored (the password and the kind scrambled, everything as GBK) is the settings table's.
    const struct
    {
        TSettingKey key;
        QString value;
        const char *source; // named in the message when the value cannot be stored
    } values[] = {
        {TSettingKey::Provider, QStringLiteral("MSDASQL.1"), "the provider"},
        {TSettingKey::Driver,
         QLatin1Char('{') + opt("driver", "KingbaseES 6 ODBC driver") + QLatin1Char('}'), "--driver"},
        {TSettingKey::ServerName, opt("server", "127.0.0.1"), "--server"},
        {TSettingKey::Database, opt("database", "TARNBROOK"), "--database"},
        {TSettingKey::LogId, opt("user", "ADMIN"), "--user"},
        {TSettingKey::Port, opt("port", "54321"), "--port"},
        {TSettingKey::UserName, QStringLiteral("admin"), "the user name"},
        {TSettingKey::KBVersionNo, opt("kb-version", "6.1"), "--kb-version"},
        {TSettingKey::LogPassword, password, "MARROWFIELD_DB_PASSWORD"},
        {TSettingKey::VersionType, opt("version-type", "vtSingle"), "--version-type"},
    };
    TSettingsFile settings;
    for (const auto &v : values) {
        switch (settings.SetValue(v.key, v.value)) {
        case TSettingWrite::Stored:
            break;
        case TSettingWrite::NotGbk:
            std::fprintf(stderr, "%s holds characters GBK cannot store\n", v.source);
            return CliExit::Usage;
        case TSettingWrite::NotInLine:
            // Scrambled values may hold any byte; a few cannot live in an INI line.
            std::fprintf(stderr, "%s cannot be stored in an INI line%s\n", v.source,
                         v.key == TSettingKey::LogPassword ? "; choose another password" : "");
            return 3;
        }
    }
    const QString path = options->value(QStringLiteral("ini"));
    if (!settings.Save(path)) {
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
