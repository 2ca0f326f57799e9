#pragma once

#include "common/gui/TNodeDataItem.h"

#include <QHash>
#include <QString>
#include <QTreeWidget>

#include <memory>
#include <vector>

// How a TFastTreeView shows and spreads check marks. A node's state image is one of two indexes
// (checked / unchecked); the view draws it as a check box.
struct TCheckedOption
{
    bool ShowCheckBox = false;
    int CheckedImageIndex = 1;
    int UnCheckedImageIndex = 0;
    bool AutoCheckedChildren = false; // a node's state goes down to all its descendants
    bool AutoCheckedParent = false;   // checking marks the ancestors; the last uncheck clears them

    // Copies the image indexes and the propagation flags; ShowCheckBox stays, as it belongs to
    // the view the option is assigned to.
    void Assign(const TCheckedOption &other);
};

// A tree view filled with flat entries (TNodeDataItem) that each name their parent's Id. Build
// links them and creates the nodes level by level down to a depth; deeper nodes are made when
// their parent is about to be expanded or when SelectById needs them, so a large set shows at
// once. Entries are owned by the view, found by Id, and kept in the order they were added.
class TFastTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kFullDepth = 100;

    explicit TFastTreeView(QWidget *parent = nullptr);
    ~TFastTreeView() override;

    // When set and naming an entry, that entry alone is the top node.
    QString RootId() const { return m_rootId; }
    void SetRootId(const QString &id) { m_rootId = id; }

    const TCheckedOption &CheckedOption() const { return m_checkedOption; }
    // Takes the indexes, the flags and ShowCheckBox; the nodes present show or drop their boxes.
    void SetCheckedOption(const TCheckedOption &option);
    void SetShowCheckBox(bool on);

    // Takes ownership. An entry whose Id is already present is kept too; look-ups by that Id
    // find the first one.
    TNodeDataItem *AddItem(std::unique_ptr<TNodeDataItem> item);
    TNodeDataItem *AddItem(const QString &id, const QString &parentId, const QString &caption,
                           const QString &kind = QString(), bool checked = false);
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    TNodeDataItem *ItemAt(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    TNodeDataItem *FindItem(const QString &id) const { return m_byId.value(id); }

    // Links the entries and creates the nodes down to depth (top nodes are level 0); -1 means
    // kFullDepth.
    void Build(int depth = -1);

    // Makes sure the entry's node exists (with the path above it) and selects it; false, with
    // the selection left alone, when no entry has that Id or it lies outside the shown tree.
    bool SelectById(const QString &id);

    TNodeDataItem *ItemOfNode(const QTreeWidgetItem *node) const;
    // Check boxes are shown and the node shows the checked index.
    bool IsChecked(const QTreeWidgetItem *node) const;
    // Sets the node's state and spreads it as the check option asks; nothing without check boxes.
    void SetChecked(QTreeWidgetItem *node, bool checked);
    // Makes an entry the data of a node the caller added itself.
    void AttachItem(QTreeWidgetItem *node, TNodeDataItem *item);

    // Removes every node and frees every entry.
    void ClearItems();

Q_SIGNALS:
    // A node was put in the tree for an entry.
    void OnAfterAddition(TFastTreeView *sender, QTreeWidgetItem *node);

private:
    QTreeWidgetItem *AddNode(TNodeDataItem *item);
    void FillDown(TNodeDataItem *item, int depth);
    void AddChildNodes(TNodeDataItem *item);
    void NodeExpanding(QTreeWidgetItem *node);
    void NodeChanged(QTreeWidgetItem *node, int column);
    int StateIndex(const QTreeWidgetItem *node) const;
    void SetStateIndex(QTreeWidgetItem *node, bool checked);
    void ShowState(QTreeWidgetItem *node);
    void CheckDescendants(TNodeDataItem *item, bool checked);
    void UncheckUpward(QTreeWidgetItem *node);
    static int Level(const QTreeWidgetItem *node);

    QString m_rootId;
    TCheckedOption m_checkedOption;
    std::vector<std::unique_ptr<TNodeDataItem>> m_items;
    QHash<QString, TNodeDataItem *> m_byId;
    int m_settingState = 0; // > 0 while the view itself changes check states
};
