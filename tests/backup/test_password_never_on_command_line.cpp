/*
 * Checks that the dump, listing and restore commands hand the database password to the programs
 * through PGPASSWORD, never in their arguments. Two program families are covered: dumpw/restorew,
 * found through a registry entry, and pg_dump/pg_restore, found through MARROWFIELD_PG_BINDIR.
 * Each program is replaced by the kRecorder script, which appends its command line from /proc and
 * a marker when PGPASSWORD equals the expected password. RunAll runs the three operations and
 * returns everything recorded, and the tests count markers and search the recorded command lines.
 */
#include "tests/backup/BackupFixture.h"

#include "backup/ServerPrograms.h"

#include <QFile>

namespace {

// Stand-ins that write their own command line as the kernel shows it to everyone
// (/proc/<pid>/cmdline) and whether the password reached them through the environment.
const QByteArray kRecorder = "#!/bin/sh\n"
                             "tr '\\0' ' ' < /proc/$$/cmdline >> \"$PROGRAM_RECORD\"\n"
                             "echo >> \"$PROGRAM_RECORD\"\n"
                             "[ \"$PGPASSWORD\" = \"$EXPECTED_PASSWORD\" ] && echo environment-has-password >> \"$PROGRAM_RECORD\"\n"
                             "exit 0\n";

class PasswordNeverOnCommandLine : public BackupFixture
{
protected:
    // The scripts are written with owner read, write and execute permission so they can be run as
    // programs.
    void MakeRecorders(const QString &folder, const QStringList &names)
    {
        for (const QString &name : names) {
            const QString file = folder + QLatin1Char('/') + name;
            WriteFile(file, kRecorder);
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // Runs a dump, a listing and a restore; answers what the programs recorded.
    QString RunAll()
    {
        // All three operations append to this one file, so the record holds every run in order.
        const QString record = path(QStringLiteral("record.txt"));
        ScopedEnvironment recordTo("PROGRAM_RECORD", record.toUtf8());
        // The scripts compare PGPASSWORD against this variable, which they inherit, so the marker
        // appears only when the exact configured password arrived.
        ScopedEnvironment expected("EXPECTED_PASSWORD", config.Password.toUtf8());
        const TServerPrograms programs(config);
        EXPECT_TRUE(programs.Dump(path(QStringLiteral("x.bf"))).succeeded());
        EXPECT_TRUE(programs.List(path(QStringLiteral("x.bf"))).succeeded());
        EXPECT_TRUE(programs.Restore(path(QStringLiteral("x.bf"))).succeeded());
        // The record is read after all three calls have returned, when every script has finished
        // writing.
        return QString::fromUtf8(ReadFile(record));
    }
};

TEST_F(PasswordNeverOnCommandLine, OfTheDumpAndRestorePrograms)
{
    const QString server = path(QStringLiteral("server"));
    MakeRecorders(server, {QStringLiteral("dumpw"), QStringLiteral("restorew")});
    // WriteRegistry points the program lookup at the folder holding the two scripts.
    WriteRegistry(server);
    const QString record = RunAll();
    // Exactly three markers means the dump, the listing and the restore each ran one program, and
    // each had the password in its environment.
    EXPECT_EQ(record.count(QStringLiteral("environment-has-password")), 3) << record.toStdString();
    // The dump's recorded command line carries the host, the port and the user flag.
    EXPECT_TRUE(record.contains(QStringLiteral("dumpw -h 127.0.0.1 -p ") + config.Port + QStringLiteral(" -U ")))
        << record.toStdString();
    EXPECT_FALSE(record.contains(config.Password)) << record.toStdString();
    // No -W flag either, so the programs are never told to prompt for a password.
    EXPECT_FALSE(record.contains(QStringLiteral("-W"))) << record.toStdString();
}

TEST_F(PasswordNeverOnCommandLine, OfPgDumpAndPgRestore)
{
    const QString postgres = path(QStringLiteral("postgres"));
    MakeRecorders(postgres, {QStringLiteral("pg_dump"), QStringLiteral("pg_restore")});
    ScopedEnvironment pgPrograms("MARROWFIELD_PG_BINDIR", postgres.toUtf8());
    const QString record = RunAll();
    // pg_dump once; pg_restore for the listing and twice for the restore (listing, restoring).
    EXPECT_EQ(record.count(QStringLiteral("environment-has-password")), 4) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("pg_dump -Fc"))) << record.toStdString();
    // The restore runs in a single transaction.
    EXPECT_TRUE(record.contains(QStringLiteral("--single-transaction"))) << record.toStdString();
    EXPECT_FALSE(record.contains(config.Password)) << record.toStdString();
}

} // namespace
