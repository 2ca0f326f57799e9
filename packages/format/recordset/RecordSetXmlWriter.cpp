#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QSet>

#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace RecordSetXml {
namespace {

// ADO starts a new line before an attribute once the line is longer than this many bytes,
// and fills wrapped lines of hexadecimal data up to WrappedHexWidth characters.
constexpr qsizetype WrapAfterBytes = 107;
constexpr qsizetype WrappedHexWidth = 110;

// The hexadecimal character reference ADO writes for each of the five XML specials, else null.
constexpr const char *referenceOf(char16_t c)
{
    switch (c) {
    case u'&': return "&#x26;";
    case u'<': return "&#x3c;";
    case u'>': return "&#x3e;";
    case u'\'': return "&#x27;";
    case u'"': return "&#x22;";
    default: return nullptr;
    }
}

// Whether any of eight UTF-16 characters is outside ASCII or one of the XML specials, which
// `escape` writes as references.
#ifdef __SSE2__
bool needsCare(__m128i chars, bool escape)
{
    // Characters of 0x80 and above: a signed compare of (c ^ 0x8000) with 0x807F.
    const __m128i flipped = _mm_xor_si128(chars, _mm_set1_epi16(static_cast<short>(0x8000)));
    __m128i care = _mm_cmpgt_epi16(flipped, _mm_set1_epi16(static_cast<short>(0x807F)));
    if (escape) {
        for (const char16_t special : {u'&', u'<', u'>', u'\'', u'"'})
            care = _mm_or_si128(care, _mm_cmpeq_epi16(chars, _mm_set1_epi16(static_cast<short>(special))));
    }
    return _mm_movemask_epi8(care) != 0;
}
#endif

// UTF-8 of the text, straight into `out`, which has room for 6 bytes per character: with the
// XML specials as references when `escape`, every other character as it is. Half a surrogate
// pair becomes '?', as QString::toUtf8() makes it.
char *putUtf8(char *out, QStringView text, bool escape)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Numbers, codes and dates are plain ASCII: eight characters become eight bytes at a time.
    // The room for 6 bytes per character covers the eight stored before the check of the rest.
    for (; i + 8 <= size; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        if (needsCare(chars, escape))
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(chars, chars));
        out += 8;
    }
#endif
    for (; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            const char *reference = escape ? referenceOf(c) : nullptr;
            if (reference) {
                std::memcpy(out, reference, 6);
                out += 6;
            } else {
                *out++ = static_cast<char>(c);
            }
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, data[++i]);
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

