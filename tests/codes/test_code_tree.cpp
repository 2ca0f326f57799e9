#include "tests/codes/CodeScratch.h"

#include "tests/common/DataModuleFixture.h"

#include "common/DatabaseError.h"

namespace {

const QStringList kTreeRows = {
    // CODE|SUP_CODE|CODE_ABR2|CODE_LEAF|ININO|INVALID
    QStringLiteral("B||乙|0|2"),
    QStringLiteral("A||甲|0|1"),
    QStringLiteral("B2|B|乙二|1|5"),
    QStringLiteral("B1|B|乙一|1|4"),
    QStringLiteral("A1|A|甲一|1|3"),
    QStringLiteral("X1|X|无上级|1|6"),      // its parent code names no code
    QStringLiteral("H|  |停用|0|7|0"),      // not in use: left out
    QStringLiteral("H1|H|停用之下|1|8"),    // so its child becomes a top node
    QStringLiteral("C1|C2|圈一|1|9"),       // parent codes in a circle: the first is cut loose
    QStringLiteral("C2|C1|圈二|1|10"),
    QStringLiteral("S|S|自指|1|11"),        // its own parent
};

} // namespace

TEST(CodeTree, CodesWithoutALoadedParentBecomeTopNodesAndEverythingKeepsTheDisplayOrder)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_shape"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZT1"), kTreeRows);

    TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("KZT1"), QString());
    EXPECT_EQ(Shape(item.Code()), (QStringList{QStringLiteral("A<"), QStringLiteral("B<"),
                                               QStringLiteral("A1<A"), QStringLiteral("B1<B"),
                                               QStringLiteral("B2<B"), QStringLiteral("X1<"),
                                               QStringLiteral("H1<"), QStringLiteral("C1<"),
                                               QStringLiteral("C2<C1"), QStringLiteral("S<")}));
    EXPECT_EQ(TopCodes(item.Code()), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                                  QStringLiteral("X1"), QStringLiteral("H1"),
                                                  QStringLiteral("C1"), QStringLiteral("S")}));
    ASSERT_NE(item.Code().Node(QStringLiteral("B")), nullptr);
    EXPECT_TRUE(item.Code().Node(QStringLiteral("B"))->IsGroup());
    EXPECT_EQ(item.Code().Node(QStringLiteral("H")), nullptr);

    // Several top codes: depth first, all collapsed.
    RecordingView view;
    QStringList log;
    RecordingOwner owner(QStringLiteral("frame"), log);
    item.Code().BindTree(view, owner);
    EXPECT_EQ(view.lines, (QStringList{QStringLiteral("begin"), QStringLiteral("clear"),
                                       QStringLiteral("A"), QStringLiteral("A/A1"),
                                       QStringLiteral("B"), QStringLiteral("B/B1"),
                                       QStringLiteral("B/B2"), QStringLiteral("X1"),
                                       QStringLiteral("H1"), QStringLiteral("C1"),
                                       QStringLiteral("C1/C2"), QStringLiteral("S"),
                                       QStringLiteral("end")}));
    item.Code().Unbind(owner);
}

