/*
 * Exercises TCodeSearch, the text filter over one code set's rows, directly rather than through
 * the dialog. Each test builds its own scratch database, loads a set through the tree's
 * GetCodeItem and calls SetText repeatedly on the search that item holds. Results are then read
 * through ShownCount, ShownRow, Filtered and SelectionAt. CheckConfirm and ConfirmMessage are
 * tested separately to fix which selections a confirm accepts, and the last test searches the
 * organisations in D01.
 */
#include "tests/codes/CodeScratch.h"

#include "codes/TSelection.h"

namespace {

// Only code 1 has CODE_LEAF 0, and 11 names 1 as its parent. CODE_SPELLING holds the initials the
// search matches, for example ZGDY for 中共党员.
const QStringList kSearchRows = {
    // CODE|SUP_CODE|CODE_ABR2|CODE_LEAF|ININO|INVALID|CODE_SPELLING
    QStringLiteral("01||中共党员|1|1|1|ZGDY"),
    QStringLiteral("02||共青团员|1|2|1|GQTY"),
    QStringLiteral("1||群众|0|3|1|QZ"),
    QStringLiteral("11|1|无党派人士|1|4|1|WDPRS"),
    QStringLiteral("AB||Abc甲|1|5|1|ABCJ"),
};

QStringList ShownCodes(const TCodeSearch &search)
{
    QStringList codes;
    // Codes in the order the search shows them.
    for (int i = 0; i < search.ShownCount(); ++i)
        codes << search.ShownRow(i)->Code;
    return codes;
}

} // namespace

TEST(CodeSearch, KeystrokesMatchCodeNameOrInitialsWithoutRegardToCase)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_search"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZS1"), kSearchRows);
    TCodeSearch &search = s.tree().GetCodeItem(QStringLiteral("KZS1"), QString()).Search();

    const QStringList all = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("1"),
                             QStringLiteral("11"), QStringLiteral("AB")};
    struct Step
    {
        QString text;
        QStringList codes;
        bool filtered;
    };
    // One typing session: narrowing, widening again and starting over.
    const QList<Step> steps = {
        {QString(), all, false},
        {QStringLiteral("d"), {QStringLiteral("01"), QStringLiteral("11")}, true},
        {QStringLiteral("dy"), {QStringLiteral("01")}, true},
        {QStringLiteral("d"), {QStringLiteral("01"), QStringLiteral("11")}, true},
        {QStringLiteral("党"), {QStringLiteral("01"), QStringLiteral("11")}, true},
        {QStringLiteral("1"), {QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("11")}, true},
        {QStringLiteral("ab"), {QStringLiteral("AB")}, true},
        {QStringLiteral("aBC甲"), {QStringLiteral("AB")}, true},
        {QStringLiteral(" 团员 "), {QStringLiteral("02")}, true},
        // Typed text is taken literally: no wildcards, no quoting trouble.
        {QStringLiteral("%"), {}, true},
        {QStringLiteral("_"), {}, true},
        {QStringLiteral("' or '1'='1"), {}, true},
        {QStringLiteral("   "), all, false},
    };
    // The same search object takes every text in turn. "d" finds 01 (ZGDY) and 11 (WDPRS), "dy"
    // narrows to 01, and "d" again widens back to both. "1" matches codes 01, 1 and 11, and "aBC甲"
    // matches the name Abc甲 regardless of case. Padding around " 团员 " is dropped, and spaces alone
    // leave the search off.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        search.SetText(step.text);
        EXPECT_EQ(ShownCodes(search), step.codes);
        // Filtered is false both for an empty text and for one of spaces only, and in both cases
        // every row is shown.
        EXPECT_EQ(search.Filtered(), step.filtered);
    }
}

