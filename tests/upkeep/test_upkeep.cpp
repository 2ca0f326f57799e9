/*
 * Runs the upkeep routines against a scratch copy of the test database and checks what they leave
 * behind. The fixture makes the scratch database, opens a named connection on it and gives two
 * helpers that turn query results into text. Each InfoTidy case first damages the data through its
 * prepare function, then runs the tidy and compares one check query with the expected text.
 * Separate tests cover a tidy whose statements fail, QuickTidy, and InitDB, whose cases vary the
 * user and the queued prompter answers.
 */
#include "upkeep/InfoTidy.h"
#include "upkeep/InitDB.h"

#include "common/ProgressSink.h"
#include "common/SqlQuery.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Each test gets a new scratch database, so statements run by one case cannot be seen by another.
class UpkeepFixture : public ::testing::Test
{
protected:
    // The scratch database has to exist before the connection is opened on its name, and a failed
    // scratch stops the test before any connection is made.
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("upkeep"));
        ASSERT_TRUE(m_scratch->ok());
        db = TestDatabase::open(QStringLiteral("upkeep-test"), m_scratch->name());
    }
    // The handle is cleared before removeDatabase, because Qt keeps a connection in use while any
    // QSqlDatabase copy still refers to it; the scratch is dropped only once the connection is
    // gone.
    void TearDown() override
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("upkeep-test"));
        m_scratch.reset();
    }
    QString One(const QString &sql) const
    {
        TAdoQuery query = Sql::Open(db, sql);
        return query.isEmpty() ? QStringLiteral("<none>") : query.value(0).toString();
    }
    // Fields are joined with '|' and rows with a space: rows (a,1) and (b,2) give "a|1 b|2", and
    // no rows give an empty string.
    QString All(const QString &sql) const
    {
        TAdoQuery query = Sql::Open(db, sql);
        QStringList rows;
        for (query.first(); !query.eof(); query.next()) {
            QStringList values;
            for (int i = 0; i < query.fieldCount(); ++i)
                values << query.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char(' '));
    }

    QSqlDatabase db;

private:
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
};

// One parameterised tidy case: damage to seed, then one query whose whole answer, flattened by
// All, is compared as text.
struct TidyCase
{
    const char *label;
    // Runs on the scratch connection before the tidy.
    std::function<void(const QSqlDatabase &)> prepare;
    const char *check;    // a query answering one text after the tidy
    const char *expected; // what it answers
};

class InfoTidyCases : public UpkeepFixture, public ::testing::WithParamInterface<TidyCase>
{
};

// The tidy gets an empty second argument. Any failed statement is printed alongside the failure so
// the offending SQL shows in the output.
TEST_P(InfoTidyCases, RepairTheDatabase)
{
    GetParam().prepare(db);
    RecordingProgressSink progress;
    const TTidyOutcome outcome = InfoTidy(db, QString(), progress);
    EXPECT_TRUE(outcome.ranToEnd);
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(u'\n').toStdString();
    EXPECT_EQ(InfoTidyMessage(outcome), QStringLiteral("信息整理完成"));
    EXPECT_EQ(All(QString::fromUtf8(GetParam().check)), QString::fromUtf8(GetParam().expected));
}

// Statements run one at a time and in order, so a later statement can use rows added by an earlier
// one.
void Run(const QSqlDatabase &db, std::initializer_list<const char *> statements)
{
    for (const char *statement : statements)
        Sql::Exec(db, QString::fromUtf8(statement));
}

