// receive-predecessor: a predecessor package through ledgerhall-cli, on a private copy of the
// demo database emptied as the initialisation would.

#include "tests/apps/CliProcess.h"
#include "tests/packages/predecessor/PredecessorFixture.h"

#include "common/SqlQuery.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"

#include <QTemporaryDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class CliPredecessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(u"cli_predecessor"_s);
        ASSERT_TRUE(m_scratch->ok());
        TestSettings settings;
        settings.database = m_scratch->name();
        const QString ini = settings.write(m_dir);
        ASSERT_FALSE(ini.isEmpty());
        m_env = CliEnvironment();
        m_env.insert(u"MARROWFIELD_INI"_s, ini);
        // Only admin runs in these tests, so the password is fixed once here.
        m_env.insert(u"MARROWFIELD_PASSWORD"_s, u"admin"_s);
        m_env.insert(u"XDG_CACHE_HOME"_s, m_dir.filePath(u"cache"_s));
        m_db = TestDatabase::open(u"cli_predecessor"_s, m_scratch->name());
        // The database function empties the data, and four tables are then deleted on top of it,
        // so A01 counts 0 until a real receive runs.
        Sql::Open(m_db, u"SELECT PRO_CLEARINFO()"_s);
        for (const QString &table : {u"D03"_s, u"D30"_s, u"C03"_s, u"A02"_s})
            Sql::Exec(m_db, u"DELETE FROM "_s + table);
        // The fixture builds the county package with the qzv tool from the build's bin folder and
        // leaves county.rar in the temporary directory.
        ASSERT_TRUE(PredecessorFixture::MakePackage(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/qzv.qzv"), m_dir.path(),
                                                    u"county"_s, PredecessorFixture::County()));
        m_package = m_dir.filePath(u"county.rar"_s);
    }

    void TearDown() override
    {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"cli_predecessor"_s);
    }

    CliOutcome Run(const QStringList &arguments)
    {
        // Every run receives the same package as admin; a test's own options follow the package
        // path.
        return RunCli(QStringList{u"--user"_s, u"admin"_s, u"receive-predecessor"_s, m_package} + arguments, {}, m_env);
    }

    QString Value(const QString &sql)
    {
        TAdoQuery query = Sql::Open(m_db, sql);
        query.first();
        // Returns the first column of the first row, or an empty string when the query yields
        // none.
        return query.eof() ? QString() : query.value(0).toString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QProcessEnvironment m_env;
    QSqlDatabase m_db;
    QString m_package;
};

TEST_F(CliPredecessor, CheckOnlyThenReceiveWithAChosenLeader)
{
    // A leader given as name=post without the 001: prefix is rejected with exit code 2.
    CliOutcome outcome = Run({u"--leader"_s, u"王五=M3"_s});
    EXPECT_EQ(outcome.exitCode, 2) << Describe({}, outcome);

    outcome = Run({u"--check-only"_s});
    ASSERT_EQ(outcome.exitCode, 0) << Describe({}, outcome);
    // The check-only pass counts 5 members and 1 leadership entry, yet A01 stays empty.
    EXPECT_TRUE(outcome.out.contains(u"check only: 5 members, 1 leadership entries"_s)) << Describe({}, outcome);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM A01"_s), u"0"_s);

    // With the 001: prefix the named leader is matched to post M3 alone, so string_agg over their
    // D30 rows yields just M3.
    outcome = Run({u"--leader"_s, u"001:王五=M3"_s});
    ASSERT_EQ(outcome.exitCode, 0) << Describe({}, outcome);
    EXPECT_TRUE(outcome.err.contains(u"正在处理党内职务"_s)) << Describe({}, outcome);
    EXPECT_EQ(Value(u"SELECT string_agg(D3004A, ',') FROM D30 WHERE D3004 = '王五'"_s), u"M3"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM A01"_s), u"5"_s);
}

TEST_F(CliPredecessor, WithoutLeaderTheNamesakesAreListedAndLeftUnmatched)
{
    const CliOutcome outcome = Run({});
    ASSERT_EQ(outcome.exitCode, 0) << Describe({}, outcome);
    // Without --leader, both entries for the shared name, with posts M3 and M4, are reported as
    // unmatched, and no D30 row is written for that name.
    EXPECT_TRUE(outcome.err.contains(u"unmatched leader: 001:王五=M3"_s)) << Describe({}, outcome);
    EXPECT_TRUE(outcome.err.contains(u"unmatched leader: 001:王五=M4"_s)) << Describe({}, outcome);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D30 WHERE D3004 = '王五'"_s), u"0"_s);
}

} // namespace
