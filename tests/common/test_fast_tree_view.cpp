/*
 * Checks a tree widget that is filled from flat entries (id, parent id, caption), which only Build
 * links into nodes. The helpers make a view, find an entry's node, outline the node tree as text
 * such as "A(B,C)", and list checked ids in entry order. The tests show that Build accepts entries
 * in any order, that a depth limit defers nodes until an expand or SelectById, and that checks
 * spread to children and parents, including nodes made after the check. An entry's Node() can be
 * null until its node is made, which CheckedIds allows for.
 */
#include "common/gui/TFastTreeView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// An empty or unknown parent id makes the entry a top node.
struct Entry
{
    const char *id;
    const char *parentId;
};

// A view filled with the given entries (caption = Id) in the given order.
std::unique_ptr<TFastTreeView> MakeView(std::initializer_list<Entry> entries, bool checks = false)
{
    auto view = std::make_unique<TFastTreeView>();
    for (const Entry &e : entries)
        view->AddItem(QString::fromLatin1(e.id), QString::fromLatin1(e.parentId),
                      QString::fromLatin1(e.id));
    // All three check options follow the one flag, so a view made with checks spreads them both
    // down and up.
    TCheckedOption option;
    option.ShowCheckBox = checks;
    option.AutoCheckedChildren = checks;
    option.AutoCheckedParent = checks;
    view->SetCheckedOption(option);
    return view;
}

// Null when the id is unknown or its node has not been made yet.
QTreeWidgetItem *NodeOf(const TFastTreeView &view, const char *id)
{
    TNodeDataItem *item = view.FindItem(QString::fromLatin1(id));
    return item ? item->Node() : nullptr;
}