TEST(CodeTree, OrganisationTreeIsTheUsersSubtreeInUseWithoutOrphanedBranches)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_orgs"));
    ASSERT_TRUE(s.ok());
    // The hand-written heart of the demo county only, so that the trees can be listed here.
    s.exec(QStringLiteral("DELETE FROM D01 WHERE D0107 >= '001.004'"));
    s.exec(QStringLiteral(
        "INSERT INTO D01 (D0107, D0101, D0121, D0127, USEFUL) VALUES "
        "('001.002.003', '已撤销支部', '631', '001.002', '1'),"
        "('001.002.009', '上级已删除', '631', '001.002.008', '0'),"
        "('001.002.009.001', '孤支之下', '711', '001.002.009', '0'),"
        "('001.0025', '编码相近', '631', '001', '0')"));

    const QStringList wholeTree = {
        QStringLiteral("001"), QStringLiteral("001.001"), QStringLiteral("001.001.001"),
        QStringLiteral("001.001.002"), QStringLiteral("001.001.002.001"), QStringLiteral("001.002"),
        QStringLiteral("001.002.001"), QStringLiteral("001.002.002"), QStringLiteral("001.0025")};
    struct Case
    {
        TCodeTreeLogin login;
        QStringList codes;
    };
    const QList<Case> cases = {
        {{QStringLiteral("zhangsan"), QStringLiteral("001.002")},
         {QStringLiteral("001.002"), QStringLiteral("001.002.001"), QStringLiteral("001.002.002")}},
        {{QStringLiteral("admin"), QStringLiteral("001")}, wholeTree},
        // No organisation of his own (an administrator of a database without a root).
        {{QStringLiteral("nobody"), QString()}, wholeTree},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login.UserId.toStdString());
        s.login = c.login;
        // The demand given is replaced by the user: each user has a tree of his own.
        TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("D01"), QStringLiteral("ignored"));
        EXPECT_EQ(item.Demand(), c.login.UserId);
        QStringList codes;
        for (const auto &node : item.Code().Nodes())
            codes << node->Code;
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(TopCodes(item.Code()), QStringList{c.codes.first()});
        EXPECT_EQ(item.Code().Node(c.codes.first())->CodeAbr2.isEmpty(), false);
    }
    EXPECT_EQ(s.tree().ItemCount(), cases.size());

    // One top code starts expanded.
    s.login = cases.first().login;
    RecordingView view;
    s.tree().GetCodeItem(QStringLiteral("D01"), QString()).Code().FillView(view);
    EXPECT_EQ(view.lines.mid(2, 2), (QStringList{QStringLiteral("001.002+"),
                                                 QStringLiteral("001.002/001.002.001")}));
}

TEST(CodeTree, DemandsFilterTheCodesAndADemandWithoutARowLoadsEveryCodeInUse)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_demand"));
    ASSERT_TRUE(s.ok());
    auto codesWhere = [&](const QString &condition) {
        QStringList codes;
        QSqlQuery query(s.db());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT CODE FROM KZ27 WHERE INVALID = '1' ") + condition
                               + QStringLiteral(" ORDER BY ININO")));
        while (query.next())
            codes << query.value(0).toString();
        return codes;
    };
    struct Case
    {
        QString demand;
        QString condition;
    };
    const QList<Case> cases = {
        {QStringLiteral("党内职务"), QStringLiteral("AND CODE LIKE 'H%'")},
        {QStringLiteral("单位职务"), QStringLiteral("AND CODE NOT LIKE 'H%'")},
        {QStringLiteral("没有这个要求"), QString()},
        {QString(), QString()},
        // A demand is a value, never SQL.
        {QStringLiteral("' OR '1' = '1"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.demand.toStdString());
        TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("KZ27"), c.demand);
        const QStringList expected = codesWhere(c.condition);
        ASSERT_FALSE(expected.isEmpty());
        QStringList codes;
        for (const auto &node : item.Code().Nodes())
            codes << node->Code;
        EXPECT_EQ(codes, expected);
        EXPECT_EQ(item.Demand(), c.demand);
    }
}

TEST(CodeTree, TheSameItemComesBackWithoutQueryingAgainUntilAFullRefreshWhichTellsEveryOwner)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_cache"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZT2"), kTreeRows);

    TOpenCodeItem &first = s.tree().GetCodeItem(QStringLiteral("KZT2"), QString());
    const int loaded = first.Code().Count();
    QStringList log;
    RecordingView frameView, pickerView;
    RecordingOwner frame(QStringLiteral("frame"), log), picker(QStringLiteral("picker"), log);
    first.Code().BindTree(frameView, frame);
    first.Code().BindTree(pickerView, picker);
    first.Code().BindTree(frameView, frame); // an owner registers once
    EXPECT_EQ(first.Code().BoundCount(), 2);

    s.addCode(QStringLiteral("KZT2"), QStringLiteral("A2|A|甲二|1|9"));
    for (int refresh : {TOpenCodeTree::kRefreshNone, TOpenCodeTree::kRefreshFrequence}) {
        TOpenCodeItem &again = s.tree().GetCodeItem(QStringLiteral("kzt2"), QString(), refresh);
        EXPECT_EQ(&again, &first);
        EXPECT_EQ(again.Code().Count(), loaded) << "refresh " << refresh;
    }
    EXPECT_TRUE(log.isEmpty());

    s.tree().GetCodeItem(QStringLiteral("KZT2"), QString(), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(first.Code().Count(), loaded + 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("frame"), QStringLiteral("picker")}));
    EXPECT_EQ(s.tree().ItemCount(), 1);

    // An owner that goes away while the others are told is not called any more.
    log.clear();
    frame.onReload = [&](TOpenCode &code) { code.Unbind(picker); };
    s.tree().GetCodeItem(QStringLiteral("KZT2"), QString(), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(log, QStringList{QStringLiteral("frame")});
    first.Code().Unbind(frame);
    EXPECT_EQ(first.Code().BoundCount(), 0);
    EXPECT_EQ(first.Code().LastView(), nullptr);
}

