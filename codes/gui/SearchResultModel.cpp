#include "codes/gui/SearchResultModel.h"

#include "codes/TOpenCodeItem.h"

void SearchResultModel::SetItem(TOpenCodeItem *item)
{
    beginResetModel();
    m_item = item;
    endResetModel();
}

void SearchResultModel::Refresh()
{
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
    if (!m_item || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const TCodeRow *row = m_item->Search().ShownRow(index.row());
    if (!row)
        return {};
    return index.column() == 0 ? row->Code : row->Name;
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("代码") : QStringLiteral("代码名称");
}