// "A(B,C)" style outline of the nodes present, to compare whole trees at once.
QString Outline(const QTreeWidgetItem *node)
{
    // Captions equal the ids in these tests, so the outline reads as ids, with children in widget
    // order.
    QString text = node->text(0);
    if (node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << Outline(node->child(i));
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return text;
}

QString Outline(const TFastTreeView &view)
{
    QStringList tops;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        tops << Outline(view.topLevelItem(i));
    return tops.join(QLatin1Char(' '));
}

// Walks the entries in the order they were added, not in tree order, and skips entries that have
// no node yet.
QString CheckedIds(const TFastTreeView &view)
{
    QStringList ids;
    for (int i = 0; i < view.ItemCount(); ++i) {
        TNodeDataItem *item = view.ItemAt(i);
        if (item->Node() && view.IsChecked(item->Node()))
            ids << item->Id;
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

// Children keep the order in which their entries were added, so children-first gives A(C,B(D)).
// With a repeated id, B attaches to the first A and the second A stands as another top node. A
// root id narrows the view to that entry's subtree, while an unknown root id shows every top node.
TEST(FastTreeView, BuildLinksEntriesWhateverTheirOrder)
{
    struct Case
    {
        const char *name;
        std::initializer_list<Entry> entries;
        const char *rootId;
        const char *outline;
    };
    const Case cases[] = {
        {"parents first", {{"A", ""}, {"B", "A"}, {"C", "A"}, {"D", "B"}}, "", "A(B(D),C)"},
        {"children first", {{"D", "B"}, {"C", "A"}, {"B", "A"}, {"A", ""}}, "", "A(C,B(D))"},
        {"unknown parent is a top node", {{"A", ""}, {"X", "nowhere"}, {"B", "A"}}, "", "A(B) X"},
        {"self parent is a top node", {{"A", "A"}, {"B", "A"}}, "", "A(B)"},
        {"repeated id hangs below the first", {{"A", ""}, {"A", ""}, {"B", "A"}}, "", "A(B) A"},
        {"root id alone on top", {{"A", ""}, {"B", "A"}, {"C", "B"}, {"E", ""}}, "B", "B(C)"},
        {"unknown root id: every top", {{"A", ""}, {"E", ""}}, "Q", "A E"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto view = MakeView(c.entries);
        view->SetRootId(QString::fromLatin1(c.rootId));
        view->Build();
        EXPECT_EQ(Outline(*view), QString::fromLatin1(c.outline));
    }
}

TEST(FastTreeView, NodesBelowTheDepthAppearAsTheirParentExpands)
{
    auto view = MakeView({{"A", ""}, {"B", "A"}, {"C", "B"}, {"D", "C"}, {"E", "A"}});
    QSignalSpy added(view.get(), &TFastTreeView::OnAfterAddition);
    // Build(1) makes A, B and E. OnAfterAddition fires once for each node made: 3 now, and 2 more
    // as A and B expand, with the new node as its second argument.
    view->Build(1);
    EXPECT_EQ(Outline(*view), QStringLiteral("A(B,E)"));
    EXPECT_EQ(added.count(), 3);
    // B has entries below it, so it must offer an expand button before its nodes exist.
    EXPECT_EQ(NodeOf(*view, "B")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(NodeOf(*view, "E")->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);

    // Expanding A makes the level below its children, here C under B; expanding B then makes D.
    view->expandItem(NodeOf(*view, "A"));
    EXPECT_EQ(Outline(*view), QStringLiteral("A(B(C),E)"));
    view->expandItem(NodeOf(*view, "B"));
    EXPECT_EQ(Outline(*view), QStringLiteral("A(B(C(D)),E)"));
    EXPECT_EQ(added.count(), 5);
    EXPECT_EQ(added.last().at(1).value<QTreeWidgetItem *>(), NodeOf(*view, "D"));

    // A top node at depth 0 with hidden children still expands into them.
    auto flat = MakeView({{"A", ""}, {"B", "A"}});
    // Depth 0 makes only the top nodes, yet expanding A still makes B.
    flat->Build(0);
    flat->expandItem(NodeOf(*flat, "A"));
    EXPECT_EQ(Outline(*flat), QStringLiteral("A(B)"));
}

TEST(FastTreeView, SelectByIdMakesTheMissingPath)
{
    // With root A and depth 0, selecting D makes the B, C, D chain on demand. Z's parent Q is not
    // an entry, so Z lies outside A's subtree and is refused like an unknown id.
    auto view = MakeView({{"A", ""}, {"B", "A"}, {"C", "B"}, {"D", "C"}, {"Z", "Q"}});
    view->SetRootId(QStringLiteral("A"));
    view->Build(0);
    ASSERT_EQ(Outline(*view), QStringLiteral("A"));

    EXPECT_TRUE(view->SelectById(QStringLiteral("D")));
    EXPECT_EQ(Outline(*view), QStringLiteral("A(B(C(D)))"));
    EXPECT_EQ(view->currentItem(), NodeOf(*view, "D"));
    EXPECT_EQ(view->ItemOfNode(view->currentItem())->Id, QStringLiteral("D"));

    // Unknown ids and entries outside the root leave the selection as it was.
    for (const char *id : {"nobody", "Z"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(view->SelectById(QString::fromLatin1(id)));
        EXPECT_EQ(view->currentItem(), NodeOf(*view, "D"));
    }
}

TEST(FastTreeView, ChecksSpreadDownAndUp)
{
    //   R
    //   ├─ P ─ X, Y
    //   └─ Q ─ Z
    auto view = MakeView({{"R", ""}, {"P", "R"}, {"X", "P"}, {"Y", "P"}, {"Q", "R"}, {"Z", "Q"}},
                         true);
    view->Build();

    // Checking P checks X and Y below it and R above it. Unchecking X leaves P checked because Y
    // still is. Unchecking Y clears P, and then R, which has no other checked child.
    view->SetChecked(NodeOf(*view, "P"), true);
    EXPECT_EQ(CheckedIds(*view), QStringLiteral("R,P,X,Y")) << "parent and children follow";
    EXPECT_EQ(NodeOf(*view, "X")->checkState(0), Qt::Checked) << "the box shows it";

    view->SetChecked(NodeOf(*view, "X"), false);
    EXPECT_EQ(CheckedIds(*view), QStringLiteral("R,P,Y")) << "a checked sibling keeps P";
    view->SetChecked(NodeOf(*view, "Y"), false);
    EXPECT_EQ(CheckedIds(*view), QString()) << "last child unchecks P, P was R's last";

    // Z checks Q and R. X then checks P, and unchecking X clears P again, but R stays checked
    // because Q still is.
    view->SetChecked(NodeOf(*view, "Z"), true);
    view->SetChecked(NodeOf(*view, "X"), true);
    view->SetChecked(NodeOf(*view, "X"), false);
    EXPECT_EQ(CheckedIds(*view), QStringLiteral("R,Q,Z")) << "R keeps Q's check";

    view->SetChecked(NodeOf(*view, "R"), false);
    EXPECT_EQ(CheckedIds(*view), QString());
}

TEST(FastTreeView, ClickingABoxSpreadsLikeSetChecked)
{
    auto view = MakeView({{"R", ""}, {"P", "R"}, {"X", "P"}}, true);
    view->Build();
    // Setting the state on the node directly, as a click does, spreads in the same way as
    // SetChecked.
    NodeOf(*view, "X")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(CheckedIds(*view), QStringLiteral("R,P,X"));
    NodeOf(*view, "R")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(CheckedIds(*view), QString());
}

TEST(FastTreeView, ChecksReachNodesMadeLater)
{
    auto view = MakeView({{"R", ""}, {"P", "R"}, {"X", "P"}}, true);
    // An entry's Checked flag, set before Build, seeds its node. X has no node at depth 1 when R
    // is unchecked, yet it appears unchecked once selected, and checking R again reaches it.
    view->FindItem(QStringLiteral("P"))->Checked = true;
    view->Build(1);
    EXPECT_TRUE(view->IsChecked(NodeOf(*view, "P"))) << "initial state from the entry";

    view->SetChecked(NodeOf(*view, "R"), false);
    ASSERT_TRUE(view->SelectById(QStringLiteral("X")));
    EXPECT_FALSE(view->IsChecked(NodeOf(*view, "X")));
    view->SetChecked(NodeOf(*view, "R"), true);
    EXPECT_TRUE(view->IsChecked(NodeOf(*view, "X")));
}

TEST(FastTreeView, WithoutCheckBoxesNothingIsChecked)
{
    auto view = MakeView({{"R", ""}, {"P", "R"}});
    // With ShowCheckBox off, IsChecked answers false even for an entry flagged Checked, and no
    // check-state role is set. Turning the boxes on later shows the stored flag.
    view->FindItem(QStringLiteral("R"))->Checked = true;
    view->Build();
    view->SetChecked(NodeOf(*view, "P"), true);
    EXPECT_FALSE(view->IsChecked(NodeOf(*view, "R")));
    EXPECT_FALSE(view->IsChecked(NodeOf(*view, "P")));
    EXPECT_FALSE(NodeOf(*view, "R")->data(0, Qt::CheckStateRole).isValid()) << "no box drawn";

    view->SetShowCheckBox(true);
    EXPECT_TRUE(view->IsChecked(NodeOf(*view, "R")));
}

TEST(FastTreeView, CaptionsAttachedNodesAndClearing)
{
    auto view = MakeView({{"R", ""}});
    view->Build();
    // SetCaption on an entry updates its node's text at once.
    view->FindItem(QStringLiteral("R"))->SetCaption(QStringLiteral("党员信息"));
    EXPECT_EQ(NodeOf(*view, "R")->text(0), QStringLiteral("党员信息"));

    // Made with R's node as its parent. AttachItem then links it with the new entry in both
    // directions.
    auto *own = new QTreeWidgetItem(NodeOf(*view, "R"), {QStringLiteral("own")});
    TNodeDataItem *extra = view->AddItem(QStringLiteral("E"), QStringLiteral("R"),
                                         QStringLiteral("own"));
    view->AttachItem(own, extra);
    EXPECT_EQ(view->ItemOfNode(own), extra);
    EXPECT_EQ(extra->Node(), own);

    // ClearItems drops both nodes and entries, so lookups by id return null afterwards.
    view->ClearItems();
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_EQ(view->ItemCount(), 0);
    EXPECT_EQ(view->FindItem(QStringLiteral("R")), nullptr);
}
