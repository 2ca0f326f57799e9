/*
 * Tests the code tree cache against a live test database: how rows become nodes and top nodes, how
 * demands and the user's login choose which codes load, how items are cached and refreshed, and
 * how bound views and owners are told of a full reload. Each test builds a CodeScratch, which
 * gives a tree cache, a connection and scratch tables filled by makeCodeTable or by raw SQL. It
 * then calls GetCodeItem and checks the node lists through the Shape, TopCodes and Recording
 * helpers. The order of calls matters: items are cached by table name and demand, so later calls
 * see earlier loads unless a full refresh is asked for.
 */
#include "tests/codes/CodeScratch.h"

#include "tests/common/DataModuleFixture.h"

#include "common/DatabaseError.h"

namespace {

// The rows are listed out of ININO order, so the expected lists below prove that nodes follow
// ININO and not insertion order. Only H gives a sixth field, and its "0" is what leaves it out;
// the other rows give none and are loaded.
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

// Shape writes each node as "code<parent", with nothing after the sign for a top node, in ININO
// order: A(1), B(2), A1(3), B1(4), B2(5), X1(6), H1(8), C1(9), C2(10), S(11). H(7) is missing
// because it is not loaded.
TEST(CodeTree, CodesWithoutALoadedParentBecomeTopNodesAndEverythingKeepsTheDisplayOrder)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_shape"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZT1"), kTreeRows);

    // An empty demand applies no filter, so every row in use is loaded.
    TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("KZT1"), QString());
    EXPECT_EQ(Shape(item.Code()), (QStringList{QStringLiteral("A<"), QStringLiteral("B<"),
                                               QStringLiteral("A1<A"), QStringLiteral("B1<B"),
                                               QStringLiteral("B2<B"), QStringLiteral("X1<"),
                                               QStringLiteral("H1<"), QStringLiteral("C1<"),
                                               QStringLiteral("C2<C1"), QStringLiteral("S<")}));
    // Top nodes keep the same ININO order as all nodes; C2 is not a top node because cutting C1
    // loose leaves C2 under C1.
    EXPECT_EQ(TopCodes(item.Code()), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                                  QStringLiteral("X1"), QStringLiteral("H1"),
                                                  QStringLiteral("C1"), QStringLiteral("S")}));
    ASSERT_NE(item.Code().Node(QStringLiteral("B")), nullptr);
    // B was stored with CODE_LEAF 0, which makes it a group even though it has children anyway.
    EXPECT_TRUE(item.Code().Node(QStringLiteral("B"))->IsGroup());
    // H is absent from the lookup as well as from the list, while its child H1 survives as a top
    // node.
    EXPECT_EQ(item.Code().Node(QStringLiteral("H")), nullptr);

    // Several top codes: depth first, all collapsed.
    RecordingView view;
    QStringList log;
    RecordingOwner owner(QStringLiteral("frame"), log);
    // The recorded view gets "begin" and "clear", then every node depth first as its path from the
    // top joined by '/', then "end". No line carries the "+" expanded mark because there are
    // several top codes.
    item.Code().BindTree(view, owner);
    EXPECT_EQ(view.lines, (QStringList{QStringLiteral("begin"), QStringLiteral("clear"),
                                       QStringLiteral("A"), QStringLiteral("A/A1"),
                                       QStringLiteral("B"), QStringLiteral("B/B1"),
                                       QStringLiteral("B/B2"), QStringLiteral("X1"),
                                       QStringLiteral("H1"), QStringLiteral("C1"),
                                       QStringLiteral("C1/C2"), QStringLiteral("S"),
                                       QStringLiteral("end")}));
    // The owner is unbound before it leaves scope, so the cached code no longer lists it when the
    // scratch tree is torn down.
    item.Code().Unbind(owner);
}

