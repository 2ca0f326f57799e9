#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

class QSqlField;

// The data types of a record-set column, numbered as ADO numbers them (DataTypeEnum), so that a
// column read from a record-set file keeps the type the writing program gave it.
enum class FieldType : int {
    Empty = 0,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7, // an OLE date: day count since 1899-12-30 with the time as its fraction
    BSTR = 8,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Decimal = 14,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    UnsignedSmallInt = 18,
    UnsignedInt = 19,
    BigInt = 20,
    UnsignedBigInt = 21,
    FileTime = 64,
    GUID = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTime = 134,
    DBTimeStamp = 135,
    VarNumeric = 139,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};

// The broad kind of a type, which decides how its values are held in a QVariant:
//   Integer  int (8/16/32-bit types), uint, qlonglong or qulonglong (64-bit types)
//   Real     float (Single) or double (Double)
//   Exact    QString holding the decimal digits exactly as stored (Currency, Decimal, Numeric,
//            VarNumeric), because a double cannot hold 18 significant digits
//   Boolean  bool;  DateTime  QDateTime (wall-clock time, kept in Qt::UTC so that no daylight
//            saving rule can move it);  DateOnly  QDate;  TimeOnly  QTime
//   Text     QString (also GUID, in its "{...}" form, and Variant/Empty values)
//   Bytes    QByteArray
//   ErrorCode  int (the SCODE of an Error column)
enum class FieldKind { Integer, Real, Exact, Boolean, DateTime, DateOnly, TimeOnly, Text, Bytes, ErrorCode };

FieldKind kindOf(FieldType type);
// ADO's name of the type without its "ad" prefix ("VarWChar"), for messages.
QString fieldTypeName(FieldType type);

// One column: its name, its type and the attributes ADO keeps with a field.
struct RecordSetField
{
    QString name;
    FieldType type = FieldType::VarWChar;
    // Characters for text, bytes for binary and the fixed-size types; 0 when not known.
    qint64 maxLength = 0;
    int precision = 0;
    int scale = 0;
    bool nullable = true;     // the column accepts NULL (rs:nullable)
    bool mayBeNull = true;    // NULL may be read from it (rs:maybenull)
    bool fixedLength = false; // rs:fixedlength
    bool isLong = false;      // a long (BLOB/CLOB-like) column, rs:long
    bool writable = true;     // rs:write
    bool writeUnknown = false;
    bool mayDefer = false;
    bool cacheDeferred = false;
    bool rowId = false;
    bool rowVersion = false;

    static RecordSetField make(const QString &name, FieldType type, qint64 maxLength = 0);
    // The column a query result describes: its type from the ODBC type the driver reports
    // (QSqlField::typeID) where there is one, else from the value's meta type.
    static RecordSetField fromSqlField(const QSqlField &field);

    bool operator==(const RecordSetField &) const = default;
};

// Converts a value to the form a column of the given type holds (see FieldKind). A null or
// invalid QVariant stays NULL. Returns false, leaving `out` untouched, when the value cannot
// be represented: text that is no number for a number column, a number out of the type's range.
bool coerceToField(const QVariant &value, FieldType type, QVariant &out);
