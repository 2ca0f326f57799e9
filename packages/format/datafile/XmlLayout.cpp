/*
 * Turns pugixml trees into the package files' indented GBK layout and reads them back. write emits
 * the declaration and then walks the tree recursively through writeElement. That text is collected
 * in a GbkSink, which converts it and writes it in blocks. saveFile and saveBytes wrap writing in
 * a QSaveFile, so the target changes only on commit. parse decodes GBK to UTF-8 before pugixml
 * sees it, and loadFile adds the open, size and read checks in front of parse. The name, child and
 * text helpers let readers find elements regardless of ASCII case.
 */
#include "packages/format/datafile/XmlLayout.h"

#include "common/GbkText.h"

#include <QFile>
#include <QSaveFile>

namespace XmlLayout {

namespace {

// CR LF ends every line, the last one too, because endLine is the only place a line is closed.
const QLatin1StringView kLineEnd("\r\n");

// Collects the text of the document and hands it to the device in GBK, a block at a time:
// one conversion per block keeps iconv's set-up cost away from every value, and blocks end at
// line ends, so no character is ever split.
class GbkSink
{
public:
    // The sink writes to a device it neither opens nor closes; the caller must call flush at the
    // end, or the text after the last full block is never written.
    explicit GbkSink(QIODevice &device) : m_device(device) {}

    void append(QStringView text) { m_buffer.append(text); }
    void append(QLatin1StringView text) { m_buffer.append(text); }
    void append(QChar c) { m_buffer.append(c); }

    // Flushing only here means a block always ends just after a CR LF; a block goes out once the
    // buffer reaches 65 536 characters.
    void endLine()
    {
        m_buffer.append(kLineEnd);
        if (m_buffer.size() >= kBlockChars)
            flush();
    }

    // A failed write is sticky: later calls convert nothing and keep returning false, so the final
    // flush in write also reports a failure from any earlier block.
    bool flush()
    {
        if (m_failed || m_buffer.isEmpty())
            return !m_failed;
        const QByteArray bytes = GbkText::encode(m_buffer);
        // The buffer is cleared before the write is checked, so a failed block is dropped rather
        // than retried; a short write counts as failure just as -1 does.
        m_buffer.clear();
        if (m_device.write(bytes) != bytes.size())
            m_failed = true;
        return !m_failed;
    }

private:
    static constexpr qsizetype kBlockChars = 64 * 1024;
    QIODevice &m_device;
    QString m_buffer;
    bool m_failed = false;
};

// Tree text is UTF-8; it is turned into a QString, escaped into a temporary string and then added
// to the sink.
void appendEscaped(GbkSink &sink, const char *utf8)
{
    QString escaped;
    XmlLayout::appendEscaped(escaped, QString::fromUtf8(utf8));
    sink.append(QStringView(escaped));
}

// Leaves the tag open, so the caller can finish it with '>' or '/>'. Attributes follow in tree
// order, each value escaped and in double quotes; names are written as they are.
void appendStartTag(GbkSink &sink, const pugi::xml_node &element)
{
    sink.append(QChar(u'<'));
    sink.append(QString::fromUtf8(element.name()));
    for (const pugi::xml_attribute &attribute : element.attributes()) {
        sink.append(QChar(u' '));
        sink.append(QString::fromUtf8(attribute.name()));
        sink.append(QLatin1StringView("=\""));
        appendEscaped(sink, attribute.value());
        sink.append(QChar(u'"'));
    }
}

void appendEndTag(GbkSink &sink, const pugi::xml_node &element)
{
    sink.append(QLatin1StringView("</"));
    sink.append(QString::fromUtf8(element.name()));
    sink.append(QChar(u'>'));
}

// Only element children count, so an element whose only content is text stays on one line.
bool hasElementChildren(const pugi::xml_node &element)
{
    for (const pugi::xml_node &child : element.children())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// The documents written here are built by this program and are a few levels deep, so plain
// recursion is enough.
void writeElement(GbkSink &sink, const pugi::xml_node &element, int depth)
{
    // Two blanks per level: depth 2 puts four blanks before the start tag.
    const QString indent(depth * 2, QChar(u' '));
    // pugixml returns an empty string, not null, when there is no text, so reading value[0] is
    // always possible.
    const char *value = element.text().get();
    const bool hasValue = value[0] != '\0';
    const bool hasChildren = hasElementChildren(element);

    sink.append(indent);
    appendStartTag(sink, element);
    // A leaf at depth 1 with text x comes out as '  <a>x</a>' plus CR LF; without text it becomes
    // '  <a/>'.
    if (!hasChildren) {
        if (hasValue) {
            sink.append(QChar(u'>'));
            appendEscaped(sink, value);
            appendEndTag(sink, element);
        } else if (depth == 0) {
            // The root keeps its end tag even when it is empty.
            sink.append(QChar(u'>'));
            appendEndTag(sink, element);
        } else {
            sink.append(QLatin1StringView("/>"));
        }
        sink.endLine();
        return;
    }
    // With element children, the start tag ends its line. Any text of the element follows on its
    // own line one level deeper, then the children, then the end tag at this element's own indent.
    sink.append(QChar(u'>'));
    sink.endLine();
    if (hasValue) {
        sink.append(QString((depth + 1) * 2, QChar(u' ')));
        appendEscaped(sink, value);
        sink.endLine();
    }
    // Comments, processing instructions and other non-element nodes are not written.
    for (const pugi::xml_node &child : element.children())
        if (child.type() == pugi::node_element)
            writeElement(sink, child, depth + 1);
    sink.append(indent);
    appendEndTag(sink, element);
    sink.endLine();
}

} // namespace

// The encoding name is inserted as given; the bytes that follow are GBK whatever it says.
QString declaration(const QByteArray &encodingName)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"") + QString::fromLatin1(encodingName)
        + QStringLiteral("\"?>");
}