TEST(CodeTree, OrganisationTreeIsTheUsersSubtreeInUseWithoutOrphanedBranches)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_orgs"));
    ASSERT_TRUE(s.ok());
    // The hand-written heart of the demo county only, so that the trees can be listed here.
    s.exec(QStringLiteral("DELETE FROM D01 WHERE D0107 >= '001.004'"));
    // 001.002.003 has USEFUL '1' and appears in no expected list. 001.002.009 has USEFUL '0' but
    // names 001.002.008, which is not among the loaded codes, so it and its child are dropped.
    // 001.0025 begins with the text '001.002' yet hangs under 001, and zhangsan's list leaves it
    // out: a subtree follows parent links, not text prefixes.
    s.exec(QStringLiteral(
        "INSERT INTO D01 (D0107, D0101, D0121, D0127, USEFUL) VALUES "
        "('001.002.003', '已撤销支部', '631', '001.002', '1'),"
        "('001.002.009', '上级已删除', '631', '001.002.008', '0'),"
        "('001.002.009.001', '孤支之下', '711', '001.002.009', '0'),"
        "('001.0025', '编码相近', '631', '001', '0')"));

    // The expected codes follow code order, each parent before its descendants.
    const QStringList wholeTree = {
        QStringLiteral("001"), QStringLiteral("001.001"), QStringLiteral("001.001.001"),
        QStringLiteral("001.001.002"), QStringLiteral("001.001.002.001"), QStringLiteral("001.002"),
        QStringLiteral("001.002.001"), QStringLiteral("001.002.002"), QStringLiteral("001.0025")};
    struct Case
    {
        TCodeTreeLogin login;
        QStringList codes;
    };
    // The cases run in order against one tree, so each login must yield a separate cached item.
    const QList<Case> cases = {
        {{QStringLiteral("zhangsan"), QStringLiteral("001.002")},
         {QStringLiteral("001.002"), QStringLiteral("001.002.001"), QStringLiteral("001.002.002")}},
        {{QStringLiteral("admin"), QStringLiteral("001")}, wholeTree},
        // No organisation of his own (an administrator of a database without a root).
        {{QStringLiteral("nobody"), QString()}, wholeTree},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login.UserId.toStdString());
        // The tree reads s.login afresh on each GetCodeItem call, so changing it between calls
        // switches users.
        s.login = c.login;
        // The demand given is replaced by the user: each user has a tree of his own.
        TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("D01"), QStringLiteral("ignored"));
        EXPECT_EQ(item.Demand(), c.login.UserId);
        QStringList codes;
        for (const auto &node : item.Code().Nodes())
            codes << node->Code;
        EXPECT_EQ(codes, c.codes);
        // Each user's tree has exactly one top node: the user's own organisation, or 001 when the
        // user has none.
        EXPECT_EQ(TopCodes(item.Code()), QStringList{c.codes.first()});
        EXPECT_EQ(item.Code().Node(c.codes.first())->CodeAbr2.isEmpty(), false);
    }
    // Three users give three items, one per user, even though every call named the same table.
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
    // Rebuilds from SQL what the tree should load: in this table INVALID '1' marks a code in use,
    // and ININO gives the order. A condition is appended to the WHERE clause.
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
    // The first two demands match filter rows; the rest match none, and each of those must load
    // every code in use. The quoted demand is only looked up as a value, so it finds no filter
    // row.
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
        // A non-empty expectation keeps the comparison from passing on two empty lists.
        ASSERT_FALSE(expected.isEmpty());
        QStringList codes;
        for (const auto &node : item.Code().Nodes())
            codes << node->Code;
        EXPECT_EQ(codes, expected);
        // Outside the organisation table, the demand is kept exactly as given, including the empty
        // and quoted ones.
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

    // A row added after the first load stays invisible until a full refresh.
    s.addCode(QStringLiteral("KZT2"), QStringLiteral("A2|A|甲二|1|9"));
    for (int refresh : {TOpenCodeTree::kRefreshNone, TOpenCodeTree::kRefreshFrequence}) {
        // The lower-case table name finds the same item. Neither kRefreshNone nor
        // kRefreshFrequence re-reads the table, so the count stays at the first load's value.
        TOpenCodeItem &again = s.tree().GetCodeItem(QStringLiteral("kzt2"), QString(), refresh);
        EXPECT_EQ(&again, &first);
        EXPECT_EQ(again.Code().Count(), loaded) << "refresh " << refresh;
    }
    // No owner was told, since nothing was reloaded.
    EXPECT_TRUE(log.isEmpty());

    // Only kRefreshAll re-reads the table. It reloads the existing item in place, so the reference
    // first sees the new row.
    s.tree().GetCodeItem(QStringLiteral("KZT2"), QString(), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(first.Code().Count(), loaded + 1);
    // Owners are told in the order they were bound, each once, despite the repeated binding of
    // frame.
    EXPECT_EQ(log, (QStringList{QStringLiteral("frame"), QStringLiteral("picker")}));
    EXPECT_EQ(s.tree().ItemCount(), 1);

    // An owner that goes away while the others are told is not called any more.
    log.clear();
    // frame's reload callback unbinds picker while owners are still being told, and picker is then
    // skipped.
    frame.onReload = [&](TOpenCode &code) { code.Unbind(picker); };
    s.tree().GetCodeItem(QStringLiteral("KZT2"), QString(), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(log, QStringList{QStringLiteral("frame")});
    first.Code().Unbind(frame);
    EXPECT_EQ(first.Code().BoundCount(), 0);
    // Once no owner is bound, the code also forgets the last view it filled.
    EXPECT_EQ(first.Code().LastView(), nullptr);
}

TEST(CodeTree, TablesTheDatabaseDoesNotHaveAndFiltersThatEndTheStatementAreRefused)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_names"));
    ASSERT_TRUE(s.ok());
    const int organisations = s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt();
    // A missing table, a name with extra SQL after it, a name with a second statement, and an
    // empty name are all refused before any item is made.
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
    // Each of these filters is refused: the first ends the statement, the second comments out the
    // rest, and the third leaves a quote open.
    for (const QString &demand : {QStringLiteral("semicolon"), QStringLiteral("comment"),
                                  QStringLiteral("open quote")}) {
        SCOPED_TRACE(demand.toStdString());
        EXPECT_THROW(s.tree().GetCodeItem(QStringLiteral("KZ27"), demand), DatabaseError);
    }
    // Refused names and filters leave no item in the cache, unlike a load that fails on the
    // server.
    EXPECT_EQ(s.tree().ItemCount(), 0);
    // The semicolon and the double dash inside a quoted literal do not count, so that filter runs
    // and loads codes.
    EXPECT_GT(s.tree().GetCodeItem(QStringLiteral("KZ27"), QStringLiteral("quoted")).Code().Count(), 0);
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZ27"), QString()).TableName(), QStringLiteral("KZ27"));
    // D01 kept every row, so none of the refused text reached the server as a statement.
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt(), organisations);
}

