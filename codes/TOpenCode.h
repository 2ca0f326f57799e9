#pragma once

#include "codes/CodeTreeView.h"
#include "codes/TNodeInfos.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct TCodeRow;

// The tree of one loaded code set, shared by every view that shows it. Built from the code
// rows (CODE, SUP_CODE, CODE_ABR2, CODE_LEAF) in query order; a node whose parent
// code names no loaded code is a top node, and so is the first code of a circle of parent codes,
// so every loaded code shows and every walk up the parents ends. Views bind to it and are told, in the order they
// bound, whenever it is rebuilt.
class TOpenCode
{
public:
    TOpenCode() = default;
    TOpenCode(const TOpenCode &) = delete;
    TOpenCode &operator=(const TOpenCode &) = delete;

    // Frees the old nodes, builds the tree from the rows and notifies every bound owner.
    void Rebuild(const QList<TCodeRow> &rows);

    // Every node in load order.
    const std::vector<TNodeInfos *> &Nodes() const { return m_nodes; }
    int Count() const { return static_cast<int>(m_nodes.size()); }
    // The first node loaded under that code; nullptr when there is none.
    TNodeInfos *Node(const QString &code) const;
    // Top nodes in load order.
    const QList<TNodeInfos *> &TopNodes() const { return m_topNodes; }

    // Fills the view with every node (depth first, in load order) and registers the owner for
    // reloads unless it is registered already. A set with exactly one top node shows it
    // expanded.
    void BindTree(ICodeTreeView &view, ICodeSetObserver &owner);
    // Fills the view without registering anyone.
    void FillView(ICodeTreeView &view);
    // Removes the owner's registration; a view that only this owner bound is forgotten.
    void Unbind(ICodeSetObserver &owner);
    bool IsBound(const ICodeSetObserver &owner) const;
    int BoundCount() const { return static_cast<int>(m_observers.size()); }
    // The view filled last; nullptr once its owner unbound.
    ICodeTreeView *LastView() const { return m_lastView; }

private:
    struct Binding
    {
        ICodeSetObserver *owner;
        ICodeTreeView *view;
    };
    void BreakCycles();
    void Notify();

    // The nodes live in one block (a set is built whole and freed whole); m_nodes points into it.
    std::unique_ptr<TNodeInfos[]> m_storage;
    std::vector<TNodeInfos *> m_nodes;
    QHash<QString, TNodeInfos *> m_byCode;
    QList<TNodeInfos *> m_topNodes;
    std::vector<Binding> m_observers;
    ICodeTreeView *m_lastView = nullptr;
};
