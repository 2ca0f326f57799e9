#include "packages/format/recordset/TolerantXmlReader.h"

#include <QHashFunctions>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool endsName(QChar c)
{
    return isSpace(c) || c == u'=' || c == u'>' || c == u'/' || c == u'<' || c == u'\''
           || c == u'"' || c == u'&';
}

} // namespace

TolerantXmlReader::TolerantXmlReader(QStringView text)
    : m_text(text)
{
}

TolerantXmlReader::Token TolerantXmlReader::fail(const QString &message)
{
    return fail(message, m_pos);
}

TolerantXmlReader::Token TolerantXmlReader::fail(const QString &message, qsizetype position)
{
    const qsizetype end = qMin(position, m_text.size());
    const qsizetype line = m_text.left(end).count(u'\n') + 1;
    m_error = QStringLiteral("第 %1 行：%2").arg(line).arg(message);
    m_failed = true;
    return Token::Error;
}

void TolerantXmlReader::skipSpace()
{
    while (m_pos < m_text.size() && isSpace(m_text.at(m_pos)))
        ++m_pos;
}

bool TolerantXmlReader::skipPast(QStringView terminator)
{
    const qsizetype found = m_text.indexOf(terminator, m_pos);
    if (found < 0)
        return false;
    m_pos = found + terminator.size();
    return true;
}

QStringView TolerantXmlReader::readName()
{
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && !endsName(m_text.at(m_pos)))
        ++m_pos;
    return m_text.mid(start, m_pos - start);
}

bool TolerantXmlReader::decodeReference(QString &value)
{
    // m_pos is on '&'. A reference ends with ';' within a few characters.
    const qsizetype semicolon = m_text.indexOf(u';', m_pos + 1);
    if (semicolon < 0 || semicolon - m_pos > 12) {
        fail(QStringLiteral("“&”后面不是字符引用"));
        return false;
    }
    const QStringView body = m_text.mid(m_pos + 1, semicolon - m_pos - 1);
    char32_t code = 0;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint number = body.startsWith(u"#x") || body.startsWith(u"#X")
                                ? body.mid(2).toUInt(&ok, 16)
                                : body.mid(1).toUInt(&ok, 10);
        if (!ok || body.size() < 2 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
            fail(QStringLiteral("字符引用 &%1; 不代表任何字符").arg(body.toString()));
            return false;
        }
        code = number;
        value.append(QString::fromUcs4(&code, 1));
    } else if (body == u"lt") {
        value.append(u'<');
    } else if (body == u"gt") {
        value.append(u'>');
    } else if (body == u"amp") {
        value.append(u'&');
    } else if (body == u"apos") {
        value.append(u'\'');
    } else if (body == u"quot") {
        value.append(u'"');
    } else {
        fail(QStringLiteral("实体 &%1; 没有定义").arg(body.toString()));
        return false;
    }
    m_pos = semicolon + 1;
    return true;
}

bool TolerantXmlReader::readAttributeValue(QStringView &value)
{
    if (m_pos >= m_text.size() || (m_text.at(m_pos) != u'\'' && m_text.at(m_pos) != u'"')) {
        fail(QStringLiteral("属性值必须用引号括起来"));
        return false;
    }
    const char16_t quote = m_text.at(m_pos++).unicode();
    const qsizetype start = m_pos;
    const char16_t *const data = m_text.utf16();
    const qsizetype size = m_text.size();
    // Most values hold no reference: they are a view of the text.
    while (m_pos < size && data[m_pos] != quote && data[m_pos] != u'&')
        ++m_pos;
    if (m_pos >= size) {
        fail(QStringLiteral("属性值没有结束"));
        return false;
    }
    if (data[m_pos] == quote) {
        value = m_text.sliced(start, m_pos - start);
        ++m_pos;
        return true;
    }
    QString decoded = m_text.sliced(start, m_pos - start).toString();
    qsizetype runStart = m_pos;
    while (m_pos < size) {
        const char16_t c = data[m_pos];
        if (c == quote) {
            decoded.append(m_text.sliced(runStart, m_pos - runStart));
            ++m_pos;
            m_decoded.append(std::move(decoded));
            value = m_decoded.constLast();
            return true;
        }
        if (c == u'&') {
            decoded.append(m_text.sliced(runStart, m_pos - runStart));
            if (!decodeReference(decoded))
                return false;
            runStart = m_pos;
            continue;
        }
        ++m_pos;
    }
    fail(QStringLiteral("属性值没有结束"));
    return false;
}

bool TolerantXmlReader::seenBefore(qsizetype attribute)
{
    // The table stays at most half full; it grows (and takes the element's names again) when
    // an element has more attributes than any before it.
    const size_t needed = static_cast<size_t>(attribute + 1) * 2;
    if (m_nameSlots.size() < needed) {
        size_t capacity = 64;
        while (capacity < needed)
            capacity *= 2;
        m_nameSlots.assign(capacity, 0);
        m_nameStamps.assign(capacity, 0);
        ++m_elementStamp;
        for (qsizetype i = 0; i < attribute; ++i)
            seenBefore(i);
    }
    const size_t mask = m_nameSlots.size() - 1;
    const QStringView name = m_attributes.at(attribute).name;
    for (size_t slot = qHash(name) & mask;; slot = (slot + 1) & mask) {
        if (m_nameStamps[slot] != m_elementStamp) {
            m_nameStamps[slot] = m_elementStamp;
            m_nameSlots[slot] = static_cast<std::uint32_t>(attribute);
            return false;
        }
        if (m_attributes.at(m_nameSlots[slot]).name == name)
            return true;
    }
}

