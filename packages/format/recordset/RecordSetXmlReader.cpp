/*
 * Reads ADO's XML record-set files into fields and rows. read() sizes up the input, decodeText()
 * finds the encoding and gives UTF-8 text, and Loader walks TolerantXmlReader's tokens while
 * Namespaces tracks prefix scopes and a stack of Role values tracks what each open element is.
 * Column descriptions are gathered from the schema and turned into RecordSetField values by
 * buildFields(), which also prepares one check per column. Row attributes are then checked against
 * their column's type and stored as places in the text through RecordSetRowsBuilder, with
 * rs:update sections merged into a single row. The caller's lists are replaced only when the whole
 * load succeeds.
 */
#include "packages/format/recordset/RecordSetRowsBuilder.h"
#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/RecordSetXml.h"
#include "packages/format/recordset/TolerantXmlReader.h"
#include "packages/format/recordset/Utf8Check.h"
#include "packages/format/recordset/WideUtf8.h"

#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <optional>

namespace RecordSetXml {
namespace {

// Larger files are refused rather than read into memory whole.
constexpr qint64 MaxFileSize = qint64(512) << 20;

// None is an unprefixed attribute or an unprefixed element with no default namespace declared;
// Other is a namespace other than ADO's four.
enum class Ns { None, Schema, DataType, Rowset, Row, Other };

Ns namespaceOfUri(QStringView uri)
{
    // The URIs are compared without regard to case; any other URI is Other.
    if (uri.compare(u"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882", Qt::CaseInsensitive) == 0)
        return Ns::Schema;
    if (uri.compare(u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882", Qt::CaseInsensitive) == 0)
        return Ns::DataType;
    if (uri.compare(u"urn:schemas-microsoft-com:rowset", Qt::CaseInsensitive) == 0)
        return Ns::Rowset;
    if (uri.compare(u"#RowsetSchema", Qt::CaseInsensitive) == 0)
        return Ns::Row;
    return Ns::Other;
}

bool isAscii(QByteArrayView text)
{
    // A byte of 0x80 or above belongs to a multi-byte UTF-8 character.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A name compared as QString::compare(..., Qt::CaseInsensitive) compares it with an ASCII name.
bool sameNameIgnoringCase(QByteArrayView name, QLatin1StringView wanted)
{
    // Names with non-ASCII characters go through QString's comparison, which folds case beyond
    // ASCII.
    if (!isAscii(name))
        return QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
    // Each ASCII byte folds to one byte, so names of different lengths cannot match.
    if (name.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char a = name.at(i);
        char b = wanted.at(i).toLatin1();
        // Both sides are folded to lower case, so "elementtype" matches "ElementType".
        a = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
        b = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
        if (a != b)
            return false;
    }
    return true;
}

// Prefix declarations in scope; a prefix the file never declares falls back to the one ADO
// always uses for that namespace. Only elements that declare a prefix hold a scope.
class Namespaces
{
public:
    void push(const std::vector<TolerantXmlReader::Attribute> &attributes)
    {
        // Every element pushes, so the depth counts open elements; each push needs its pop() when
        // the element ends.
        ++m_depth;
        QHash<QByteArray, Ns> scope;
        for (const auto &a : attributes) {
            // Rows hold many attributes and no declaration: the first letter tells most apart.
            if (a.name.isEmpty() || a.name.front() != 'x')
                continue;
            // "xmlns" binds the default namespace under the empty key, and "xmlns:p" binds prefix
            // p; for example xmlns:z='#RowsetSchema' maps "z" to Row.
            if (a.name == "xmlns")
                scope.insert(QByteArray(), namespaceOfUri(QString::fromUtf8(a.value)));
            else if (a.name.startsWith("xmlns:"))
                scope.insert(a.name.sliced(6).toByteArray(), namespaceOfUri(QString::fromUtf8(a.value)));
        }
        // A scope is kept only when it declares something, tagged with its element's depth; it may
        // rebind the prefix of the cached element name, so the cache is dropped.
        if (!scope.isEmpty()) {
            m_scopes.append({m_depth, std::move(scope)});
            m_lastElement = {};
        }
    }
    void pop()
    {
        // A scope is removed only when the element that declared it closes, found by its depth.
        if (!m_scopes.isEmpty() && m_scopes.constLast().first == m_depth) {
            m_scopes.removeLast();
            m_lastElement = {};
        }
        --m_depth;
    }
    // resolve() of an element's name; the rows of a file are all one element, resolved once
    // while the declarations in scope stay.
    Ns resolveElement(QByteArrayView qualified, QByteArrayView &local)
    {
        // The same spelling with no change of scope since gives the same answer: "z:row" reuses
        // Row with the local name starting at offset 2.
        if (!m_lastElement.qualified.isNull() && qualified == m_lastElement.qualified) {
            local = qualified.sliced(m_lastElement.localStart);
            return m_lastElement.ns;
        }
        const Ns ns = resolve(qualified, true, local);
        m_lastElement = {qualified, qualified.size() - local.size(), ns};
        return ns;
    }
    // The namespace and the local name of a qualified name; an attribute without prefix has
    // no namespace, an element without prefix the default one.
    Ns resolve(QByteArrayView qualified, bool element, QByteArrayView &local) const
    {
        // The name is split at its first colon; without a colon the whole name is local.
        const qsizetype colon = qualified.indexOf(':');
        const QByteArrayView prefix = colon < 0 ? QByteArrayView() : qualified.first(colon);
        local = colon < 0 ? qualified : qualified.sliced(colon + 1);
        // An unprefixed attribute has no namespace even when a default namespace is declared.
        if (colon < 0 && !element)
            return Ns::None;
        // Scopes are searched from the innermost out, so an inner declaration shadows an outer
        // one.
        for (qsizetype i = m_scopes.size() - 1; i >= 0; --i) {
            const QHash<QByteArray, Ns> &scope = m_scopes.at(i).second;
            // QByteArray() and an empty prefix are the same key: the default namespace.
            const auto found = scope.constFind(QByteArray::fromRawData(prefix.data(), prefix.size()));
            if (found != scope.constEnd())
                return *found;
        }
        // Prefixes the file never declares fall back to ADO's usual ones.
        if (prefix == "s")
            return Ns::Schema;
        if (prefix == "dt")
            return Ns::DataType;
        if (prefix == "rs")
            return Ns::Rowset;
        if (prefix == "z")
            return Ns::Row;
        // An unprefixed element with no default declared is None; any other undeclared prefix is
        // Other.
        return colon < 0 ? Ns::None : Ns::Other;
    }

private:
    int m_depth = 0;
    // Pairs of element depth and that element's declarations, outermost first.
    QList<std::pair<int, QHash<QByteArray, Ns>>> m_scopes;
    struct Resolved
    {
        // Compared by content with the next element name, so a name spelled the same elsewhere in
        // the text hits the cache.
        QByteArrayView qualified;
        qsizetype localStart = 0;
        Ns ns = Ns::None;
    };
    Resolved m_lastElement;
};

// What an open element is to the reader.
enum class Role { Root, Schema, ElementType, AttributeType, DataType, Data, Insert, Update, Original,
                  Delete, Row, Ignored };

// A column as the schema describes it: its XML name and the data-type properties, keyed
// "dt:type", "rs:dbtype", ... (prefix by namespace, local name in lower case).
struct ColumnDescription
{
    QString xmlName;
    QByteArray xmlNameUtf8; // as the rows' attribute names spell it
    // Keys join the namespace's prefix with the lower-cased local name, e.g. rs:DBType becomes
    // "rs:dbtype"; values are kept as written.
    QHash<QString, QString> properties;
};

bool isTrue(const QString &text)
{
    // "true" in any case, "1" and "-1" are true; an empty or absent value is false.
    return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0 || text.trimmed() == u"1"
           || text.trimmed() == u"-1";
}

bool fieldFromDescription(const ColumnDescription &column, RecordSetField &field, bool &base64, QString &error)
{
    // An absent key gives an empty string, which reads as 0 or false below.
    const auto prop = [&](const char *key) { return column.properties.value(QLatin1String(key)); };
    const QString dtType = prop("dt:type").trimmed().toLower();
    const QString dbType = prop("rs:dbtype").trimmed().toLower();
    // rs:name, when present, names the field even if the XML name differs, as for columns written
    // as cN.
    const QString realName = column.properties.contains(QStringLiteral("rs:name")) ? prop("rs:name")
                                                                                 : column.xmlName;
    field = RecordSetField();
    field.name = realName;
    // Absent or unreadable numbers give 0.
    field.maxLength = prop("dt:maxlength").trimmed().toLongLong();
    field.precision = prop("rs:precision").trimmed().toInt();
    field.scale = prop("rs:scale").trimmed().toInt();
    field.fixedLength = isTrue(prop("rs:fixedlength"));
    field.isLong = isTrue(prop("rs:long"));
    field.nullable = isTrue(prop("rs:nullable"));
    // rs:maybenull counts as true when absent, unlike the other flags, which count as false.
    field.mayBeNull = !column.properties.contains(QStringLiteral("rs:maybenull")) || isTrue(prop("rs:maybenull"));
    field.writable = isTrue(prop("rs:write"));
    field.writeUnknown = isTrue(prop("rs:writeunknown"));
    field.mayDefer = isTrue(prop("rs:maydefer"));
    field.cacheDeferred = isTrue(prop("rs:cachedeferred"));
    field.rowId = isTrue(prop("rs:rowid"));
    field.rowVersion = isTrue(prop("rs:rowver"));
    base64 = false;

    // dt:type names that map to one type each; the key is already trimmed and lower-cased, "int"
    // and "i4" both give Integer, and "float" gives Double.
    static const QHash<QString, FieldType> simple = {
        {QStringLiteral("i1"), FieldType::TinyInt},       {QStringLiteral("ui1"), FieldType::UnsignedTinyInt},
        {QStringLiteral("i2"), FieldType::SmallInt},      {QStringLiteral("ui2"), FieldType::UnsignedSmallInt},
        {QStringLiteral("int"), FieldType::Integer},      {QStringLiteral("i4"), FieldType::Integer},
        {QStringLiteral("ui4"), FieldType::UnsignedInt},  {QStringLiteral("i8"), FieldType::BigInt},
        {QStringLiteral("ui8"), FieldType::UnsignedBigInt}, {QStringLiteral("r4"), FieldType::Single},
        {QStringLiteral("r8"), FieldType::Double},        {QStringLiteral("float"), FieldType::Double},
        {QStringLiteral("boolean"), FieldType::Boolean},  {QStringLiteral("date"), FieldType::DBDate},
        {QStringLiteral("time"), FieldType::DBTime},      {QStringLiteral("time.tz"), FieldType::DBTime},
        {QStringLiteral("datetime.tz"), FieldType::DBTimeStamp}, {QStringLiteral("uuid"), FieldType::GUID},
        {QStringLiteral("currency"), FieldType::Currency}, {QStringLiteral("fixed.14.4"), FieldType::Currency},
        {QStringLiteral("decimal"), FieldType::Decimal},  {QStringLiteral("numeric"), FieldType::Numeric},
        {QStringLiteral("variant"), FieldType::Variant},  {QStringLiteral("empty"), FieldType::Empty},
        {QStringLiteral("error"), FieldType::Error},
    };
    const auto found = simple.constFind(dtType);
    // Types not in the table are told by dt:type and rs:dbtype together. For text, "str" gives the
    // ANSI types, "bstr" or a long variable column of dt:maxlength 4294967295 gives BSTR, and the
    // rest are wide; rs:fixedlength and rs:long choose between fixed, long and variable.
    if (found != simple.constEnd()) {
        field.type = *found;
    } else if (dtType.isEmpty() || dtType == u"string" || dtType == u"char") {
        // Without dt:type a column holds text. rs:dbtype='str' marks the ANSI types.
        if (dbType == u"str")
            field.type = field.fixedLength ? FieldType::Char
                                           : (field.isLong ? FieldType::LongVarChar : FieldType::VarChar);
        else if (dbType == u"bstr" || (field.isLong && !field.fixedLength && field.maxLength == 4294967295LL))
            field.type = FieldType::BSTR;
        else
            field.type = field.fixedLength ? FieldType::WChar
                                           : (field.isLong ? FieldType::LongVarWChar : FieldType::VarWChar);
        // A "char" column without dt:maxlength holds one character.
        if (dtType == u"char" && field.maxLength == 0)
            field.maxLength = 1;
    } else if (dtType == u"number") {
        // A number's exact type comes from rs:dbtype; VarNumeric when it names none of the three.
        if (dbType == u"currency")
            field.type = FieldType::Currency;
        else if (dbType == u"numeric")
            field.type = FieldType::Numeric;
        else if (dbType == u"decimal")
            field.type = FieldType::Decimal;
        else
            field.type = FieldType::VarNumeric;
    } else if (dtType == u"datetime") {
        // A datetime's type comes from rs:dbtype; DBTimeStamp when it is neither of the two.
        if (dbType == u"variantdate")
            field.type = FieldType::Date;
        else if (dbType == u"filetime")
            field.type = FieldType::FileTime;
        else
            field.type = FieldType::DBTimeStamp;
    } else if (dtType == u"bin.hex" || dtType == u"bin.base64") {
        // Base64 only changes how values are checked; the binary type itself follows
        // rs:fixedlength and rs:long as for text.
        base64 = dtType == u"bin.base64";
        field.type = field.fixedLength ? FieldType::Binary
                                       : (field.isLong ? FieldType::LongVarBinary : FieldType::VarBinary);
    } else {
        // Any other dt:type ends the load with a message naming the column and the type.
        error = QStringLiteral("字段 %1 的数据类型 %2 不受支持").arg(realName, dtType);
        return false;
    }
    return true;
}

QString shortened(QStringView text)
{
    // Values in messages are cut to 40 characters followed by an ellipsis.
    return text.size() > 40 ? text.first(40).toString() + QStringLiteral("…") : text.toString();
}

// ADO's other persistence format (ADTG) is binary: it starts with neither markup nor a
// byte-order mark and holds NUL bytes at once. Only the XML format is read here.
bool looksBinary(const QByteArray &bytes)
{
    // An empty file is not taken as binary; the text reading then ends it with its own message.
    if (bytes.isEmpty())
        return false;
    const auto first = static_cast<unsigned char>(bytes.at(0));
    // Markup, the first byte of a UTF-8 or UTF-16 byte-order mark, a zero byte (UTF-16BE markup)
    // and white space all start text, so only other first bytes lead to the NUL test.
    if (first == '<' || first == 0xEF || first == 0xFF || first == 0xFE || first == 0 || QChar(char16_t(first)).isSpace())
        return false;
    // Only the first 256 bytes are searched for a NUL.
    return bytes.left(256).contains('\0');
}

// UTF-16 that is not valid Unicode: an unpaired surrogate.
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a pair and both are skipped; any other
        // surrogate is unpaired.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The file as UTF-8 text for the reader: UTF-8 as it is (after a byte-order mark), checked to
// be valid; UTF-16 converted. `wide` tells that the text spells unpaired surrogates.
bool decodeText(const QByteArray &bytes, QByteArray &converted, QByteArrayView &text, bool &wide, QString &error)
{
    wide = false;
    if (looksBinary(bytes)) {
        error = QStringLiteral("文件不是 XML 格式的记录集文件（可能是 ADO 的二进制格式 ADTG，本程序只读写 XML 格式）");
        return false;
    }
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    // A byte-order mark is skipped; without one, '<' followed by a zero byte is taken as UTF-16LE,
    // and a zero byte followed by '<' as UTF-16BE.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (bytes.size() >= 2 && bytes.at(0) == '<' && bytes.at(1) == '\0') {
        encoding = QStringConverter::Utf16LE;
    } else if (bytes.size() >= 2 && bytes.at(0) == '\0' && bytes.at(1) == '<') {
        encoding = QStringConverter::Utf16BE;
    }
    if (encoding == QStringConverter::Utf8) {
        // UTF-8 is read as it is: no copy of the file in other characters.
        text = QByteArrayView(bytes).sliced(skip);
        if (!isValidUtf8Text(text)) {
            error = QStringLiteral("文件不是有效的 UTF-8 文本");
            return false;
        }
        return true;
    }
    // The whole file is decoded in one call, so no state is carried between calls.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (decoder.hasError()) {
        error = QStringLiteral("文件不是有效的 UTF-16 文本");
        return false;
    }
    // The wide spelling is used only when an unpaired surrogate is present; m_wide then makes
    // textOf() and toName() use the same spelling for the rest of the load.
    wide = hasUnpairedSurrogate(decoded);
    converted = wide ? toWideUtf8(decoded) : decoded.toUtf8();
    text = converted;
    return true;
}

// Turns one file's token stream into fields and rows: load() drives the reader, start() and end()
// act on each element by its Role, and once the columns are known the reader numbers row
// attributes through lookUp().
class Loader : public TolerantXmlReader::NameKeys
{
public:
    Loader(QList<RecordSetField> &fields, RecordSetRowsBuilder &rows)
        : m_fields(fields)
        , m_rows(rows)
    {
    }

    bool load(QByteArrayView text, bool wide, QString &error);

private:
    // The column whose XML name is this UTF-8 spelling, or -1.
    int lookUp(QByteArrayView name) const override { return columnNamed(name); }

private:
    using Place = RecordSetRowsBuilder::Place;

private:
    bool start(const TolerantXmlReader &reader, QString &error);
    bool end(Role role, QString &error);
    bool buildFields(QString &error);
    // Reads a row's values into m_row.
    // The columns it gives are kept in m_given when `noteGiven`.
    bool readRow(const std::vector<TolerantXmlReader::Attribute> &attributes, bool noteGiven, QString &error);
    bool appendRow(const std::vector<Place> &row, int width, QString &error);
    bool columnDefined(QString &error);
    void addProperties(ColumnDescription &column, const std::vector<TolerantXmlReader::Attribute> &attributes);

    QList<RecordSetField> &m_fields;
    RecordSetRowsBuilder &m_rows;
    // Rows appended so far; it bounds the value count and numbers rows in messages.
    int m_rowCount = 0;
    Namespaces m_namespaces;
    // One role per open element, Ignored ones included, pushed by start() and popped in load().
    QList<Role> m_roles;

    bool m_schemaSeen = false;
    bool m_elementTypeSeen = false;
    // Set once; the first Schema's end builds the columns.
    bool m_fieldsBuilt = false;
    bool m_dataSeen = false;
    // Set once the reader has been given this object's keys.
    bool m_keysGiven = false;
    // Set only while load() runs, for the reader's position in reserveLike().
    const TolerantXmlReader *m_reader = nullptr;
    QByteArrayView m_text;
    QList<ColumnDescription> m_inlineColumns;        // defined inside the row's ElementType
    QList<QString> m_references;              // s:attribute type='...' in the row's ElementType
    QList<int> m_order;                       // >= 0: inline column, < 0: -(reference + 1)
    QHash<QString, ColumnDescription> m_namedColumns; // s:AttributeType directly under s:Schema
    // The description the open s:AttributeType fills, so its s:datatype child can add to it; null
    // outside one.
    ColumnDescription *m_currentSpec = nullptr;
    // Holds an s:AttributeType directly under s:Schema while it is read; end() copies it into
    // m_namedColumns.
    ColumnDescription m_topLevelSpec;

    // The characters of UTF-8 the reader gives.
    QString textOf(QByteArrayView bytes) const { return m_wide ? fromWideUtf8(bytes) : QString::fromUtf8(bytes); }
    // The reverse of textOf(), so rs:forcenull names match the keys spelled as the rows spell
    // them.
    QByteArray toName(QStringView text) const { return m_wide ? toWideUtf8(text) : text.toUtf8(); }
    // Whether the text is a value of a column of the given type, as RecordSetValueText::parse()
    // reads it.
    bool isValue(QByteArrayView bytes, FieldType type) const;
    bool m_wide = false;

    // Column by XML name in UTF-8; the keys are views of m_xmlNames, which stay unchanged
    // once built.
    QList<QByteArray> m_xmlNames;
    QHash<QByteArrayView, int> m_columnByXmlName;
    int columnNamed(QByteArrayView name) const
    {
        const auto found = m_columnByXmlName.constFind(name);
        return found == m_columnByXmlName.constEnd() ? -1 : *found;
    }
    // Per column, whether its values are base64 (dt:type bin.base64).
    QList<bool> m_base64;
    QList<bool> m_nameHasColon; // such a column is never a row's attribute: those are others'
    // What reading a value of each column takes, found once for all rows.
    struct ColumnCheck
    {
        // Nothing takes any text, Typed is checked by isValue(), and Base64 is decoded to see
        // whether it is valid.
        enum How : unsigned char { Nothing, Typed, Base64 };
        FieldType type = FieldType::VarWChar;
        How how = Nothing;
        bool prefixed = false;    // the name holds a colon
        bool emptyIsNull = false; // neither text nor bytes: an empty value is NULL
    };
    // One entry per column, indexed like m_fields.
    std::vector<ColumnCheck> m_checks;
    // The row just read, one place per column (reused from row to row), and the columns it
    // gives, NULLs included.
    std::vector<Place> m_row;
    int m_rowWidth = 0; // up to its last value that is not NULL
    // Filled only when readRow() is asked to note columns, for the changes of an rs:update.
    QList<int> m_given;

    // The row of an rs:update: the original, then its changes.
    std::vector<Place> m_updateRow;
    // The merged row's width, which grows only with values that are not NULL.
    int m_updateWidth = 0;
    // Whether the rs:update held any row; an rs:update without one appends nothing.
    bool m_updateHasRow = false;
};

void Loader::addProperties(ColumnDescription &column, const std::vector<TolerantXmlReader::Attribute> &attributes)
{
    for (const auto &a : attributes) {
        QByteArrayView local;
        // Attributes are resolved as such, so an unprefixed one has no namespace.
        const Ns ns = m_namespaces.resolve(a.name, false, local);
        // Only an unprefixed "name" sets the XML name; its raw UTF-8 is kept too, to match row
        // attribute names byte for byte.
        if (ns == Ns::None && local == "name") {
            column.xmlName = textOf(a.value);
            column.xmlNameUtf8 = a.value.toByteArray();
            continue;
        }
        // Only dt: and rs: attributes become properties; attributes of other namespaces are
        // dropped.
        const char *prefix = ns == Ns::DataType ? "dt:" : (ns == Ns::Rowset ? "rs:" : nullptr);
        if (prefix)
            column.properties.insert(QLatin1String(prefix) + textOf(local).toLower(), textOf(a.value));
    }
}

bool Loader::buildFields(QString &error)
{
    m_fieldsBuilt = true;
    QList<const ColumnDescription *> descriptions;
    // Columns come in schema order: an inline entry is an index, and a reference -n is decoded as
    // reference n - 1, so -1 is the first reference.
    for (const int entry : m_order) {
        if (entry >= 0) {
            descriptions.append(&m_inlineColumns.at(entry));
            continue;
        }
        const QString &type = m_references.at(-entry - 1);
        // References are looked up only now, so attribute types defined after the ElementType are
        // still found; a later one of the same name has replaced an earlier one.
        const auto found = m_namedColumns.constFind(type);
        if (found == m_namedColumns.constEnd()) {
            error = QStringLiteral("架构引用了未定义的字段 %1").arg(type);
            return false;
        }
        descriptions.append(&*found);
    }
    for (const ColumnDescription *column : descriptions) {
        // A column needs a name, as its values are attributes under that name.
        if (column->xmlName.isEmpty()) {
            error = QStringLiteral("架构中有一个字段没有名称");
            return false;
        }
        // Duplicates are found by their UTF-8 spelling, the form rows use.
        if (m_columnByXmlName.contains(QByteArrayView(column->xmlNameUtf8))) {
            error = QStringLiteral("架构中字段名 %1 出现了两次").arg(column->xmlName);
            return false;
        }
        RecordSetField field;
        bool base64 = false;
        if (!fieldFromDescription(*column, field, base64, error))
            return false;
        m_xmlNames.append(column->xmlNameUtf8);
        // The column index is the field's position, matching its position in m_xmlNames, so names,
        // fields and checks line up.
        m_columnByXmlName.insert(QByteArrayView(m_xmlNames.constLast()), static_cast<int>(m_fields.size()));
        m_fields.append(field);
        m_base64.append(base64);
        m_nameHasColon.append(column->xmlNameUtf8.contains(':'));
    }
    std::vector<QByteArrayView> names;
    for (const QByteArray &name : std::as_const(m_xmlNames))
        names.push_back(QByteArrayView(name));
    // The names go to the reader's NameKeys base as views, in column order.
    setNames(std::move(names));
    m_checks.clear();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldType type = m_fields.at(i).type;
        ColumnCheck check;
        check.type = type;
        check.prefixed = m_nameHasColon.at(i);
        // An empty value is NULL for kinds other than text and bytes, so "" in an Integer column
        // is NULL, while "" in a text column is an empty string.
        check.emptyIsNull = kindOf(type) != FieldKind::Text && kindOf(type) != FieldKind::Bytes;
        // Base64 decides over the type; plain text types need no check at all.
        check.how = m_base64.at(i) ? ColumnCheck::Base64
                                   : (RecordSetValueText::isPlainText(type) ? ColumnCheck::Nothing : ColumnCheck::Typed);
        m_checks.push_back(check);
    }
    QList<FieldType> types;
    types.reserve(m_fields.size());
    for (const RecordSetField &field : std::as_const(m_fields))
        types.append(field.type);
    m_rows.setColumns(types, m_base64);
    // Every place starts NULL; readRow() keeps only the first m_rowWidth of them set.
    m_row.assign(m_fields.size(), RecordSetRowsBuilder::nullPlace());
    m_updateRow = m_row;
    return true;
}

bool Loader::columnDefined(QString &error)
{
    // The count is checked before each column is added, so at most MaxColumns are defined.
    if (m_order.size() < MaxColumns)
        return true;
    error = QStringLiteral("记录集的字段超过 %1 个").arg(MaxColumns);
    return false;
}

bool Loader::appendRow(const std::vector<Place> &row, int width, QString &error)
{
    // Whoever takes the rows holds a value for every column of every row.
    if ((qint64(m_rowCount) + 1) * m_fields.size() > MaxValues) {
        // With 4096 columns, 4096 rows make exactly 2^24 values, so the 4097th row is refused; the
        // product is taken in 64 bits.
        error = QStringLiteral("记录集的值超过 %1 个（%2 个字段，%3 行以上）")
                    .arg(MaxValues)
                    .arg(m_fields.size())
                    .arg(m_rowCount);
        return false;
    }
    m_rows.appendRow(row, width);
    ++m_rowCount;
    // Once, at the 256th row, the share of the text read so far lets the builder size its table
    // for the rest.
    if (m_rowCount == 256 && m_reader)
        m_rows.reserveLike(m_reader->position(), m_text.size());
    return true;
}

bool Loader::isValue(QByteArrayView bytes, FieldType type) const
{
    // Text columns accept any text.
    if (RecordSetValueText::isPlainText(type))
        return true;
    // UTF-8 is checked from its bytes; wide text is first decoded to a QString and parsed.
    if (!m_wide)
        return RecordSetValueText::isValueUtf8(bytes, type);
    QVariant value;
    return RecordSetValueText::parse(textOf(bytes), type, value);
}

bool Loader::readRow(const std::vector<TolerantXmlReader::Attribute> &attributes, bool noteGiven, QString &error)
{
    // Values are checked to be of their columns' types and kept as places in the text; they
    // are converted when asked for (RecordSetRows).
    // Only the places up to the last row's last value were set.
    std::fill(m_row.begin(), m_row.begin() + m_rowWidth, RecordSetRowsBuilder::nullPlace());
    // The width restarts at zero and grows with each value set below.
    m_rowWidth = 0;
    m_given.clear();
    // The reader numbered the attributes that name columns (keyOf).
    for (const auto &a : attributes) {
        // A column's colon is known from its check; for other attributes the name is searched.
        const bool prefixed = a.key >= 0 ? m_checks[static_cast<size_t>(a.key)].prefixed : a.name.contains(':');
        if (!prefixed) {
            const int column = a.key;
            if (column < 0)
                continue; // not a column of the schema: ignored, as ADO does
            const ColumnCheck &check = m_checks[static_cast<size_t>(column)];
            // Empty NULLs count as given, so an rs:update change can set a column to NULL with an
            // empty value.
            if (a.value.isEmpty() && check.emptyIsNull) {
                m_row[column] = RecordSetRowsBuilder::nullPlace(); // an empty non-text value reads as NULL
                if (noteGiven)
                    m_given.append(column);
                continue;
            }
            bool ok = true;
            if (check.how == ColumnCheck::Base64) {
                // Only ASCII is base64: any other character fails as its bytes do.
                ok = static_cast<bool>(QByteArray::fromBase64Encoding(a.value.toByteArray(),
                                                                      QByteArray::AbortOnBase64DecodingErrors));
            } else if (check.how == ColumnCheck::Typed) {
                // Typed columns are checked the way parse() reads them, without keeping the value.
                ok = isValue(a.value, check.type);
            }
            if (!ok) {
                const RecordSetField &field = m_fields.at(column);
                // The row number is the count so far plus one, the row this one would become.
                error = QStringLiteral("第 %1 行字段 %2 的值“%3”不是 %4 类型")
                            .arg(m_rowCount + 1)
                            .arg(field.name, shortened(textOf(a.value)), fieldTypeName(field.type));
                return false;
            }
            // The value is kept as its place in the text and converted only when asked for.
            m_row[column] = m_rows.placeOf(a.value);
            m_rowWidth = std::max(m_rowWidth, column + 1);
            if (noteGiven)
                m_given.append(column);
            continue;
        }
        QByteArrayView local;
        // Of the prefixed attributes only rs:forcenull is used; others, including column names
        // with a colon, are ignored.
        if (m_namespaces.resolve(a.name, false, local) == Ns::Rowset && local == "forcenull") {
            // The names are separated by any white space.
            const QString names = textOf(a.value);
            qsizetype start = 0;
            // The loop runs to size() inclusive so the last name ends at the end of the text; runs
            // of blanks give no name, so "a  b" names a and b.
            for (qsizetype i = 0; i <= names.size(); ++i) {
                if (i < names.size() && !names.at(i).isSpace())
                    continue;
                // Each name is turned back into the keys' UTF-8 spelling; names that are not
                // columns are ignored.
                const int column = i > start ? columnNamed(toName(QStringView(names).sliced(start, i - start))) : -1;
                if (column >= 0) {
                    // A forced NULL leaves the width as it is.
                    m_row[column] = RecordSetRowsBuilder::nullPlace();
                    if (noteGiven)
                        m_given.append(column);
                }
                start = i + 1;
            }
        }
    }
    return true;
}

bool Loader::start(const TolerantXmlReader &reader, QString &error)
{
    QByteArrayView local;
    const Ns ns = m_namespaces.resolveElement(reader.name(), local);
    // An empty stack makes the parent Ignored, which no branch below acts on.
    const Role parent = m_roles.isEmpty() ? Role::Ignored : m_roles.last();
    const auto is = [&](Ns wanted, const char *name) {
        return ns == wanted && sameNameIgnoringCase(local, QLatin1StringView(name));
    };
    // Ignored marks an element the reader does not use; since no branch takes Ignored as a parent,
    // its whole subtree is ignored too.
    Role role = Role::Ignored;
    // The first element is the root, whatever its name.
    if (m_roles.isEmpty()) {
        role = Role::Root;
    } else if (parent == Role::Root) {
        // Only the first Schema and the first rs:data are used; later ones are ignored.
        if (is(Ns::Schema, "Schema") && !m_schemaSeen) {
            role = Role::Schema;
            m_schemaSeen = true;
        } else if (is(Ns::Rowset, "data") && !m_dataSeen) {
            role = Role::Data;
            m_dataSeen = true;
            // Rows cannot be read before the columns are defined, so data ahead of an ElementType
            // ends the load.
            if (!m_elementTypeSeen) {
                error = QStringLiteral("数据之前没有字段定义");
                return false;
            }
            if (!m_fieldsBuilt && !buildFields(error))
                return false;
        }
    } else if (parent == Role::Schema) {
        // Only the first ElementType defines the columns; any later one is ignored.
        if (is(Ns::Schema, "ElementType") && !m_elementTypeSeen) {
            role = Role::ElementType;
            m_elementTypeSeen = true;
        } else if (is(Ns::Schema, "AttributeType")) {
            role = Role::AttributeType;
            // Each top-level s:AttributeType starts from an empty description.
            m_topLevelSpec = ColumnDescription();
            addProperties(m_topLevelSpec, reader.attributes());
            m_currentSpec = &m_topLevelSpec;
        }
    } else if (parent == Role::ElementType) {
        if (is(Ns::Schema, "AttributeType")) {
            // The column limit is checked before the description is added.
            if (!columnDefined(error))
                return false;
            role = Role::AttributeType;
            m_order.append(static_cast<int>(m_inlineColumns.size()));
            m_inlineColumns.append(ColumnDescription());
            addProperties(m_inlineColumns.last(), reader.attributes());
            m_currentSpec = &m_inlineColumns.last();
        } else if (is(Ns::Schema, "attribute")) {
            // Each attribute spelled exactly "type" adds one reference, encoded as minus its index
            // minus one.
            for (const auto &a : reader.attributes()) {
                if (a.name == "type") {
                    if (!columnDefined(error))
                        return false;
                    m_order.append(-static_cast<int>(m_references.size()) - 1);
                    m_references.append(textOf(a.value));
                }
            }
        }
    } else if (parent == Role::AttributeType) {
        if (is(Ns::Schema, "datatype") && m_currentSpec) {
            role = Role::DataType;
            // Properties of s:datatype are added, but a "name" on it cannot rename the column.
            const QString name = m_currentSpec->xmlName;
            addProperties(*m_currentSpec, reader.attributes());
            m_currentSpec->xmlName = name;
        }
    } else if (parent == Role::Data) {
        if (is(Ns::Row, "row"))
            role = Role::Row;
        else if (is(Ns::Rowset, "insert"))
            role = Role::Insert;
        else if (is(Ns::Rowset, "update"))
            role = Role::Update;
        else if (is(Ns::Rowset, "delete"))
            role = Role::Delete;
    } else if (parent == Role::Update) {
        if (is(Ns::Rowset, "original"))
            role = Role::Original;
        else if (is(Ns::Row, "row"))
            role = Role::Row;
    } else if (parent == Role::Insert || parent == Role::Original || parent == Role::Delete) {
        if (is(Ns::Row, "row"))
            role = Role::Row;
    }
    // Every element pushes a role, so the pops in load() stay in step.
    m_roles.append(role);

    // Rows of rs:delete are neither read nor checked.
    if (role != Role::Row || parent == Role::Delete)
        return true;
    // Columns are noted only for the changes directly in rs:update, which apply only those.
    if (!readRow(reader.attributes(), parent == Role::Update, error))
        return false;
    if (parent == Role::Data || parent == Role::Insert)
        return appendRow(m_row, m_rowWidth, error);
    if (parent == Role::Original) {
        // The original replaces the update row; a later original in the same update replaces it
        // again.
        m_updateRow = m_row;
        m_updateWidth = m_rowWidth;
        m_updateHasRow = true;
    } else { // the changed values of an rs:update
        m_updateHasRow = true;
        // Changes overwrite only the given columns; a NULL change keeps the width, so the merged
        // row may end with NULL inside it.
        for (const int column : std::as_const(m_given)) {
            m_updateRow[column] = m_row[column];
            if (m_row[column].size != RecordSetRowsBuilder::nullPlace().size)
                m_updateWidth = std::max(m_updateWidth, column + 1);
        }
    }
    return true;
}

bool Loader::end(Role role, QString &error)
{
    switch (role) {
    case Role::ElementType:
        // The columns are known once the row's element type is complete, unless it refers to
        // attribute types defined after it; those are resolved at the start of the data.
        break;
    case Role::AttributeType:
        // A named top-level description is registered; a later one of the same name replaces it.
        if (m_currentSpec == &m_topLevelSpec && !m_topLevelSpec.xmlName.isEmpty())
            m_namedColumns.insert(m_topLevelSpec.xmlName, m_topLevelSpec);
        m_currentSpec = nullptr;
        break;
    case Role::Schema:
        // A Schema without an ElementType defines no row, so the load ends.
        if (!m_elementTypeSeen) {
            error = QStringLiteral("架构中没有记录的定义");
            return false;
        }
        if (!buildFields(error))
            return false;
        break;
    case Role::Update: {
        // The merged row is appended where the rs:update stands: data holding a row, an update and
        // a row gives three rows in that order.
        const bool hasRow = m_updateHasRow;
        m_updateHasRow = false;
        if (hasRow && !appendRow(m_updateRow, m_updateWidth, error))
            return false;
        // Reset for the next rs:update, so one update's values do not leak into the next.
        std::fill(m_updateRow.begin(), m_updateRow.end(), RecordSetRowsBuilder::nullPlace());
        m_updateWidth = 0;
        break;
    }
    default:
        break;
    }
    return true;
}

bool Loader::load(QByteArrayView text, bool wide, QString &error)
{
    m_wide = wide;
    TolerantXmlReader reader(text);
    // Kept for appendRow(), which reads the reader's position.
    m_reader = &reader;
    m_text = text;
    for (;;) {
        switch (reader.next()) {
        case TolerantXmlReader::Token::Error:
            error = QStringLiteral("文件不是有效的记录集文件（%1）").arg(reader.errorString());
            return false;
        case TolerantXmlReader::Token::StartElement:
            // Declarations are pushed before start(), so an element's own xmlns attributes apply
            // to its name.
            m_namespaces.push(reader.attributes());
            if (!start(reader, error))
                return false;
            // Once the columns are built, the reader is given this object's keys, so the
            // attributes of later rows carry column numbers.
            if (m_fieldsBuilt && !m_keysGiven) {
                reader.setNameKeys(this);
                m_keysGiven = true;
            }
            break;
        case TolerantXmlReader::Token::EndElement: {
            // The role taken here is the one start() pushed for this element.
            const Role role = m_roles.takeLast();
            m_namespaces.pop();
            if (!end(role, error))
                return false;
            break;
        }
        case TolerantXmlReader::Token::EndOfDocument:
            // A file with a schema but no data loads with no rows; one without a schema is
            // refused.
            if (!m_schemaSeen) {
                error = QStringLiteral("文件不是记录集文件：没有字段定义");
                return false;
            }
            return true;
        }
    }
}

} // namespace

bool read(const QByteArray &bytes, QList<RecordSetField> &fields, RecordSetRows &rows, QString *error)
{
    // Everything is read into locals, and the caller's lists are replaced only at the end, so a
    // failed load leaves them as they were.
    QString message;
    QByteArray converted;
    QByteArrayView text;
    bool wide = false;
    QList<RecordSetField> readFields;
    RecordSetRows readRows;
    const auto failed = [&] {
        if (error)
            *error = message;
        return false;
    };
    if (!decodeText(bytes, converted, text, wide, message))
        return failed();
    // Values are kept as 31-bit places in the text.
    const QByteArray &owner = converted.isEmpty() ? bytes : converted;
    // The owner is the converted text when UTF-16 was decoded, else the file's own bytes, of which
    // `text` is a view past any mark; its size must stay below the limit of places.
    if (owner.size() >= qsizetype(RecordSetRows::MaxTextSize)) {
        message = QStringLiteral("记录集文件太大");
        return failed();
    }
    // The builder is given the buffer that owns the text, so values read as views of that text are
    // kept as places.
    RecordSetRowsBuilder builder(readRows, owner, wide);
    if (!Loader(readFields, builder).load(text, wide, message))
        return failed();
    fields = std::move(readFields);
    rows = std::move(readRows);
    return true;
}

bool read(QIODevice &device, QList<RecordSetField> &fields, RecordSetRows &rows, QString *error)
{
    const auto tooLarge = [&] {
        if (error)
            *error = QStringLiteral("记录集文件太大");
        return false;
    };
    QByteArray bytes;
    // A device with a size is checked against what remains before anything is read.
    if (!device.isSequential()) {
        if (device.size() - device.pos() > MaxFileSize)
            return tooLarge();
        bytes = device.readAll();
    } else {
        // A stream tells no size: read it in pieces up to the limit.
        while (!device.atEnd() || device.waitForReadyRead(-1)) {
            // A stream is read in 1 MiB pieces while it has data or more arrives;
            // waitForReadyRead(-1) waits without a time limit.
            const QByteArray piece = device.read(1 << 20);
            if (piece.isEmpty())
                break;
            bytes += piece;
            // Reading stops as soon as the total passes the limit, before the rest of the stream
            // is read.
            if (bytes.size() > MaxFileSize)
                return tooLarge();
        }
    }
    return read(bytes, fields, rows, error);
}

bool read(const QByteArray &bytes, QList<RecordSetField> &fields, QList<QList<QVariant>> &rows,
          QString *error)
{
    // The rows are read as places first and converted to values all at once.
    RecordSetRows read;
    if (!RecordSetXml::read(bytes, fields, read, error))
        return false;
    rows = read.toVariantRows();
    return true;
}

bool read(QIODevice &device, QList<RecordSetField> &fields, QList<QList<QVariant>> &rows,
          QString *error)
{
    RecordSetRows read;
    if (!RecordSetXml::read(device, fields, read, error))
        return false;
    rows = read.toVariantRows();
    return true;
}

} // namespace RecordSetXml
