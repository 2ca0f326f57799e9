// restorew: the server's restore program, standing on pg_restore. The switches are the vendor's
// (-h host -p port -U user -c -d database "file"); "-l file" lists the dump's contents. The
// password comes from the environment (PGPASSWORD or PGPASSFILE), never from the command line.
//
// A restore is all or nothing: pg_restore runs as one transaction (--single-transaction), so a
// failure at any point leaves the database as it was. -c drops the dump's objects first
// (--clean --if-exists). Objects are owned by the restoring role (--no-owner), so a backup
// comes back into a database of another owner. The cluster-wide part of the dialect set-up
// (the integer-to-text cast) is left out of the restore: only a superuser may create or drop it,
// and the cluster's set-up provides it. Unless PGOPTIONS sets one, a lock that another session
// holds is waited for two minutes at most, so a busy database fails the restore instead of
// hanging it.
// Exit code: pg_restore's; 2 for a refused command line, 3 when pg_restore cannot be found.

#include "tools/pgtools/PgTools.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace {

int Fail(const char *text, int code)
{
    std::fprintf(stderr, "restorew: %s\n", text);
    return code;
}

// Runs pg_restore; its standard error passes through, its standard output is answered.
int RunPgRestore(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("PGOPTIONS"));
    if (!options.contains(QLatin1String("lock_timeout")))
        environment.insert(QStringLiteral("PGOPTIONS"), options + QStringLiteral(" -c lock_timeout=120000"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // pg_restore goes when we go: a caller that kills the restore (a cancel) must not leave it
    // running on its own.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + 9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<TPgSwitches> switches = ParsePgSwitches(app.arguments().mid(1), true, error);
    if (!switches) {
        std::fprintf(stderr, "restorew: %s\nusage: restorew -h HOST -p PORT -U USER [-c] -d DATABASE FILE\n"
                             "       restorew -l FILE\n", qPrintable(error));
        return 2;
    }
    const QString pgRestore = FindPgProgram(QStringLiteral("pg_restore"));
    if (pgRestore.isEmpty())
        return Fail("pg_restore was not found", 3);

    QByteArray contents;
    const int listed = RunPgRestore(pgRestore, {QStringLiteral("-l"), switches->input}, &contents);
    if (listed != 0)
        return listed < 0 ? Fail("pg_restore could not be started", 3) : listed;
    if (switches->list) {
        std::fwrite(contents.constData(), 1, size_t(contents.size()), stdout);
        return 0;
    }

    QTemporaryFile list;
    if (!list.open())
        return Fail("no private list file could be made", 1);
    for (const QByteArray &line : contents.split('\n')) {
        if (!line.startsWith(';') && line.contains(" CAST - CAST "))
            continue;
        list.write(line + '\n');
    }
    list.flush();

    QStringList arguments = PgConnectionArguments(*switches);
    arguments << QStringLiteral("--single-transaction") << QStringLiteral("--no-owner")
              << QStringLiteral("--exit-on-error");
    if (switches->clean)
        arguments << QStringLiteral("--clean") << QStringLiteral("--if-exists");
    arguments << QStringLiteral("-L") << list.fileName() << QStringLiteral("-d") << switches->database
              << switches->input;
    const int restored = RunPgRestore(pgRestore, arguments, nullptr);
    return restored < 0 ? Fail("pg_restore could not be started", 3) : restored;
}
