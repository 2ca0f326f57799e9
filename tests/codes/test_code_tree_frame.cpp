/*
 * Tests the tree frame that shows a cached code set in a QTreeWidget: text with code parts,
 * expansion of top nodes, locating codes, icons, cascading checks, and the live update after a
 * reload. Each test binds a TframeTree to the shared scratch tree with BindCodeSet, then reads the
 * widget through the helpers below. Checks and reloads flow through the shared TOpenCode, so both
 * the widget items and the code nodes are checked.
 */
#include "tests/codes/CodePickerFixture.h"

#include "codes/gui/TframeTree.h"
#include "tests/support/FindControl.h"

#include <QTreeWidget>

namespace {

// The frame's tree widget is reached by its object name, "vTvTree".
QTreeWidget &Tree(const TframeTree &frame)
{
    return FindControl<QTreeWidget>(frame, "vTvTree");
}

QStringList TopTexts(const TframeTree &frame)
{
    QStringList texts;
    for (int i = 0; i < Tree(frame).topLevelItemCount(); ++i)
        texts << Tree(frame).topLevelItem(i)->text(0);
    return texts;
}

// Returns an empty string when the frame has no selected node.
QString SelectedCode(const TframeTree &frame)
{
    const TNodeInfos *info = frame.SelectedInfo();
    return info ? info->Code : QString();
}

} // namespace

TEST(CodeTreeFrame, OrganisationTreeShowsOwnCodePartsAndLocatesOnlyWhatItHolds)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch &s = SharedCodeScratch();
    ASSERT_TRUE(s.ok());
    TframeTree frame;
    frame.SetCodeTree(&s.tree());
    frame.SetShowCode(true);
    // With SetShowCode on, each item's text is the node's own code part, a colon, then its name.
    frame.BindCodeSet(QStringLiteral("D01"), QString());

    ASSERT_EQ(TopTexts(frame), QStringList{QStringLiteral("001:中共青石县委员会")});
    QTreeWidgetItem *top = Tree(frame).topLevelItem(0);
    EXPECT_TRUE(top->isExpanded()) << "a single top node starts open";
    ASSERT_GE(top->childCount(), 2);
    // The second child of 001 shows "002", the last part of its code, not the whole code.
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("002:中共青石县教育局总支部委员会"));

    struct Case
    {
        const char *code;
        bool found;
        const char *selectedAfter;
    };
    // The cases run in order, and each expected selection depends on the ones before. A code that
    // is not found leaves the previous selection as it was, and an empty code reports the selected
    // one as found.
    const Case cases[] = {
        {"001.002.002", true, "001.002.002"},
        {"001.003", false, "001.002.002"},   // not in use: not in the tree
        {"001.002.009", false, "001.002.002"},
        {"", true, "001.002.002"},           // no code: the selected one
        {"001.001.002.001", true, "001.001.002.001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(frame.LocateCode(QString::fromLatin1(c.code)), c.found);
        EXPECT_EQ(SelectedCode(frame), QString::fromLatin1(c.selectedAfter));
    }
}

TEST(CodeTreeFrame, TextsImagesChecksAndReloads)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch &s = SharedCodeScratch();
    ASSERT_TRUE(s.ok());
    // makeCodeTable builds KZF1 from kMemberKindRows, which is declared in CodePickerFixture.h.
    s.makeCodeTable(QStringLiteral("KZF1"), kMemberKindRows);
    TframeTree frame;
    frame.SetCodeTree(&s.tree());
    int reloads = 0;
    frame.SetOnReloaded([&reloads] { ++reloads; });
    frame.BindCodeSet(QStringLiteral("KZF1"), QString());

    EXPECT_EQ(TopTexts(frame), (QStringList{QStringLiteral("党员类别"), QStringLiteral("其他人员")}));
    QTreeWidgetItem *group = Tree(frame).topLevelItem(0);
    // With two top nodes, both start collapsed, unlike the single organisation top.
    EXPECT_FALSE(group->isExpanded()) << "two top nodes start closed";
    // Grouping codes and chosen codes look different, and so do their selected forms.
    const qint64 groupKey = group->icon(0).pixmap(16).cacheKey();
    const qint64 leafKey = group->child(0)->icon(0).pixmap(16).cacheKey();
    EXPECT_NE(groupKey, leafKey);
    EXPECT_NE(group->icon(0).pixmap(16, QIcon::Selected).toImage(),
              group->icon(0).pixmap(16, QIcon::Normal).toImage());

    // Checks cascade to the descendants and land in the shared codes.
    frame.ShowCheckBoxes(true);
    frame.SetCascadeChecks(true);
    // Checking the widget item of group 1 checks nodes 1, 11 and 12 in the shared code, but not
    // top node 2.
    group->setCheckState(0, Qt::Checked);
    TOpenCode &code = frame.CodeItem()->Code();
    for (const char *c : {"1", "11", "12"})
        EXPECT_TRUE(code.Node(QString::fromLatin1(c))->Checked) << c;
    EXPECT_FALSE(code.Node(QStringLiteral("2"))->Checked);
    EXPECT_EQ(group->child(1)->checkState(0), Qt::Checked);
    // Unchecking the second child clears node 12 only; with no upward cascade, its parent stays
    // checked.
    group->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(code.Node(QStringLiteral("12"))->Checked);
    EXPECT_TRUE(code.Node(QStringLiteral("1"))->Checked) << "no cascade upward";

    // A reload of the set shows at once in the bound frame.
    s.addCode(QStringLiteral("KZF1"), QStringLiteral("3||流动党员|1|7|1|LDDY"));
    // A full refresh reloads the shared item and rebuilds the bound frame, which calls its reload
    // callback once.
    s.tree().GetCodeItem(QStringLiteral("KZF1"), QString(), TOpenCodeTree::kRefreshAll);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(TopTexts(frame), (QStringList{QStringLiteral("党员类别"), QStringLiteral("其他人员"),
                                            QStringLiteral("流动党员")}));
    // The new top node starts unchecked.
    EXPECT_EQ(Tree(frame).topLevelItem(2)->checkState(0), Qt::Unchecked);
}

TEST(CodeTreeFrame, DestroyedFrameIsNoLongerTold)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch &s = SharedCodeScratch();
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZF2"), kMemberKindRows);
    // The pointer is kept after the frame is destroyed, to check the item the cache still owns.
    TOpenCodeItem *item = nullptr;
    {
        TframeTree frame;
        frame.SetCodeTree(&s.tree());
        frame.BindCodeSet(QStringLiteral("KZF2"), QString());
        item = frame.CodeItem();
        EXPECT_TRUE(item->Code().IsBound(frame));
    }
    // Destroying the frame unbinds it, so the refresh below has no owner left to tell.
    EXPECT_EQ(item->Code().BoundCount(), 0);
    // Would touch a freed frame if it were still registered.
    s.tree().GetCodeItem(QStringLiteral("KZF2"), QString(), TOpenCodeTree::kRefreshAll);
}
