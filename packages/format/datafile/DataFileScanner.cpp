/*
 * Walks the markup through a sliding buffer: fill() drops the bytes before m_pos and appends a new
 * read, so offsets kept relative to m_pos survive it, but views taken before it do not. next()
 * looks at the byte at m_pos and hands off to startTag(), endTag() or markup(). Each of these
 * finds where its token ends with the find helpers, sets the token's views and moves m_pos past
 * it. The names of open elements are kept in m_open so that each end tag is checked against its
 * start tag. The first failure is latched, so every later next() answers Error.
 */
#include "packages/format/datafile/DataFileScanner.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// Reads start small and double up to the largest block: a small table of a large file is
// read without pulling in a megabyte behind it, a large one in few reads.
constexpr qsizetype kFirstBlockBytes = 32 * 1024;
constexpr qsizetype kBlockBytes = 1024 * 1024;

// XML's four blank characters; every other byte, including any byte of 0x80 and above, counts as
// part of a name or text.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool onlyBlanks(QByteArrayView text)
{
    for (const char c : text)
        if (!isBlank(c))
            return false;
    return true;
}

// Only A to Z are folded, so bytes of multi-byte GBK characters pass through unchanged and must
// match exactly.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameAsciiName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace

// m_base starts at the device's current position, so tokenOffset() gives offsets in the device
// rather than offsets from where the scan began.
DataFileScanner::DataFileScanner(QIODevice &device, bool wholeDocument)
    : m_device(device), m_wholeDocument(wholeDocument), m_base(device.pos())
{
}

// Returns false once input is exhausted. Moving the consumed bytes out and adding their count to
// m_base keeps m_base + m_pos naming the same device byte.
bool DataFileScanner::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_base += m_pos;
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    // m_readBytes starts at 0, so the reads are 32 KiB, 64 KiB, 128 KiB and so on, and from the
    // sixth read on they stay at 1 MiB.
    const qsizetype block = m_readBytes = std::clamp(m_readBytes * 2, kFirstBlockBytes, kBlockBytes);
    m_buffer.resize(old + block);
    const qint64 read = m_device.read(m_buffer.data() + old, block);
    // A count of zero or less marks the end of input, and the speculative growth is taken back so
    // that the buffer holds only bytes that were read.
    if (read <= 0) {
        m_buffer.resize(old);
        m_eof = true;
        return false;
    }
    m_buffer.resize(old + static_cast<qsizetype>(read));
    return true;
}

// Offsets below are relative to m_pos, which fill() keeps pointing at the same byte.
bool DataFileScanner::ensure(qsizetype count)
{
    while (m_buffer.size() - m_pos < count)
        if (!fill())
            return false;
    return true;
}

// Returns the offset from m_pos of the first c at or after 'from', reading more until c is found
// or input ends (-1).
qsizetype DataFileScanner::find(char c, qsizetype from)
{
    for (;;) {
        const qsizetype start = m_pos + from;
        if (start < m_buffer.size()) {
            const char *data = m_buffer.constData();
            const void *hit = std::memchr(data + start, c, size_t(m_buffer.size() - start));
            if (hit)
                return static_cast<const char *>(hit) - (data + m_pos);
        }
        // Bytes already searched are not searched again. For example, with 100 bytes held past
        // m_pos and 'from' at 10, the next pass starts at 100.
        from = std::max(from, m_buffer.size() - m_pos);
        if (!fill())
            return -1;
    }
}

qsizetype DataFileScanner::find(QByteArrayView sequence, qsizetype from)
{
    for (;;) {
        const qsizetype start = m_pos + from;
        if (start < m_buffer.size()) {
            const qsizetype hit = QByteArrayView(m_buffer).indexOf(sequence, start);
            if (hit >= 0)
                return hit - m_pos;
        }
        // The sequence may straddle the end of what is read so far.
        from = std::max(from, m_buffer.size() - m_pos - (sequence.size() - 1));
        if (!fill())
            return -1;
    }
}

