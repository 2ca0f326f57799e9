/*
 * Shows one loaded code set as a single-column QTreeWidget inside a frame and keeps it in step
 * with the shared tree. BindCodeSet fetches the cached item and binds this frame as both view and
 * owner. BeginUpdate, AddNode and EndUpdate then build the widget items one node at a time, and
 * CodeSetReloaded refills them after each rebuild. Each widget item carries its node's address, so
 * selection, location and check boxes map back to the node. A filling counter keeps the widget's
 * own change signals from being taken as user checks.
 */
#include "codes/gui/TframeTree.h"

#include "codes/gui/CodeTreeImages.h"
#include "common/DatabaseError.h"
#include "codes/TOpenCodeTree.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Role holding the node's address as a quintptr; InfoOfNode turns it back into a pointer.
constexpr int kInfoRole = Qt::UserRole + 1;

} // namespace

TframeTree::TframeTree(QWidget *parent)
    : TbasicFrame(parent)
    , m_leafIcon(CodeTreeImages::LeafIcon())
    , m_groupIcon(CodeTreeImages::GroupIcon())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("vTvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    layout->addWidget(m_tree);
    // Focus given to the frame goes to its tree.
    setFocusProxy(m_tree);
    connect(m_tree, &QTreeWidget::itemChanged, this, &TframeTree::NodeChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TframeTree::NodeDoubleClicked);
    m_tree->installEventFilter(this);
}

bool TframeTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Return and keypad Enter emit ReturnPressed and are consumed, so the tree itself
        // never sees them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT ReturnPressed();
            return true;
        }
    }
    return TbasicFrame::eventFilter(watched, event);
}

TframeTree::~TframeTree()
{
    // Unbinding first keeps the shared set from calling back into a destroyed frame on its next
    // rebuild.
    Unbind();
}

void TframeTree::Unbind()
{
    if (m_item)
        m_item->Code().Unbind(*this);
    m_item = nullptr;
}

void TframeTree::BindCodeSet(const QString &table, const QString &demand)
{
    // A cache set on the frame wins over the process-wide one; without either there is no
    // connection to load from.
    TOpenCodeTree *codeTree = m_codeTree ? m_codeTree : TOpenCodeTree::instance();
    if (!codeTree)
        throw DatabaseError(QStringLiteral("代码集 ") + table + QStringLiteral(" 不能打开: 数据库未连接"));
    // Unbind and Clear come before the load, so if GetCodeItem throws, the frame is left empty and
    // bound to nothing.
    Unbind();
    Clear();
    BindItem(codeTree->GetCodeItem(table, demand, TOpenCodeTree::kRefreshNone));
}

void TframeTree::BindItem(TOpenCodeItem &item)
{
    // Binding the same item again keeps its registration; BindTree registers an owner only once
    // and refills the view.
    if (m_item && m_item != &item)
        Unbind();
    m_item = &item;
    item.Code().BindTree(*this, *this);
}

void TframeTree::CodeSetReloaded(TOpenCode &code)
{
    code.FillView(*this);
    if (m_onReloaded)
        m_onReloaded();
}

void TframeTree::BeginUpdate()
{
    // The counter stays raised until the matching EndUpdate, so NodeChanged ignores every
    // itemChanged during a fill; screen updates are off meanwhile.
    ++m_filling;
    m_tree->setUpdatesEnabled(false);
}

void TframeTree::Clear()
{
    ++m_filling;
    m_nodes.clear();
    m_tree->clear();
    --m_filling;
}

