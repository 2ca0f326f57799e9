/*
 * Maps column types between the driver's ODBC codes, Qt meta types and ADO's numbering, builds
 * field descriptions with ADO's default sizes and attributes, and converts any value into the one
 * form its column's kind holds. fromSqlField picks a type from the ODBC code where it knows it,
 * else from the meta type, and passes it to make, which fills in the size, the fixed-length and
 * long flags and a default precision. coerceToField dispatches on kindOf(type); its helpers send
 * most input through RecordSetValueText::parse as text, so a value set in code and a value read
 * from a file are checked by the same parser.
 */
#include "packages/format/recordset/RecordSetField.h"

#include "packages/format/recordset/RecordSetValueText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>
#include <QUuid>

#include <cmath>
#include <limits>

namespace {

// ODBC's SQL type codes, as QODBC reports them in QSqlField::typeID().
enum OdbcType : int {
    SqlChar = 1, SqlNumeric = 2, SqlDecimal = 3, SqlInteger = 4, SqlSmallInt = 5, SqlFloat = 6,
    SqlReal = 7, SqlDouble = 8, SqlDate = 9, SqlTime = 10, SqlTimestamp = 11, SqlVarChar = 12,
    // Both the ODBC 2 codes (9 to 11) and the ODBC 3 codes (91 to 93) for dates and times are
    // listed; typeFromOdbc maps each pair to the same FieldType.
    SqlTypeDate = 91, SqlTypeTime = 92, SqlTypeTimestamp = 93, SqlLongVarChar = -1,
    SqlBinary = -2, SqlVarBinary = -3, SqlLongVarBinary = -4, SqlBigInt = -5, SqlTinyInt = -6,
    SqlBit = -7, SqlWChar = -8, SqlWVarChar = -9, SqlWLongVarChar = -10, SqlGuid = -11,
};

// Returns false and leaves `type` untouched for any code not listed, so the caller keeps the type
// it took from the meta type. SqlFloat and SqlDouble both become Double.
bool typeFromOdbc(int odbcType, FieldType &type)
{
    switch (odbcType) {
    case SqlChar: type = FieldType::Char; return true;
    case SqlVarChar: type = FieldType::VarChar; return true;
    case SqlLongVarChar: type = FieldType::LongVarChar; return true;
    case SqlWChar: type = FieldType::WChar; return true;
    case SqlWVarChar: type = FieldType::VarWChar; return true;
    case SqlWLongVarChar: type = FieldType::LongVarWChar; return true;
    case SqlNumeric: type = FieldType::Numeric; return true;
    case SqlDecimal: type = FieldType::Decimal; return true;
    case SqlTinyInt: type = FieldType::TinyInt; return true;
    case SqlSmallInt: type = FieldType::SmallInt; return true;
    case SqlInteger: type = FieldType::Integer; return true;
    case SqlBigInt: type = FieldType::BigInt; return true;
    case SqlReal: type = FieldType::Single; return true;
    case SqlFloat:
    case SqlDouble: type = FieldType::Double; return true;
    case SqlBit: type = FieldType::Boolean; return true;
    case SqlDate:
    case SqlTypeDate: type = FieldType::DBDate; return true;
    case SqlTime:
    case SqlTypeTime: type = FieldType::DBTime; return true;
    case SqlTimestamp:
    case SqlTypeTimestamp: type = FieldType::DBTimeStamp; return true;
    case SqlBinary: type = FieldType::Binary; return true;
    case SqlVarBinary: type = FieldType::VarBinary; return true;
    case SqlLongVarBinary: type = FieldType::LongVarBinary; return true;
    case SqlGuid: type = FieldType::GUID; return true;
    default: return false;
    }
}

// Any meta type not listed, QString included, falls back to LongVarWChar, so an unrecognised
// column is still held as text. Long and ULong join the 64-bit types whatever the platform's width
// of long.
FieldType typeFromMetaType(QMetaType metaType)
{
    switch (metaType.id()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Char:
    case QMetaType::SChar: return FieldType::TinyInt;
    case QMetaType::UChar: return FieldType::UnsignedTinyInt;
    case QMetaType::Short: return FieldType::SmallInt;
    case QMetaType::UShort: return FieldType::UnsignedSmallInt;
    case QMetaType::Int: return FieldType::Integer;
    case QMetaType::UInt: return FieldType::UnsignedInt;
    case QMetaType::Long:
    case QMetaType::LongLong: return FieldType::BigInt;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return FieldType::UnsignedBigInt;
    case QMetaType::Float: return FieldType::Single;
    case QMetaType::Double: return FieldType::Double;
    case QMetaType::QDate: return FieldType::DBDate;
    case QMetaType::QTime: return FieldType::DBTime;
    case QMetaType::QDateTime: return FieldType::DBTimeStamp;
    case QMetaType::QByteArray: return FieldType::LongVarBinary;
    case QMetaType::QUuid: return FieldType::GUID;
    default: return FieldType::LongVarWChar;
    }
}

// The fixed sizes ADO gives the types that have one.
qint64 fixedSizeOf(FieldType type)
{
    // 0 marks a type without a fixed size (text, binary, VarNumeric, BSTR, Empty and anything
    // outside the enum); isFixedSizeType and make rely on that.
    switch (type) {
    case FieldType::TinyInt:
    case FieldType::UnsignedTinyInt: return 1;
    case FieldType::SmallInt:
    case FieldType::UnsignedSmallInt:
    case FieldType::Boolean: return 2;
    case FieldType::Integer:
    case FieldType::UnsignedInt:
    case FieldType::Single:
    case FieldType::Error: return 4;
    case FieldType::BigInt:
    case FieldType::UnsignedBigInt:
    case FieldType::Double:
    case FieldType::Currency: return 8;
    case FieldType::Date:
    case FieldType::DBTimeStamp:
    case FieldType::FileTime:
    case FieldType::GUID:
    case FieldType::Decimal:
    case FieldType::Variant: return 16;
    case FieldType::Numeric: return 19;
    case FieldType::DBDate:
    case FieldType::DBTime: return 6;
    default: return 0;
    }
}

// The size a new field of a long type reports when none is given, as ADO does.
qint64 defaultSizeOf(FieldType type)
{
    // BSTR reports 4294967295, LongVarChar and LongVarBinary 2147483647, LongVarWChar 1073741823;
    // every other type falls back to its fixed size, so a VarWChar made without a size reports 0.
    switch (type) {
    case FieldType::BSTR: return 4294967295LL;
    case FieldType::LongVarChar:
    case FieldType::LongVarBinary: return 2147483647LL;
    case FieldType::LongVarWChar: return 1073741823LL;
    default: return fixedSizeOf(type);
    }
}

bool isFixedSizeType(FieldType type)
{
    return fixedSizeOf(type) > 0;
}

// Every path ends in RecordSetValueText::parse of a decimal string, so the range check for the
// exact width is made in one place: 300 into a TinyInt column fails there. A bool becomes 1 or 0.
bool coerceInteger(const QVariant &value, FieldType type, QVariant &out)
{
    QVariant parsed;
    if (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray)
        return RecordSetValueText::parse(value.toString(), type, out);
    if (value.metaType().id() == QMetaType::Bool)
        return RecordSetValueText::parse(value.toBool() ? u"1" : u"0", type, out);
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        // A floating value is taken only when it is finite and whole, and no larger in magnitude
        // than 1.8e19: 3.0 becomes "3", while 3.5 and NaN are refused.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1.8e19)
            return false;
        return RecordSetValueText::parse(QString::number(d, 'f', 0), type, out);
    }
    bool ok = false;
    // 64-bit unsigned input is read with toULongLong and printed unsigned, so it keeps its full
    // unsigned range on the way to parse.
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong) {
        const qulonglong u = value.toULongLong(&ok);
        return ok && RecordSetValueText::parse(QString::number(u), type, out);
    }
    // Every other type goes through toLongLong; when that conversion fails, the value is refused.
    const qlonglong n = value.toLongLong(&ok);
    return ok && RecordSetValueText::parse(QString::number(n), type, out);
}

