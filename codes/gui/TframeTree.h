#pragma once

#include "codes/CodeTreeView.h"
#include "codes/gui/TbasicFrame.h"

#include <QHash>
#include <QIcon>
#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class TOpenCodeItem;
class TOpenCodeTree;

// A frame with a tree view bound to a cached code set. The set's tree is shared with every other
// view of it; when the set is reloaded the frame fills its view again. Nodes show CODE_ABR2, or
// the code and ":" before it, and can carry check boxes kept in the codes' Checked flags.
// The tree view is the frame's own control (object name vTvTree).
class TframeTree : public TbasicFrame, public ICodeTreeView, public ICodeSetObserver
{
    Q_OBJECT

public:
    explicit TframeTree(QWidget *parent = nullptr);
    ~TframeTree() override;

    // The cache to bind from; by default the program's (TOpenCodeTree::instance()).
    void SetCodeTree(TOpenCodeTree *codeTree) { m_codeTree = codeTree; }

    // Binds the view to the table's codes under the demand. Database errors rise as
    // DatabaseError, with the view left empty.
    void BindCodeSet(const QString &table, const QString &demand);
    // Binds an item already taken from the cache.
    void BindItem(TOpenCodeItem &item);
    TOpenCodeItem *CodeItem() const { return m_item; }

    // The code of the first selected node; nullptr when none is selected.
    TNodeInfos *SelectedInfo() const;
    // Selects and focuses the node of the code (the selected node's code when none is given);
    // false, with the selection left alone, when the tree has no such code.
    bool LocateCode(const QString &code = QString());

    void ShowCheckBoxes(bool on);
    bool CheckBoxesShown() const { return m_checkBoxes; }

    // Node texts: "code:name" instead of the name; a dotted code shows its last three characters.
    bool ShowCode() const { return m_showCode; }
    void SetShowCode(bool on) { m_showCode = on; }
    // Checking a node sets the same state on all its descendants.
    bool CascadeChecks() const { return m_cascadeChecks; }
    void SetCascadeChecks(bool on) { m_cascadeChecks = on; }
    // Called after the bound code set was reloaded and the view filled again.
    void SetOnReloaded(std::function<void()> handler) { m_onReloaded = std::move(handler); }

    // The text a node shows for the code.
    static QString NodeText(const TNodeInfos &info, bool showCode);

    // ICodeTreeView
    void BeginUpdate() override;
    void Clear() override;
    void AddNode(TNodeInfos &node, TNodeInfos *parent, bool expanded) override;
    void EndUpdate() override;
    // ICodeSetObserver
    void CodeSetReloaded(TOpenCode &code) override;

Q_SIGNALS:
    // A node of the tree was double-clicked.
    void NodeDoubleClicked();
    // Return (or Enter) was pressed in the tree; the key goes no further.
    void ReturnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TNodeInfos *InfoOfNode(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *NodeOfCode(const QString &code) const;
    void NodeChanged(QTreeWidgetItem *node, int column);
    void SetCheckedDown(QTreeWidgetItem *node, bool checked);
    void ShowCheck(QTreeWidgetItem *node);
    bool LocateIn(QTreeWidgetItem *parent, const QString &target);
    void Unbind();

    QIcon m_leafIcon;
    QIcon m_groupIcon;
    QTreeWidget *m_tree = nullptr;
    TOpenCodeTree *m_codeTree = nullptr;
    TOpenCodeItem *m_item = nullptr;
    QHash<const TNodeInfos *, QTreeWidgetItem *> m_nodes; // filled by AddNode
    bool m_showCode = false;
    bool m_cascadeChecks = false;
    bool m_checkBoxes = false;
    int m_filling = 0; // > 0 while the frame itself changes nodes
    std::function<void()> m_onReloaded;
};