// The digits of a non-negative number, at least `width` of them.
char *putDigits(char *out, qint64 value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Two digits of a number from 0 to 99.
char *putTwoDigits(char *out, int value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// The day numbers of 0001-01-01 and 9999-12-31: the years dates are written in almost always.
constexpr qint64 FirstCommonDay = 1721426;
constexpr qint64 LastCommonDay = 5373484;

// "2001-02-03" (the year of four digits or more, a minus before it before year 1).
char *putDate(char *out, const QDate &date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    const qint64 jd = date.toJulianDay();
    if (jd >= FirstCommonDay && jd <= LastCommonDay) {
        // The Gregorian conversion Qt makes, in integers that stay positive in these years.
        const qint64 a = jd + 32044;
        const qint64 b = (4 * a + 3) / 146097;
        const qint64 c = a - 146097 * b / 4;
        const qint64 d = (4 * c + 3) / 1461;
        const qint64 e = c - 1461 * d / 4;
        const qint64 m = (5 * e + 2) / 153;
        day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
        month = static_cast<int>(m + 3 - 12 * (m / 10));
        year = static_cast<int>(100 * b + d - 4800 + m / 10);
    } else {
        date.getDate(&year, &month, &day); // one calendar conversion for all three
    }
    if (year < 0)
        *out++ = '-';
    out = putDigits(out, year < 0 ? -qint64(year) : year, 4);
    *out++ = '-';
    out = putTwoDigits(out, month);
    *out++ = '-';
    return putTwoDigits(out, day);
}

// "04:05:06", with ".123000000" when there are milliseconds.
char *putTime(char *out, const QTime &time)
{
    const int ms = time.msecsSinceStartOfDay();
    out = putTwoDigits(out, ms / 3600000);
    *out++ = ':';
    out = putTwoDigits(out, ms / 60000 % 60);
    *out++ = ':';
    out = putTwoDigits(out, ms / 1000 % 60);
    if (ms % 1000 != 0) {
        *out++ = '.';
        out = putDigits(out, ms % 1000, 3);
        std::memcpy(out, "000000", 6);
        out += 6;
    }
    return out;
}

// Room for any date or timestamp putDate and putTime write.
constexpr qsizetype StampRoom = 64;

// Output in the layout ADO writes, made in a buffer of its own and written to the device in
// large pieces.
class Output
{
public:
    explicit Output(QIODevice &device)
        : m_device(device)
        , m_buffer(BufferSize, Qt::Uninitialized)
    {
        m_begin = m_buffer.data();
        m_pos = m_begin;
        m_end = m_begin + m_buffer.size();
    }

    void latin1(const char *s) { bytes(QByteArrayView(s, static_cast<qsizetype>(std::strlen(s)))); }
    void bytes(QByteArrayView s)
    {
        reserve(s.size());
        std::memcpy(m_pos, s.data(), static_cast<size_t>(s.size()));
        m_pos += s.size();
    }
    void tabs(int count)
    {
        reserve(count);
        std::memset(m_pos, '\t', static_cast<size_t>(count));
        m_pos += count;
    }
    void newline()
    {
        reserve(2);
        *m_pos++ = '\r';
        *m_pos++ = '\n';
        m_lineStart = offset();
        m_lineIndent = 0;
    }
    qsizetype lineBytes() const { return offset() - m_lineStart; }

    // An attribute of an element being written; a long line breaks before it, onto a line
    // indented by `continuationTabs` tabs and a blank.
    void attribute(QLatin1StringView name, QStringView escapedValue, int continuationTabs)
    {
        attribute(QByteArrayView(name.data(), name.size()), escapedValue, continuationTabs);
    }
    void attribute(QByteArrayView name, QStringView escapedValue, int continuationTabs)
    {
        startValue(name, escapedValue.size() * 3, continuationTabs);
        m_pos = putUtf8(m_pos, escapedValue, false);
        *m_pos++ = '\'';
    }
    // A value given as it is, escaped on the way; `name` is already UTF-8.
    void valueAttribute(QByteArrayView name, QStringView value, int continuationTabs)
    {
        startValue(name, value.size() * 6, continuationTabs);
        m_pos = putUtf8(m_pos, value, true);
        *m_pos++ = '\'';
    }
    // A value whose text needs no escaping, given in ASCII.
    void asciiAttribute(QByteArrayView name, QByteArrayView value, int continuationTabs)
    {
        startValue(name, value.size(), continuationTabs);
        std::memcpy(m_pos, value.data(), static_cast<size_t>(value.size()));
        m_pos += value.size();
        *m_pos++ = '\'';
    }
    // A timestamp's, date's or time's value, in the format's digits.
    void dateTimeAttribute(QByteArrayView name, const QDate *date, const QTime *time, int continuationTabs)
    {
        startValue(name, StampRoom, continuationTabs);
        if (date)
            m_pos = putDate(m_pos, *date);
        if (date && time)
            *m_pos++ = 'T';
        if (time)
            m_pos = putTime(m_pos, *time);
        *m_pos++ = '\'';
    }
    // Hexadecimal data wraps inside the value, onto lines indented by tabs only.
    void hexAttribute(QByteArrayView name, QByteArrayView hex, int continuationTabs)
    {
        startValue(name, 0, continuationTabs);
        while (!hex.isEmpty()) {
            const qsizetype limit = m_lineIndent > 0 ? m_lineIndent + WrappedHexWidth : WrapAfterBytes;
            qsizetype room = limit - lineBytes();
            if (room <= 0) {
                newline();
                tabs(continuationTabs);
                m_lineIndent = continuationTabs;
                room = WrappedHexWidth;
            }
            const qsizetype take = qMin(room, hex.size());
            bytes(hex.first(take));
            hex = hex.sliced(take);
        }
        bytes("'");
    }

    bool flush()
    {
        const qsizetype size = m_pos - m_begin;
        if (size > 0) {
            if (m_device.write(m_begin, size) != size)
                m_failed = true;
            m_flushed += size;
            m_pos = m_begin;
        }
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    static constexpr qsizetype BufferSize = qsizetype(1) << 18;

    qsizetype offset() const { return m_flushed + (m_pos - m_begin); }

    // Room for `size` more bytes: the buffer goes to the device first when it is short, and
    // grows only for a single value larger than itself.
    void reserve(qsizetype size)
    {
        if (m_end - m_pos >= size)
            return;
        flush();
        if (m_end - m_begin < size) {
            m_buffer.resize(size);
            m_begin = m_buffer.data();
            m_pos = m_begin;
            m_end = m_begin + m_buffer.size();
        }
    }
    // Breaks a long line, then " name='" with room for `valueRoom` bytes and the closing quote.
    void startValue(QByteArrayView name, qsizetype valueRoom, int continuationTabs)
    {
        if (lineBytes() > WrapAfterBytes) {
            newline();
            tabs(continuationTabs);
            m_lineIndent = continuationTabs;
        }
        reserve(name.size() + valueRoom + 4);
        *m_pos++ = ' ';
        std::memcpy(m_pos, name.data(), static_cast<size_t>(name.size()));
        m_pos += name.size();
        *m_pos++ = '=';
        *m_pos++ = '\'';
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    char *m_begin = nullptr;
    char *m_pos = nullptr;
    char *m_end = nullptr;
    qsizetype m_flushed = 0;   // bytes given to the device so far
    qsizetype m_lineStart = 0; // where the current line starts, counted from the first byte
    int m_lineIndent = 0;      // tabs that start a wrapped line, 0 on a line of its own
    bool m_failed = false;
};

// ADO writes the five XML specials as hexadecimal character references and every other
// character, control characters and line breaks included, as it is.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&#x26;"); break;
        case u'<': out += QLatin1String("&#x3c;"); break;
        case u'>': out += QLatin1String("&#x3e;"); break;
        case u'\'': out += QLatin1String("&#x27;"); break;
        case u'"': out += QLatin1String("&#x22;"); break;
        default: out += c;
        }
    }
    return out;
}

// A name ADO can use as an attribute name as it is: a letter or '_' first, then letters,
// digits and '_', and not beginning with "xml".
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    if (!(name.at(0).isLetter() || name.at(0) == u'_'))
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

// The attribute name of each column: its own name, or cN (N its position from 0) with the
// real name in rs:name. A second column of the same name also gets a cN name, since one
// element cannot carry an attribute twice.
QList<QString> xmlNamesOf(const QList<RecordSetField> &fields)
{
    QSet<QString> used;
    QList<QString> names(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        if (isPlainName(fields.at(i).name) && !used.contains(fields.at(i).name.toLower())) {
            names[i] = fields.at(i).name;
            used.insert(names.at(i).toLower());
        }
    }
    for (int i = 0; i < fields.size(); ++i) {
        if (!names.at(i).isNull())
            continue;
        QString candidate = QStringLiteral("c%1").arg(i);
        while (used.contains(candidate.toLower()))
            candidate += u'_';
        names[i] = candidate;
        used.insert(candidate.toLower());
    }
    return names;
}

struct TypeSpelling
{
    const char *dtType;
    const char *dbType; // nullptr: none written
    bool writesScale;
};

TypeSpelling spellingOf(FieldType type)
{
    switch (type) {
    case FieldType::TinyInt: return {"i1", nullptr, false};
    case FieldType::UnsignedTinyInt: return {"ui1", nullptr, false};
    case FieldType::SmallInt: return {"i2", nullptr, false};
    case FieldType::UnsignedSmallInt: return {"ui2", nullptr, false};
    case FieldType::Integer: return {"int", nullptr, false};
    case FieldType::UnsignedInt: return {"ui4", nullptr, false};
    case FieldType::BigInt: return {"i8", nullptr, false};
    case FieldType::UnsignedBigInt: return {"ui8", nullptr, false};
    case FieldType::Single: return {"r4", nullptr, false};
    case FieldType::Double: return {"float", nullptr, false};
    case FieldType::Currency: return {"number", "currency", false};
    case FieldType::Decimal: return {"number", "decimal", true};
    case FieldType::Numeric: return {"number", "numeric", true};
    case FieldType::VarNumeric: return {"number", "varnumeric", true};
    case FieldType::Boolean: return {"boolean", nullptr, false};
    case FieldType::Date: return {"dateTime", "variantdate", false};
    case FieldType::DBTimeStamp: return {"dateTime", "timestamp", true};
    case FieldType::FileTime: return {"dateTime", "filetime", false};
    case FieldType::DBDate: return {"date", nullptr, false};
    case FieldType::DBTime: return {"time", nullptr, false};
    case FieldType::GUID: return {"uuid", nullptr, false};
    case FieldType::Char:
    case FieldType::VarChar:
    case FieldType::LongVarChar: return {"string", "str", false};
    case FieldType::BSTR:
    case FieldType::WChar:
    case FieldType::VarWChar:
    case FieldType::LongVarWChar: return {"string", nullptr, false};
    case FieldType::Binary:
    case FieldType::VarBinary:
    case FieldType::LongVarBinary: return {"bin.hex", nullptr, false};
    case FieldType::Variant: return {"variant", nullptr, false};
    case FieldType::Empty: return {"empty", nullptr, false};
    case FieldType::Error: return {"error", nullptr, false};
    }
    return {"string", nullptr, false};
}

// dt:maxLength when the field does not give one: the size ADO reports for long columns.
qint64 maxLengthOf(const RecordSetField &field)
{
    if (field.maxLength > 0)
        return field.maxLength;
    switch (field.type) {
    case FieldType::BSTR: return 4294967295LL;
    case FieldType::LongVarChar:
    case FieldType::LongVarBinary: return 2147483647LL;
    case FieldType::LongVarWChar: return 1073741823LL;
    default: return 0;
    }
}

void writeField(Output &out, const RecordSetField &field, const QString &xmlName, int number)
{
    const auto yes = QStringLiteral("true");
    out.tabs(2);
    out.latin1("<s:AttributeType");
    out.attribute(QLatin1StringView("name"), escaped(xmlName), 3);
    if (xmlName != field.name)
        out.attribute(QLatin1StringView("rs:name"), escaped(field.name), 3);
    out.attribute(QLatin1StringView("rs:number"), QString::number(number), 3);
    if (field.cacheDeferred)
        out.attribute(QLatin1StringView("rs:cachedeferred"), yes, 3);
    if (field.nullable)
        out.attribute(QLatin1StringView("rs:nullable"), yes, 3);
    if (field.mayDefer)
        out.attribute(QLatin1StringView("rs:maydefer"), yes, 3);
    if (field.rowId)
        out.attribute(QLatin1StringView("rs:rowid"), yes, 3);
    if (field.rowVersion)
        out.attribute(QLatin1StringView("rs:rowver"), yes, 3);
    if (field.writable)
        out.attribute(QLatin1StringView("rs:write"), yes, 3);
    if (field.writeUnknown)
        out.attribute(QLatin1StringView("rs:writeunknown"), yes, 3);
    out.latin1(">");
    out.newline();

    const TypeSpelling spelling = spellingOf(field.type);
    out.tabs(3);
    out.latin1("<s:datatype");
    out.attribute(QLatin1StringView("dt:type"), QString::fromLatin1(spelling.dtType), 3);
    if (spelling.dbType)
        out.attribute(QLatin1StringView("rs:dbtype"), QString::fromLatin1(spelling.dbType), 3);
    const qint64 maxLength = maxLengthOf(field);
    if (maxLength > 0)
        out.attribute(QLatin1StringView("dt:maxLength"), QString::number(maxLength), 3);
    if (spelling.writesScale)
        out.attribute(QLatin1StringView("rs:scale"), QString::number(field.scale), 3);
    out.attribute(QLatin1StringView("rs:precision"), QString::number(field.precision), 3);
    if (field.fixedLength)
        out.attribute(QLatin1StringView("rs:fixedlength"), yes, 3);
    if (field.isLong)
        out.attribute(QLatin1StringView("rs:long"), yes, 3);
    if (!field.mayBeNull)
        out.attribute(QLatin1StringView("rs:maybenull"), QStringLiteral("false"), 3);
    out.latin1("/>");
    out.newline();
    out.tabs(2);
    out.latin1("</s:AttributeType>");
    out.newline();
}

// QVariant::typeId() without its call into the library: the variant's own record of its type,
// read inline. It is asked once or twice per value written.
int heldTypeId(const QVariant &value)
{
    return value.data_ptr().type().id();
}

// A whole number as the format spells it, in decimal.
QByteArrayView integerText(const QVariant &value, char (&buffer)[24])
{
    std::to_chars_result result;
    switch (heldTypeId(value)) {
    case QMetaType::Int:
        result = std::to_chars(buffer, buffer + sizeof buffer, *static_cast<const int *>(value.constData()));
        break;
    case QMetaType::LongLong:
        result = std::to_chars(buffer, buffer + sizeof buffer, *static_cast<const qlonglong *>(value.constData()));
        break;
    case QMetaType::ULongLong:
        result = std::to_chars(buffer, buffer + sizeof buffer, value.toULongLong());
        break;
    default:
        result = std::to_chars(buffer, buffer + sizeof buffer, value.toLongLong());
    }
    return QByteArrayView(buffer, result.ptr - buffer);
}

// QVariant::isNull() without a call for the forms values are held in: those are never null
// pointers, so they are NULL only when the variant says so.
bool isNullValue(const QVariant &value)
{
    switch (heldTypeId(value)) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
        return value.data_ptr().is_null;
    default:
        return value.isNull();
    }
}