bool coerceDateTime(const QVariant &value, FieldKind kind, FieldType type, QVariant &out)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return false;
        // A QDateTime is cut to its date or its time for date-only and time-only columns. For a
        // date-and-time column, one with an explicit UTC offset is kept as it is, and any other
        // has its wall-clock date and time relabelled as UTC without shifting: 14:00 local time
        // stays 14:00.
        if (kind == FieldKind::DateOnly)
            out = QVariant(dt.date());
        else if (kind == FieldKind::TimeOnly)
            out = QVariant(dt.time());
        else if (dt.timeSpec() == Qt::OffsetFromUTC)
            out = QVariant(dt);
        else
            out = QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC));
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        // A QDate is refused for a time-only column, and becomes midnight UTC for a date-and-time
        // column.
        if (!d.isValid() || kind == FieldKind::TimeOnly)
            return false;
        out = kind == FieldKind::DateOnly ? QVariant(d) : QVariant(QDateTime(d, QTime(0, 0), Qt::UTC));
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        // A QTime fits only a time-only column; a date or date-and-time column refuses it.
        if (!t.isValid() || kind != FieldKind::TimeOnly)
            return false;
        out = QVariant(t);
        return true;
    }
    // Text is parsed against the column's exact type; any other meta type is refused.
    case QMetaType::QString:
        return RecordSetValueText::parse(value.toString(), type, out);
    default:
        return false;
    }
}

} // namespace

