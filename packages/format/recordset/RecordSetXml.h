#pragma once

#include "packages/format/recordset/RecordSetField.h"
#include "packages/format/recordset/RecordSetRows.h"

#include <QList>
#include <QString>
#include <QVariant>

class QIODevice;

// ADO's XML persistence format of a record set ("Recordset.Save path, adPersistXML"): a root
// <xml> declaring the namespaces s (schema), dt (data types), rs (rowset) and z (#RowsetSchema);
// an <s:Schema id='RowsetSchema'> with one s:AttributeType per column; and <rs:data> with one
// <z:row> per row, whose attributes are the columns' values. A NULL is an attribute left out.
// A column whose name is no XML name is written under the name cN with its real name in rs:name.
//
// Reading accepts everything ADO writes: UTF-8 (with or without a byte-order mark) or UTF-16
// with a byte-order mark; raw control characters, tabs and line breaks inside values; column
// definitions inline or as s:attribute references; data types given on s:AttributeType or on
// its s:datatype child; and the sections of pending changes a record set in batch-update mode
// saves. Those become rows as a program that loads the file and looks at its rows sees them:
//   - a z:row directly in rs:data is a row;
//   - rs:update holds the row as it was (rs:original) and then the changed values only; the
//     row read is the original with the changes applied, where the update stands;
//   - rs:insert holds new rows, read where they stand;
//   - rs:delete holds rows that are gone; they are not read;
//   - rs:forcenull on a z:row names the columns (separated by blanks) that are NULL.
// Unknown elements and unknown row attributes are ignored; an unknown data type, a value that
// is not of its column's type, and malformed or hostile XML end the load with a message.
namespace RecordSetXml {

// What a file may hold: a schema of more columns, or more rows than make MaxValues values
// over all columns, ends the load with a message. A row read ends after its last value that
// is not NULL (a row of NULLs is an empty list); the values after it are NULL.
constexpr int MaxColumns = 4096;
constexpr qint64 MaxValues = qint64(1) << 24;

// The rows as they stand in the file, converted when asked for (RecordSetRows): the way to
// read a large file. Every value is checked to be of its column's type all the same.
bool read(QIODevice &device, QList<RecordSetField> &fields, RecordSetRows &rows, QString *error);
bool read(const QByteArray &bytes, QList<RecordSetField> &fields, RecordSetRows &rows, QString *error);

// The rows converted at once, each a list of values in their columns' forms.
bool read(QIODevice &device, QList<RecordSetField> &fields, QList<QList<QVariant>> &rows,
          QString *error);
bool read(const QByteArray &bytes, QList<RecordSetField> &fields, QList<QList<QVariant>> &rows,
          QString *error);

// Writes as ADO does: UTF-8 without declaration or byte-order mark, tab indent, CR LF line
// ends, single-quoted attributes, long lines wrapped between attributes, the characters
// & < > ' " as hexadecimal character references and every other character as it is. The values
// must be held in their columns' forms (coerceToField).
bool write(const QList<RecordSetField> &fields, const QList<QList<QVariant>> &rows,
           QIODevice &device, QString *error);
QByteArray toBytes(const QList<RecordSetField> &fields, const QList<QList<QVariant>> &rows);

} // namespace RecordSetXml