TEST(CodeTree, HostileStoredFiltersChangeNothingWhateverTheyHide)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_hostile"));
    ASSERT_TRUE(s.ok());
    // Packs four counts into one string such as "12/40/5/0": rows in D01, in A01 and in
    // CODE_DEMAND, and tables named hacked. One comparison then catches a change in any of them.
    const auto counts = [&s] {
        return s.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM D01) || '/' || (SELECT COUNT(*) FROM A01)"
                                       " || '/' || (SELECT COUNT(*) FROM CODE_DEMAND)"
                                       " || '/' || (SELECT COUNT(*) FROM pg_class WHERE relname = 'hacked')"))
            .toString();
    };
    // The first six cases hide a statement end or a broken clause behind quoting forms or
    // parentheses and must be refused before running. The last two reach the server and must fail
    // there.
    const struct
    {
        const char *demand;
        const char *filter;
        bool refused; // refused unread; otherwise it fails on the server's refusal to write
    } cases[] = {
        {"escape string", " AND CODE <> E'\\'' ; DELETE FROM D01; --'", true},
        {"dollar quotes", " AND CODE <> $$'$$ ; DELETE FROM D01; --'", true},
        {"unicode escapes", " AND CODE <> U&'\\0027' ; DELETE FROM D01; --'", true},
        {"backslash", " AND CODE <> '\\' ; DELETE FROM D01; --'", true},
        {"quoted name", " AND \"CODE\" <> '' ; DELETE FROM D01", true},
        {"own parenthesis closed", " AND 1 = 1) OR (SELECT COUNT(*) FROM D01) > 0 OR (1 = 1", true},
        {"procedure in a subquery", " AND 1=(SELECT 1 FROM (SELECT PRO_CLEARINFO()) x)", false},
        {"statement in a text", " AND 0 = (SELECT COUNT(*) FROM (SELECT query_to_xml("
                                "'CREATE TABLE HACKED (X INT)', true, false, '')) x)", false},
    };
    // Taken before any filter is stored, to show further down that the inserts themselves changed
    // CODE_DEMAND.
    const QString before = counts();
    const int organisations = s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt();
    for (const auto &c : cases) {
        const QString demand = QString::fromUtf8(c.demand);
        SCOPED_TRACE(c.demand);
        QSqlQuery insert(s.db());
        // The filter is stored through bound values, so its quotes and backslashes arrive as
        // written.
        insert.prepare(QStringLiteral("INSERT INTO CODE_DEMAND VALUES ('KZ27', ?, ?)"));
        insert.addBindValue(demand);
        insert.addBindValue(QString::fromUtf8(c.filter));
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        // Taken after the insert, so the comparison after the load looks only at what the load
        // itself did.
        const QString stored = counts();
        try {
            s.tree().GetCodeItem(QStringLiteral("KZ27"), demand);
            // Reached only if GetCodeItem returned normally, which no case here may do outside a
            // transaction.
            ADD_FAILURE() << "the filter ran";
        } catch (const DatabaseError &error) {
            if (c.refused)
                EXPECT_EQ(error.text(), QStringLiteral("代码集 KZ27 的筛选条件 ") + demand + QStringLiteral(" 无效"));
            else
                EXPECT_TRUE(error.text().startsWith(QStringLiteral("代码集 KZ27: "))) << error.text().toStdString();
        }
        EXPECT_EQ(counts(), stored);
    }
    // CODE_DEMAND grew by eight rows, so the packed counts differ from the first ones.
    EXPECT_NE(before, counts()); // the demands themselves were stored
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt(), organisations);

    // Inside a transaction of the caller the fragment runs, and what it did is undone when the
    // load ends; the caller's own work stays.
    QSqlDatabase db = s.db();
    ASSERT_TRUE(db.transaction());
    s.exec(QStringLiteral("UPDATE D01 SET D0101 = 'kept' WHERE D0107 = '001'"));
    // Inside the caller's transaction this filter runs without error. After the call, D01 still
    // has its old count and the caller's update is still there.
    s.tree().GetCodeItem(QStringLiteral("KZ27"), QStringLiteral("procedure in a subquery"), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM D01")).toInt(), organisations);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = '001'")).toString(), QStringLiteral("kept"));
    ASSERT_TRUE(db.commit());
    // The commit keeps the caller's update, and A01 still holds rows, so nothing the filter did
    // was committed.
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = '001'")).toString(), QStringLiteral("kept"));
    EXPECT_GT(s.scalar(QStringLiteral("SELECT COUNT(*) FROM A01")).toInt(), 0);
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
    // A single row, in use, with no search column to read, so the first load fails.
    s.exec(QStringLiteral("INSERT INTO KZT3 VALUES ('1', '', '一', '1', 1, '1')"));

    EXPECT_THROW(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString()), DatabaseError);
    // The failed load still leaves an item in the cache, with an empty tree.
    TOpenCodeItem *item = s.tree().FindItem(QStringLiteral("KZT3"), QString());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Code().Count(), 0);

    s.exec(QStringLiteral("ALTER TABLE KZT3 ADD CODE_SPELLING VARCHAR(100)"));
    // An ordinary call returns the cached empty item and does not retry, even though the table can
    // now be read.
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString()).Code().Count(), 0);
    // Only a full refresh loads the item again, and this time it succeeds.
    EXPECT_EQ(s.tree().GetCodeItem(QStringLiteral("KZT3"), QString(), TOpenCodeTree::kRefreshAll)
                  .Code().Count(), 1);
}

