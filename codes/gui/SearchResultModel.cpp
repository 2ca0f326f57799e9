/*
 * Shows the bound item's quick-search results as a code column and a name column, with the tree's
 * folder or sheet picture on the code. It keeps no rows of its own: every call reads the item's
 * Search(), which reloads itself after the set was reloaded, so a reset is enough after a new
 * search text.
 */
#include "codes/gui/SearchResultModel.h"

#include "codes/TOpenCodeItem.h"
#include "codes/gui/CodeTreeImages.h"

void SearchResultModel::SetItem(TOpenCodeItem *item)
{
    beginResetModel();
    m_item = item;
    endResetModel();
}

void SearchResultModel::Refresh()
{
    // An empty reset makes attached views ask rowCount and data again, which read the search's
    // current results.
    beginResetModel();
    endResetModel();
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_item)
        return 0;
    return m_item->Search().ShownCount();
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!m_item || !index.isValid())
        return {};
    const bool picture = role == Qt::DecorationRole && index.column() == 0;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && !picture)
        return {};
    const TCodeRow *row = m_item->Search().ShownRow(index.row());
    if (!row)
        return {};
    if (picture) {
        // As in the tree: a code with codes below it shows the folder, the others the sheet.
        const TNodeInfos *node = m_item->Code().Node(row->Code);
        // A code counts as a parent when it is flagged as a group or when its loaded node has a
        // child, the same rule the tree frame's icons follow.
        const bool parent = row->IsGroup() || (node != nullptr && node->FirstChild != nullptr);
        if (m_groupIcon.isNull()) {
            m_groupIcon = CodeTreeImages::GroupIcon();
            m_leafIcon = CodeTreeImages::LeafIcon();
        }
        return parent ? m_groupIcon : m_leafIcon;
    }
    return index.column() == 0 ? row->Code : row->Name;
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("代码") : QStringLiteral("代码名称");
}
