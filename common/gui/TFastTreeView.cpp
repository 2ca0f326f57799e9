/*
 * Keeps owned flat entries that name their parent's Id, links them into parent and child lists on
 * Build, and creates tree nodes only down to a depth. Deeper nodes are made later: one level ahead
 * when a node expands, or along one path for SelectById. Each node carries a pointer to its entry
 * and a state image index in item data, and the entry points back to its node. Check changes go
 * through SetStateIndex, which also updates the entry's Checked and the Qt box, while
 * m_settingState keeps NodeChanged from treating those writes as user clicks.
 */
#include "common/gui/TFastTreeView.h"

#include <QSet>
#include <QSignalBlocker>

namespace {

constexpr int kItemRole = Qt::UserRole + 1;       // the entry the node shows
constexpr int kStateIndexRole = Qt::UserRole + 2; // the node's state image index

} // namespace

TNodeDataItem::TNodeDataItem(const QString &id, const QString &parentId, const QString &caption,
                             const QString &kind, bool checked)
    : ParentId(parentId), Id(id), Kind(kind), Checked(checked), m_caption(caption)
{
}

void TNodeDataItem::SetCaption(const QString &caption)
{
    m_caption = caption;
    if (m_node)
        m_node->setText(0, caption);
}

void TCheckedOption::Assign(const TCheckedOption &other)
{
    CheckedImageIndex = other.CheckedImageIndex;
    UnCheckedImageIndex = other.UnCheckedImageIndex;
    AutoCheckedChildren = other.AutoCheckedChildren;
    AutoCheckedParent = other.AutoCheckedParent;
}

TFastTreeView::TFastTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Qt has no "before expanding" event; adding the grandchildren as the node opens gives the
    // same picture, since the expand buttons of the children appear with the node's contents.
    connect(this, &QTreeWidget::itemExpanded, this, &TFastTreeView::NodeExpanding);
    connect(this, &QTreeWidget::itemChanged, this, &TFastTreeView::NodeChanged);
}

TFastTreeView::~TFastTreeView()
{
    // Nodes refer to the entries; take them down first.
    QSignalBlocker block(this);
    // The blocker keeps clear() from sending itemChanged into NodeChanged while the nodes and
    // their entry pointers go away.
    clear();
}

void TFastTreeView::SetCheckedOption(const TCheckedOption &option)
{
    m_checkedOption.Assign(option);
    // Assign leaves ShowCheckBox alone, so it is taken here, which also redraws the boxes of the
    // nodes present.
    SetShowCheckBox(option.ShowCheckBox);
}

void TFastTreeView::SetShowCheckBox(bool on)
{
    m_checkedOption.ShowCheckBox = on;
    // Entries without a node are skipped; AddNode calls ShowState when their node is made.
    for (const auto &item : m_items)
        if (item->m_node)
            ShowState(item->m_node);
}

TNodeDataItem *TFastTreeView::AddItem(std::unique_ptr<TNodeDataItem> item)
{
    TNodeDataItem *raw = item.get();
    m_items.push_back(std::move(item));
    // With a duplicate Id the later entry is still owned and shown, but children naming that Id
    // hang under the first one.
    if (!m_byId.contains(raw->Id))
        m_byId.insert(raw->Id, raw);
    return raw;
}

TNodeDataItem *TFastTreeView::AddItem(const QString &id, const QString &parentId,
                                      const QString &caption, const QString &kind, bool checked)
{
    return AddItem(std::make_unique<TNodeDataItem>(id, parentId, caption, kind, checked));
}