// The label of each case becomes its test name through CaseName.
INSTANTIATE_TEST_SUITE_P(
    Tidy, InfoTidyCases,
    ::testing::Values(
        TidyCase{"OrphanOrganisationGoesWithDescendantsMembersAndRows",
                 [](const QSqlDatabase &db) {
                     // The check expects only '001.9001' among codes starting with '001.900': the
                     // organisation whose parent is '001.899' goes with its child, while
                     // '001.9001' stays although it matches the same text prefix, because its
                     // parent is '001'. The member moved into the child and the leadership row of
                     // '001.900' go as well.
                     Run(db, {"INSERT INTO D01 (D0107, D0127, D0101, D0121, USEFUL) VALUES ('001.900', '001.899', '孤立支部', '631', 1)",
                              "INSERT INTO D01 (D0107, D0127, D0101, D0121, USEFUL) VALUES ('001.900.001', '001.900', '孤立小组', '711', 1)",
                              "INSERT INTO D01 (D0107, D0127, D0101, D0121, USEFUL) VALUES ('001.9001', '001', '相似编码', '631', 1)",
                              "UPDATE A01 SET A0160 = '001.900.001' WHERE A0000 = 'QS^0001'",
                              "INSERT INTO D30 (D0107, D3004A, SORTID) VALUES ('001.900', 'QS^0002', 1)"});
                 },
                 "SELECT (SELECT string_agg(D0107, ',' ORDER BY D0107) FROM D01 WHERE D0107 LIKE '001.900%'),"
                 " (SELECT COUNT(*) FROM A01 WHERE A0000 = 'QS^0001'), (SELECT COUNT(*) FROM D30 WHERE D0107 = '001.900')",
                 "001.9001|0|0"},
        TidyCase{"MemberOfAGroupMovesToTheParent",
                 [](const QSqlDatabase &db) { Run(db, {"UPDATE A01 SET A0160 = '001.001.002.001' WHERE A0000 = 'QS^0005'"}); },
                 "SELECT A0160, A0160A FROM A01 WHERE A0000 = 'QS^0005'", "001.001.002|001.001.002.001"},
        TidyCase{"LeadershipRowsAreNumberedPerOrganisation",
                 [](const QSqlDatabase &db) {
                     // Sort ids 5, 9, 9 in '001.001.001' become 1, 2, 3, and 7 in '001.001.002'
                     // becomes 1, so numbering restarts at 1 for each organisation. Both rows tied
                     // at 9 belong to QS^0002, so their order does not change the expected text.
                     Run(db, {"DELETE FROM D30 WHERE D0107 IN ('001.001.001', '001.001.002')",
                              "INSERT INTO D30 (D0107, D3004A, D3011, SORTID) VALUES ('001.001.001', 'QS^0001', '书记', 5),"
                              " ('001.001.001', 'QS^0002', '委员', 9), ('001.001.001', 'QS^0002', '纪检委员', 9),"
                              " ('001.001.002', 'QS^0005', '书记', 7)"});
                 },
                 "SELECT D0107, D3004A, SORTID FROM D30 WHERE D0107 IN ('001.001.001', '001.001.002') ORDER BY D0107, SORTID",
                 "001.001.001|QS^0001|1 001.001.001|QS^0002|2 001.001.001|QS^0002|3 001.001.002|QS^0005|1"},
        TidyCase{"OrganisationNamesLoseAsciiButDigitsAndSlash",
                 [](const QSqlDatabase &db) { Run(db, {"UPDATE D01 SET D0101 = '城关镇 (Town) 第1/2支部' WHERE D0107 = '001.001'"}); },
                 "SELECT D0101 FROM D01 WHERE D0107 = '001.001'", "城关镇第1/2支部"},
        TidyCase{"RowsOfMissingMembersGo",
                 [](const QSqlDatabase &db) { Run(db, {"INSERT INTO A02 (A0000) VALUES ('NOBODY')", "INSERT INTO C62 (A0000) VALUES ('NOBODY')"}); },
                 "SELECT (SELECT COUNT(*) FROM A02 WHERE A0000 = 'NOBODY') + (SELECT COUNT(*) FROM C62 WHERE A0000 = 'NOBODY')", "0"}),
    [](const auto &testCase) { return CaseName(testCase.param.label); });

// With C62 renamed, exactly one statement fails. The tidy still runs to the end, the message
// reports the count, and the sink has still received the hint of a later step.
TEST_F(UpkeepFixture, ATidyWhoseStatementsFailSaysHowMany)
{
    Sql::Exec(db, QStringLiteral("ALTER TABLE C62 RENAME TO C62_AWAY"));
    RecordingProgressSink progress;
    const TTidyOutcome outcome = InfoTidy(db, QString(), progress);
    EXPECT_TRUE(outcome.ranToEnd);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(InfoTidyMessage(outcome), QStringLiteral("信息整理出错（1 条语句执行失败）"));
    // The hints of its steps went to the sink in order.
    EXPECT_TRUE(progress.texts().contains(QStringLiteral("正在处理班子成员的排序")));
}

