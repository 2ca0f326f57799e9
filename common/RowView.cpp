/*
 * Keeps every row in m_rows and, in m_seen, the indexes of the rows the filter lets through. The
 * cursor and every row number address m_seen, and rowIndex turns them into a position in m_rows.
 * applyFilter rebuilds m_seen and resets the cursor, so reset, setFilter and setFiltered each run
 * it. addColumn, append and removeCurrent patch the lists in place. Column names go through hashes
 * that indexColumns rebuilds whenever the columns change.
 */
#include "common/RowView.h"

RowView::RowView(DataSetFilterOptions filterOptions) : m_filterOptions(filterOptions) {}

void RowView::reset(const QList<QString> &columns, QList<Row> rows)
{
    m_columns = columns;
    indexColumns();
    m_rows = std::move(rows);
    for (Row &row : m_rows)
        fitToColumns(row);
    applyFilter();
}

void RowView::clear()
{
    // Text and parsed filter are dropped first, so the applyFilter inside reset lets every row
    // through.
    m_filterText.clear();
    m_filter.reset();
    reset({}, {});
}

void RowView::addColumn(const QString &name)
{
    m_columns.append(name);
    indexColumns();
    // Every row must stay as long as the column list, since value and setValue index a row after
    // checking only columnCount.
    for (Row &row : m_rows)
        row.append(QVariant());
}

void RowView::indexColumns()
{
    // Rows are read by column name in loops over every row; hashes keep that from comparing
    // names one by one. Backwards, so that the first column of a name is the one kept.
    m_exactIndex.clear();
    m_foldedIndex.clear();
    for (int i = columnCount() - 1; i >= 0; --i)
        m_foldedIndex.insert(m_columns.at(i).toCaseFolded(), i);
    // Example: columns "Id" and "ID" give folded "id" → 0 and exact "Id" → 0 only, so "ID" falls
    // through to the folded look-up and also finds column 0.
    for (int i = columnCount() - 1; i >= 0; --i) {
        // A spelling is a shortcut only for the column the folded look-up would find.
        if (m_foldedIndex.value(m_columns.at(i).toCaseFolded()) == i)
            m_exactIndex.insert(m_columns.at(i), i);
    }
}

int RowView::columnIndex(const QString &name) const
{
    const auto exact = m_exactIndex.constFind(name);
    if (exact != m_exactIndex.cend())
        return exact.value();
    return m_foldedIndex.value(name.toCaseFolded(), -1);
}

void RowView::fitToColumns(Row &row) const
{
    if (row.size() != m_columns.size())
        row.resize(m_columns.size());
}

int RowView::rowIndex(int row) const
{
    // Positions -1 and count(), bof and eof, map to -1 like any other position outside the rows
    // seen.
    return row >= 0 && row < m_seen.size() ? m_seen.at(row) : -1;
}

QVariant RowView::value(int row, int column) const
{
    const int index = rowIndex(row);
    if (index < 0 || column < 0 || column >= columnCount())
        return QVariant();
    return m_rows.at(index).at(column);
}

bool RowView::setValue(int row, int column, const QVariant &value)
{
    const int index = rowIndex(row);
    if (index < 0 || column < 0 || column >= columnCount())
        return false;
    m_rows[index][column] = value;
    return true;
}

QList<RowView::Row> RowView::rowsSeen() const
{
    QList<Row> seen;
    seen.reserve(m_seen.size());
    for (const int index : m_seen)
        seen.append(m_rows.at(index));
    return seen;
}

void RowView::append(Row row)
{
    fitToColumns(row);
    m_rows.append(std::move(row));
    m_seen.append(static_cast<int>(m_rows.size()) - 1);
    m_position = static_cast<int>(m_seen.size()) - 1;
}

bool RowView::removeCurrent()
{
    const int index = rowIndex(m_position);
    if (index < 0)
        return false;
    m_rows.removeAt(index);
    // The position stays, so the next seen row slides under it; removing the last row leaves the
    // cursor at count(), eof. Seen indexes above the removed one drop by one to follow the shift
    // in m_rows.
    m_seen.removeAt(m_position);
    for (int &i : m_seen) {
        if (i > index)
            --i;
    }
    return true;
}

bool RowView::setFilter(const QString &text, QString *error)
{
    std::optional<DataSetFilter> parsed = DataSetFilter::parse(text, m_filterOptions, error);
    if (!parsed)
        return false;
    m_filterText = text;
    m_filter = std::move(parsed);
    applyFilter();
    return true;
}

void RowView::setFiltered(bool on)
{
    m_filtered = on;
    applyFilter();
}

void RowView::applyFilter()
{
    m_seen.clear();
    m_seen.reserve(m_rows.size());
    const int total = totalCount();
    if (m_filtered && m_filter && !m_filter->isEmpty()) {
        // Bound now, not when set: the columns may have changed since.
        const DataSetFilter::Bound bound =
            m_filter->bind([this](const QString &field) { return columnIndex(field); });
        for (int i = 0; i < total; ++i) {
            if (bound.matches(m_rows.at(i)))
                m_seen.append(i);
        }
    } else {
        for (int i = 0; i < total; ++i)
            m_seen.append(i);
    }
    first();
}

void RowView::first()
{
    m_position = m_seen.isEmpty() ? -1 : 0;
}

void RowView::last()
{
    m_position = static_cast<int>(m_seen.size()) - 1;
}

void RowView::next()
{
    // next stops at count() and prior at -1, so repeated moves never go past bof or eof.
    if (m_position < m_seen.size())
        ++m_position;
}

void RowView::prior()
{
    if (m_position >= 0)
        --m_position;
}

bool RowView::setPosition(int row)
{
    if (row < 0 || row >= m_seen.size())
        return false;
    m_position = row;
    return true;
}

const RowView::Row *RowView::current() const
{
    const int index = rowIndex(m_position);
    return index < 0 ? nullptr : &m_rows.at(index);
}

bool RowView::locate(int column, const QVariant &value, Qt::CaseSensitivity cs)
{
    const QString wanted = value.toString();
    return locateIf(column, [&](const QVariant &candidate) {
        // Non-NULL values compare as text, so the integer 5 and the string "5" match.
        if (candidate.isNull() || value.isNull())
            return candidate.isNull() && value.isNull();
        return candidate.toString().compare(wanted, cs) == 0;
    });
}