void TFastTreeView::Build(int depth)
{
    // Worked depth: with 1, top nodes (level 0) get their children (level 1) and the recursion
    // stops there; with 0, only top nodes exist.
    if (depth < 0)
        depth = kFullDepth;

    for (const auto &owned : m_items) {
        TNodeDataItem *item = owned.get();
        if (item->m_parent)
            continue; // linked by an earlier Build
        TNodeDataItem *parent = m_byId.value(item->ParentId);
        // An entry naming itself as parent would hang below itself forever: it is a top node.
        if (parent && parent != item) {
            item->m_parent = parent;
            parent->m_children.append(item);
        }
    }

    setUpdatesEnabled(false);
    // An empty RootId, or one naming no entry, falls back to showing every unlinked entry as a top
    // node.
    TNodeDataItem *root = m_rootId.isEmpty() ? nullptr : m_byId.value(m_rootId);
    if (root) {
        // The root is unlinked before AddNode, which puts the node at top level only when m_parent
        // is null.
        if (root->m_parent) {
            root->m_parent->m_children.removeOne(root);
            root->m_parent = nullptr;
        }
        if (!root->m_node)
            AddNode(root);
        FillDown(root, depth);
    } else {
        QList<TNodeDataItem *> tops;
        for (const auto &owned : m_items)
            if (!owned->m_parent) {
                tops.append(owned.get());
                if (!owned->m_node)
                    AddNode(owned.get());
            }
        for (TNodeDataItem *top : tops)
            FillDown(top, depth);
    }
    setUpdatesEnabled(true);
}

QTreeWidgetItem *TFastTreeView::AddNode(TNodeDataItem *item)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, item->m_caption);
    // The entry is stored as an integer; it must outlive the node, which is why ClearItems removes
    // the nodes before freeing the entries.
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    item->m_node = node;

    QTreeWidgetItem *parentNode = item->m_parent ? item->m_parent->m_node : nullptr;
    {
        // Blocked so that giving the new node its check state does not emit itemChanged for the
        // view's own setup.
        QSignalBlocker block(this);
        if (parentNode)
            parentNode->addChild(node);
        else
            addTopLevelItem(node);
        SetStateIndex(node, item->Checked);
        ShowState(node);
        // Children not made yet still promise an expand button.
        node->setChildIndicatorPolicy(item->m_children.isEmpty()
                                          ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                          : QTreeWidgetItem::ShowIndicator);
    }
    // Emitted after the blocker is released, so receivers see it.
    Q_EMIT OnAfterAddition(this, node);
    return node;
}

void TFastTreeView::FillDown(TNodeDataItem *item, int depth)
{
    // Level counts node ancestors, so top nodes stand at 0 even under a RootId.
    if (!item->m_node || Level(item->m_node) >= depth)
        return;
    AddChildNodes(item);
    for (TNodeDataItem *child : item->m_children)
        FillDown(child, depth);
}

void TFastTreeView::AddChildNodes(TNodeDataItem *item)
{
    for (TNodeDataItem *child : item->m_children)
        if (!child->m_node)
            AddNode(child);
}

void TFastTreeView::NodeExpanding(QTreeWidgetItem *node)
{
    TNodeDataItem *item = ItemOfNode(node);
    if (!item)
        return;
    AddChildNodes(item);
    for (TNodeDataItem *child : item->m_children)
        if (child->m_node && child->m_node->childCount() == 0)
            AddChildNodes(child);
}

bool TFastTreeView::SelectById(const QString &id)
{
    TNodeDataItem *target = m_byId.value(id);
    if (!target)
        return false;

    // Walk up to the nearest entry that has a node, linking the path on the way down.
    QSet<TNodeDataItem *> seen;
    TNodeDataItem *step = target;
    step->m_pathLink = nullptr;
    // Worked path: target C under B under shown A links A to B and B to C; the second loop makes
    // B's node from A, then C's node from B.
    while (!step->m_node) {
        TNodeDataItem *parent = step->m_parent;
        // The set stops a loop of parents that never reaches a shown node.
        if (!parent || seen.contains(parent))
            return false; // outside the shown tree (another root, or a loop of parents)
        seen.insert(step);
        parent->m_pathLink = step;
        step = parent;
    }
    while (step->m_pathLink) {
        TNodeDataItem *next = step->m_pathLink;
        step->m_pathLink = nullptr;
        AddChildNodes(step);
        step = next;
    }

    setCurrentItem(target->m_node);
    scrollToItem(target->m_node);
    return true;
}

TNodeDataItem *TFastTreeView::ItemOfNode(const QTreeWidgetItem *node) const
{
    if (!node)
        return nullptr;
    // A node made elsewhere and never attached has no such data, which reads as 0 and so as no
    // entry.
    return reinterpret_cast<TNodeDataItem *>(node->data(0, kItemRole).value<quintptr>());
}