// The '>' that ends a tag, skipping quoted attribute values (which may hold one).
qsizetype DataFileScanner::findTagEnd(qsizetype from)
{
    // A '<' outside quotes means the tag never closed, so -1 is returned instead of running on
    // into the next tag. A quote that has no partner also gives -1.
    qsizetype i = from;
    for (;;) {
        if (m_pos + i >= m_buffer.size() && !fill())
            return -1;
        const char c = m_buffer.at(m_pos + i);
        if (c == '"' || c == '\'') {
            const qsizetype close = find(c, i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
            continue;
        }
        if (c == '>')
            return i;
        if (c == '<')
            return -1;
        ++i;
    }
}

DataFileScanner::Token DataFileScanner::fail(const QString &message)
{
    // m_failed makes every later next() return Error without reading, and the message carries the
    // device offset of the token that failed.
    m_failed = true;
    m_error = QStringLiteral("%1（位置 %2）").arg(message).arg(m_tokenOffset);
    return Token::Error;
}

DataFileScanner::Token DataFileScanner::next()
{
    if (m_failed)
        return Token::Error;
    // The previous token's views are dropped first, because fill() below may move the bytes they
    // point at.
    m_name = m_attributes = m_text = {};
    m_selfClosing = m_cdata = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill()) {
            m_tokenOffset = m_base + m_pos;
            // At the end of input, an element still open is an error in both modes, while a
            // missing root is an error only for a whole document.
            if (m_openCount > 0)
                return fail(QStringLiteral("元素未结束"));
            if (m_wholeDocument && !m_rootSeen)
                return fail(QStringLiteral("没有根元素"));
            return Token::End;
        }
        m_tokenOffset = m_base + m_pos;
        // Text runs to the next '<' or to the end of the bytes held, without reading more, so a
        // long text comes in pieces that break at buffer boundaries.
        if (m_buffer.at(m_pos) != '<') {
            const char *data = m_buffer.constData() + m_pos;
            const qsizetype available = m_buffer.size() - m_pos;
            const void *lt = std::memchr(data, '<', size_t(available));
            const qsizetype length = lt ? static_cast<const char *>(lt) - data : available;
            m_text = QByteArrayView(data, length);
            m_pos += length;
            m_depth = m_openCount;
            // Text inside an element is returned. Outside any element only blanks are allowed, in
            // either mode, and they are skipped.
            if (m_openCount > 0)
                return Token::Text;
            if (!onlyBlanks(m_text))
                return fail(QStringLiteral("根元素外有文本"));
            continue;
        }
        // The byte after '<' decides the kind of token, so it must be present.
        if (!ensure(2))
            return fail(QStringLiteral("文件意外结束"));
        const char second = m_buffer.at(m_pos + 1);
        if (second == '/')
            return endTag();
        if (second != '?' && second != '!')
            return startTag();
        const Token token = markup();
        if (token != Token::End)
            return token;
        // A skipped declaration, instruction, comment or document type: read on.
    }
}

// "<?", "<!--", "<![CDATA[" and "<!DOCTYPE"; End means "skipped".
DataFileScanner::Token DataFileScanner::markup()
{
    // ensure() makes sure the whole prefix is held before comparing, so a prefix that is cut off
    // at the end of input simply does not match.
    const auto startsWith = [this](QByteArrayView prefix) {
        return ensure(prefix.size())
            && QByteArrayView(m_buffer).sliced(m_pos, prefix.size()) == prefix;
    };
    if (m_buffer.at(m_pos + 1) == '?') {
        const qsizetype end = find(QByteArrayView("?>"), 2);
        if (end < 0)
            return fail(QStringLiteral("处理指令未结束"));
        m_pos += end + 2;
        return Token::End;
    }
    if (startsWith("<!--")) {
        const qsizetype end = find(QByteArrayView("-->"), 4);
        if (end < 0)
            return fail(QStringLiteral("注释未结束"));
        m_pos += end + 3;
        return Token::End;
    }
    // The content lies between the nine bytes of "<![CDATA[" and the "]]>". For "<![CDATA[x]]>",
    // end is 10 and the text is "x".
    if (startsWith("<![CDATA[")) {
        if (m_openCount == 0)
            return fail(QStringLiteral("根元素外有文本"));
        const qsizetype end = find(QByteArrayView("]]>"), 9);
        if (end < 0)
            return fail(QStringLiteral("CDATA 未结束"));
        m_text = QByteArrayView(m_buffer).sliced(m_pos + 9, end - 9);
        m_cdata = true;
        m_depth = m_openCount;
        m_pos += end + 3;
        return Token::Text;
    }
    // A document type declaration is accepted only before the root element.
    if (startsWith("<!DOCTYPE")) {
        if (m_rootSeen || m_openCount > 0)
            return fail(QStringLiteral("文档类型声明位置不对"));
        if (!skipDoctype())
            return fail(QStringLiteral("文档类型声明未结束"));
        return Token::End;
    }
    // Any other "<!" form, such as a markup declaration outside a document type, is refused.
    return fail(QStringLiteral("无效的标记"));
}

// Skips a document type declaration and its internal subset unread: nothing in it is used.
bool DataFileScanner::skipDoctype()
{
    bool inSubset = false;
    // Starts after "<!DOCTYPE". A '>' inside the bracketed internal subset does not end the
    // declaration, and the first ']' ends the subset.
    for (qsizetype i = 9;; ++i) {
        if (m_pos + i >= m_buffer.size() && !fill())
            return false;
        const char c = m_buffer.at(m_pos + i);
        if (inSubset) {
            inSubset = c != ']';
        } else if (c == '[') {
            inSubset = true;
        } else if (c == '>') {
            m_pos += i + 1;
            return true;
        }
    }
}

