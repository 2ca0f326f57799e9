#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QBuffer>
#include <QIODevice>
#include <QSet>

#include <charconv>

namespace RecordSetXml {
namespace {

// ADO starts a new line before an attribute once the line is longer than this many bytes,
// and fills wrapped lines of hexadecimal data up to WrappedHexWidth characters.
constexpr qsizetype WrapAfterBytes = 107;
constexpr qsizetype WrappedHexWidth = 110;

// Output in the layout ADO writes, flushed to the device in large pieces.
class Output
{
public:
    explicit Output(QIODevice &device)
        : m_device(device)
    {
    }

    void text(QStringView s) { m_buffer.append(s.toUtf8()); }
    // Text in UTF-8 with the characters ADO escapes as hexadecimal character references
    // (& < > ' "), every other character as it is; straight into the buffer.
    void escapedText(QStringView s)
    {
        const char16_t *data = s.utf16();
        const qsizetype size = s.size();
        qsizetype i = 0;
        while (i < size) {
            const char16_t c = data[i];
            if (c >= 0x80) {
                qsizetype end = i + 1;
                while (end < size && data[end] >= 0x80)
                    ++end;
                m_buffer.append(s.sliced(i, end - i).toUtf8());
                i = end;
                continue;
            }
            switch (c) {
            case u'&': m_buffer.append("&#x26;", 6); break;
            case u'<': m_buffer.append("&#x3c;", 6); break;
            case u'>': m_buffer.append("&#x3e;", 6); break;
            case u'\'': m_buffer.append("&#x27;", 6); break;
            case u'"': m_buffer.append("&#x22;", 6); break;
            default: m_buffer.append(static_cast<char>(c));
            }
            ++i;
        }
    }
    void latin1(const char *s) { m_buffer.append(s); }
    void tabs(int count) { m_buffer.append(QByteArray(count, '\t')); }
    void newline()
    {
        m_buffer.append("\r\n");
        m_lineStart = m_buffer.size();
        m_lineIndent = 0;
        if (m_buffer.size() > 1 << 16)
            flush();
    }
    qsizetype lineBytes() const { return m_buffer.size() - m_lineStart; }

    // An attribute of an element being written; a long line breaks before it, onto a line
    // indented by `continuationTabs` tabs and a blank.
    void attribute(QLatin1StringView name, QStringView escapedValue, int continuationTabs)
    {
        breakIfLong(continuationTabs);
        m_buffer.append(' ');
        m_buffer.append(name.data(), name.size());
        m_buffer.append("='");
        text(escapedValue);
        m_buffer.append('\'');
    }
    void attribute(QStringView name, QStringView escapedValue, int continuationTabs)
    {
        breakIfLong(continuationTabs);
        m_buffer.append(' ');
        text(name);
        m_buffer.append("='");
        text(escapedValue);
        m_buffer.append('\'');
    }
    // A value given as it is, escaped on the way; `name` is already UTF-8.
    void valueAttribute(QByteArrayView name, QStringView value, int continuationTabs)
    {
        startValue(name, continuationTabs);
        escapedText(value);
        m_buffer.append('\'');
    }
    // A value whose text needs no escaping, given in ASCII.
    void asciiAttribute(QByteArrayView name, QByteArrayView value, int continuationTabs)
    {
        startValue(name, continuationTabs);
        m_buffer.append(value);
        m_buffer.append('\'');
    }
    // Hexadecimal data wraps inside the value, onto lines indented by tabs only.
    void hexAttribute(QStringView name, QByteArrayView hex, int continuationTabs)
    {
        breakIfLong(continuationTabs);
        m_buffer.append(' ');
        text(name);
        m_buffer.append("='");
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
            m_buffer.append(hex.first(take));
            hex = hex.sliced(take);
        }
        m_buffer.append('\'');
    }

    bool flush()
    {
        if (!m_buffer.isEmpty()) {
            if (m_device.write(m_buffer) != m_buffer.size())
                m_failed = true;
            m_lineStart -= m_buffer.size();
            m_buffer.clear();
        }
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    void startValue(QByteArrayView name, int continuationTabs)
    {
        breakIfLong(continuationTabs);
        m_buffer.append(' ');
        m_buffer.append(name);
        m_buffer.append("='", 2);
    }
    void breakIfLong(int continuationTabs)
    {
        if (lineBytes() > WrapAfterBytes) {
            newline();
            tabs(continuationTabs);
            m_lineIndent = continuationTabs;
        }
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_lineStart = 0;
    int m_lineIndent = 0; // tabs that start a wrapped line, 0 on a line of its own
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

// A whole number as the format spells it, in decimal.
QByteArrayView integerText(const QVariant &value, char (&buffer)[24])
{
    const auto result = value.metaType().id() == QMetaType::ULongLong
                            ? std::to_chars(buffer, buffer + sizeof buffer, value.toULongLong())
                            : std::to_chars(buffer, buffer + sizeof buffer, value.toLongLong());
    return QByteArrayView(buffer, result.ptr - buffer);
}

void writeRow(Output &out, const QList<RecordSetField> &fields, const QList<QByteArray> &xmlNames,
              const QList<QVariant> &row)
{
    out.tabs(1);
    out.latin1("<z:row");
    char number[24];
    const qsizetype given = qMin(row.size(), fields.size());
    for (qsizetype i = 0; i < given; ++i) {
        const QVariant &value = row.at(i);
        if (value.isNull())
            continue; // NULL: the attribute is left out
        const FieldType type = fields.at(i).type;
        switch (kindOf(type)) {
        case FieldKind::Bytes:
            out.hexAttribute(QString::fromUtf8(xmlNames.at(i)), value.toByteArray().toHex(), 2);
            break;
        case FieldKind::Integer:
        case FieldKind::ErrorCode:
            out.asciiAttribute(xmlNames.at(i), integerText(value, number), 2);
            break;
        case FieldKind::Text:
            if (type != FieldType::GUID && value.metaType().id() == QMetaType::QString) {
                out.valueAttribute(xmlNames.at(i), *static_cast<const QString *>(value.constData()), 2);
                break;
            }
            [[fallthrough]];
        default:
            out.valueAttribute(xmlNames.at(i), RecordSetValueText::format(value, type), 2);
        }
    }
    out.latin1("/>");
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
    QList<QByteArray> xmlNamesUtf8;
    for (const QString &name : xmlNames)
        xmlNamesUtf8.append(name.toUtf8());
    for (const QList<QVariant> &row : rows) {
        writeRow(out, fields, xmlNamesUtf8, row);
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
