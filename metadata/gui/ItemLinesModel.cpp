/*
 * Presents a list of item lines as a read-only flat table of six text columns. SetLines replaces
 * the whole list under a model reset, and every other member reads that list.
 */
#include "metadata/gui/ItemLinesModel.h"

#include <array>

namespace {

const std::array<const char *, 6> kHeaders{"信息集代码", "信息项代码", "信息项名称", "信息项大小",
                                           "信息项类型", "是否引用"};

} // namespace

void ItemLinesModel::SetLines(const QList<TItemLine> &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

// Answers null for any row outside the list, including -1 from an invalid index, so callers test
// the pointer rather than the row.
const TItemLine *ItemLinesModel::Line(int row) const
{
    return row >= 0 && row < m_lines.size() ? &m_lines.at(row) : nullptr;
}

int ItemLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int ItemLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kHeaders.size());
}

QVariant ItemLinesModel::data(const QModelIndex &index, int role) const
{
    const TItemLine *line = Line(index.row());
    if (!line || role != Qt::DisplayRole)
        return {};
    // The case numbers follow the order of kHeaders; a column added to one must be added to the
    // other.
    switch (index.column()) {
    case 0: return line->TableName;
    case 1: return line->FieldName;
    case 2: return line->Caption;
    case 3: return line->FieldSize;
    case 4: return line->FieldTypeText;
    case 5: return line->InUseText;
    default: return {};
    }
}

QVariant ItemLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(kHeaders.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kHeaders.at(static_cast<std::size_t>(section)));
}
