#pragma once

struct TNodeInfos;
class TOpenCode;

// What TOpenCode::BindTree needs of a tree view: the window side implements it over its
// widget, so the code-set cache stays free of widgets.
class ICodeTreeView
{
public:
    virtual ~ICodeTreeView() = default;
    virtual void BeginUpdate() = 0;
    virtual void Clear() = 0;
    // Adds a view node for the code below the view node of parent (nullptr: a top node). Nodes
    // arrive depth first, so a parent's view node always exists before its children's.
    // expanded is true for the single top node of a set that has only one.
    virtual void AddNode(TNodeInfos &node, TNodeInfos *parent, bool expanded) = 0;
    virtual void EndUpdate() = 0;
};

// An owner of a bound view, told after the code set it bound to was reloaded; it rebinds its
// view (usually by calling BindTree again). Owners unbind before they are destroyed.
class ICodeSetObserver
{
public:
    virtual ~ICodeSetObserver() = default;
    virtual void CodeSetReloaded(TOpenCode &code) = 0;
};
