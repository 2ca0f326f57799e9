/*
 * Checks the query helpers and TAdoQuery against a live test database through DataModuleFixture.
 * Each fixture test first calls REQUIRE_TEST_DATABASE. Expected counts come from plain QSqlQuery
 * statements on the shared connection, so the tests hold whatever rows the database has. The test
 * that writes runs inside a transaction that it rolls back. The last test runs without the
 * fixture, to show what PinyinInitials does when there is no data module.
 */
#include "tests/common/DataModuleFixture.h"

#include "common/AdoQuery.h"
#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"

#include <QSqlQuery>

namespace {

// Runs an aggregate on the shared connection with plain Qt SQL, bypassing the helpers under test,
// and returns the first column of the first row. It returns -2 on failure, a value apart from any
// count and from the -1 that OpenQuery answers on failure.
int countOf(const QString &sql)
{
    QSqlQuery q(SharedConnection());
    if (!q.exec(sql) || !q.next())
        return -2;
    return q.value(0).toInt();
}

} // namespace

using QueryHelpers = DataModuleFixture;

// OpenQuery clears any filter left on the query, keeps the SQL exactly as given and returns the
// row count. It returns -1 for blank text, a failing statement, a query without a connection or a
// closed connection. A statement that finds no rows returns 0.
TEST_F(QueryHelpers, OpenQueryCountsRowsAndRefusesWhatCannotRun)
{
    REQUIRE_TEST_DATABASE();
    TAdoQuery query = TAdoQuery::onSharedConnection();
    const int organisations = countOf(QStringLiteral("SELECT count(*) FROM D01"));
    ASSERT_GT(organisations, 1);
    // A filter matching one row is switched on first, so a count equal to the whole table shows
    // that OpenQuery dropped it.
    ASSERT_TRUE(query.setFilter(QStringLiteral("D0107 = '001'")));
    query.setFiltered(true);
    EXPECT_EQ(OpenQuery(query, QStringLiteral("SELECT * FROM D01 ")), organisations);
    EXPECT_FALSE(query.filtered());
    EXPECT_TRUE(query.filter().isEmpty());
    EXPECT_EQ(query.sql(), QStringLiteral("SELECT * FROM D01 ")); // untrimmed

    // Blanks leave the open query as it was.
    EXPECT_EQ(OpenQuery(query, QStringLiteral(" \t\r\n ")), -1);
    // Blank text is refused before anything runs, so the result set from the previous open stays
    // active with all its rows.
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.recordCount(), organisations);

    EXPECT_EQ(OpenQuery(query, QStringLiteral("SELECT nonsense FROM NO_SUCH_TABLE")), -1);
    EXPECT_FALSE(query.lastError().isEmpty());
    // The error text must not carry the test database password.
    EXPECT_FALSE(query.lastError().contains(TestDatabase::password()));
    EXPECT_EQ(OpenQuery(query, QStringLiteral("SELECT * FROM D01 WHERE 1 = 2")), 0);

    TAdoQuery noConnection;
    EXPECT_EQ(OpenQuery(noConnection, QStringLiteral("SELECT 1")), -1);
    {
        // An ODBC connection that is registered but never opened. The block ends this handle and
        // the query before removeDatabase is called.
        QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("closed"));
        TAdoQuery onClosed(QStringLiteral("closed"));
        EXPECT_EQ(OpenQuery(onClosed, QStringLiteral("SELECT 1")), -1);
        EXPECT_FALSE(ExecSql(onClosed, QStringLiteral("SELECT 1")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("closed"));
}