// Lists every FieldType. The return after the switch is reached only by a number outside the enum,
// such as one cast from a file, and treats it as text.
FieldKind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::TinyInt:
    case FieldType::UnsignedTinyInt:
    case FieldType::SmallInt:
    case FieldType::UnsignedSmallInt:
    case FieldType::Integer:
    case FieldType::UnsignedInt:
    case FieldType::BigInt:
    case FieldType::UnsignedBigInt: return FieldKind::Integer;
    case FieldType::Single:
    case FieldType::Double: return FieldKind::Real;
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: return FieldKind::Exact;
    case FieldType::Boolean: return FieldKind::Boolean;
    case FieldType::Date:
    case FieldType::DBTimeStamp:
    case FieldType::FileTime: return FieldKind::DateTime;
    case FieldType::DBDate: return FieldKind::DateOnly;
    case FieldType::DBTime: return FieldKind::TimeOnly;
    case FieldType::Binary:
    case FieldType::VarBinary:
    case FieldType::LongVarBinary: return FieldKind::Bytes;
    case FieldType::Error: return FieldKind::ErrorCode;
    case FieldType::Empty:
    case FieldType::Variant:
    case FieldType::GUID:
    case FieldType::BSTR:
    case FieldType::Char:
    case FieldType::WChar:
    case FieldType::VarChar:
    case FieldType::LongVarChar:
    case FieldType::VarWChar:
    case FieldType::LongVarWChar: return FieldKind::Text;
    }
    return FieldKind::Text;
}