bool TFastTreeView::IsChecked(const QTreeWidgetItem *node) const
{
    // Without check boxes this answers false even when the node holds the checked index.
    return node && m_checkedOption.ShowCheckBox
           && StateIndex(node) == m_checkedOption.CheckedImageIndex;
}

void TFastTreeView::SetChecked(QTreeWidgetItem *node, bool checked)
{
    if (!node || !m_checkedOption.ShowCheckBox)
        return;
    // Covers the whole spread, including the recursive SetChecked calls on children.
    ++m_settingState;
    SetStateIndex(node, checked);
    if (m_checkedOption.AutoCheckedParent) {
        if (checked) {
            // Checking marks every ancestor, whatever their other children show.
            for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
                SetStateIndex(up, true);
        } else {
            // Unchecking clears an ancestor only once all its children are unchecked.
            UncheckUpward(node);
        }
    }
    if (m_checkedOption.AutoCheckedChildren) {
        // Attached entries are followed through the entry tree, reaching entries with no node;
        // other nodes are followed through their node children.
        if (TNodeDataItem *item = ItemOfNode(node))
            CheckDescendants(item, checked);
        else
            for (int i = 0; i < node->childCount(); ++i)
                SetChecked(node->child(i), checked);
    }
    --m_settingState;
}

void TFastTreeView::UncheckUpward(QTreeWidgetItem *node)
{
    // Example: parent P has children X (checked) and Y; unchecking Y finds X not unchecked and
    // returns, so P stays checked.
    for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent()) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (StateIndex(parent->child(i)) != m_checkedOption.UnCheckedImageIndex)
                return;
        SetStateIndex(parent, false);
    }
}

void TFastTreeView::CheckDescendants(TNodeDataItem *item, bool checked)
{
    // Entries whose nodes are not made yet keep the state too, so they show it when they appear.
    for (TNodeDataItem *child : item->m_children) {
        child->Checked = checked;
        if (child->m_node)
            SetStateIndex(child->m_node, checked);
        CheckDescendants(child, checked);
    }
}

void TFastTreeView::AttachItem(QTreeWidgetItem *node, TNodeDataItem *item)
{
    if (!node || !item)
        return;
    // Only the pointer and back pointer are set; the entry is not linked to parents and the node's
    // state is not touched.
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    item->m_node = node;
}

void TFastTreeView::ClearItems()
{
    {
        QSignalBlocker block(this);
        clear();
    }
    // Entries are freed last, after the nodes that point to them are gone; RootId and the check
    // option stay.
    m_byId.clear();
    m_items.clear();
}

int TFastTreeView::StateIndex(const QTreeWidgetItem *node) const
{
    const QVariant state = node->data(0, kStateIndexRole);
    // A node without state data counts as unchecked.
    return state.isValid() ? state.toInt() : m_checkedOption.UnCheckedImageIndex;
}

void TFastTreeView::SetStateIndex(QTreeWidgetItem *node, bool checked)
{
    ++m_settingState;
    // The index, not a bool, is stored, so IsChecked and NodeChanged compare against
    // CheckedImageIndex.
    node->setData(0, kStateIndexRole, checked ? m_checkedOption.CheckedImageIndex
                                              : m_checkedOption.UnCheckedImageIndex);
    if (TNodeDataItem *item = ItemOfNode(node))
        item->Checked = checked;
    ShowState(node);
    --m_settingState;
}

void TFastTreeView::ShowState(QTreeWidgetItem *node)
{
    ++m_settingState;
    if (m_checkedOption.ShowCheckBox) {
        const bool checked = StateIndex(node) == m_checkedOption.CheckedImageIndex;
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    } else {
        // Clearing the check state role removes the box from the node.
        node->setData(0, Qt::CheckStateRole, QVariant());
    }
    --m_settingState;
}

void TFastTreeView::NodeChanged(QTreeWidgetItem *node, int column)
{
    // A click on a check box: spread it as if the program had set it.
    if (m_settingState > 0 || column != 0 || !m_checkedOption.ShowCheckBox)
        return;
    const bool boxChecked = node->checkState(0) == Qt::Checked;
    // A box that already matches the stored state is not spread again.
    if (boxChecked != (StateIndex(node) == m_checkedOption.CheckedImageIndex))
        SetChecked(node, boxChecked);
}

int TFastTreeView::Level(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        ++level;
    return level;
}