DataFileScanner::Token DataFileScanner::startTag()
{
    const qsizetype end = findTagEnd(1);
    if (end < 0)
        return fail(QStringLiteral("标记未结束"));
    // The tag spans from '<' to '>' inclusive, and the name ends at the first blank or '/'. For <r
    // id="1">, end is 9, the name is "r" and the attributes are the seven bytes ` id="1"`.
    const QByteArrayView tag = QByteArrayView(m_buffer).sliced(m_pos, end + 1);
    qsizetype nameEnd = 1;
    while (nameEnd < end && !isBlank(tag[nameEnd]) && tag[nameEnd] != '/')
        ++nameEnd;
    const QByteArrayView name = tag.sliced(1, nameEnd - 1);
    if (name.isEmpty() || name.contains('\0') || name.contains('"') || name.contains('\''))
        return fail(QStringLiteral("元素名无效"));
    m_selfClosing = tag[end - 1] == '/' && end - 1 >= nameEnd;
    m_attributes = tag.sliced(nameEnd, (m_selfClosing ? end - 1 : end) - nameEnd);
    if (m_openCount == 0) {
        if (m_wholeDocument && m_rootSeen)
            return fail(QStringLiteral("有多个根元素"));
        m_rootSeen = true;
    }
    // The limit is checked before a self-closing tag too, although such a tag opens no level.
    if (m_openCount >= kMaxDepth)
        return fail(QStringLiteral("元素嵌套过深"));
    m_name = name;
    m_depth = m_openCount + 1;
    // Only a tag that stays open is pushed, so a self-closing tag needs no matching end tag.
    if (!m_selfClosing) {
        m_open.append(name.data(), name.size());
        m_open.append('\0');
        ++m_openCount;
    }
    m_pos += end + 1;
    return Token::StartTag;
}

DataFileScanner::Token DataFileScanner::endTag()
{
    const qsizetype end = find('>', 2);
    if (end < 0)
        return fail(QStringLiteral("标记未结束"));
    QByteArrayView name = QByteArrayView(m_buffer).sliced(m_pos + 2, end - 2);
    // Trailing blanks are trimmed before the comparison; leading blanks are not, so "</ r>" does
    // not match.
    while (!name.isEmpty() && isBlank(name.back()))
        name.chop(1);
    if (m_openCount == 0)
        return fail(QStringLiteral("多余的结束标记"));
    // The search starts before the NUL that ends the top name. With m_open "t\0r\0", it finds the
    // NUL at 1, topStart is 2 and the top name is "r". With a single name there is no NUL before
    // it, so topStart is 0.
    const qsizetype topStart = m_open.lastIndexOf('\0', m_open.size() - 2) + 1;
    const QByteArrayView top = QByteArrayView(m_open).sliced(topStart, m_open.size() - 1 - topStart);
    // Element names are compared byte for byte, unlike attribute names.
    if (top != name)
        return fail(QStringLiteral("结束标记不匹配"));
    m_open.truncate(topStart);
    m_name = name;
    // The depth is taken before the decrement, so an end tag reports the same depth as its start
    // tag.
    m_depth = m_openCount--;
    m_pos += end + 1;
    return Token::EndTag;
}

// Walks the name="value" pairs in order and returns the first pair whose name matches. Any pair
// out of form ends the search with a null view, so attributes after it are not found.
QByteArrayView DataFileScanner::attribute(QByteArrayView attributes, QByteArrayView name)
{
    qsizetype i = 0;
    const qsizetype size = attributes.size();
    const auto skipBlanks = [&] {
        while (i < size && isBlank(attributes[i]))
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= size)
            return {};
        const qsizetype nameStart = i;
        // A name ends at '=' or at a blank, so spaces around '=' are accepted.
        while (i < size && attributes[i] != '=' && !isBlank(attributes[i]))
            ++i;
        const QByteArrayView attributeName = attributes.sliced(nameStart, i - nameStart);
        skipBlanks();
        if (i >= size || attributes[i] != '=')
            return {};
        ++i;
        skipBlanks();
        if (i >= size || (attributes[i] != '"' && attributes[i] != '\''))
            return {};
        const char quote = attributes[i++];
        const qsizetype valueStart = i;
        while (i < size && attributes[i] != quote)
            ++i;
        if (i >= size)
            return {};
        const QByteArrayView value = attributes.sliced(valueStart, i - valueStart);
        ++i;
        // An empty value is returned as a non-null empty view, so a caller can tell it from an
        // absent attribute.
        if (sameAsciiName(attributeName, name))
            return value.isNull() ? QByteArrayView("", 0) : value;
    }
}