TEST(CodeTree, TablesTheDatabaseDoesNotHaveAndFiltersThatEndTheStatementAreRefused)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_names"));
    ASSERT_TRUE(s.ok());
    const int organisations = s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt();
    for (const QString &name : {QStringLiteral("KZ99"), QStringLiteral("KZ27 WHERE 1 = 1 --"),
                                QStringLiteral("KZ27; DROP TABLE D01"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(s.tree().GetCodeItem(name, QString()), DatabaseError);
    }
    // A stored filter that would end the statement or comment out its rest is not run.
    s.exec(QStringLiteral("INSERT INTO CODE_DEMAND VALUES "
                          "('KZ27', 'semicolon', ' AND 1 = 1; DELETE FROM D01'),"
                          "('KZ27', 'comment', ' AND $.CODE = ''H1'' -- '),"
                          "('KZ27', 'open quote', ' AND $.CODE = ''H1'),"
                          "('KZ27', 'quoted', ' AND $.CODE_ABR2 <> ''a;b--c'' ')"));
    for (const QString &demand : {QStringLiteral("semicolon"), QStringLiteral("comment"),
                                  QStringLiteral("open quote")}) {
        SCOPED_TRACE(demand.toStdString());
        EXPECT_THROW(s.tree().GetCodeItem(QStringLiteral("KZ27"), demand), DatabaseError);
    }
    EXPECT_EQ(s.tree().ItemCount(), 0);
    EXPECT_GT(s.tree().GetCodeItem(QStringLiteral("KZ27"), QStringLiteral("quoted")).Code().Count(), 0);
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZ27"), QString()).TableName(), QStringLiteral("KZ27"));
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt(), organisations);
}

TEST(CodeTree, AFailedFirstLoadKeepsTheItemWithAnEmptyTreeUntilAFullRefreshSucceeds)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_failed"));
    ASSERT_TRUE(s.ok());
    // A damaged code table that lacks the search column.
    s.exec(QStringLiteral("CREATE TABLE KZT3 (CODE VARCHAR(8) PRIMARY KEY, SUP_CODE VARCHAR(8),"
                          " CODE_ABR2 VARCHAR(60), CODE_LEAF VARCHAR(1), ININO DOUBLE PRECISION,"
                          " INVALID VARCHAR(2))"));
    s.exec(QStringLiteral("INSERT INTO KZT3 VALUES ('1', '', '一', '1', 1, '1')"));

    EXPECT_THROW(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString()), DatabaseError);
    TOpenCodeItem *item = s.tree().FindItem(QStringLiteral("KZT3"), QString());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Code().Count(), 0);

    s.exec(QStringLiteral("ALTER TABLE KZT3 ADD CODE_SPELLING VARCHAR(100)"));
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString()).Code().Count(), 0);
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString(), TOpenCodeTree::kRefreshAll)
                  .Code().Count(), 1);
}

using CodeTreeStartUp = DataModuleFixture;

TEST_F(CodeTreeStartUp, TheDataModuleMakesTheCacheOnTheSharedConnection)
{
    REQUIRE_TEST_DATABASE();
    m_dataModule.reset();
    EXPECT_EQ(TOpenCodeTree::instance(), nullptr);
    InstallCodeTreeFactory();
    m_dataModule = start(m_dir.filePath(QStringLiteral("statistics.ini")));
    TDMComPty::setCodeTreeFactory({});
    ASSERT_TRUE(m_dataModule->connected());
    ASSERT_NE(TOpenCodeTree::instance(), nullptr);
    EXPECT_EQ(TOpenCodeTree::instance()->connectionName(), QStringLiteral("ADOConParty"));
    EXPECT_GT(TOpenCodeTree::instance()->GetCodeItem(QStringLiteral("GB2261"), QString()).Code().Count(), 0);
}
