#pragma once

#include <QList>
#include <QString>

class QTreeWidgetItem;
class TDBTable;
class TFastTreeView;

// One flat entry of a TFastTreeView: it names its own Id and its parent's Id, and the view links
// the entries into a tree when it builds. Windows fill Table, Caption, ParentId, Id, Kind and
// Checked; the rest is kept by the view.
class TNodeDataItem
{
public:
    TNodeDataItem() = default;
    TNodeDataItem(const QString &id, const QString &parentId, const QString &caption,
                  const QString &kind = QString(), bool checked = false);
    TNodeDataItem(const TNodeDataItem &) = delete;
    TNodeDataItem &operator=(const TNodeDataItem &) = delete;

    TDBTable *Table = nullptr; // the model set the entry stands for, when it stands for one
    QString ParentId;
    QString Id;
    QString Kind;          // free text of the windows: "business", "table", "EmptyTable", ...
    bool Checked = false;  // the check state a node takes when it is added

    QString Caption() const { return m_caption; }
    // Also renames the entry's node when it has one.
    void SetCaption(const QString &caption);

    // Kept by the view.
    TNodeDataItem *Parent() const { return m_parent; }
    const QList<TNodeDataItem *> &Children() const { return m_children; }
    bool InTree() const { return m_node != nullptr; }
    QTreeWidgetItem *Node() const { return m_node; }

private:
    friend class TFastTreeView;

    QString m_caption;
    TNodeDataItem *m_parent = nullptr;
    QList<TNodeDataItem *> m_children;
    TNodeDataItem *m_pathLink = nullptr; // next entry down while a path of nodes is made
    QTreeWidgetItem *m_node = nullptr;
};
