#include "codes/TOpenCode.h"

#include "codes/TCodeSearch.h"

#include <QSet>

#include <algorithm>

void TOpenCode::Rebuild(const QList<TCodeRow> &rows)
{
    m_topNodes.clear();
    m_byCode.clear();
    m_nodes.clear();
    m_storage.reset();

    const size_t count = static_cast<size_t>(rows.size());
    m_storage = std::make_unique<TNodeInfos[]>(count);
    m_nodes.reserve(count);
    m_byCode.reserve(rows.size());
    for (size_t i = 0; i < count; ++i) {
        const TCodeRow &row = rows.at(static_cast<qsizetype>(i));
        // The texts are shared with the rows, not copied.
        TNodeInfos *node = &m_storage[i];
        node->Code = row.Code;
        node->SupCode = row.SupCode;
        node->CodeAbr2 = row.Name;
        node->CodeLeaf = row.Leaf;
        m_nodes.push_back(node);
    }
    // Codes may repeat in a filtered or damaged set; look-ups find the first. Inserting from
    // the last node back lets the first win with one hash operation per node.
    for (size_t i = count; i-- > 0;)
        m_byCode.insert(m_storage[i].Code, &m_storage[i]);

    // Linking happens after loading so that a child read before its parent still finds it.
    // The last child of each node (by its place in the block) is tracked so appending keeps
    // the query order cheaply.
    std::vector<TNodeInfos *> lastChild(count, nullptr);
    for (TNodeInfos *node : m_nodes) {
        TNodeInfos *parent = node->SupCode.isEmpty() ? nullptr : m_byCode.value(node->SupCode);
        // A code naming itself as its parent is a top node.
        if (parent == node)
            parent = nullptr;
        if (!parent) {
            m_topNodes.append(node);
            continue;
        }
        node->Parent = parent;
        TNodeInfos *&last = lastChild[static_cast<size_t>(parent - m_storage.get())];
        if (last)
            last->NextSibling = node;
        else
            parent->FirstChild = node;
        last = node;
    }

    BreakCycles();
    Notify();
}

void TOpenCode::BreakCycles()
{
    // Codes whose parent codes run in a circle (A below B, B below A) are reached from no top
    // node: they would vanish from every view, and a walk up their parents would never end.
    // The first such code in load order is cut from its parent and becomes a top node.
    // Each node has one parent link, so a walk from the top nodes meets every node at most
    // once: counting them tells, without a set, whether any is missing (the usual case).
    size_t counted = 0;
    std::vector<const TNodeInfos *> walk(m_topNodes.cbegin(), m_topNodes.cend());
    while (!walk.empty()) {
        const TNodeInfos *node = walk.back();
        walk.pop_back();
        ++counted;
        for (const TNodeInfos *child = node->FirstChild; child; child = child->NextSibling)
            walk.push_back(child);
    }
    if (counted == m_nodes.size())
        return;
    QSet<const TNodeInfos *> reached;
    reached.reserve(static_cast<qsizetype>(m_nodes.size()));
    auto reach = [&reached](TNodeInfos *root) {
        std::vector<TNodeInfos *> pending{root};
        while (!pending.empty()) {
            TNodeInfos *node = pending.back();
            pending.pop_back();
            reached.insert(node);
            for (TNodeInfos *child = node->FirstChild; child; child = child->NextSibling)
                pending.push_back(child);
        }
    };
    for (TNodeInfos *top : m_topNodes)
        reach(top);
    if (reached.size() == static_cast<qsizetype>(m_nodes.size()))
        return;
    for (TNodeInfos *node : m_nodes) {
        if (reached.contains(node))
            continue;
        TNodeInfos *parent = node->Parent;
        TNodeInfos **link = &parent->FirstChild;
        while (*link != node)
            link = &(*link)->NextSibling;
        *link = node->NextSibling;
        node->NextSibling = nullptr;
        node->Parent = nullptr;
        reach(node);
    }
    // Top nodes stay in load order.
    m_topNodes.clear();
    for (TNodeInfos *node : m_nodes) {
        if (!node->Parent)
            m_topNodes.append(node);
    }
}

TNodeInfos *TOpenCode::Node(const QString &code) const
{
    return m_byCode.value(code);
}

void TOpenCode::FillView(ICodeTreeView &view)
{
    m_lastView = &view;
    view.BeginUpdate();
    view.Clear();
    const bool expandSingleTop = m_topNodes.size() == 1;
    // Depth first without recursion, so a deep set cannot exhaust the stack.
    for (TNodeInfos *top : m_topNodes) {
        view.AddNode(*top, nullptr, expandSingleTop);
        std::vector<TNodeInfos *> pending;
        for (TNodeInfos *child = top->FirstChild; child; child = child->NextSibling)
            pending.push_back(child);
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            TNodeInfos *node = pending.back();
            pending.pop_back();
            view.AddNode(*node, node->Parent, false);
            const size_t mark = pending.size();
            for (TNodeInfos *child = node->FirstChild; child; child = child->NextSibling)
                pending.push_back(child);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        }
    }
    view.EndUpdate();
}

void TOpenCode::BindTree(ICodeTreeView &view, ICodeSetObserver &owner)
{
    FillView(view);
    auto found = std::find_if(m_observers.begin(), m_observers.end(),
                              [&](const Binding &b) { return b.owner == &owner; });
    if (found == m_observers.end())
        m_observers.push_back({&owner, &view});
    else
        found->view = &view;
}

void TOpenCode::Unbind(ICodeSetObserver &owner)
{
    auto found = std::find_if(m_observers.begin(), m_observers.end(),
                              [&](const Binding &b) { return b.owner == &owner; });
    if (found == m_observers.end())
        return;
    ICodeTreeView *view = found->view;
    m_observers.erase(found);
    const bool viewStillBound = std::any_of(m_observers.begin(), m_observers.end(),
                                            [&](const Binding &b) { return b.view == view; });
    if (m_lastView == view && !viewStillBound)
        m_lastView = nullptr;
}

bool TOpenCode::IsBound(const ICodeSetObserver &owner) const
{
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const Binding &b) { return b.owner == &owner; });
}

void TOpenCode::Notify()
{
    // An owner may unbind (or another bind) while being told; work on a copy and skip owners
    // that left meanwhile, so nobody is called after unbinding.
    const std::vector<Binding> snapshot = m_observers;
    for (const Binding &binding : snapshot) {
        if (IsBound(*binding.owner))
            binding.owner->CodeSetReloaded(*this);
    }
}
