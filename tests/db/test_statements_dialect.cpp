// The KingbaseES dialect as the server emulates it: functions, catalogue views, text compared
// with integers, and what must hold in every copy of the database, not only in the one loaded.

#include "tests/support/TestDatabase.h"
#include "tests/db/test_statements_runner.h"
#include "tests/support/CaseName.h"

#include <QFile>
#include <QSqlDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts to UTF-8 std::string so gtest can compare against the expected C strings and print the
// value on failure. The "党" cases then compare byte for byte.
std::string text(const QString &value)
{
    return value.toStdString();
}

// One case of the Dialect suite. The feature text labels failures and also becomes the test name.
// The sql is run as a single query. Its first value is compared as text, so numbers are written as
// strings such as "5".
struct DialectCase
{
    const char *feature;
    const char *sql;
    const char *expected; // first column of the first row
};

const std::vector<DialectCase> &dialectCases()
{
    // Built once and held in a static, so ValuesIn reads a vector that outlives registration.
    // Worked example for the translate case: the list deletes chr(0), '(', ')', ' ', 'a' and 'b',
    // so 'a(b) 党/1' becomes '党/1'.
    static const std::vector<DialectCase> cases = {
        {"text column = integer literal", "SELECT COUNT(*) FROM KZ40 WHERE CODE = 1", "1"},
        {"text column = untyped literal stays text", "SELECT COUNT(*) FROM KZ27 WHERE CODE = 'H01'", "1"},
        {"text column IN untyped literals", "SELECT COUNT(*) FROM KZ27 WHERE CODE IN ('H01', 'H02')", "2"},
        {"CASE on a text column with integer branches",
         "SELECT MAX(CASE CODE WHEN 0 THEN 1 ELSE 0 END) FROM KZ40", "1"},
        {"flag column = integer literal", "SELECT COUNT(*) FROM PLATUSER WHERE USEFUL=0", "5"},
        {"ISNULL with a text default", "SELECT ISNULL(A0193, 'none') FROM A01 WHERE A0000 = 'QS^0004'", "none"},
        {"ISNULL of an aggregate over no rows", "SELECT ISNULL( MAX(ID),0) + 1 FROM SYS_DATARECEIVE_INFO", "1"},
        {"ISNULL mixing numeric and integer", "SELECT CAST(ISNULL(MAX(C0401), 0) AS integer) FROM C04 WHERE 1 = 2", "0"},
        {"NEWID gives an upper-case GUID with hyphens",
         "SELECT CASE WHEN g = UPPER(g) AND LENGTH(g) = 36 AND SUBSTR(g, 9, 1) = '-' THEN 'guid' ELSE g END FROM (SELECT NEWID() AS g) t",
         "guid"},
        {"SYS_GUID gives the same form",
         "SELECT CASE WHEN g = UPPER(g) AND LENGTH(g) = 36 AND SUBSTR(g, 24, 1) = '-' THEN 'guid' ELSE g END FROM (SELECT SYS_GUID() AS g) t",
         "guid"},
        {"every GUID is new", "SELECT CASE WHEN NEWID() <> NEWID() THEN 'distinct' ELSE 'same' END", "distinct"},
        {"LCASE", "SELECT LCASE('AdMin')", "admin"},
        {"SYS_BACKEND_PID", "SELECT CASE WHEN SYS_BACKEND_PID() = pg_backend_pid() THEN 'same' END", "same"},
        {"chr(0) is empty, so character lists may start with it",
         "SELECT translate('a(b) 党/1', chr(0)||chr(40)||chr(41)||chr(32)||chr(97)||chr(98), '')", "党/1"},
        {"chr of other codes unchanged", "SELECT chr(65) || chr(20826)", "A党"},
        {"SYS_CLASS unqualified, names upper case", "SELECT RELKIND FROM SYS_CLASS WHERE RELNAME = 'A01'", "r"},
        {"SYS_CLASS qualified lists views", "SELECT RELKIND FROM SYS_CATALOG.SYS_CLASS WHERE RELNAME = 'VWC03'", "v"},
        {"information schema stand-in lists views",
         "SELECT TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES WHERE TNAME = 'VWC03'", "VIEW"},
        {"information schema stand-in names the catalog",
         "SELECT TABLE_CATALOG FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'D01'", "TARNBROOK"},
        {"the rewrite ignores letter case", "select count(*) from information_schema.tables where tname = 'A01'", "1"},
        {"the stand-in leaves the emulation's own views out",
         "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TNAME IN ('SYS_CLASS', 'INFORMATION_TABLES')", "0"},
    };
    // Feature labels should stay distinct after CaseName turns them into names, because gtest
    // reports duplicate generated test names as an error.
    return cases;
}