TolerantXmlReader::Token TolerantXmlReader::readStartElement()
{
    const qsizetype start = m_pos;
    ++m_pos; // '<'
    const QStringView name = readName();
    if (name.isEmpty())
        return fail(QStringLiteral("“<”后面不是元素"), start);
    if (m_rootClosed)
        return fail(QStringLiteral("文档结束后还有元素"), start);
    if (m_open.size() >= MaxDepth)
        return fail(QStringLiteral("元素嵌套超过 %1 层").arg(MaxDepth), start);
    m_name = name.toString();
    m_attributes.clear();
    m_decoded.clear();
    ++m_elementStamp;
    for (;;) {
        const qsizetype before = m_pos;
        skipSpace();
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("元素 <%1> 没有结束").arg(m_name), start);
        const QChar c = m_text.at(m_pos);
        if (c == u'>') {
            ++m_pos;
            m_open.append(m_name);
            return Token::StartElement;
        }
        if (c == u'/') {
            if (m_pos + 1 >= m_text.size() || m_text.at(m_pos + 1) != u'>')
                return fail(QStringLiteral("元素 <%1> 中有多余的“/”").arg(m_name));
            m_pos += 2;
            m_open.append(m_name);
            m_pendingEnd = true;
            return Token::StartElement;
        }
        if (m_pos == before)
            return fail(QStringLiteral("元素 <%1> 的属性之间必须有空白").arg(m_name));
        Attribute attribute;
        attribute.name = readName();
        if (attribute.name.isEmpty())
            return fail(QStringLiteral("元素 <%2> 中有意外的“%1”").arg(c).arg(m_name));
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != u'=')
            return fail(QStringLiteral("属性 %1 没有值").arg(attribute.name));
        ++m_pos;
        skipSpace();
        if (!readAttributeValue(attribute.value))
            return Token::Error;
        if (m_attributes.size() >= MaxAttributes)
            return fail(QStringLiteral("元素 <%1> 的属性超过 %2 个")
                            .arg(m_name).arg(MaxAttributes), start);
        m_attributes.append(attribute);
        if (seenBefore(m_attributes.size() - 1))
            return fail(QStringLiteral("属性 %1 在 <%2> 中出现了两次")
                            .arg(attribute.name.toString(), m_name), start);
    }
}

TolerantXmlReader::Token TolerantXmlReader::readEndElement()
{
    const qsizetype start = m_pos;
    m_pos += 2; // "</"
    const QString name = readName().toString();
    skipSpace();
    if (m_pos >= m_text.size() || m_text.at(m_pos) != u'>')
        return fail(QStringLiteral("结束标记 </%1> 没有结束").arg(name), start);
    ++m_pos;
    if (m_open.isEmpty() || m_open.last() != name)
        return fail(QStringLiteral("结束标记 </%1> 没有对应的开始标记").arg(name), start);
    m_open.removeLast();
    m_name = name;
    m_attributes.clear();
    m_decoded.clear();
    if (m_open.isEmpty())
        m_rootClosed = true;
    return Token::EndElement;
}

TolerantXmlReader::Token TolerantXmlReader::next()
{
    if (m_failed)
        return Token::Error;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_open.takeLast();
        m_attributes.clear();
        m_decoded.clear();
        if (m_open.isEmpty())
            m_rootClosed = true;
        return Token::EndElement;
    }
    for (;;) {
        const qsizetype lt = m_text.indexOf(u'<', m_pos);
        if (lt < 0) {
            m_pos = m_text.size();
            if (!m_open.isEmpty())
                return fail(QStringLiteral("文档在元素 <%1> 中结束").arg(m_open.last()));
            if (!m_rootClosed)
                return fail(QStringLiteral("文档中没有元素"));
            return Token::EndOfDocument;
        }
        m_pos = lt;
        const QStringView rest = m_text.mid(lt);
        if (rest.startsWith(u"<?")) {
            if (!skipPast(u"?>"))
                return fail(QStringLiteral("处理指令没有结束"));
        } else if (rest.startsWith(u"<!--")) {
            if (!skipPast(u"-->"))
                return fail(QStringLiteral("注释没有结束"));
        } else if (rest.startsWith(u"<![CDATA[")) {
            if (!skipPast(u"]]>"))
                return fail(QStringLiteral("CDATA 段没有结束"));
        } else if (rest.startsWith(u"<!")) {
            return fail(QStringLiteral("不接受文档类型声明（DOCTYPE）"));
        } else if (rest.startsWith(u"</")) {
            return readEndElement();
        } else {
            return readStartElement();
        }
    }
}
