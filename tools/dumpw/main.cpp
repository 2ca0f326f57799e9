// dumpw: the server's dump program, standing on pg_dump. The switches are the vendor's
// (-h host -p port -U user -f "file" database); the dump is PostgreSQL's custom format. The
// password comes from the environment (PGPASSWORD or PGPASSFILE), never from the command line.
// Exit code: pg_dump's; 2 for a refused command line, 3 when pg_dump cannot be found.

#include "tools/pgtools/PgTools.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>

#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<TPgSwitches> switches = ParsePgSwitches(app.arguments().mid(1), false, error);
    if (!switches) {
        std::fprintf(stderr, "dumpw: %s\nusage: dumpw -h HOST -p PORT -U USER -f FILE DATABASE\n", qPrintable(error));
        return 2;
    }
    const QString pgDump = FindPgProgram(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty()) {
        std::fprintf(stderr, "dumpw: pg_dump was not found\n");
        return 3;
    }
    QStringList arguments{pgDump, QStringLiteral("-Fc")};
    arguments << PgConnectionArguments(*switches) << QStringLiteral("-f") << switches->file << switches->database;

    // pg_dump takes this process's place: its exit code is ours, and no copy of anything lingers.
    std::vector<QByteArray> bytes;
    for (const QString &argument : std::as_const(arguments))
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &word : bytes)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    ::execv(pointers.front(), pointers.data());
    std::perror("dumpw: pg_dump could not be started");
    return 3;
}