// A value outside the enum comes out as its number: 99 gives "99".
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Empty: return QStringLiteral("Empty");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Single: return QStringLiteral("Single");
    case FieldType::Double: return QStringLiteral("Double");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::BSTR: return QStringLiteral("BSTR");
    case FieldType::Error: return QStringLiteral("Error");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Variant: return QStringLiteral("Variant");
    case FieldType::Decimal: return QStringLiteral("Decimal");
    case FieldType::TinyInt: return QStringLiteral("TinyInt");
    case FieldType::UnsignedTinyInt: return QStringLiteral("UnsignedTinyInt");
    case FieldType::UnsignedSmallInt: return QStringLiteral("UnsignedSmallInt");
    case FieldType::UnsignedInt: return QStringLiteral("UnsignedInt");
    case FieldType::BigInt: return QStringLiteral("BigInt");
    case FieldType::UnsignedBigInt: return QStringLiteral("UnsignedBigInt");
    case FieldType::FileTime: return QStringLiteral("FileTime");
    case FieldType::GUID: return QStringLiteral("GUID");
    case FieldType::Binary: return QStringLiteral("Binary");
    case FieldType::Char: return QStringLiteral("Char");
    case FieldType::WChar: return QStringLiteral("WChar");
    case FieldType::Numeric: return QStringLiteral("Numeric");
    case FieldType::DBDate: return QStringLiteral("DBDate");
    case FieldType::DBTime: return QStringLiteral("DBTime");
    case FieldType::DBTimeStamp: return QStringLiteral("DBTimeStamp");
    case FieldType::VarNumeric: return QStringLiteral("VarNumeric");
    case FieldType::VarChar: return QStringLiteral("VarChar");
    case FieldType::LongVarChar: return QStringLiteral("LongVarChar");
    case FieldType::VarWChar: return QStringLiteral("VarWChar");
    case FieldType::LongVarWChar: return QStringLiteral("LongVarWChar");
    case FieldType::VarBinary: return QStringLiteral("VarBinary");
    case FieldType::LongVarBinary: return QStringLiteral("LongVarBinary");
    }
    return QString::number(static_cast<int>(type));
}

RecordSetField RecordSetField::make(const QString &name, FieldType type, qint64 maxLength)
{
    RecordSetField field;
    field.name = name;
    field.type = type;
    // A maxLength of 0 or less takes the type's default: make(name, LongVarWChar) reports
    // 1073741823 and make(name, Integer) reports 4.
    field.maxLength = maxLength > 0 ? maxLength : defaultSizeOf(type);
    // Char, WChar and Binary count as fixed-length although fixedSizeOf gives them no size.
    field.fixedLength = isFixedSizeType(type) || type == FieldType::Char
                        || type == FieldType::WChar || type == FieldType::Binary;
    field.isLong = type == FieldType::LongVarChar || type == FieldType::LongVarWChar
                   || type == FieldType::LongVarBinary || type == FieldType::BSTR;
    // Numeric and Decimal start at precision 18 and scale 4; fromSqlField replaces both with the
    // driver's figures.
    if (type == FieldType::Numeric || type == FieldType::Decimal) {
        field.precision = 18;
        field.scale = 4;
    }
    return field;
}

RecordSetField RecordSetField::fromSqlField(const QSqlField &sqlField)
{
    FieldType type = typeFromMetaType(sqlField.metaType());
    FieldType odbc;
    // The ODBC type replaces the meta type only when the driver's code is one typeFromOdbc knows.
    if (typeFromOdbc(sqlField.typeID(), odbc)) {
        // ODBC has no unsigned type codes; the meta type tells them apart.
        const bool isUnsigned = type == FieldType::UnsignedTinyInt || type == FieldType::UnsignedSmallInt
                                || type == FieldType::UnsignedInt || type == FieldType::UnsignedBigInt;
        // An unsigned meta type wins over an integer ODBC code: UInt reported with SqlInteger
        // stays UnsignedInt. In every other case the ODBC type is used.
        if (!(isUnsigned && kindOf(odbc) == FieldKind::Integer))
            type = odbc;
    }
    const FieldKind kind = kindOf(type);
    // A length the driver reports as negative or zero is taken as 0, which tells make to use its
    // default.
    const qint64 length = sqlField.length() > 0 ? sqlField.length() : 0;
    // Only text columns (GUID excepted) and binary columns pass on the driver's length; every
    // other type gets make's default, so a GUID reports 16.
    RecordSetField field = make(sqlField.name(), type,
                                (kind == FieldKind::Text && type != FieldType::GUID) || kind == FieldKind::Bytes
                                    ? length
                                    : 0);
    // For exact numbers, the driver's length is taken as the precision and QSqlField::precision()
    // as the scale; a negative figure becomes 0.
    if (kind == FieldKind::Exact) {
        field.precision = length > 0 ? static_cast<int>(length) : 0;
        field.scale = sqlField.precision() > 0 ? sqlField.precision() : 0;
    }
    // Only a column the driver marks Required refuses NULL; an unknown status counts as nullable.
    field.nullable = sqlField.requiredStatus() != QSqlField::Required;
    return field;
}