using CodeTreeStartUp = DataModuleFixture;

TEST_F(CodeTreeStartUp, TheDataModuleMakesTheCacheOnTheSharedConnection)
{
    REQUIRE_TEST_DATABASE();
    // Dropping the data module also drops the cache instance, so the cache lives and dies with the
    // module.
    m_dataModule.reset();
    EXPECT_EQ(TOpenCodeTree::instance(), nullptr);
    // The program hands over where the login values come from; the cache asks on each use.
    TCodeTreeLogin login;
    // The lambda captures login by reference, so each later change of login is what the cache sees
    // on its next use.
    InstallCodeTreeFactory([&login] { return login; });
    m_dataModule = start(m_dir.filePath(QStringLiteral("statistics.ini")));
    // The factory is cleared right after the module starts. The later login changes still take
    // effect, so the cache keeps the factory it got at start.
    TDMComPty::setCodeTreeFactory({});
    ASSERT_TRUE(m_dataModule->connected());
    TOpenCodeTree *cache = TOpenCodeTree::instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->connectionName(), QStringLiteral("ADOConParty"));
    // GB2261 is an ordinary code table and needs no login to load.
    EXPECT_GT(cache->GetCodeItem(QStringLiteral("GB2261"), QString()).Code().Count(), 0);
    login = {QStringLiteral("zhangsan"), QStringLiteral("001.002")};
    cache->GetCodeItem(TOpenCodeTree::kOrganisationTable, QString());
    EXPECT_NE(cache->FindItem(TOpenCodeTree::kOrganisationTable, QString()), nullptr);
    login = {QStringLiteral("admin"), QStringLiteral("001")};
    // The organisation item is keyed by user, so admin does not find zhangsan's item.
    EXPECT_EQ(cache->FindItem(TOpenCodeTree::kOrganisationTable, QString()), nullptr)
        << "each user has an organisation tree of his own";
}