// Unchanged runs between special characters are appended in one piece: for 'a<b' the output
// receives 'a', then '&lt;', then 'b'.
void appendEscaped(QString &out, QStringView value)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QLatin1StringView entity;
        switch (value.at(i).unicode()) {
        case '&': entity = QLatin1StringView("&amp;"); break;
        case '<': entity = QLatin1StringView("&lt;"); break;
        case '>': entity = QLatin1StringView("&gt;"); break;
        case '\'': entity = QLatin1StringView("&apos;"); break;
        case '"': entity = QLatin1StringView("&quot;"); break;
        // Inside the loop, continue moves on to the next character rather than leaving the switch,
        // so ordinary characters are copied later as part of their run.
        default: continue;
        }
        out.append(value.mid(start, i - start));
        out.append(entity);
        start = i + 1;
    }
    // Appends the run after the last special character, or the whole value when there was none.
    out.append(value.mid(start));
}

// Copies text up to each '&', then tries to read an entity up to the next ';'; for 'a&lt;b' the
// result is 'a<b'.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QChar(u'&'), i);
        if (amp < 0) {
            out.append(text.sliced(i));
            break;
        }
        out.append(text.sliced(i, amp - i));
        // With no ';' after the '&' the entity is empty and matches nothing, so the '&' is copied
        // as text.
        const qsizetype semicolon = text.indexOf(QChar(u';'), amp + 1);
        const QStringView entity = semicolon < 0 ? QStringView()
                                                 : text.sliced(amp + 1, semicolon - amp - 1);
        QString replacement;
        if (entity == u"amp")
            replacement = QStringLiteral("&");
        else if (entity == u"lt")
            replacement = QStringLiteral("<");
        else if (entity == u"gt")
            replacement = QStringLiteral(">");
        else if (entity == u"apos")
            replacement = QStringLiteral("'");
        else if (entity == u"quot")
            replacement = QStringLiteral("\"");
        else if (entity.size() > 1 && entity.size() <= 9 && entity.at(0) == QChar(u'#')) {
            // A character reference holds '#' and at most eight more characters: '&#65;' and
            // '&#x41;' both give 'A', while '&#x;' has nothing to convert and fails.
            bool ok = false;
            const uint code = entity.at(1) == QChar(u'x')
                ? entity.sliced(2).toUInt(&ok, 16)
                : entity.sliced(1).toUInt(&ok, 10);
            // Zero, values above U+10FFFF and surrogate code points are refused, and the reference
            // stays as written.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        }
        // A null replacement means no match: only the '&' is consumed and scanning restarts just
        // after it, so the rest of the would-be entity is copied as plain text.
        if (replacement.isNull()) {
            out.append(QChar(u'&'));
            i = amp + 1;
            continue;
        }
        out.append(replacement);
        i = semicolon + 1;
    }
    return out;
}