// The transaction is rolled back at the end, so the no-op UPDATE leaves the data unchanged.
// ExecSql answers false both for blank text and for a statement that fails.
TEST_F(QueryHelpers, ExecSqlRunsStatementsAndAnswersFalseForEveryFailure)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = SharedConnection();
    ASSERT_TRUE(db.transaction());
    TAdoQuery query = TAdoQuery::onSharedConnection();
    EXPECT_FALSE(ExecSql(query, QStringLiteral("   ")));
    EXPECT_TRUE(ExecSql(query, QStringLiteral("UPDATE D01 SET D0101 = D0101 WHERE D0107 = '001'")));
    EXPECT_EQ(query.rowsAffected(), 1);
    EXPECT_FALSE(ExecSql(query, QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")));
    EXPECT_TRUE(db.rollback());
}

// TableExists trims the name and ignores case. A name carrying quotes and OR text answers false,
// like any unknown name.
TEST_F(QueryHelpers, TableExistsComparesTrimmedNamesWithoutCase)
{
    REQUIRE_TEST_DATABASE();
    const struct
    {
        const char *name;
        bool exists;
    } cases[] = {
        {"A01", true},          {"  A01  ", true}, {"a01", true},
        {"LOGINFO", true},      {"NO_SUCH_TABLE", false},
        {"", false},            {"A01' OR '1'='1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TableExists(QLatin1String(c.name)), c.exists) << c.name;
}

// The WHERE clause uses the column alias TNAME, and the test expects the statement to run on the
// server and return one row.
TEST_F(QueryHelpers, StatementsOnTheInformationSchemaTableListRunOnTheServer)
{
    REQUIRE_TEST_DATABASE();
    TAdoQuery query = TAdoQuery::onSharedConnection();
    EXPECT_EQ(OpenQuery(query, QStringLiteral(
                                   "SELECT cast(TABLE_NAME as varchar(200)) as TNAME FROM "
                                   "information_schema.TABLES WHERE TNAME = 'A01'")),
              1);
    // Values are looked up by column name without case, so the alias TNAME is read as tname.
    EXPECT_EQ(query.value(QStringLiteral("tname")).toString(), QStringLiteral("A01"));
}

// A parameter holding quote and OR text is bound as a value and matches no code. Parameter names
// ignore case, since CODE is bound again as code. On fetched rows, the filter narrows recordCount
// and the walk, and locate sees only filtered rows.
TEST_F(QueryHelpers, ParametersFiltersAndLocateWorkOnFetchedRows)
{
    REQUIRE_TEST_DATABASE();
    TAdoQuery query = TAdoQuery::onSharedConnection();
    query.setSql(QStringLiteral("SELECT D0107, D0101 FROM D01 WHERE D0107 = :CODE"));
    query.setParam(QStringLiteral("CODE"), QStringLiteral("001' OR '1'='1"));
    ASSERT_TRUE(query.open()) << query.lastError().toStdString();
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    query.setParam(QStringLiteral("code"), QStringLiteral("001"));
    ASSERT_TRUE(query.open());
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.value(QStringLiteral("d0107")).toString(), QStringLiteral("001"));

    const int below = countOf(QStringLiteral("SELECT count(*) FROM D01 WHERE D0107 LIKE '001.001%'"));
    ASSERT_GT(OpenQuery(query, QStringLiteral("SELECT D0107, D0101 FROM D01 ORDER BY D0107")), below);
    ASSERT_TRUE(query.setFilter(QStringLiteral("D0107 LIKE '001.001%'")));
    query.setFiltered(true);
    EXPECT_EQ(query.recordCount(), below);
    int walked = 0;
    for (query.first(); !query.eof(); query.next())
        ++walked;
    EXPECT_EQ(walked, below);
    EXPECT_FALSE(query.locate(QStringLiteral("D0107"), QStringLiteral("001")));
    query.setFiltered(false);
    EXPECT_TRUE(query.locate(QStringLiteral("D0107"), QStringLiteral("001")));
    // recNo counts from 1, so code 001, first in the ORDER BY D0107 result, is record 1.
    EXPECT_EQ(query.recNo(), 1);
    // A malformed filter is refused and the previous filter text stays in place.
    EXPECT_FALSE(query.setFilter(QStringLiteral("D0107 LIKE")));
    EXPECT_EQ(query.filter(), QStringLiteral("D0107 LIKE '001.001%'"));
}

// ExecuteDirect and VacuumAnalyse throw DatabaseError instead of returning failure. VacuumAnalyse
// is tried with its flag both ways, and a default-constructed, invalid QSqlDatabase makes it
// throw.
TEST_F(QueryHelpers, ExecuteDirectAndVacuumAnalyseLetErrorsRise)
{
    REQUIRE_TEST_DATABASE();
    EXPECT_NO_THROW(ExecuteDirect(QStringLiteral("SELECT * FROM D01")));
    try {
        ExecuteDirect(QStringLiteral("SELEC nonsense"));
        ADD_FAILURE() << "no error rose";
    } catch (const DatabaseError &e) {
        EXPECT_FALSE(e.text().isEmpty());
        EXPECT_FALSE(e.text().contains(TestDatabase::password()));
    }
    EXPECT_TRUE(VacuumAnalyse(SharedConnection(), true));
    EXPECT_TRUE(VacuumAnalyse(SharedConnection(), false));
    QSqlDatabase closed;
    EXPECT_THROW(VacuumAnalyse(closed, false), DatabaseError);
}

// PinyinInitials looks up each character through the data module's pinyin query. Latin letters,
// digits and blanks find no row and add nothing, and empty text gives empty initials.
TEST_F(QueryHelpers, PinyinInitialsTakesTheFirstLetterOfEachKnownCharacter)
{
    REQUIRE_TEST_DATABASE();
    const struct
    {
        QString text;
        QString initials;
    } cases[] = {
        {QStringLiteral("党员"), QStringLiteral("DY")},
        {QStringLiteral("A党1 员"), QStringLiteral("DY")}, // characters without a row add nothing
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PinyinInitials(c.text), c.initials) << c.text.toStdString();
    EXPECT_TRUE(m_dataModule->qryPinYing().active()); // opened on first use and left open
}

// Without a fixture there is no data module: empty text still answers empty, but any character
// makes PinyinInitials throw DatabaseError.
TEST(PinyinInitials, NeedsThePinyinQueryOfADataModule)
{
    EXPECT_EQ(PinyinInitials(QString()), QString());
    EXPECT_THROW(PinyinInitials(QStringLiteral("党")), DatabaseError);
}
