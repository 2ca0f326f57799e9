/*
 * Reads XML from a byte view one token per call to next(), which finds the next '<', skips text,
 * processing instructions, comments and CDATA, refuses DOCTYPE, and hands starts and ends to
 * readStartElement and readEndElement. Names and most attribute values are views into the text; a
 * value that holds references is decoded into m_decoded and becomes a view there once its element
 * is complete. With name keys given by setNameKeys, attribute names are matched against the
 * expected key and checked for repeats by key. Repeats of other names are caught in a hash table
 * that per-element stamps empty without clearing. The first failure stores a message with its line
 * number, and every later next() returns Error.
 */
#include "packages/format/recordset/TolerantXmlReader.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isSpace(char c)
{
    // Only these four count as space; any other byte is read as part of a name or rejected by the
    // caller.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The characters that end a name, looked up rather than compared one by one: names are most
// of a record-set file's markup.
struct NameEnds
{
    bool table[256] = {};
    constexpr NameEnds()
    {
        for (const char c : {' ', '\t', '\r', '\n', '=', '>', '/', '<', '\'', '"', '&'})
            table[static_cast<unsigned char>(c)] = true;
    }
};
// Built at compile time: endsName costs one table load per byte.
constexpr NameEnds NameEndTable;

bool endsName(char c)
{
    // Bytes of 0x80 and above never end a name, so UTF-8 names are read byte by byte with no
    // decoding.
    return NameEndTable.table[static_cast<unsigned char>(c)];
}

QString textOf(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

// The UTF-8 of one character (not a surrogate) at the end of `out`.
void appendUtf8(std::string &out, char32_t code)
{
    // Callers pass no surrogate and nothing above 0x10FFFF, so four bytes always suffice; for
    // example 0x4E2D becomes E4 B8 AD.
    char bytes[4];
    qsizetype size = 0;
    if (code < 0x80) {
        bytes[size++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[size++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[size++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[size++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[size++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    out.append(bytes, static_cast<size_t>(size));
}

// The number of a character reference in its usual spellings ("#60", "#x3c"), read by hand;
// false for any other spelling, which Qt's conversion then decides.
bool plainReferenceNumber(QByteArrayView body, uint &number)
{
    // `body` still starts with '#'. "#x" alone is not taken as hex, so it falls to the loop, fails
    // on 'x' and goes to Qt's conversion.
    const bool hex = body.size() > 2 && (body.at(1) == 'x' || body.at(1) == 'X');
    const qsizetype first = hex ? 2 : 1;
    // At most seven digits, so even seven hex digits stay below 2^28 and `number` cannot overflow;
    // the caller checks the range of characters.
    if (body.size() <= first || body.size() - first > 7)
        return false;
    number = 0;
    for (qsizetype i = first; i < body.size(); ++i) {
        const char c = body.at(i);
        uint digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint>(c - 'A' + 10);
        else
            return false;
        // For "#x3c": 3 * 16 + 12 = 60, the code of '<'.
        number = number * (hex ? 16 : 10) + digit;
    }
    return true;
}

// Where the value that starts at `from` ends (its quote) or holds a reference ('&'); `size`
// when neither comes. Values are most of a file's bytes: sixteen are looked at a time.
qsizetype quoteOrReference(const char *data, qsizetype from, qsizetype size, char quote)
{
    qsizetype i = from;
#ifdef __SSE2__
    // Each of the sixteen bytes is compared with both the quote and '&'; the movemask bit n stands
    // for byte n, so the count of trailing zeros is the offset of the first match.
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i ampersands = _mm_set1_epi8('&');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quotes), _mm_cmpeq_epi8(chunk, ampersands)));
        if (found != 0)
            return i + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    // Finishes the last fewer-than-sixteen bytes, or the whole range without SSE2.
    while (i < size && data[i] != quote && data[i] != '&')
        ++i;
    return i;
}

// A small, fast hash of an attribute name for the table of names seen in one element.
size_t nameHash(QByteArrayView name)
{
    // FNV-1a over the bytes; the last step folds high bits into the low ones that the table's mask
    // keeps.
    size_t hash = 14695981039346656037ULL;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash ^ (hash >> 29);
}

} // namespace

// The text is viewed, not copied: it must outlive the reader and every name and value view taken
// from it.
TolerantXmlReader::TolerantXmlReader(QByteArrayView text)
    : m_text(text)
{
}

void TolerantXmlReader::setNameKeys(const NameKeys *keys)
{
    m_keys = keys;
    // Every stamp starts at 0; a null `keys` leaves both tables empty and turns keyed matching
    // off.
    m_keyStamps.assign(keys ? static_cast<size_t>(keys->count()) : 0, 0);
    m_keyReadable.assign(m_keyStamps.size(), false);
    for (int key = 0; keys && key < keys->count(); ++key) {
        const QByteArrayView name = keys->name(key);
        // A key can be compared in place only when readName would read all of it: it is not empty
        // and holds no byte that ends a name.
        m_keyReadable[static_cast<size_t>(key)] =
            !name.isEmpty() && std::none_of(name.begin(), name.end(), [](char c) { return endsName(c); });
    }
}

// The number of the name at the reader's place when it is the name with the number `hint` or
// the one after it, as readName() would read it there; else -1. A row's attributes come in the
// order of the columns: most names are found by comparing the text with the one expected.
int TolerantXmlReader::keyedNameAt(int hint) const
{
    const int count = static_cast<int>(m_keyReadable.size());
    // Trying hint and hint + 1 also finds the name when one name in the expected order is missing.
    for (int key = hint; key < hint + 2 && key < count; ++key) {
        if (!m_keyReadable[static_cast<size_t>(key)])
            continue;
        const QByteArrayView name = m_keys->name(key);
        const qsizetype end = m_pos + name.size();
        // The byte after the name must end a name, so a key "ab" is not found at the start of
        // "abc"; a name that ends the text is left to readName.
        if (end >= m_text.size() || !endsName(m_text.data()[end]))
            continue;
        // A few bytes each: compared in place, not by a library call.
        const char *const at = m_text.data() + m_pos;
        qsizetype i = 0;
        while (i < name.size() && at[i] == name.data()[i])
            ++i;
        if (i == name.size())
            return key;
    }
    return -1;
}

TolerantXmlReader::Token TolerantXmlReader::fail(const QString &message)
{
    return fail(message, m_pos);
}

TolerantXmlReader::Token TolerantXmlReader::fail(const QString &message, qsizetype position)
{
    // The line is one more than the newlines before the position, clamped to the text; this counts
    // through the text only once, on failure.
    const qsizetype end = qMin(position, m_text.size());
    const qsizetype line = m_text.first(end).count('\n') + 1;
    m_error = QStringLiteral("第 %1 行：%2").arg(line).arg(message);
    m_failed = true;
    return Token::Error;
}

Q_ALWAYS_INLINE void TolerantXmlReader::skipSpace()
{
    while (m_pos < m_text.size() && isSpace(m_text.at(m_pos)))
        ++m_pos;
}

bool TolerantXmlReader::skipPast(QByteArrayView terminator)
{
    const qsizetype found = m_text.indexOf(terminator, m_pos);
    // Not found: m_pos stays where it was.
    if (found < 0)
        return false;
    m_pos = found + terminator.size();
    return true;
}

Q_ALWAYS_INLINE QByteArrayView TolerantXmlReader::readName()
{
    const qsizetype start = m_pos;
    const char *const data = m_text.data();
    const qsizetype size = m_text.size();
    while (m_pos < size && !endsName(data[m_pos]))
        ++m_pos;
    // Empty when the byte at m_pos already ends a name; every caller checks for that.
    return m_text.sliced(start, m_pos - start);
}

bool TolerantXmlReader::decodeReference()
{
    // m_pos is on '&'. A reference ends with ';' within a few characters.
    const qsizetype semicolon = m_text.indexOf(';', m_pos + 1);
    // The ';' must come within 12 bytes of '&', so the body is at most 11 bytes.
    if (semicolon < 0 || semicolon - m_pos > 12) {
        fail(QStringLiteral("“&”后面不是字符引用"));
        return false;
    }
    const QByteArrayView body = m_text.sliced(m_pos + 1, semicolon - m_pos - 1);
    if (body.startsWith('#')) {
        uint number = 0;
        // Spellings the hand reader refuses, such as more than seven digits, go to
        // QStringView::toUInt with base 16 or 10.
        bool ok = plainReferenceNumber(body, number);
        if (!ok) {
            const QString text = textOf(body);
            number = text.startsWith(u"#x") || text.startsWith(u"#X") ? QStringView(text).mid(2).toUInt(&ok, 16)
                                                                      : QStringView(text).mid(1).toUInt(&ok, 10);
        }
        // Rejects "&#;", numbers above 0x10FFFF and surrogate code points; "&#x26;" passes as 38
        // and is appended as '&'.
        if (!ok || body.size() < 2 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
            fail(QStringLiteral("字符引用 &%1; 不代表任何字符").arg(textOf(body)));
            return false;
        }
        appendUtf8(m_decoded, number);
    } else if (body == "lt") {
        m_decoded.push_back('<');
    } else if (body == "gt") {
        m_decoded.push_back('>');
    } else if (body == "amp") {
        m_decoded.push_back('&');
    } else if (body == "apos") {
        m_decoded.push_back('\'');
    } else if (body == "quot") {
        m_decoded.push_back('"');
    } else {
        fail(QStringLiteral("实体 &%1; 没有定义").arg(textOf(body)));
        return false;
    }
    // Past the ';': the value's next run starts here.
    m_pos = semicolon + 1;
    return true;
}

bool TolerantXmlReader::readAttributeValue(qsizetype attribute)
{
    if (m_pos >= m_text.size() || (m_text.at(m_pos) != '\'' && m_text.at(m_pos) != '"')) {
        fail(QStringLiteral("属性值必须用引号括起来"));
        return false;
    }
    const char quote = m_text.at(m_pos++);
    const qsizetype start = m_pos;
    const char *const data = m_text.data();
    const qsizetype size = m_text.size();
    // Most values hold no reference: they are a view of the text.
    const qsizetype stop = quoteOrReference(data, m_pos, size, quote);
    if (stop >= size) {
        m_pos = size;
        fail(QStringLiteral("属性值没有结束"));
        return false;
    }
    if (data[stop] == quote) {
        m_attributes[static_cast<size_t>(attribute)].value = m_text.sliced(start, stop - start);
        m_pos = stop + 1;
        return true;
    }
    m_pos = stop;
    // A value with a reference is rebuilt in m_decoded: the run before the first '&' is copied,
    // then runs and decoded references alternate.
    const auto decodedStart = static_cast<qsizetype>(m_decoded.size());
    m_decoded.append(data + start, static_cast<size_t>(m_pos - start));
    qsizetype runStart = m_pos;
    while (m_pos < size) {
        m_pos = quoteOrReference(data, m_pos, size, quote);
        if (m_pos >= size)
            break;
        const char c = data[m_pos];
        if (c == quote) {
            m_decoded.append(data + runStart, static_cast<size_t>(m_pos - runStart));
            ++m_pos;
            // Recorded as an offset and a size, not a view: later values of the same element may
            // grow m_decoded and move its data, so complete() makes the views at the end.
            m_decodedValues.push_back({attribute, decodedStart, static_cast<qsizetype>(m_decoded.size()) - decodedStart});
            return true;
        }
        if (c == '&') {
            m_decoded.append(data + runStart, static_cast<size_t>(m_pos - runStart));
            if (!decodeReference())
                return false;
            runStart = m_pos;
            continue;
        }
        ++m_pos;
    }
    // The text ended before the closing quote.
    fail(QStringLiteral("属性值没有结束"));
    return false;
}

bool TolerantXmlReader::seenBefore(qsizetype attribute)
{
    if (m_keys) {
        // A known name is told by its number; the table below then holds only the others.
        Attribute &named = m_attributes[static_cast<size_t>(attribute)];
        // A key not found by keyedNameAt is looked up by keyOf, starting after the previous
        // attribute's key.
        if (named.key < 0) { // not found where expected (readStartElement)
            const int previous = attribute > 0 ? m_attributes[static_cast<size_t>(attribute - 1)].key : -1;
            const int hint = previous >= 0 ? previous + 1 : 0;
            named.key = m_keys->keyOf(named.name, hint);
        }
        if (named.key >= static_cast<int>(m_keyStamps.size()))
            named.key = -1; // the keys changed since they were given: none is trusted
        if (named.key >= 0) {
            std::uint32_t &stamp = m_keyStamps[static_cast<size_t>(named.key)];
            // A key's stamp equals m_elementStamp only when this element already had that name.
            if (stamp == m_elementStamp)
                return true;
            stamp = m_elementStamp;
            return false;
        }
    }
    // The table stays at most half full; it grows (and takes the element's names again) when
    // an element has more attributes than any before it.
    const size_t needed = static_cast<size_t>(attribute + 1) * 2;
    // Each attribute takes at most one slot, so twice the count keeps the table at most half full.
    // The capacity is a power of two, at least 64, so `mask` works; the 40th attribute needs 80
    // and gets 128.
    if (m_nameSlots.size() < needed) {
        size_t capacity = 64;
        while (capacity < needed)
            capacity *= 2;
        m_nameSlots.assign(capacity, 0);
        m_nameStamps.assign(capacity, 0);
        // The new stamp invalidates both the hash slots and the key stamps, so the element's
        // earlier names are entered again; the recursive calls never grow the table, since they
        // need less room.
        ++m_elementStamp;
        for (qsizetype i = 0; i < attribute; ++i)
            seenBefore(i);
    }
    const size_t mask = m_nameSlots.size() - 1;
    const QByteArrayView name = m_attributes[static_cast<size_t>(attribute)].name;
    // Linear probing; a slot counts as empty when its stamp is from an earlier element. The loop
    // always ends, since the table is never full.
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        if (m_nameStamps[slot] != m_elementStamp) {
            m_nameStamps[slot] = m_elementStamp;
            m_nameSlots[slot] = static_cast<std::uint32_t>(attribute);
            return false;
        }
        // Same hash slot is not enough: the bytes decide whether the name is a repeat.
        if (m_attributes[m_nameSlots[slot]].name == name)
            return true;
    }
}

TolerantXmlReader::Token TolerantXmlReader::readStartElement()
{
    const qsizetype start = m_pos;
    ++m_pos; // '<'
    const QByteArrayView name = readName();
    if (name.isEmpty())
        return fail(QStringLiteral("“<”后面不是元素"), start);
    // After the root element closes, no other element may start.
    if (m_rootClosed)
        return fail(QStringLiteral("文档结束后还有元素"), start);
    if (m_open.size() >= MaxDepth)
        return fail(QStringLiteral("元素嵌套超过 %1 层").arg(MaxDepth), start);
    m_name = name;
    m_attributes.clear();
    m_decoded.clear(); // keeps its room for the next element
    m_decodedValues.clear();
    // The new stamp empties the repeat tables for this element without clearing them.
    ++m_elementStamp;
    // Runs only after the last value has been read, when m_decoded will not grow again, so the
    // views into it stay valid until the next element clears it.
    const auto complete = [this] {
        // The decoded values stay where they are from here on: the views may point at them.
        for (const DecodedValue &decoded : std::as_const(m_decodedValues))
            m_attributes[static_cast<size_t>(decoded.attribute)].value = QByteArrayView(m_decoded.data() + decoded.start, decoded.size);
        m_open.append(m_name);
    };
    for (;;) {
        // When skipSpace moves nothing before an attribute, the attribute touches the name or
        // value before it, which is an error.
        const qsizetype before = m_pos;
        skipSpace();
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("元素 <%1> 没有结束").arg(textOf(m_name)), start);
        const char c = m_text.at(m_pos);
        if (c == '>') {
            ++m_pos;
            complete();
            return Token::StartElement;
        }
        if (c == '/') {
            if (m_pos + 1 >= m_text.size() || m_text.at(m_pos + 1) != '>')
                return fail(QStringLiteral("元素 <%1> 中有多余的“/”").arg(textOf(m_name)));
            m_pos += 2;
            complete();
            // A self-closing element is reported as a start now; the following next() returns its
            // end from m_pendingEnd.
            m_pendingEnd = true;
            return Token::StartElement;
        }
        if (m_pos == before)
            return fail(QStringLiteral("元素 <%1> 的属性之间必须有空白").arg(textOf(m_name)));
        Attribute attribute;
        if (m_keys) {
            // The key expected next is the one after the previous attribute's key, or the first
            // key when there is none.
            const int previous = m_attributes.empty() ? -1 : m_attributes.back().key;
            attribute.key = keyedNameAt(previous >= 0 ? previous + 1 : 0);
        }
        if (attribute.key >= 0) {
            // A matched key gives the name's length, so the name is sliced without scanning.
            attribute.name = m_text.sliced(m_pos, m_keys->name(attribute.key).size());
            m_pos += attribute.name.size();
        } else {
            attribute.name = readName();
        }
        // The byte here ends a name, so no attribute can start with it.
        if (attribute.name.isEmpty())
            return fail(QStringLiteral("元素 <%2> 中有意外的“%1”").arg(QLatin1Char(c)).arg(textOf(m_name)));
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != '=')
            return fail(QStringLiteral("属性 %1 没有值").arg(textOf(attribute.name)));
        ++m_pos;
        skipSpace();
        m_attributes.push_back(attribute);
        // The value is read before the count and repeat checks, so an error in the value is
        // reported first.
        if (!readAttributeValue(attributeCount() - 1))
            return Token::Error;
        if (attributeCount() > MaxAttributes)
            return fail(QStringLiteral("元素 <%1> 的属性超过 %2 个")
                            .arg(textOf(m_name)).arg(MaxAttributes), start);
        if (seenBefore(attributeCount() - 1))
            return fail(QStringLiteral("属性 %1 在 <%2> 中出现了两次")
                            .arg(textOf(attribute.name), textOf(m_name)), start);
    }
}

TolerantXmlReader::Token TolerantXmlReader::readEndElement()
{
    const qsizetype start = m_pos;
    m_pos += 2; // "</"
    const QByteArrayView name = readName();
    skipSpace();
    // Space is allowed between the name and '>'.
    if (m_pos >= m_text.size() || m_text.at(m_pos) != '>')
        return fail(QStringLiteral("结束标记 </%1> 没有结束").arg(textOf(name)), start);
    ++m_pos;
    // Only the innermost open element may be closed; closing the last one marks the root as
    // closed.
    if (m_open.isEmpty() || m_open.last() != name)
        return fail(QStringLiteral("结束标记 </%1> 没有对应的开始标记").arg(textOf(name)), start);
    m_open.removeLast();
    m_name = name;
    m_attributes.clear();
    m_decoded.clear(); // keeps its room for the next element
    m_decodedValues.clear();
    if (m_open.isEmpty())
        m_rootClosed = true;
    return Token::EndElement;
}

TolerantXmlReader::Token TolerantXmlReader::next()
{
    if (m_failed)
        return Token::Error;
    // The end of a self-closing element, reported without reading any text.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_open.takeLast();
        m_attributes.clear();
        m_decoded.clear(); // keeps its room for the next element
        m_decodedValues.clear();
        if (m_open.isEmpty())
            m_rootClosed = true;
        return Token::EndElement;
    }
    for (;;) {
        // Everything before the next '<' is text, which is skipped and never returned.
        const void *found = std::memchr(m_text.data() + m_pos, '<', static_cast<size_t>(m_text.size() - m_pos));
        const qsizetype lt = found ? static_cast<const char *>(found) - m_text.data() : -1;
        if (lt < 0) {
            m_pos = m_text.size();
            // End of text is accepted only after the root element has closed.
            if (!m_open.isEmpty())
                return fail(QStringLiteral("文档在元素 <%1> 中结束").arg(textOf(m_open.last())));
            if (!m_rootClosed)
                return fail(QStringLiteral("文档中没有元素"));
            return Token::EndOfDocument;
        }
        m_pos = lt;
        const QByteArrayView rest = m_text.sliced(lt);
        // Most markup is elements: the character after '<' tells them apart without comparing.
        const char second = rest.size() > 1 ? rest.at(1) : '\0';
        // A '<' as the last byte gives '\0' here and goes to readStartElement, whose empty name
        // fails.
        if (second != '?' && second != '!' && second != '/')
            return readStartElement();
        if (rest.startsWith("<?")) {
            // After a skipped instruction, comment or CDATA section, the loop goes on to the next
            // '<'.
            if (!skipPast("?>"))
                return fail(QStringLiteral("处理指令没有结束"));
        } else if (rest.startsWith("<!--")) {
            if (!skipPast("-->"))
                return fail(QStringLiteral("注释没有结束"));
        } else if (rest.startsWith("<![CDATA[")) {
            if (!skipPast("]]>"))
                return fail(QStringLiteral("CDATA 段没有结束"));
        } else if (rest.startsWith("<!")) {
            return fail(QStringLiteral("不接受文档类型声明（DOCTYPE）"));
        } else if (rest.startsWith("</")) {
            return readEndElement();
        } else {
            return readStartElement();
        }
    }
}