bool write(const pugi::xml_document &document, const QByteArray &encodingName, QIODevice &device,
           QString *error)
{
    // The declaration goes through the same sink, so it is GBK-encoded like the rest of the file.
    GbkSink sink(device);
    sink.append(QStringView(declaration(encodingName)));
    sink.endLine();
    const pugi::xml_node root = document.document_element();
    if (root)
        writeElement(sink, root, 0);
    // This last flush sends the remaining text; because failure is sticky, it also reports an
    // error from any earlier block.
    if (!sink.flush()) {
        if (error)
            *error = device.errorString();
        return false;
    }
    return true;
}

bool saveBytes(const QList<QByteArray> &pieces, const QString &path, QString *error)
{
    // QSaveFile writes to a temporary file and replaces 'path' only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法创建文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    bool written = true;
    for (const QByteArray &piece : pieces)
        written = written && file.write(piece) == piece.size();
    if (!written || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool saveFile(const pugi::xml_document &document, const QByteArray &encodingName,
              const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法创建文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    QString writeError;
    // On a failed write, the temporary file is discarded and the error carries the device message
    // that write returned.
    if (!write(document, encodingName, file, &writeError)) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, writeError);
        return false;
    }
    // commit is the step where the temporary file replaces 'path'; its failure is reported with
    // the file's own message.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool parse(const QByteArray &bytes, pugi::xml_document &document, QString *error)
{
    // The document is emptied first, so a failed parse never leaves the previous tree behind.
    document.reset();
    // The bytes are read as GBK whatever the declaration says, and pugixml is told the text is
    // UTF-8, so it does no detection of its own.
    const QByteArray utf8Text = GbkText::decode(bytes).toUtf8();
    // Without parse_eol and parse_wconv_attribute a CR LF or a tab inside a value survives the
    // round trip; parse_ws_pcdata_single keeps a value made of blanks only; parse_embed_pcdata
    // keeps a value in its element instead of a node of its own, which halves the memory a
    // data file of many rows takes.
    const unsigned int options = pugi::parse_cdata | pugi::parse_escapes
        | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    // load_buffer copies the text, so the tree does not depend on utf8Text after this call.
    const pugi::xml_parse_result result = document.load_buffer(
        utf8Text.constData(), static_cast<size_t>(utf8Text.size()), options, pugi::encoding_utf8);
    if (!result) {
        if (error)
            *error = QStringLiteral("%1（位置 %2）")
                         .arg(QString::fromUtf8(result.description()))
                         .arg(result.offset);
        // A partly built tree is thrown away, so a failure leaves the document empty.
        document.reset();
        return false;
    }
    // A parse that succeeds but still yields no document element is refused here as well.
    if (!document.document_element()) {
        if (error)
            *error = QStringLiteral("没有根元素");
        return false;
    }
    return true;
}

bool loadFile(const QString &path, pugi::xml_document &document, QString *error)
{
    // Resetting up front means every early return below leaves an empty document.
    document.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("文件“%1”过大").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no failure signal of its own, so the file's error state is checked after it.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return parse(bytes, document, error);
}

// Folds only A to Z to lower case, so bytes of multi-byte UTF-8 characters must match exactly.
// 'Row' and 'ROW' match; 'Row' and 'Rows' do not, because the terminator of one meets the 's' of
// the other.
bool sameName(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        // Reached only when both bytes are equal, so both strings end here together.
        if (ca == 0)
            return true;
    }
}

bool sameName(const char *a, const QString &b)
{
    // The UTF-8 temporary lives until the end of the full expression, so the pointer stays valid
    // for the whole comparison.
    return sameName(a, b.toUtf8().constData());
}

pugi::xml_node childElement(const pugi::xml_node &parent, const char *name)
{
    // Returns the first match in document order; the null node returned otherwise tests false, so
    // callers can test the result directly.
    for (const pugi::xml_node &child : parent.children())
        if (child.type() == pugi::node_element && sameName(child.name(), name))
            return child;
    return {};
}

bool isElement(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && sameName(node.name(), name);
}

QString text(const pugi::xml_node &element)
{
    // pugixml yields an empty string when the element has no text, so this never reads a null
    // pointer.
    return QString::fromUtf8(element.text().get());
}

} // namespace XmlLayout