// stamp.date() and stamp.time(). Timestamps are held in UTC (see RecordSetField.h), where
// the wall-clock time is the time since the epoch: one division instead of two conversions.
void wallClockOf(const QDateTime &stamp, QDate &date, QTime &time)
{
    if (stamp.timeSpec() != Qt::UTC || !stamp.isValid()) {
        date = stamp.date();
        time = stamp.time();
        return;
    }
    constexpr qint64 DayMs = 86400000;
    constexpr qint64 EpochDay = 2440588; // the day number of 1970-01-01
    const qint64 ms = stamp.toMSecsSinceEpoch();
    const qint64 days = ms / DayMs - (ms % DayMs < 0 ? 1 : 0);
    date = QDate::fromJulianDay(EpochDay + days);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - days * DayMs));
}

// What writing a column's values needs, looked up once for all rows.
struct ColumnOut
{
    QByteArray name; // UTF-8
    FieldType type;
    FieldKind kind;
};

void prefetchValues(const QList<QVariant> &row)
{
    const char *const begin = reinterpret_cast<const char *>(row.constData());
    const char *const end = reinterpret_cast<const char *>(row.constData() + row.size());
    for (const char *at = begin; at < end; at += 64)
        __builtin_prefetch(at);
}

void prefetchTexts(const QList<QVariant> &row)
{
    for (const QVariant &value : row) {
        if (heldTypeId(value) == QMetaType::QString)
            __builtin_prefetch(static_cast<const QString *>(value.constData())->constData());
    }
}