// A large set is read from a cursor in blocks: every code arrives once, in query order, linked
// under its parent across block ends, and the rows for the search carry each code's own initials.
TEST(CodeTree, ALargeSetLoadsWholeAndInOrderAcrossTheReadBlocks)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_tree_large"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZBIG"), {});
    // 90 groups G01..G90 with 99 codes each (G01001..G90099), ordered group by group.
    s.exec(QStringLiteral("INSERT INTO KZBIG (CODE, CODE_ABR2, CODE_LEAF, SUP_CODE, ININO, INVALID, CODE_SPELLING)"
                          " SELECT 'G' || LPAD(g::text, 2, '0'), '组' || g::text, '0', '', g * 100, '1', 'Z' || g::text"
                          " FROM generate_series(1, 90) g"));
    // ININO is g*100 for a group and g*100+c for a code, with c at most 99. So G01 is 100, G01001
    // to G01099 are 101 to 199, and G02 is 200: each group comes before its 99 children, ahead of
    // the next group.
    s.exec(QStringLiteral("INSERT INTO KZBIG (CODE, CODE_ABR2, CODE_LEAF, SUP_CODE, ININO, INVALID, CODE_SPELLING)"
                          " SELECT 'G' || LPAD(g::text, 2, '0') || LPAD(c::text, 3, '0'), '单位' || g::text || '-' || c::text,"
                          " '1', 'G' || LPAD(g::text, 2, '0'), g * 100 + c, '1', 'DW' || (g * 1000 + c)::text"
                          " FROM generate_series(1, 90) g, generate_series(1, 99) c"));

    // The first pass loads the table and the second reloads it, so both the first read and a full
    // refresh are checked over the read blocks.
    for (const int refresh : {TOpenCodeTree::kRefreshNone, TOpenCodeTree::kRefreshAll}) {
        SCOPED_TRACE(refresh);
        TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("KZBIG"), QString(), refresh);
        const TOpenCode &code = item.Code();
        // 90 groups plus 90*99 = 8910 codes make 9000 nodes.
        ASSERT_EQ(code.Count(), 9000);
        ASSERT_EQ(code.TopNodes().size(), 90);
        int index = 0;
        for (int g = 1; g <= 90; ++g) {
            const QString group = QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0'));
            const TNodeInfos *top = code.Nodes().at(size_t(index++));
            ASSERT_EQ(top->Code, group);
            EXPECT_TRUE(top->IsGroup());
            int children = 0;
            // Walking the FirstChild and NextSibling chain must meet exactly the next entries of
            // Nodes, so the sibling links and the flat order agree in every block.
            for (const TNodeInfos *child = top->FirstChild; child; child = child->NextSibling, ++children) {
                ASSERT_EQ(child, code.Nodes().at(size_t(index++)));
                ASSERT_EQ(child->Parent, top);
                ASSERT_EQ(child->Code, group + QStringLiteral("%1").arg(children + 1, 3, 10, QLatin1Char('0')));
                ASSERT_EQ(child->CodeAbr2, QStringLiteral("单位%1-%2").arg(g).arg(children + 1));
            }
            EXPECT_EQ(children, 99);
        }
        // CodeRows follows the same order as Nodes. Entry 4545 has the same name in both, and the
        // last row is G90099 under G90.
        const QList<TCodeRow> &rows = item.CodeRows();
        ASSERT_EQ(rows.size(), 9000);
        EXPECT_EQ(rows.at(0).Spelling, QStringLiteral("Z1"));
        EXPECT_EQ(rows.at(8999).Code, QStringLiteral("G90099"));
        // The spelling for the last code is 'DW' || (90*1000 + 99), which gives DW90099.
        EXPECT_EQ(rows.at(8999).Spelling, QStringLiteral("DW90099"));
        EXPECT_EQ(rows.at(8999).SupCode, QStringLiteral("G90"));
        EXPECT_EQ(rows.at(4545).Name, code.Nodes().at(4545)->CodeAbr2);
    }
}
