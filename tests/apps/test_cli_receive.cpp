// ledgerhall-cli receive-package on private copies of the demo database: --check-only changes
// nothing and says what would change, a receive killed mid-way leaves every table as it was,
// and the next receive then runs.
#include "tests/apps/CliProcess.h"

#include "common/SqlQuery.h"
#include "tests/packages/receive/ReceiveTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class CliReceive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        // Packages are built from the source copy and received into the target copy, the one the
        // settings file points the process at.
        m_source = std::make_unique<TestDatabase::Scratch>(u"cli_receive_source"_s);
        m_target = std::make_unique<TestDatabase::Scratch>(u"cli_receive_target"_s);
        ASSERT_TRUE(m_source->ok() && m_target->ok());
        source = OpenScratch(u"cli-receive-source"_s, m_source->name());
        target = OpenScratch(u"cli-receive-target"_s, m_target->name());
        TestSettings settings;
        settings.database = m_target->name();
        const QString ini = settings.write(m_dir);
        ASSERT_FALSE(ini.isEmpty());
        const QString registry = m_dir.filePath(u"registry.reg"_s);
        // The registry file holds only its header line.
        ASSERT_TRUE(WriteFile(registry, "Windows Registry Editor Version 5.00\n"));
        m_env = CliEnvironment();
        m_env.insert(u"MARROWFIELD_INI"_s, ini);
        m_env.insert(u"MARROWFIELD_REGISTRY"_s, registry);
        m_env.insert(u"XDG_CACHE_HOME"_s, m_dir.filePath(u"cache"_s));
        m_env.insert(u"MARROWFIELD_PASSWORD"_s, u"admin"_s);
    }
    void TearDown() override
    {
        source = target = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"cli-receive-source"_s);
        QSqlDatabase::removeDatabase(u"cli-receive-target"_s);
    }

    // --check-only goes after the archive path.
    QStringList Arguments(const QString &archive, bool checkOnly) const
    {
        QStringList arguments{u"--user"_s, u"admin"_s, u"receive-package"_s, archive};
        if (checkOnly)
            arguments << u"--check-only"_s;
        return arguments;
    }
    // Builds a package of branch 001.002 from the source copy's current rows. A failure is
    // reported, but the path is still returned.
    QString Upload(const QString &name)
    {
        TestPackage shape;
        shape.OrgCode = u"001.002"_s;
        const QString archive = m_dir.filePath(name);
        EXPECT_TRUE(BuildPackage(source, shape, archive));
        return archive;
    }

    QSqlDatabase source;
    QSqlDatabase target;
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;

private:
    std::unique_ptr<TestDatabase::Scratch> m_source;
    std::unique_ptr<TestDatabase::Scratch> m_target;
};

TEST_F(CliReceive, CheckOnlyPrintsWhatWouldChangeAndChangesNothing)
{
    // A new member of 001.002.001 falls under the package's branch 001.002. His moves line is his
    // id, his name, - and the new code.
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('NEW^0001', '新党员', '10', '001.002.001')"_s);
    const QString archive = Upload(u"p.sue"_s);
    const auto before = AllRows(target);
    const QStringList arguments = Arguments(archive, true);
    const CliOutcome outcome = RunCli(arguments, {}, m_env);
    ASSERT_EQ(outcome.exitCode, 0) << Describe(arguments, outcome);
    // The summary's columns are table, inserted, replaced and deleted, so the A01 line starts with
    // 1 inserted.
    EXPECT_TRUE(outcome.out.contains(u"table\tinserted\treplaced\tdeleted\n"_s)) << Describe(arguments, outcome);
    EXPECT_TRUE(outcome.out.contains(u"\nA01\t1\t"_s)) << Describe(arguments, outcome);
    EXPECT_TRUE(outcome.out.contains(u"moves\tNEW^0001\t新党员\t-\t001.002.001\n"_s)) << Describe(arguments, outcome);
    EXPECT_EQ(AllRows(target), before);
}

TEST_F(CliReceive, AReceiveKilledMidWayLeavesEveryTableAsItWas)
{
    // 20000 members, BULK^00001 to BULK^20000 with lpad padding to five digits, plus one A02 row
    // each, make the receive run long enough to be killed mid-way.
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) SELECT 'BULK^' || lpad(g::text, 5, '0'), "
                      u"'成员' || g::text, '10', '001.002.001' FROM generate_series(1, 20000) g"_s);
    Sql::Exec(source, u"INSERT INTO A02 (A0000, GUID, A0201A) SELECT A0000, A0000, '单位' FROM A01 WHERE A0000 LIKE 'BULK^%'"_s);
    const QString archive = Upload(u"big.sue"_s);
    const auto before = AllRows(target);

    QProcess process;
    process.setProcessEnvironment(m_env);
    // Started directly rather than through RunCli so the test can watch it and kill it while it
    // runs.
    process.start(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/ledgerhall-cli"), Arguments(archive, false));
    ASSERT_TRUE(process.waitForStarted());
    // The receive holds its lock from the start of its transaction to its end: once it is seen,
    // rows are being written.
    QSqlDatabase watcher = QSqlDatabase::cloneDatabase(target, u"cli-receive-watcher"_s);
    ASSERT_TRUE(watcher.open());
    QElapsedTimer waited;
    waited.start();
    bool locked = false;
    // Polls every 20 ms for up to 60 s, and stops early if the process has already exited.
    while (!locked && waited.elapsed() < 60000 && process.state() == QProcess::Running) {
        locked = Sql::AnyRow(watcher, u"SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                      u"WHERE c.relname = 'incrementversion' AND l.mode = 'ExclusiveLock' AND l.granted"_s);
        if (!locked)
            QThread::msleep(20);
    }
    ASSERT_TRUE(locked) << process.readAllStandardError().toStdString();
    // Half a second more puts the kill well inside the writing.
    QThread::msleep(500);
    ASSERT_EQ(process.state(), QProcess::Running) << "the receive ended before it could be killed";
    process.kill(); // SIGKILL
    process.waitForFinished();
    // The server ends the dead session's transaction when it notices the closed connection.
    waited.restart();
    // Waits up to 30 s for the lock to go, so the next receive below does not block behind the
    // dead transaction.
    while (waited.elapsed() < 30000
           && Sql::AnyRow(watcher, u"SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                   u"WHERE c.relname = 'incrementversion' AND l.mode = 'ExclusiveLock'"_s))
        QThread::msleep(20);
    // The watcher is closed and removed before the next receive, so it keeps no session open on
    // the target.
    watcher.close();
    watcher = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"cli-receive-watcher"_s);
    // Nothing of the killed receive remains: every table matches the snapshot taken before it.
    EXPECT_EQ(AllRows(target), before);

    // The same package received again runs to the end, and its last member, BULK^20000, is
    // present.
    const QStringList arguments = Arguments(archive, false);
    const CliOutcome outcome = RunCli(arguments, {}, m_env);
    EXPECT_EQ(outcome.exitCode, 0) << Describe(arguments, outcome);
    EXPECT_TRUE(outcome.err.contains(u"操作成功,请您重新启动本系统！"_s)) << Describe(arguments, outcome);
    EXPECT_TRUE(Sql::AnyRow(target, u"SELECT 1 FROM A01 WHERE A0000 = 'BULK^20000'"_s));
}

} // namespace