void TframeTree::AddNode(TNodeInfos &node, TNodeInfos *parent, bool expanded)
{
    ++m_filling;
    // Nodes arrive depth first, so a parent's item already exists; an unknown parent gives nullptr
    // and the item goes to the top level.
    QTreeWidgetItem *parentNode = parent ? m_nodes.value(parent) : nullptr;
    auto *item = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(m_tree);
    item->setText(0, NodeText(node, m_showCode));
    item->setToolTip(0, node.Code + QLatin1Char(' ') + node.CodeAbr2);
    item->setIcon(0, node.IsGroup() ? m_groupIcon : m_leafIcon);
    // Entries with entries below them look like the grouping codes they stand over, also where
    // the set does not mark them as such (organisations): a parent is never shown as a leaf.
    if (parentNode)
        parentNode->setIcon(0, m_groupIcon);
    // The address stays valid only until the set is rebuilt, which is why a reload refills the
    // tree.
    item->setData(0, kInfoRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    m_nodes.insert(&node, item);
    ShowCheck(item);
    if (expanded)
        item->setExpanded(true);
    --m_filling;
}

void TframeTree::EndUpdate()
{
    m_tree->setUpdatesEnabled(true);
    --m_filling;
}

QString TframeTree::NodeText(const TNodeInfos &info, bool showCode)
{
    if (!showCode)
        return info.CodeAbr2;
    // Organisation codes repeat their parents' parts; only their own part tells them apart.
    const QString code = info.Code.contains(QLatin1Char('.')) ? info.Code.right(3) : info.Code;
    return code + QLatin1Char(':') + info.CodeAbr2;
}

TNodeInfos *TframeTree::InfoOfNode(const QTreeWidgetItem *node) const
{
    if (!node)
        return nullptr;
    return reinterpret_cast<TNodeInfos *>(node->data(0, kInfoRole).value<quintptr>());
}

QTreeWidgetItem *TframeTree::NodeOfCode(const QString &code) const
{
    if (!m_item)
        return nullptr;
    return m_nodes.value(m_item->Code().Node(code));
}

TNodeInfos *TframeTree::SelectedInfo() const
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : InfoOfNode(selected.first());
}

bool TframeTree::LocateCode(const QString &code)
{
    QString target = code;
    // An empty code means the selected node's code; with no selection nothing is located.
    if (target.isEmpty()) {
        const TNodeInfos *selected = SelectedInfo();
        if (!selected)
            return false;
        target = selected->Code;
    }
    if (target.isEmpty())
        return false;
    if (LocateIn(nullptr, target))
        return true;
    // Codes whose parents are not their prefixes are not reached by the walk above; they are
    // still in the tree, and the user asked for them.
    if (QTreeWidgetItem *node = NodeOfCode(target)) {
        m_tree->setCurrentItem(node);
        m_tree->scrollToItem(node);
        m_tree->setFocus();
        return true;
    }
    return false;
}

bool TframeTree::LocateIn(QTreeWidgetItem *parent, const QString &target)
{
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : m_tree->topLevelItem(i);
        const TNodeInfos *info = InfoOfNode(node);
        // Only branches whose code starts the target are entered: for target 0102, node 01 is
        // searched and 02 is skipped.
        if (!info || info->Code.isEmpty() || !target.startsWith(info->Code))
            continue;
        if (info->Code == target) {
            m_tree->setCurrentItem(node);
            m_tree->scrollToItem(node);
            m_tree->setFocus();
            return true;
        }
        if (LocateIn(node, target))
            return true;
    }
    return false;
}

void TframeTree::ShowCheckBoxes(bool on)
{
    m_checkBoxes = on;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        ShowCheck(it.value());
}

void TframeTree::ShowCheck(QTreeWidgetItem *node)
{
    ++m_filling;
    if (m_checkBoxes) {
        const TNodeInfos *info = InfoOfNode(node);
        node->setCheckState(0, info && info->Checked ? Qt::Checked : Qt::Unchecked);
    } else {
        // Clearing the check-state data removes the box entirely rather than showing it unchecked.
        node->setData(0, Qt::CheckStateRole, QVariant());
    }
    --m_filling;
}

void TframeTree::NodeChanged(QTreeWidgetItem *node, int column)
{
    // Ignores changes made while filling or while updating check boxes, and any change when boxes
    // are hidden.
    if (m_filling > 0 || column != 0 || !m_checkBoxes)
        return;
    TNodeInfos *info = InfoOfNode(node);
    if (!info)
        return;
    const bool checked = node->checkState(0) == Qt::Checked;
    info->Checked = checked;
    if (m_cascadeChecks) {
        // The tree's own check event stays quiet while the descendants follow.
        QSignalBlocker block(m_tree);
        for (int i = 0; i < node->childCount(); ++i)
            SetCheckedDown(node->child(i), checked);
        m_tree->viewport()->update();
    }
}

// Gives the node and all its descendants the same check, both in the stored flags and in the
// boxes.
void TframeTree::SetCheckedDown(QTreeWidgetItem *node, bool checked)
{
    if (TNodeInfos *info = InfoOfNode(node))
        info->Checked = checked;
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < node->childCount(); ++i)
        SetCheckedDown(node->child(i), checked);
}
