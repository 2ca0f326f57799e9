/*
 * Runs the fixkit SQL repairs against a scratch copy of the test database and judges them by a
 * text snapshot of three report tables. Each test gets a fresh scratch database from SetUp, opened
 * under one fixed connection name, and TearDown releases the handle, the connection and then the
 * scratch copy, in that order. The first test runs repairs 1, 2, 5 and 6 twice each and compares
 * snapshots, so a second run must change nothing. The second adds a refusing trigger and checks
 * that repair 1 leaves the tables unchanged. The third gives each Sql-kind repair an invalid
 * QSqlDatabase.
 */
#include "fixkit/FixkitTool.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// SetUp opens this name and TearDown looks up and removes the same name, so both must use this
// constant.
const QString kConnection = QStringLiteral("fixkit_repairs");

// Every row of the three report tables the repairs touch, as text, in a fixed order.
QStringList reportRows(const QSqlDatabase &db)
{
    QStringList rows;
    // Each query orders by every column it selects, so two snapshots are equal exactly when the
    // table contents match, whatever order the server stores the rows in.
    for (const char *sql : {"SELECT RPTID, RPTCID, RPTROW, RPTCOL FROM RPTLISTCHECK ORDER BY 1, 2, 3, 4",
                            "SELECT RPTID, STARTCOLUMN, ENDCOLUMN FROM RPTSQL ORDER BY 1, 2, 3",
                            "SELECT RPTSETID, ORGID FROM RPTSETREPORTCOVER ORDER BY 1, 2"}) {
        QSqlQuery query(db);
        // EXPECT is used because gtest's ASSERT macros need a void function; a failed query
        // records a failure tagged with its SQL and adds no rows.
        EXPECT_TRUE(query.exec(QLatin1String(sql))) << sql;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            // Row 15101701, 15001700, 1, 7 becomes "15101701|15001700|1|7", the form the cases in
            // the first test are written in.
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}

class FixkitSqlRepairs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips the test when no test database is available, before any scratch copy is made.
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("fixkit"));
        ASSERT_TRUE(m_scratch->ok());
        m_db = TestDatabase::open(kConnection, m_scratch->name());
    }
    void TearDown() override
    {
        // The member handle is dropped first so no QSqlDatabase copy still uses the connection
        // when removeDatabase runs.
        m_db = QSqlDatabase();
        if (QSqlDatabase::contains(kConnection)) {
            QSqlDatabase::database(kConnection, false).close();
            QSqlDatabase::removeDatabase(kConnection);
        }
        // The scratch copy is released last, after its connection is gone.
        m_scratch.reset();
    }

    // Builds a new tool for each call, sharing the fixture's recording prompter. RepairNumber's
    // result is dereferenced unchecked, so number must name an existing repair.
    TRepairOutcome run(int number)
    {
        TFixkitTool tool(m_prompter);
        return tool.Run(*RepairNumber(number), m_db);
    }

    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QSqlDatabase m_db;
    RecordingPrompter m_prompter;
};

} // namespace

TEST_F(FixkitSqlRepairs, EachMendsItsRowsAndTheSecondRunChangesNothing)
{
    // This snapshot is taken before any repair runs, so the final check can show that the repairs
    // changed something.
    const QStringList shipped = reportRows(m_db);
    const struct
    {
        int number;
        QString success;
        QString mended; // a row that must be there afterwards
        QString gone;   // a row that must be gone afterwards
    } cases[] = {
        {1, QStringLiteral("操作成功，请重新校核第十四、十六、十七表说明"), QStringLiteral("15101701|15001700|1|7"),
         QStringLiteral("15101403|15001400|1|6")},
        {2, QStringLiteral("操作成功，请重新直统24表"), QStringLiteral("15002400|8|8"), QStringLiteral("15002400|7|7")},
        {5, QStringLiteral("操作成功！，请重新维护报表封面后上报"), QString(), QStringLiteral("1500|001")},
        {6, QStringLiteral("操作成功，请重新维护报表说明封面后上报"), QString(), QStringLiteral("1510|001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const TRepairOutcome first = run(c.number);
        EXPECT_EQ(first.result, TRepairResult::Done);
        EXPECT_EQ(first.labelText, c.success);
        const QStringList afterFirst = reportRows(m_db);
        // Repairs 5 and 6 only remove rows, so their mended entry is empty and only the removal is
        // checked.
        if (!c.mended.isEmpty()) {
            EXPECT_TRUE(afterFirst.contains(c.mended));
        }
        EXPECT_FALSE(afterFirst.contains(c.gone));
        // The second run must give the same text and leave the snapshot exactly as the first run
        // left it.
        const TRepairOutcome second = run(c.number);
        EXPECT_EQ(second.labelText, c.success);
        EXPECT_EQ(reportRows(m_db), afterFirst);
    }
    EXPECT_NE(reportRows(m_db), shipped);
    // None of the four repairs may show or ask anything through the prompter.
    EXPECT_TRUE(m_prompter.entries().isEmpty());
}

TEST_F(FixkitSqlRepairs, AFailingStatementLeavesTheReportTablesAsTheyWere)
{
    // The third statement of repair 1 fails; the two before it must not stay applied.
    QSqlQuery query(m_db);
    // A plpgsql trigger function that raises on every call, which ties this test to PostgreSQL.
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE FUNCTION fixkit_refuse() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'refused'; END $$")));
    // The WHEN clause limits the refusal to updates of the row with RPTID 15101701, so statements
    // that do not update that row still succeed.
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE TRIGGER fixkit_refuse BEFORE UPDATE ON RPTLISTCHECK FOR EACH ROW "
        "WHEN (OLD.RPTID = '15101701') EXECUTE FUNCTION fixkit_refuse()")));
    const QStringList before = reportRows(m_db);
    const TRepairOutcome outcome = run(1);
    EXPECT_EQ(outcome.result, TRepairResult::DatabaseFailed);
    // A failed statement gives the same label text as a missing connection.
    EXPECT_EQ(outcome.labelText, QStringLiteral("数据库未链接，处理失败"));
    EXPECT_EQ(reportRows(m_db), before);
}

TEST(FixkitSqlRepairsWithoutDatabase, EverySqlRepairReportsTheMissingConnection)
{
    RecordingPrompter prompter;
    TFixkitTool tool(prompter);
    for (const TRepair &repair : Repairs()) {
        if (repair.kind != TRepairKind::Sql)
            continue;
        // A default-constructed QSqlDatabase is invalid. The repair number is streamed so that a
        // failure names the repair.
        EXPECT_EQ(tool.Run(repair, QSqlDatabase()).labelText, QStringLiteral("数据库未链接，处理失败"))
            << repair.number;
    }
}
