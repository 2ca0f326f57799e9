#pragma once

#include "packages/format/recordset/RecordSetField.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>

// Values as the record-set file spells them: integers in decimal, "True"/"False", reals with
// up to 17 significant digits and an upper-case exponent, exact numbers as their digits,
// timestamps as "2001-02-03T04:05:06" (with ".123000000" when there are milliseconds), dates
// as "2001-02-03", times as "04:05:06", binary as lower-case hex, GUIDs as "{...}".
namespace RecordSetValueText {

// Parses the text of one value of a column of the given type into the form RecordSetField.h
// describes. Hex may be broken by white space (the writer of the format wraps long values);
// timestamps may carry a time zone ("Z", "+09:30"), which is then kept in the QDateTime.
// False when the text is not a value of that type.
bool parse(QStringView text, FieldType type, QVariant &out);

// parse() of the characters of valid UTF-8 text, the same in every case; the common spellings
// of numbers, decimals and timestamps are read from the bytes without a string.
bool parseUtf8(QByteArrayView text, FieldType type, QVariant &out);
// The types whose values are their characters as they stand, with nothing to parse.
bool isPlainText(FieldType type);

// Whether parseUtf8() takes the text, found without making the value where the spelling is a
// common one.
bool isValueUtf8(QByteArrayView text, FieldType type);

// The text of a value already held in its column's form (see coerceToField). Binary values are
// returned unbroken; the writer wraps them.
QString format(const QVariant &value, FieldType type);

// The text itself, or an empty (not null) string for a null one: Qt's SQL layer binds a
// null QString as NULL, so every empty text value is held as a non-null string.
QString nonNull(QString text);

// A decimal number's text ("-12.50", "1E+3") when it is one, else a null string.
QString normalisedDecimal(QStringView text);

} // namespace RecordSetValueText