// The first run must succeed. After OS_TABLE is emptied, a second run has to report the error
// message instead.
TEST_F(UpkeepFixture, QuickTidyAnalysesEveryBusinessTable)
{
    RecordingProgressSink progress;
    const TTidyOutcome outcome = QuickTidy(db, progress);
    EXPECT_TRUE(outcome.succeeded()) << outcome.failures.join(u'\n').toStdString();
    EXPECT_EQ(QuickTidyMessage(outcome), QStringLiteral("快速信息整理完成"));
    Sql::Exec(db, QStringLiteral("DELETE FROM OS_TABLE"));
    EXPECT_EQ(QuickTidyMessage(QuickTidy(db, progress)), QStringLiteral("快速信息整理出错"));
}

// One InitDB scenario: the login name, the prompter answers in the order they are used, the
// expected result and last prompt, and whether the data is wiped.
struct InitCase
{
    const char *label;
    const char *user;
    std::vector<bool> answers;
    TInitResult result;
    const char *lastMessage;
    // True when A01 must end empty and the photo file must be gone; false when both must stay.
    bool emptied;
};

class InitDBCases : public UpkeepFixture, public ::testing::WithParamInterface<InitCase>
{
};

// A photo file under a temporary folder shows whether InitDB also clears the photo folder.
TEST_P(InitDBCases, EmptyOnlyForTheAdministratorWhoSaysYesTwice)
{
    QTemporaryDir photos;
    const QString top = photos.filePath(QStringLiteral("001/org.jpg"));
    QDir().mkpath(photos.filePath(QStringLiteral("001")));
    QFile(top).open(QIODevice::WriteOnly);
    RecordingPrompter prompter;
    for (bool answer : GetParam().answers)
        prompter.setNextAnswer(answer);
    // InitDB gets the user, the photo folder and a program folder inside the same temporary
    // directory.
    const TInitResult result = InitDB(db, {QString::fromUtf8(GetParam().user), photos.path(), photos.filePath(QStringLiteral("program/"))}, prompter);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(prompter.last().text, QString::fromUtf8(GetParam().lastMessage));
    // A01 counts as emptied only when its count reads exactly "0".
    EXPECT_EQ(One(QStringLiteral("SELECT COUNT(*) FROM A01")) == QStringLiteral("0"), GetParam().emptied);
    EXPECT_EQ(QFileInfo::exists(top), !GetParam().emptied);
    if (GetParam().emptied) {
        // After a completed initialisation the report-begin parameter must hold the value shown.
        EXPECT_EQ(One(QStringLiteral("SELECT defaultval FROM t_dict_user_parameter WHERE lower(paraname) = 'rptdurationbegin'")),
                  QStringLiteral("20110101"));
    }
}

// "Admin" is refused even with two yes answers, so only the exact name "admin" is accepted. In the
// cancelled cases, the last prompt shows which of the two questions received the no.
INSTANTIATE_TEST_SUITE_P(
    Init, InitDBCases,
    ::testing::Values(InitCase{"NotTheAdministrator", "Admin", {true, true}, TInitResult::Refused, "你没有该操作权限，只有管理员可以进行该操作", false},
                      InitCase{"FirstQuestionNo", "admin", {false}, TInitResult::Cancelled, "如果要初始化，系统中已有的党组织、党员、申请入党人员、\r\n报表的所有信息将被删除，您确定要初始化吗？", false},
                      InitCase{"SecondQuestionNo", "admin", {true, false}, TInitResult::Cancelled, "是否确认初始化，初始化后所有原有数据都无法恢复了？", false},
                      InitCase{"Administrator", "admin", {true, true}, TInitResult::Done, "初始化完成,请重新启动系统", true}),
    [](const auto &testCase) { return CaseName(testCase.param.label); });

} // namespace
