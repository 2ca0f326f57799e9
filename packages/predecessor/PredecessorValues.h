#pragma once

#include "packages/format/recordset/RecordSetField.h"

#include <QString>
#include <QVariant>

// How a value of the predecessor system's record-set files becomes a value of this system.
// Ashgrove writes "<无>" for an unknown value; in its date columns that is the day 19000101.

// The marker Ashgrove writes for "no value".
inline const QString &PredecessorNoValue()
{
    static const QString marker = QStringLiteral("<无>");
    return marker;
}

// Whether the column is one of Ashgrove's date columns (compared without regard to case).
bool IsPredecessorDateColumn(const QString &column);

// The value to bind for one field of a received row: a numeric field gives 0 for NULL and its
// trimmed text otherwise; any other field gives '' for NULL; a text holding "<无>" gives
// '19000101' in a date column, '' in any other column, and in A0000 the trimmed text with the
// marker replaced by "19000101"; every other text is trimmed.
QVariant PredecessorValue(const QString &column, FieldType type, const QVariant &value);
