#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the stand-ins for the server's dump and restore programs share: their switches in the
// vendor's form, and the PostgreSQL program that does the work. The password never arrives on
// their command line: PGPASSWORD or PGPASSFILE in the environment reaches pg_dump / pg_restore,
// whose own command lines stay free of it too.

struct TPgSwitches
{
    QString host;
    QString port;
    QString user;
    QString file;     // -f of the dump: the file written
    QString database; // the dump's last word, the restore's -d
    QString input;    // the restore's last word: the dump read
    bool clean = false; // -c
    bool list = false;  // -l: list the dump's contents instead of restoring it
};

// Reads the switches; a "-W" (a password on the command line), an unknown switch or a
// missing value is refused with the reason in 'error'. The restore takes -c and -l without a
// value and -d instead of the dump's -f.
std::optional<TPgSwitches> ParsePgSwitches(const QStringList &arguments, bool forRestore, QString &error);

// The PostgreSQL program: <name> in $MARROWFIELD_PG_BINDIR when that is set (an installation
// that keeps its server elsewhere), else the newest /usr/lib/postgresql/<version>/bin/<name>, else <name> on
// $PATH. Empty when neither exists.
QString FindPgProgram(const QString &name);

// The connection switches for pg_dump / pg_restore, "-w" included: they never ask for a
// password on a terminal (none is attached when the programs start them).
QStringList PgConnectionArguments(const TPgSwitches &switches);