TEST(CodeSearch, AGroupingCodeFoundBySearchCannotBeConfirmedEvenWhereGroupsAreAllowed)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_search_group"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZS2"), kSearchRows);
    TCodeSearch &search = s.tree().GetCodeItem(QStringLiteral("KZS2"), QString()).Search();
    // 群众 is the name of code 1, the only grouping code in kSearchRows.
    search.SetText(QStringLiteral("群众"));
    ASSERT_EQ(search.ShownCount(), 1);
    const TSelection found = search.SelectionAt(0);
    EXPECT_EQ(found.Code, QStringLiteral("1"));
    // Group follows the row's CODE_LEAF of 0.
    EXPECT_TRUE(found.Group);
    // An index past the shown rows gives an empty selection rather than failing.
    EXPECT_TRUE(search.SelectionAt(1).IsEmpty());

    const TSelection leaf{QStringLiteral("01"), QStringLiteral("中共党员"), false};
    struct Case
    {
        TSelection selection;
        bool allowGroup;
        bool fromSearch;
        QString message;
    };
    // A grouping code is refused whenever it comes from the search. From the tree it is refused
    // only where groups are not allowed. A leaf passes, and an empty selection asks for a choice.
    const QList<Case> cases = {
        {found, true, true, QStringLiteral("代码不可选")},
        {found, false, true, QStringLiteral("代码不可选")},
        {found, false, false, QStringLiteral("代码不可选")},
        {found, true, false, QString()},
        {leaf, false, true, QString()},
        {TSelection{}, true, false, QStringLiteral("请选择组织代码")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.Code.toStdString() + (c.allowGroup ? " allowed" : "")
                     + (c.fromSearch ? " search" : ""));
        EXPECT_EQ(ConfirmMessage(CheckConfirm(c.selection, c.allowGroup, c.fromSearch)), c.message);
    }
}

TEST(CodeSearch, AskingForTheSetAgainSwitchesAnEarlierSearchOffAndAReloadIsSearchedAfresh)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_search_reset"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZS3"), kSearchRows);
    TOpenCodeItem &item = s.tree().GetCodeItem(QStringLiteral("KZS3"), QString());
    item.Search().SetText(QStringLiteral("dy"));

    // Asking for the same set again, without a refresh flag, switches off the earlier "dy" filter
    // on the same item.
    s.tree().GetCodeItem(QStringLiteral("KZS3"), QString());
    EXPECT_FALSE(item.Search().Filtered());
    EXPECT_EQ(item.Search().ShownCount(), kSearchRows.size());
    EXPECT_EQ(item.CodeRows().size(), kSearchRows.size());

    s.addCode(QStringLiteral("KZS3"), QStringLiteral("03||新党员|1|6|1|XDY"));
    // The added row is seen only after kRefreshAll reloads the set. The same item is then searched
    // again, and "dy" finds both 01 and the new 03 (XDY).
    s.tree().GetCodeItem(QStringLiteral("KZS3"), QString(), TOpenCodeTree::kRefreshAll);
    item.Search().SetText(QStringLiteral("dy"));
    EXPECT_EQ(ShownCodes(item.Search()), (QStringList{QStringLiteral("01"), QStringLiteral("03")}));
}

// Organisations store no initials; they get those of their names from the pinyin table, so
// typing initials finds them as it finds codes.
TEST(CodeSearch, OrganisationsAreFoundByTheInitialsOfTheirNames)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_search_orgs"));
    ASSERT_TRUE(s.ok());
    TCodeSearch &search = s.tree().GetCodeItem(QStringLiteral("D01"), QString()).Search();
    const struct
    {
        QString text;
        QString found;    // among the matches
        QString notFound; // not among them
    } cases[] = {
        // 中共青石县教育局总支部委员会, 青石县第一中学党支部
        {QStringLiteral("qsxjyj"), QStringLiteral("001.002"), QStringLiteral("001.001")},
        {QStringLiteral("QSXDYZXDZB"), QStringLiteral("001.002.001"), QStringLiteral("001.002")},
        // 城关镇机关党支部: the initials count, not the letters of a reading
        {QStringLiteral("cgzjgdzb"), QStringLiteral("001.001.001"), QStringLiteral("001.001.002")},
        {QStringLiteral("chengguan"), QString(), QStringLiteral("001.001.001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        search.SetText(c.text);
        const QStringList shown = ShownCodes(search);
        // An empty found means the case only checks what must stay out of the matches.
        if (!c.found.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.found)) << shown.join(QLatin1Char(' ')).toStdString();
        }
        EXPECT_FALSE(shown.contains(c.notFound));
    }
}