bool coerceToField(const QVariant &value, FieldType type, QVariant &out)
{
    // NULL passes for every type. Refusing it for a field that does not accept NULL is left to the
    // caller, since only the type is known here.
    if (!value.isValid() || value.isNull()) {
        out = QVariant();
        return true;
    }
    const FieldKind kind = kindOf(type);
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::ErrorCode:
        return coerceInteger(value, type, out);
    case FieldKind::Real: {
        bool ok = false;
        // Text is trimmed before it is converted, so " 2.5 " gives 2.5. A QByteArray is refused
        // even when it would convert.
        const double d = value.metaType().id() == QMetaType::QString
                             ? value.toString().trimmed().toDouble(&ok)
                             : value.toDouble(&ok);
        if (!ok || value.metaType().id() == QMetaType::QByteArray)
            return false;
        if (type == FieldType::Single) {
            // A Single refuses a finite value beyond float's range, allowing a slack of about one
            // part in ten million. Infinities and NaN pass through unchanged.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max() * 1.0000001)
                return false;
            out = QVariant(static_cast<float>(d));
        } else {
            out = QVariant(d);
        }
        return true;
    }
    case FieldKind::Exact: {
        QString text;
        switch (value.metaType().id()) {
        case QMetaType::Double:
            // A double is written with the shortest digits that read back the same, so 0.1 gives
            // "0.1". normalisedDecimal then checks that text; a null result means the text is not
            // a decimal number.
            text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::Float:
            text = QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::Bool:
        case QMetaType::QByteArray:
            return false;
        default:
            text = value.toString();
        }
        const QString digits = RecordSetValueText::normalisedDecimal(text);
        if (digits.isNull())
            return false;
        out = QVariant(digits);
        return true;
    }
    case FieldKind::Boolean:
        // Text is parsed and a byte array is refused. Anything else follows QVariant::toBool, so 0
        // gives false and any other number gives true.
        if (value.metaType().id() == QMetaType::QString)
            return RecordSetValueText::parse(value.toString(), type, out);
        if (value.metaType().id() == QMetaType::QByteArray)
            return false;
        out = QVariant(value.toBool());
        return true;
    case FieldKind::DateTime:
    case FieldKind::DateOnly:
    case FieldKind::TimeOnly:
        return coerceDateTime(value, kind, type, out);
    case FieldKind::Bytes:
        // Only a QByteArray is accepted for a binary column; no other type is converted to bytes.
        if (value.metaType().id() != QMetaType::QByteArray)
            return false;
        // As with text: a null QByteArray would be bound as NULL.
        out = value.toByteArray().isNull() ? QVariant(QByteArray("")) : value;
        return true;
    case FieldKind::Text:
        if (value.metaType().id() == QMetaType::QUuid) {
            // A QUuid is stored as upper-case text in braces.
            out = QVariant(value.toUuid().toString(QUuid::WithBraces).toUpper());
            return true;
        }
        // Byte arrays are refused even though they convert to QString.
        if (value.metaType().id() == QMetaType::QByteArray || !value.canConvert<QString>())
            return false;
        // Text for a GUID column goes through parse, which checks its form. Other text goes
        // through nonNull, so that an empty text is kept as a value rather than as NULL.
        if (type == FieldType::GUID)
            return RecordSetValueText::parse(value.toString(), type, out);
        out = QVariant(RecordSetValueText::nonNull(value.toString()));
        return true;
    }
    return false;
}
