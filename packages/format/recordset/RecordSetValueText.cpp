/*
 * Converts single values between the text a record-set file holds and the QVariant form of their
 * column's type, and back. parse() picks a reader by FieldType; most readers are built on Scanner,
 * and each returns false for text that is not a value of that type. parseUtf8() and isValueUtf8()
 * first try the common spellings straight from the UTF-8 bytes and hand any other spelling to
 * parse() as a QString. format() goes the other way: it chooses by the type's FieldKind the
 * spelling written to the file, such as an upper-case exponent or nine fraction digits for
 * timestamps.
 */
#include "packages/format/recordset/RecordSetValueText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace RecordSetValueText {
namespace {

// Files are read at the speed of their values: the common shapes are taken apart by hand,
// without a regular expression each.

// A cursor over a value's text that takes characters and runs of ASCII digits.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives a null QChar, so a test such as peek() == u'+' is false there without
    // reading past the text.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    bool take(char16_t c)
    {
        // The cursor moves only when the character matches, so a failed take() leaves the text for
        // the next test.
        if (atEnd() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }
    // Exactly `count` digits, or at least `count` when `orMore`; false when they make more
    // than an int holds.
    bool digits(int count, int &value, bool orMore = false)
    {
        // With a limit the run stops at `count` digits, so "123" read as two digits takes "12" and
        // leaves "3" for the next step; with `orMore` the run goes on to the last digit.
        const QStringView run = digitRun(orMore ? -1 : count);
        if (run.size() < count)
            return false;
        // The number grows in 64 bits and is checked after each digit, so a long run fails before
        // it could overflow: "2147483648" ends false at its last digit.
        qint64 number = 0;
        for (const QChar c : run) {
            number = number * 10 + (c.unicode() - u'0');
            if (number > std::numeric_limits<int>::max())
                return false;
        }
        value = static_cast<int>(number);
        return true;
    }
    // The digits at the cursor, at most `limit` of them when it is not negative.
    QStringView digitRun(qsizetype limit = -1)
    {
        const qsizetype start = m_pos;
        // This never fails; it returns an empty run when no digit is at the cursor, and callers
        // test that.
        while (!atEnd() && isDigit(m_text.at(m_pos)) && (limit < 0 || m_pos - start < limit))
            ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A decimal integer of up to 18 digits with an optional sign, read by hand; anything else
// goes to Qt's conversion, which decides as before.
bool toLongLong(QStringView text, qlonglong &value)
{
    qsizetype i = 0;
    // A '-' makes the result negative, while a '+' is only skipped.
    const bool negative = !text.isEmpty() && text.at(0) == u'-';
    if (!text.isEmpty() && (text.at(0) == u'-' || text.at(0) == u'+'))
        i = 1;
    // Any 18-digit number fits a qlonglong (its largest value has 19 digits), so the hand loop
    // cannot overflow; the sign alone or an empty text has no digits and goes to Qt.
    if (text.size() > i && text.size() - i <= 18) {
        qlonglong n = 0;
        qsizetype j = i;
        for (; j < text.size() && Scanner::isDigit(text.at(j)); ++j)
            n = n * 10 + (text.at(j).unicode() - u'0');
        // The hand result is used only when every character after the sign was a digit; "12a"
        // falls through to Qt's conversion, which refuses it.
        if (j == text.size()) {
            value = negative ? -n : n;
            return true;
        }
    }
    // Numbers of 19 or more digits, such as those near the limits of qlonglong, and every other
    // spelling are decided here.
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

bool parseSigned(QStringView text, qlonglong minimum, qlonglong maximum, QVariant &out,
                 bool wide)
{
    qlonglong value = 0;
    // The text is trimmed first, so blanks around the number are accepted.
    const bool ok = toLongLong(text.trimmed(), value);
    if (!ok || value < minimum || value > maximum)
        return false;
    // BigInt is the only caller that passes `wide` as true, so values of the other types are held
    // as int.
    out = wide ? QVariant(value) : QVariant(static_cast<int>(value));
    return true;
}

bool parseUnsigned(QStringView text, qulonglong maximum, QVariant &out)
{
    const QStringView trimmed = text.trimmed();
    // Any negative spelling, "-0" included, is refused before the unsigned conversion.
    if (trimmed.startsWith(u'-'))
        return false;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    if (!ok || value > maximum)
        return false;
    // The QVariant's type follows the column's range: UnsignedBigInt's maximum gives qulonglong,
    // UnsignedInt's gives uint, and the two smaller types are held as int, e.g. 255 for
    // UnsignedTinyInt.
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
        // Only finite values more than the factor 1.0000001 beyond float's largest magnitude are
        // refused; non-finite values skip this check and go to the cast as they are.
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
    // Three digits are taken and missing ones count as zero: "5" gives 500 and "123456789" gives
    // 123, so digits past the milliseconds are dropped.
    int ms = 0;
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits.at(i).digitValue() : 0);
    return ms;
}

// "HH:mm", "HH:mm:ss" or "HH:mm:ss.f…" at the scanner.
bool scanTime(Scanner &scan, QTime &out)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    // Each part must be exactly two digits: "4:05" fails, and in "123:05" the hour takes "12" and
    // the colon test then meets "3".
    if (!scan.digits(2, hour) || !scan.take(u':') || !scan.digits(2, minute))
        return false;
    // Seconds are optional, and a fraction is only read after seconds.
    if (scan.take(u':')) {
        if (!scan.digits(2, second))
            return false;
        if (scan.take(u'.')) {
            const QStringView fraction = scan.digitRun();
            // A point needs at least one digit after it, so "04:05:06." is refused.
            if (fraction.isEmpty())
                return false;
            ms = millisecondsOf(fraction);
        }
    }
    // Ranges are left to QTime: "24:00" or "12:60" make an invalid time and the text is refused.
    out = QTime(hour, minute, second, ms);
    return out.isValid();
}

// "yyyy-MM-dd" (a year of four or more digits, perhaps negative), then perhaps "T" or a
// blank and a time, then perhaps a zone: "Z", "+hh:mm" or "+hhmm".
bool parseDateTime(QStringView text, FieldKind kind, QVariant &out)
{
    Scanner scan(text.trimmed());
    // A leading '-' is a negative year, e.g. "-0044-03-15" gives year -44.
    const bool negativeYear = scan.take(u'-');
    int year = 0;
    int month = 0;
    int day = 0;
    if (!scan.digits(4, year, true) || !scan.take(u'-') || !scan.digits(2, month) || !scan.take(u'-')
        || !scan.digits(2, day))
        return false;
    // The date may still be invalid here; that is tested only once the whole text has been taken,
    // below.
    const QDate date(negativeYear ? -year : year, month, day);
    QTime time(0, 0);
    // A 'T' or one blank brings a time; without either the time stays midnight, and a 'T' not
    // followed by a valid time makes the text refused.
    if ((scan.take(u'T') || scan.take(u' ')) && !scanTime(scan, time))
        return false;
    int zoneSeconds = 0;
    bool zoned = false;
    if (scan.take(u'Z')) {
        zoned = true;
    } else if (scan.peek() == u'+' || scan.peek() == u'-') {
        const bool west = scan.take(u'-');
        scan.take(u'+');
        int hours = 0;
        int minutes = 0;
        if (!scan.digits(2, hours))
            return false;
        scan.take(u':');
        if (!scan.digits(2, minutes))
            return false;
        zoneSeconds = (hours * 60 + minutes) * 60;
        // An offset of more than 14 hours (50400 seconds) is refused; "+14:01" gives 50460 and
        // fails.
        if (zoneSeconds > 14 * 3600)
            return false;
        zoneSeconds = west ? -zoneSeconds : zoneSeconds;
        zoned = true;
    }
    // Anything left over, such as trailing text after the zone, makes the text refused, as does an
    // invalid date like February 30.
    if (!scan.atEnd() || !date.isValid())
        return false;
    // A DBDate keeps only the date: a time or zone in its text is read, checked and dropped.
    if (kind == FieldKind::DateOnly) {
        out = QVariant(date);
        return true;
    }
    // "Z" and a zero offset both give a UTC timestamp; any other offset is kept with the
    // QDateTime, so "+09:30" is held as OffsetFromUTC with 34200 seconds.
    const QDateTime stamp = zoned && zoneSeconds != 0 ? QDateTime(date, time, Qt::OffsetFromUTC, zoneSeconds)
                                                      : QDateTime(date, time, Qt::UTC);
    // A date can lie far beyond the years a timestamp spans (some 292 million either way);
    // such a timestamp would be held as invalid and written as text no reader accepts.
    if (!stamp.isValid())
        return false;
    out = QVariant(stamp);
    return true;
}

bool parseTimeOnly(QStringView text, QVariant &out)
{
    Scanner scan(text.trimmed());
    QTime time;
    // A DBTime takes a time alone: a zone or any other trailing text is refused.
    if (!scanTime(scan, time) || !scan.atEnd())
        return false;
    out = QVariant(time);
    return true;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// "{hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh}", each brace optional.
bool isGuid(QStringView text)
{
    // Each brace is stripped on its own, so a text with only one of them passes too; what remains
    // must be exactly 36 characters.
    if (text.startsWith(u'{'))
        text = text.sliced(1);
    if (text.endsWith(u'}'))
        text = text.first(text.size() - 1);
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The dashes must stand at offsets 8, 13, 18 and 23 of the 36 characters, and every other
        // character must be a hex digit in either case.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text.at(i) != u'-' : !isHexDigit(text.at(i)))
            return false;
    }
    return true;
}

bool parseHex(QStringView text, QVariant &out)
{
    QByteArray bytes(""); // an empty value is a value, not NULL
    // Two hex digits make one byte, so half the characters is enough room when there are no
    // blanks.
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const QChar c : text) {
        // White space anywhere is skipped, even between the two digits of a byte: "a b" gives the
        // single byte 0xAB.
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
        // The first digit of a pair waits in `high` until its partner comes; -1 means no digit is
        // waiting.
        if (high < 0) {
            high = nibble;
        } else {
            bytes.append(static_cast<char>((high << 4) | nibble));
            high = -1;
        }
    }
    // An odd count of digits, such as "abc", leaves a digit waiting and is refused.
    if (high >= 0)
        return false;
    out = QVariant(bytes);
    return true;
}

bool parseBoolean(QStringView text, QVariant &out)
{
    const QStringView t = text.trimmed();
    // The words match in any case, the numbers only exactly, so "TRUE" and "-1" are true while "2"
    // and "yes" are refused.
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
    // Text without an 'e', such as "0.5" or "NAN", is returned unchanged.
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QChar sign = u'+';
    // An exponent without a sign gets '+'.
    if (exponent.startsWith(u'+') || exponent.startsWith(u'-')) {
        sign = exponent.at(0);
        exponent.remove(0, 1);
    }
    // Leading zeros are removed but one digit is kept, so "1e+00" becomes "1E+0".
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + sign + exponent;
}

QString formatDouble(double value)
{
    // Non-finite values have fixed spellings, as %g would give them in lower case.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    // Seventeen significant digits read back as the same double; %g chooses between plain and
    // exponent spelling, so 0.1 gives "0.10000000000000001".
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
    // std::to_chars without a format gives the shortest text that reads back as the same float, so
    // 0.1f gives "0.1" rather than a long expansion.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL, so the length comes from result.ptr.
    return withAdoExponent(QString::fromLatin1(buffer, result.ptr - buffer));
}

QString twoDigits(int value)
{
    // Pads to two digits with leading zeros: 7 gives "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString formatDate(const QDate &date)
{
    const int year = date.year();
    // Years are padded to four digits, with the sign in front of the padding: -5 gives "-0005";
    // years past 9999 keep all their digits.
    const QString yearText = year < 0 ? u'-' + QStringLiteral("%1").arg(-year, 4, 10, QLatin1Char('0'))
                                      : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    return yearText + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day());
}

QString formatTime(const QTime &time, bool fraction)
{
    QString text = twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':'
                   + twoDigits(time.second());
    // Milliseconds are written as nine digits of nanoseconds, e.g. 123 ms as ".123000000"; a whole
    // second gets no fraction at all.
    if (fraction && time.msec() != 0)
        text += u'.' + QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                + QStringLiteral("000000");
    return text;
}

// Fixed-width ASCII digits at `at`, or -1.
int fixedDigits(const char *at, int count)
{
    // The caller makes sure `count` bytes exist at `at`; any non-digit among them gives -1.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = at[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Whether QDate(year, month, day) is valid, for the four-digit years of the plain spelling:
// the proleptic Gregorian calendar, which has no year 0.
bool isPlainDateValid(int year, int month, int day)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0 and years before it are refused here, as QDate has no year 0.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    // Gregorian leap years: February 29 is valid in 2000 but not in 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss" or that with a fraction of a second, as the writer of the
// format spells them; nullopt for any other spelling, which parse() then decides. Without `out`
// the text is only checked, by hand: a plain date and time always make a valid timestamp.
std::optional<bool> parsePlainStamp(QByteArrayView text, FieldKind kind, QVariant *out)
{
    const char *t = text.data();
    const qsizetype size = text.size();
    // The size is checked before the dashes at offsets 4 and 7 are read.
    if (size < 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    const int year = fixedDigits(t, 4);
    const int month = fixedDigits(t + 5, 2);
    const int day = fixedDigits(t + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // A DBDate takes this path only when the text is the date alone; a DBDate text with a time
    // goes to parse(), which reads the time and drops it.
    if (kind == FieldKind::DateOnly && size != 10)
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    // For a timestamp, text past the date must be "THH:mm:ss" at fixed places; "2001-02-03
    // 04:05:06" with a blank, or a text of 11 to 18 bytes, returns nullopt and parse() reads it.
    if (kind != FieldKind::DateOnly && size > 10) {
        if (size < 19 || t[10] != 'T' || t[13] != ':' || t[16] != ':')
            return std::nullopt;
        hour = fixedDigits(t + 11, 2);
        minute = fixedDigits(t + 14, 2);
        second = fixedDigits(t + 17, 2);
        if (hour < 0 || minute < 0 || second < 0)
            return std::nullopt;
        if (size > 19) {
            // Nanoseconds as ADO writes them; the first three digits are the milliseconds.
            if (t[19] != '.' || size == 20)
                return std::nullopt;
            // Every byte after the point must be a digit, or the spelling is not the plain one:
            // "...06.5+01:00" falls back to parse() this way.
            for (qsizetype i = 20; i < size; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return std::nullopt;
            }
            // The first three digits give the milliseconds and missing ones count as zero: ".5"
            // gives 500.
            for (qsizetype i = 20; i < 23; ++i)
                ms = ms * 10 + (i < size ? t[i] - '0' : 0);
        }
        // Out-of-range parts give a definite false rather than nullopt; parse() would refuse them
        // too, through an invalid QTime.
        if (hour > 23 || minute > 59 || second > 59)
            return false;
    }
    if (!out)
        return isPlainDateValid(year, month, day);
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    if (kind == FieldKind::DateOnly) {
        *out = QVariant(date);
        return true;
    }
    const QTime time(hour, minute, second, ms);
    const QDateTime stamp(date, time, Qt::UTC);
    if (!time.isValid() || !stamp.isValid())
        return false;
    *out = QVariant(stamp);
    return true;
}

// An optional '-' and up to 18 digits; nullopt for any other spelling.
std::optional<qlonglong> plainInteger(QByteArrayView text)
{
    // Only '-' is taken as a sign: "+5" and texts of more than 18 digits return nullopt and are
    // left to parse(); a lone "-" has no digits and returns nullopt too.
    const qsizetype sign = !text.isEmpty() && text.front() == '-' ? 1 : 0;
    if (text.size() <= sign || text.size() - sign > 18)
        return std::nullopt;
    qlonglong n = 0;
    for (qsizetype i = sign; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return sign ? -n : n;
}

bool fromPlainInteger(qlonglong value, qlonglong minimum, qlonglong maximum, bool wide, QVariant *out)
{
    // A value out of the column's range is a definite false; "200" in a TinyInt column is refused
    // without going to parse().
    if (value < minimum || value > maximum)
        return false;
    if (out)
        *out = wide ? QVariant(value) : QVariant(static_cast<int>(value));
    return true;
}

// Digits with an optional '-' and decimal point, as the format writes exact numbers.
bool isPlainDecimal(QByteArrayView text)
{
    // At most one point and at least one digit: "-.5" and "1." pass, "-" and "." do not; exponents
    // and a '+' sign make this false, and parse() then decides.
    qsizetype i = !text.isEmpty() && text.front() == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

namespace {

// parseUtf8(), or only its answer when there is no `out`: the common spellings are then
// checked without making a value.
bool fromUtf8(QByteArrayView text, FieldType type, QVariant *out)
{
    switch (type) {
    case FieldType::TinyInt:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        // Only spellings plainInteger() does not take go on to parse(); an integer it takes is
        // decided here by range alone.
        if (const auto value = plainInteger(text)) {
            switch (type) {
            case FieldType::TinyInt: return fromPlainInteger(*value, -128, 127, false, out);
            case FieldType::SmallInt: return fromPlainInteger(*value, -32768, 32767, false, out);
            case FieldType::Integer:
                return fromPlainInteger(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), false, out);
            // The last of the four types here is BigInt, which takes every qlonglong and is held
            // wide.
            default: return fromPlainInteger(*value, std::numeric_limits<qlonglong>::min(),
                                             std::numeric_limits<qlonglong>::max(), true, out);
            }
        }
        break;
    case FieldType::Date:
    case FieldType::DBTimeStamp:
    case FieldType::FileTime:
        if (const auto parsed = parsePlainStamp(text, FieldKind::DateTime, out))
            return *parsed;
        break;
    case FieldType::DBDate:
        if (const auto parsed = parsePlainStamp(text, FieldKind::DateOnly, out))
            return *parsed;
        break;
    case FieldType::Currency:
    case FieldType::Decimal:
    case FieldType::Numeric:
    case FieldType::VarNumeric:
        // A plain decimal holds only ASCII, so Latin-1 gives the same characters as UTF-8.
        if (isPlainDecimal(text)) {
            if (out)
                *out = QVariant(QString::fromLatin1(text));
            return true;
        }
        break;
    default:
        break;
    }
    // Without `out` the general parser writes into this throw-away value; the bytes are decoded as
    // UTF-8 before it reads them.
    QVariant scratch;
    return parse(QString::fromUtf8(text), type, out ? *out : scratch);
}

} // namespace

bool isPlainText(FieldType type)
{
    switch (type) {
    case FieldType::Empty:
    case FieldType::Variant:
    case FieldType::BSTR:
    case FieldType::Char:
    case FieldType::WChar:
    case FieldType::VarChar:
    case FieldType::LongVarChar:
    case FieldType::VarWChar:
    case FieldType::LongVarWChar:
        // These types hold their text as it stands, so parse() accepts any text for them.
        return true;
    default:
        return false;
    }
}

bool parseUtf8(QByteArrayView text, FieldType type, QVariant &out)
{
    return fromUtf8(text, type, &out);
}

bool isValueUtf8(QByteArrayView text, FieldType type)
{
    return fromUtf8(text, type, nullptr);
}

QString nonNull(QString text)
{
    // Qt's SQL layer binds a null QString as NULL; an empty text must stay a value.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString normalisedDecimal(QStringView text)
{
    // [+-] digits [. digits] or [+-] . digits, then perhaps [eE] [+-] digits.
    const QStringView trimmed = text.trimmed();
    // An optional sign, then digits, a point and digits; at least one side of the point needs a
    // digit, so ".5" and "5." pass and "." fails.
    Scanner scan(trimmed);
    if (!scan.take(u'+'))
        scan.take(u'-');
    const bool whole = !scan.digitRun().isEmpty();
    const bool point = scan.take(u'.');
    const bool fraction = point && !scan.digitRun().isEmpty();
    if (!whole && !fraction)
        return QString();
    // An exponent needs digits after its optional sign, so "1e" and "1e+" are refused.
    if (scan.take(u'e') || scan.take(u'E')) {
        if (!scan.take(u'+'))
            scan.take(u'-');
        if (scan.digitRun().isEmpty())
            return QString();
    }
    if (!scan.atEnd())
        return QString();
    // Only a leading '+' is removed; everything else keeps its spelling, so "+1E+3" gives "1E+3"
    // and "-12.50" stays "-12.50".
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
        // Exact numbers are held as their text, which keeps digits a double could not hold.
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
        if (!isGuid(text.trimmed()))
            return false;
        // The GUID is kept as spelled, braces and letter case included; format() gives it the
        // written spelling.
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
        // nonNull() keeps an empty text a value rather than a NULL.
        out = QVariant(nonNull(text.toString()));
        return true;
    }
    // Types not handled by any case above are refused.
    return false;
}

QString format(const QVariant &value, FieldType type)
{
    switch (kindOf(type)) {
    case FieldKind::Integer:
    case FieldKind::ErrorCode:
        // Integers and error codes are written through QVariant's own decimal text.
        return value.toString();
    case FieldKind::Real:
        // Single values go through float so they get the float's shortest spelling, not that of
        // the double it widens to.
        return type == FieldType::Single ? formatSingle(value.toFloat()) : formatDouble(value.toDouble());
    case FieldKind::Exact:
        return value.toString();
    case FieldKind::Boolean:
        // Booleans are written as "True" or "False"; parse() reads either in any case.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        // The date and time are written as the QDateTime holds them, joined by 'T' and with no
        // zone.
        return formatDate(dt.date()) + u'T' + formatTime(dt.time(), true);
    }
    case FieldKind::DateOnly:
        return formatDate(value.toDate());
    case FieldKind::TimeOnly:
        return formatTime(value.toTime(), true);
    case FieldKind::Bytes:
        // Binary is written as lower-case hex without breaks; parseHex() reads either case and
        // skips white space.
        return QString::fromLatin1(value.toByteArray().toHex());
    case FieldKind::Text:
        if (type == FieldType::GUID) {
            // A GUID that QUuid reads is written upper case in braces; where QUuid gives a null
            // id, the text is written as it stands.
            const QUuid uuid = QUuid::fromString(value.toString().trimmed());
            if (!uuid.isNull())
                return uuid.toString(QUuid::WithBraces).toUpper();
        }
        return value.toString();
    }
    return value.toString();
}

} // namespace RecordSetValueText