void writeRow(Output &out, const QList<ColumnOut> &columns, const QList<QVariant> &row)
{
    out.bytes("\t<z:row");
    char number[24];
    const qsizetype given = qMin(row.size(), columns.size());
    for (qsizetype i = 0; i < given; ++i) {
        const QVariant &value = row.at(i);
        if (isNullValue(value))
            continue; // NULL: the attribute is left out
        const ColumnOut &column = columns.at(i);
        const FieldType type = column.type;
        const int held = heldTypeId(value);
        const QByteArrayView name = column.name;
        switch (column.kind) {
        case FieldKind::Bytes:
            out.hexAttribute(name, value.toByteArray().toHex(), 2);
            continue;
        case FieldKind::Integer:
        case FieldKind::ErrorCode:
            out.asciiAttribute(name, integerText(value, number), 2);
            continue;
        case FieldKind::Text:
            if (type != FieldType::GUID && held == QMetaType::QString) {
                out.valueAttribute(name, *static_cast<const QString *>(value.constData()), 2);
                continue;
            }
            break;
        case FieldKind::Exact:
            if (held == QMetaType::QString) {
                out.valueAttribute(name, *static_cast<const QString *>(value.constData()), 2);
                continue;
            }
            break;
        case FieldKind::Boolean:
            out.asciiAttribute(name, value.toBool() ? QByteArrayView("True") : QByteArrayView("False"), 2);
            continue;
        case FieldKind::DateTime:
            if (held == QMetaType::QDateTime) {
                const QDateTime &stamp = *static_cast<const QDateTime *>(value.constData());
                QDate date;
                QTime time;
                wallClockOf(stamp, date, time);
                if (date.isValid() && time.isValid()) {
                    out.dateTimeAttribute(name, &date, &time, 2);
                    continue;
                }
            }
            break;
        case FieldKind::DateOnly:
            if (held == QMetaType::QDate && static_cast<const QDate *>(value.constData())->isValid()) {
                out.dateTimeAttribute(name, static_cast<const QDate *>(value.constData()), nullptr, 2);
                continue;
            }
            break;
        case FieldKind::TimeOnly:
            if (held == QMetaType::QTime && static_cast<const QTime *>(value.constData())->isValid()) {
                out.dateTimeAttribute(name, nullptr, static_cast<const QTime *>(value.constData()), 2);
                continue;
            }
            break;
        case FieldKind::Real:
            break;
        }
        // Reals, GUIDs and values held in another form than their column's: as the text
        // module spells them.
        out.valueAttribute(name, RecordSetValueText::format(value, type), 2);
    }
    out.bytes("/>");
    out.newline();
}

} // namespace

