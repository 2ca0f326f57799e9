#pragma once

#include <QString>

// One code of a loaded code set. The nodes of a set are owned by its TOpenCode and linked into
// a tree there: a node knows its parent, its first child and its next sibling, so views can walk
// the tree without copying it. Pointers stay valid until the set is rebuilt (refresh 2).
struct TNodeInfos
{
    QString CodeAbr2;  // the text shown in trees
    QString Code;
    QString SupCode;   // parent code; empty (or naming no loaded code) for a top node
    QString CodeLeaf;  // "0": a grouping code, which may not be chosen
    TNodeInfos *Parent = nullptr;
    TNodeInfos *FirstChild = nullptr;
    TNodeInfos *NextSibling = nullptr;
    // Kept for the check-box frame, which reads and writes it.
    bool Checked = false;

    bool IsGroup() const { return CodeLeaf == QLatin1String("0"); }
};
