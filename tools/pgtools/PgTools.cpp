/*
 * Turns the vendor-style command line of the dump and restore front ends into a TPgSwitches, finds
 * the PostgreSQL program that does the work, and rebuilds the connection switches for it.
 * ParsePgSwitches runs first; its result feeds PgConnectionArguments. FindPgProgram depends only
 * on the environment and the filesystem. When ParsePgSwitches returns nullopt, the reason is in
 * the error string instead.
 */
#include "tools/pgtools/PgTools.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

std::optional<TPgSwitches> ParsePgSwitches(const QStringList &arguments, bool forRestore, QString &error)
{
    TPgSwitches switches;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // -W is refused in either mode. A -W that follows a value switch is taken as that switch's
        // value, so it never reaches this check.
        if (word == QLatin1String("-W")) {
            error = QStringLiteral("a password is never taken from the command line: set PGPASSWORD or PGPASSFILE");
            return std::nullopt;
        }
        if (forRestore && word == QLatin1String("-c")) {
            switches.clean = true;
            continue;
        }
        if (forRestore && word == QLatin1String("-l")) {
            switches.list = true;
            continue;
        }
        // target points at the field that the next argument fills. -f exists only for the dump and
        // -d only for the restore, so "-d" in dump mode falls through to the unknown-switch
        // refusal.
        QString *target = nullptr;
        if (word == QLatin1String("-h"))
            target = &switches.host;
        else if (word == QLatin1String("-p"))
            target = &switches.port;
        else if (word == QLatin1String("-U"))
            target = &switches.user;
        else if (!forRestore && word == QLatin1String("-f"))
            target = &switches.file;
        else if (forRestore && word == QLatin1String("-d"))
            target = &switches.database;
        if (target) {
            // A value switch given as the last word, as in "-U" alone, has no value to take.
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("the switch %1 needs a value").arg(word);
                return std::nullopt;
            }
            *target = arguments.at(++i);
            continue;
        }
        // A lone "-" is kept as a word, not treated as a switch.
        if (word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            error = QStringLiteral("unknown switch %1").arg(word);
            return std::nullopt;
        }
        words << word;
    }
    // The single positional word is the database for the dump and the dump file for the restore.
    // Two words, such as "db extra", are refused.
    if (words.size() != 1) {
        error = forRestore ? QStringLiteral("name exactly one dump file to read")
                           : QStringLiteral("name exactly one database to dump");
        return std::nullopt;
    }
    if (forRestore) {
        switches.input = words.first();
        // -l only lists the dump, so it needs no target database.
        if (!switches.list && switches.database.isEmpty()) {
            error = QStringLiteral("name the database to restore into with -d");
            return std::nullopt;
        }
    } else {
        switches.database = words.first();
        if (switches.file.isEmpty()) {
            error = QStringLiteral("name the dump file with -f");
            return std::nullopt;
        }
    }
    return switches;
}

QString FindPgProgram(const QString &name)
{
    // Once this variable is set it decides alone: a missing program there yields an empty result,
    // with no fallback to the system paths.
    const QString chosen = qEnvironmentVariable("MARROWFIELD_PG_BINDIR");
    if (!chosen.isEmpty()) {
        const QFileInfo program(QDir(chosen).filePath(name));
        return program.isFile() && program.isExecutable() ? program.filePath() : QString();
    }
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList entries = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric collation, sorted descending, puts "16" before "9"; a plain string compare would try
    // "9" first.
    std::sort(entries.begin(), entries.end(), [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &version : std::as_const(entries)) {
        const QFileInfo program(versions.filePath(version + QStringLiteral("/bin/") + name));
        if (program.isFile() && program.isExecutable())
            return program.filePath();
    }
    return QStandardPaths::findExecutable(name);
}

QStringList PgConnectionArguments(const TPgSwitches &switches)
{
    QStringList arguments;
    if (!switches.host.isEmpty())
        arguments << QStringLiteral("-h") << switches.host;
    if (!switches.port.isEmpty())
        arguments << QStringLiteral("-p") << switches.port;
    if (!switches.user.isEmpty())
        arguments << QStringLiteral("-U") << switches.user;
    // -w is always appended, so the list is never empty: with host "db" and no port or user it is
    // "-h db -w".
    arguments << QStringLiteral("-w");
    return arguments;
}