// gtest calls this to describe a failing parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const DialectCase &c, std::ostream *os)
{
    *os << c.feature << ": " << c.sql;
}

// Empty fixture; each instantiated test reads its DialectCase through GetParam.
class Dialect : public ::testing::TestWithParam<DialectCase>
{
};

TEST_P(Dialect, AnswersAsKingbaseDoes)
{
    REQUIRE_TEST_DATABASE();
    const DialectCase &c = GetParam();
    // Every case of the suite reuses this connection name, so each case has to remove it before
    // the next case opens it again.
    const QString connection = QStringLiteral("dialect");
    {
        // The handle lives in an inner block so it is destroyed before removeDatabase below; Qt
        // warns when a connection is removed while a handle to it still exists.
        QSqlDatabase db = TestDatabase::open(connection, TestDatabase::sharedName());
        ASSERT_TRUE(db.isOpen());
        EXPECT_EQ(text(StatementRunner::scalar(db, QString::fromUtf8(c.sql))), c.expected)
            << c.feature << ": " << c.sql;
    }
    QSqlDatabase::removeDatabase(connection);
}

// Each case is instantiated once, and its name is derived from the feature label rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Features, Dialect, ::testing::ValuesIn(dialectCases()),
                         [](const ::testing::TestParamInfo<DialectCase> &caseInfo) {
                             return CaseName(caseInfo.param.feature);
                         });

// Copies of the database (the tests' scratch copies, a database restored from a dump) carry no
// per-database settings; the emulation must still be found unqualified there.
TEST(DatabaseCopy, FindsTheEmulationUnqualified)
{
    REQUIRE_TEST_DATABASE();
    // Works on a scratch copy opened by its own name, so the check runs where per-database
    // settings are absent.
    TestDatabase::Scratch scratch(QStringLiteral("dialect_copy"));
    ASSERT_TRUE(scratch.ok());
    const QString connection = QStringLiteral("dialect-copy");
    {
        QSqlDatabase db = TestDatabase::open(connection, scratch.name());
        ASSERT_TRUE(db.isOpen());
        // The irregular spacing and the empty RELKIND entry are part of the checked text;
        // SYS_CLASS must still resolve without a schema.
        EXPECT_EQ(text(StatementRunner::scalar(db, QStringLiteral(
                      "select  relname FROM SYS_CLASS C WHERE RELKIND IN ('r','') AND RELNAME =  'A01' "))),
                  "A01");
        // "x36" is LCASE('X') giving "x" followed by the 36-character length of a NEWID value.
        EXPECT_EQ(text(StatementRunner::scalar(db, QStringLiteral("SELECT concat(LCASE('X'), LENGTH(NEWID()))"))), "x36");
        // chr(0) leads the deletion list; only the space is removed, so 'a b' becomes 'ab'.
        EXPECT_EQ(text(StatementRunner::scalar(db, QStringLiteral("SELECT translate('a b', chr(0)||chr(32), '')"))),
                  "ab");
    }
    QSqlDatabase::removeDatabase(connection);
}

