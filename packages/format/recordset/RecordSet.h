#pragma once

#include "common/RowView.h"
#include "packages/format/recordset/RecordSetField.h"

#include <QList>
#include <QString>
#include <QVariant>

class QIODevice;
class QSqlQuery;

// A client-side data set: named, typed columns and rows of values, with a current row,
// editing, a filter in the syntax of ADO's Filter property, and the record-set file of ADO's
// XML persistence format (RecordSetXml.h) as its file form. Packages carry tables in it; the
// receiving side loads the file and walks its rows. A QVariant without value is NULL; an
// empty text is a value. Each column holds its values in one form (FieldKind).
//
// The filter decides which rows are seen: rowCount(), the row walk, value(row, ...) and
// saving all see only the rows that pass it. A row appended while a filter is set stays
// visible until the filter is set again, as in ADO; edits do not hide a row either.
// The rows, their filter and the row walk are a RowView (common/RowView.h); this class adds
// the column types, conversion to them and the file form.
class RecordSet
{
public:
    RecordSet();

    // Structure. Setting the fields drops every row; adding one gives existing rows NULL.
    void setFields(const QList<RecordSetField> &fields);
    void addField(const RecordSetField &field);
    const QList<RecordSetField> &fields() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const RecordSetField &field(int index) const { return m_fields.at(index); }
    // The first field of that name, compared without regard to case; -1 when there is none.
    int fieldIndex(const QString &name) const { return m_rows.columnIndex(name); }
    void clear(); // no fields, no rows, no filter

    // Rows seen through the filter.
    int rowCount() const { return m_rows.count(); }
    QVariant value(int row, int field) const { return m_rows.value(row, field); }
    QVariant value(int row, const QString &fieldName) const;
    // Every row, filter or not.
    int totalRowCount() const { return m_rows.totalCount(); }

    // The row walk: first() then next() until eof(); the position is the index among the
    // rows seen. bof() and eof() are both true when no row is seen.
    void first() { m_rows.first(); }
    void last() { m_rows.last(); }
    void next() { m_rows.next(); }
    void previous() { m_rows.prior(); }
    bool eof() const { return m_rows.eof(); }
    bool bof() const { return m_rows.bof(); }
    int position() const { return m_rows.position(); }
    bool setPosition(int row) { return m_rows.setPosition(row); }
    // Moves to the first row seen whose field equals the value (text without regard to case).
    bool locate(const QString &fieldName, const QVariant &value);

    // Values of the current row; NULL (and false for the setter) without a current row or
    // with an unknown field.
    QVariant value(int field) const;
    QVariant value(const QString &fieldName) const;
    bool isNull(const QString &fieldName) const;
    // Stores the value converted to the field's type (coerceToField); false when it cannot
    // be converted or a field that does not accept NULL is given NULL.
    bool setValue(int field, const QVariant &value);
    bool setValue(const QString &fieldName, const QVariant &value);

    // Appends a row of NULLs (or of the given values, in field order) and makes it current.
    void append();
    bool appendRow(const QList<QVariant> &values);
    // Removes the current row; the next one becomes current (eof() after the last).
    bool removeCurrent();

    // The filter: empty text shows every row. False (and the previous filter stays) when the
    // text is not a valid filter; see DataSetFilter for the syntax (AND/OR, parentheses,
    // = <> < > <= >= LIKE with '%' and '*', NULL, [NAME]; text compares without regard to case).
    // A field the set does not have makes its comparison false. Moves to the first row.
    bool setFilter(const QString &filter);
    QString filter() const { return m_rows.filter(); }

    // Replaces the structure and rows with the result of an active SELECT, read once from
    // its current place (the row it stands on is the first one taken): column types from the
    // driver's description of each column. Exact numbers keep all their digits only when the
    // query was run with QSql::HighPrecision; otherwise the driver hands them over as doubles.
    // Loading (from a query or a file) drops the filter.
    bool loadFromQuery(QSqlQuery &query);

    // The record-set file (RecordSetXml.h). Saving writes the rows seen through the filter.
    bool saveXml(QIODevice &device) const;
    bool saveXml(const QString &path) const;
    bool loadXml(QIODevice &device);
    bool loadXml(const QString &path);

    // Why the last load, save or filter failed, in words for the user.
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &message) const;
    // Takes fields and rows that were read, dropping the filter.
    void replace(QList<RecordSetField> fields, QList<QList<QVariant>> rows);
    static QList<QString> namesOf(const QList<RecordSetField> &fields);

    QList<RecordSetField> m_fields;
    RowView m_rows; // one column per field, in the same order
    mutable QString m_error;
};