bool write(const QList<RecordSetField> &fields, const QList<QList<QVariant>> &rows,
           QIODevice &device, QString *error)
{
    if (fields.isEmpty()) {
        if (error)
            *error = QStringLiteral("记录集没有字段，不能保存");
        return false;
    }
    Output out(device);
    out.latin1("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'");
    out.newline();
    out.latin1("\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'");
    out.newline();
    out.latin1("\txmlns:rs='urn:schemas-microsoft-com:rowset'");
    out.newline();
    out.latin1("\txmlns:z='#RowsetSchema'>");
    out.newline();
    out.latin1("<s:Schema id='RowsetSchema'>");
    out.newline();
    out.latin1("\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>");
    out.newline();
    const QList<QString> xmlNames = xmlNamesOf(fields);
    for (int i = 0; i < fields.size(); ++i)
        writeField(out, fields.at(i), xmlNames.at(i), i + 1);
    out.latin1("\t\t<s:extends type='rs:rowbase'/>");
    out.newline();
    out.latin1("\t</s:ElementType>");
    out.newline();
    out.latin1("</s:Schema>");
    out.newline();
    out.latin1("<rs:data>");
    out.newline();
    QList<ColumnOut> columns;
    for (qsizetype i = 0; i < fields.size(); ++i)
        columns.append({xmlNames.at(i).toUtf8(), fields.at(i).type, kindOf(fields.at(i).type)});
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A large set is far bigger than the caches, and each row's values lie in a block of
        // their own: the next row's block and its texts are asked for while this one is written.
        if (r + 2 < rows.size())
            prefetchValues(rows.at(r + 2));
        if (r + 1 < rows.size())
            prefetchTexts(rows.at(r + 1));
        writeRow(out, columns, rows.at(r));
        if (out.failed())
            break;
    }
    out.latin1("</rs:data>");
    out.newline();
    out.latin1("</xml>");
    if (!out.flush()) {
        if (error)
            *error = QStringLiteral("写入记录集文件失败：%1").arg(device.errorString());
        return false;
    }
    return true;
}

QByteArray toBytes(const QList<RecordSetField> &fields, const QList<QList<QVariant>> &rows)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(fields, rows, buffer, nullptr);
    return bytes;
}

} // namespace RecordSetXml