// The owner applies the dialect file to databases that already have the cast (cluster set-up
// made it): applying it again, as the owner, must succeed and leave everything working.
TEST(DatabaseCopy, TakesTheDialectFileTwice)
{
    REQUIRE_TEST_DATABASE();
    // The script is read before any copy is made, so a missing file fails the test without
    // creating a scratch database.
    QFile file(QStringLiteral(MARROWFIELD_SOURCE_DIR "/db/kingbase_compat.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    TestDatabase::Scratch scratch(QStringLiteral("dialect_twice"));
    ASSERT_TRUE(scratch.ok());
    const QString connection = QStringLiteral("dialect-twice");
    {
        QSqlDatabase db = TestDatabase::open(connection, scratch.name());
        ASSERT_TRUE(db.isOpen());
        // Applies the whole script again to a copy that already has it; outcome.error carries the
        // server message if any statement fails.
        const auto outcome = StatementRunner::run(db, script);
        EXPECT_TRUE(outcome.ok) << text(outcome.error);
        // Compares a KZ40 column with an integer after reapplying the script; the copy is expected
        // to hold two matching rows.
        EXPECT_EQ(text(StatementRunner::scalar(db, QStringLiteral("SELECT COUNT(*) FROM KZ40 WHERE INVALID = 1"))),
                  "2");
    }
    QSqlDatabase::removeDatabase(connection);
}

// The restore drops these views one by one, in this order, each after finding it; none may
// depend on another that is dropped later.
TEST(RestoreViews, AreFoundAndDroppedInTheRestoreOrder)
{
    REQUIRE_TEST_DATABASE();
    // The list follows the order the restore uses, and each view is looked up before it is
    // dropped.
    const QStringList views = {
        QStringLiteral("VAC01TJ"), QStringLiteral("VAC09TJ"), QStringLiteral("VWC03"),
        QStringLiteral("VAC03TJOUT"), QStringLiteral("VAC03TJ"), QStringLiteral("VIN"),
        QStringLiteral("VOUT"), QStringLiteral("VWC03OUT"), QStringLiteral("VWC09OUT"),
        QStringLiteral("VWC03ALL"), QStringLiteral("VAC03JS")};
    const QString connection = QStringLiteral("restore-views");
    {
        QSqlDatabase db = TestDatabase::open(connection, TestDatabase::sharedName());
        ASSERT_TRUE(db.isOpen());
        // The drops run inside a transaction so the rollback below restores the views in the
        // shared database for the other tests.
        ASSERT_TRUE(db.transaction());
        for (const QString &view : views) {
            // This is the lookup as the restore phrases it, filtering by catalogue and the TNAME
            // alias. Exactly one row must come back for each view.
            const auto found = StatementRunner::run(
                db, QStringLiteral(" SELECT cast(TABLE_NAME as varchar(200)) as TNAME FROM INFORMATION_SCHEMA.TABLES "
                                   " WHERE TABLE_CATALOG = 'TARNBROOK' AND TNAME='")
                        + view + QStringLiteral("' "));
            ASSERT_TRUE(found.ok) << text(found.error);
            EXPECT_EQ(found.rows, 1) << text(view);
            // A drop is attempted even if the lookup found nothing, so both a missing view and a
            // failing DROP are reported.
            const auto dropped = StatementRunner::run(db, QStringLiteral("DROP VIEW ") + view);
            EXPECT_TRUE(dropped.ok) << text(view) << ": " << text(dropped.error);
        }
        // Undoes every drop made in the loop.
        db.rollback();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Vacuuming cannot run inside a transaction; it runs on a private copy.
TEST(Upkeep, VacuumsTheWholeDatabaseAndSingleTables)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(QStringLiteral("vacuum"));
    ASSERT_TRUE(scratch.ok());
    const QString connection = QStringLiteral("vacuum");
    {
        // No transaction is opened on this connection, so each statement runs on its own.
        QSqlDatabase db = TestDatabase::open(connection, scratch.name());
        ASSERT_TRUE(db.isOpen());
        // The leading spaces and the spelling "analyse" are part of the inputs. EXPECT rather than
        // ASSERT lets the remaining statements run after one fails.
        for (const char *sql : {"vacuum full", " vacuum A01", " analyse A01"}) {
            const auto outcome = StatementRunner::run(db, QString::fromLatin1(sql));
            EXPECT_TRUE(outcome.ok) << sql << ": " << text(outcome.error);
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace
