#include "packages/format/recordset/RecordSetValueText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace RecordSetValueText {
namespace {

bool parseSigned(QStringView text, qlonglong minimum, qlonglong maximum, QVariant &out,
                 bool wide)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    out = wide ? QVariant(value) : QVariant(static_cast<int>(value));
    return true;
}

bool parseUnsigned(QStringView text, qulonglong maximum, QVariant &out)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u'-'))
        return false;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    if (!ok || value > maximum)
        return false;
    if (maximum > std::numeric_limits<uint>::max())
        out = QVariant(value);
    else if (maximum > static_cast<qulonglong>(std::numeric_limits<int>::max()))
        out = QVariant(static_cast<uint>(value));
    else
        out = QVariant(static_cast<int>(value));
    return true;
}

bool parseReal(QStringView text, bool single, QVariant &out)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    if (single) {
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max() * 1.0000001)
            return false;
        out = QVariant(static_cast<float>(value));
    } else {
        out = QVariant(value);
    }
    return true;
}

// Milliseconds from the digits after the decimal point: ADO writes nanoseconds.
int millisecondsOf(QStringView digits)
{
    int ms = 0;
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits.at(i).digitValue() : 0);
    return ms;
}

bool parseTime(const QRegularExpressionMatch &m, int first, QTime &out)
{
    if (!m.hasCaptured(first)) {
        out = QTime(0, 0);
        return true;
    }
    const int hour = m.capturedView(first).toInt();
    const int minute = m.capturedView(first + 1).toInt();
    const int second = m.hasCaptured(first + 2) ? m.capturedView(first + 2).toInt() : 0;
    const int ms = m.hasCaptured(first + 3) ? millisecondsOf(m.capturedView(first + 3)) : 0;
    out = QTime(hour, minute, second, ms);
    return out.isValid();
}

bool parseDateTime(QStringView text, FieldKind kind, QVariant &out)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(-?\\d{4,})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?"
        "(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(),
                     m.capturedView(3).toInt());
    QTime time;
    if (!date.isValid() || !parseTime(m, 4, time))
        return false;
    if (kind == FieldKind::DateOnly) {
        out = QVariant(date);
        return true;
    }
    const QStringView zone = m.hasCaptured(8) ? m.capturedView(8) : QStringView();
    QDateTime stamp;
    if (zone.isEmpty() || zone == u"Z") {
        stamp = QDateTime(date, time, Qt::UTC);
    } else {
        const QString digits = zone.mid(1).toString().remove(u':');
        const int seconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (seconds > 14 * 3600)
            return false;
        stamp = QDateTime(date, time, Qt::OffsetFromUTC, zone.startsWith(u'-') ? -seconds : seconds);
    }
    // A date can lie far beyond the years a timestamp spans (some 292 million either way);
    // such a timestamp would be held as invalid and written as text no reader accepts.
    if (!stamp.isValid())
        return false;
    out = QVariant(stamp);
    return true;
}

bool parseTimeOnly(QStringView text, QVariant &out)
{
    static const QRegularExpression pattern(
        QStringLiteral("^()(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    QTime time;
    if (!m.hasMatch() || !parseTime(m, 2, time))
        return false;
    out = QVariant(time);
    return true;
}

bool parseHex(QStringView text, QVariant &out)
{
    QByteArray bytes(""); // an empty value is a value, not NULL
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        int nibble = -1;
        if (u >= u'0' && u <= u'9')
            nibble = u - u'0';
        else if (u >= u'a' && u <= u'f')
            nibble = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            nibble = u - u'A' + 10;
        if (nibble < 0)
            return false;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.append(static_cast<char>((high << 4) | nibble));
            high = -1;
        }
    }
    if (high >= 0)
        return false;
    out = QVariant(bytes);
    return true;
}

bool parseBoolean(QStringView text, QVariant &out)
{
    const QStringView t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1") {
        out = QVariant(true);
        return true;
    }
    if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0") {
        out = QVariant(false);
        return true;
    }
    return false;
}

QString withAdoExponent(QString text)
{
    // "1.5e+308" -> "1.5E+308", "1e-05" -> "1E-5": the exponent as the format writes it.
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QChar sign = u'+';
    if (exponent.startsWith(u'+') || exponent.startsWith(u'-')) {
        sign = exponent.at(0);
        exponent.remove(0, 1);
    }
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + sign + exponent;
}

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return withAdoExponent(QString::fromLatin1(buffer));
}

QString formatSingle(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return withAdoExponent(QString::fromLatin1(buffer, result.ptr - buffer));
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString formatDate(const QDate &date)
{
    const int year = date.year();
    const QString yearText = year < 0 ? u'-' + QStringLiteral("%1").arg(-year, 4, 10, QLatin1Char('0'))
                                      : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    return yearText + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day());
}

QString formatTime(const QTime &time, bool fraction)
{
    QString text = twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':'
                   + twoDigits(time.second());
    if (fraction && time.msec() != 0)
        text += u'.' + QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                + QStringLiteral("000000");
    return text;
}

} // namespace

QString nonNull(QString text)
{
    // Qt's SQL layer binds a null QString as NULL; an empty text must stay a value.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString normalisedDecimal(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QStringView trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return QString();
    QString result = trimmed.toString();
    if (result.startsWith(u'+'))
        result.remove(0, 1);
    return result;
}

bool parse(QStringView text, FieldType type, QVariant &out)
{
    switch (type) {
    case FieldType::TinyInt:
        return parseSigned(text, -128, 127, out, false);
    case FieldType::SmallInt:
        return parseSigned(text, -32768, 32767, out, false);
    case FieldType::Integer:
        return parseSigned(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                           out, false);
    case FieldType::BigInt:
        return parseSigned(text, std::numeric_limits<qlonglong>::min(),
                           std::numeric_limits<qlonglong>::max(), out, true);
    case FieldType::UnsignedTinyInt:
        return parseUnsigned(text, 255, out);
    case FieldType::UnsignedSmallInt:
        return parseUnsigned(text, 65535, out);
    case FieldType::UnsignedInt:
        return parseUnsigned(text, std::numeric_limits<uint>::max(), out);
    case FieldType::UnsignedBigInt:
        return parseUnsigned(text, std::numeric_limits<qulonglong>::max(), out);
    case FieldType::Error:
        return parseSigned(text, std::numeric_limits<int>::min(),
                           std::numeric_limits<uint>::max(), out, false);
    case FieldType::Single:
        return parseReal(text, true, out);
    case FieldType::Double:
        return parseReal(text, false, out);
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric: {
        const QString digits = normalisedDecimal(text);
        if (digits.isNull())
            return false;
        out = QVariant(digits);
        return true;
    }
    case FieldType::Boolean:
        return parseBoolean(text, out);
    case FieldType::Date:
    case FieldType::DBTimeStamp:
    case FieldType::FileTime:
        return parseDateTime(text, FieldKind::DateTime, out);
    case FieldType::DBDate:
        return parseDateTime(text, FieldKind::DateOnly, out);
    case FieldType::DBTime:
        return parseTimeOnly(text, out);
    case FieldType::Binary:
    case FieldType::VarBinary:
    case FieldType::LongVarBinary:
        return parseHex(text, out);
    case FieldType::GUID: {
        static const QRegularExpression pattern(QStringLiteral(
            "^\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}?$"));
        if (!pattern.match(text.trimmed()).hasMatch())
            return false;
        out = QVariant(text.trimmed().toString());
        return true;
    }
    case FieldType::Empty:
    case FieldType::Variant:
    case FieldType::BSTR:
    case FieldType::Char:
    case FieldType::WChar:
    case FieldType::VarChar:
    case FieldType::LongVarChar:
    case FieldType::VarWChar:
    case FieldType::LongVarWChar:
        out = QVariant(nonNull(text.toString()));
        return true;
    }
    return false;
}

QString format(const QVariant &value, FieldType type)
{
    switch (kindOf(type)) {
    case FieldKind::Integer:
    case FieldKind::ErrorCode:
        return value.toString();
    case FieldKind::Real:
        return type == FieldType::Single ? formatSingle(value.toFloat()) : formatDouble(value.toDouble());
    case FieldKind::Exact:
        return value.toString();
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        return formatDate(dt.date()) + u'T' + formatTime(dt.time(), true);
    }
    case FieldKind::DateOnly:
        return formatDate(value.toDate());
    case FieldKind::TimeOnly:
        return formatTime(value.toTime(), true);
    case FieldKind::Bytes:
        return QString::fromLatin1(value.toByteArray().toHex());
    case FieldKind::Text:
        if (type == FieldType::GUID) {
            const QUuid uuid = QUuid::fromString(value.toString().trimmed());
            if (!uuid.isNull())
                return uuid.toString(QUuid::WithBraces).toUpper();
        }
        return value.toString();
    }
    return value.toString();
}

} // namespace RecordSetValueText
