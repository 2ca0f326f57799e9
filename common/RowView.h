#pragma once

#include "common/DataSetFilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Rows held in memory and walked the way ADO walks a record set: named columns, rows of values,
// a filter that decides which rows are seen, and a cursor over the rows seen. The query object
// (AdoQuery.h) keeps its fetched rows in one, the record set (RecordSet.h) its loaded rows.
//
// Column names compare without regard to case (the server folds unquoted names; files spell
// them as they like); of two columns with one name the first is found. A QVariant without value
// is NULL.
//
// Rows are counted and addressed among the rows seen. The cursor stands on a row seen, before
// the first (bof) or after the last (eof); with no row seen both hold. Giving new rows, a new
// filter text or switching the filter on or off puts it on the first row seen.
class RowView
{
public:
    using Row = QList<QVariant>;

    explicit RowView(DataSetFilterOptions filterOptions = {});

    // Replaces columns and rows; the filter stays and is applied to the new rows. Each row is
    // cut or filled with NULLs to the number of columns.
    void reset(const QList<QString> &columns, QList<Row> rows);
    // No columns, no rows, no filter text (whether the filter is on stays).
    void clear();
    // Appends a column that is NULL in every row; which rows are seen and the cursor stay.
    void addColumn(const QString &name);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const QList<QString> &columns() const { return m_columns; }
    QString columnName(int column) const { return m_columns.value(column); }
    // -1 when there is no such column.
    int columnIndex(const QString &name) const;

    int count() const { return static_cast<int>(m_seen.size()); }
    bool isEmpty() const { return m_seen.isEmpty(); }
    int totalCount() const { return static_cast<int>(m_rows.size()); }
    // A value of a row seen; an invalid QVariant outside the rows seen or the columns.
    QVariant value(int row, int column) const;
    // False outside the rows seen or the columns. A changed row stays seen.
    bool setValue(int row, int column, const QVariant &value);
    QList<Row> rowsSeen() const;

    // Appends a row (cut or filled to the columns) and makes it current. It is seen whatever the
    // filter says until the filter is applied again, as ADO keeps an added row in view.
    void append(Row row);
    // Removes the current row; the row after it becomes current (eof after the last).
    bool removeCurrent();

    // The filter (DataSetFilter.h). setFilter answers false and keeps the text in force when the
    // new text is not a valid filter (*error, when given, then says why if the parser knows
    // more than that). The text decides only while the filter is on; an empty text lets every
    // row through.
    bool setFilter(const QString &text, QString *error = nullptr);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // The cursor. Position -1 is before the first row seen, count() after the last.
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_seen.isEmpty() || m_position < 0; }
    bool eof() const { return m_seen.isEmpty() || m_position >= m_seen.size(); }
    int position() const { return m_position; }
    // False (and the cursor stays) outside the rows seen.
    bool setPosition(int row);
    // The current row; nullptr on bof or eof.
    const Row *current() const;
    // A value of the current row; an invalid QVariant without a current row or such a column.
    QVariant value(int column) const { return value(m_position, column); }

    // Moves to the first row seen whose value in the column equals the value as text (NULL
    // only equals NULL); false, with the cursor where it was, when none does.
    bool locate(int column, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // The same with the caller's comparison: matches(const QVariant &) of the row's value.
    template <typename Matches>
    bool locateIf(int column, const Matches &matches)
    {
        if (column < 0 || column >= columnCount())
            return false;
        for (int row = 0; row < m_seen.size(); ++row) {
            if (matches(m_rows.at(m_seen.at(row)).at(column))) {
                m_position = row;
                return true;
            }
        }
        return false;
    }

private:
    void applyFilter();
    void indexColumns();
    int rowIndex(int row) const;
    void fitToColumns(Row &row) const;

    QList<QString> m_columns;
    // Names as spelled, for the look-up that needs no case folding, and case-folded names;
    // each keeps the first column of its name.
    QHash<QString, int> m_exactIndex;
    QHash<QString, int> m_foldedIndex;
    QList<Row> m_rows;
    QList<int> m_seen; // indexes into m_rows of the rows seen, in order
    int m_position = -1;

    DataSetFilterOptions m_filterOptions;
    QString m_filterText;
    std::optional<DataSetFilter> m_filter;
    bool m_filtered = false;
};
