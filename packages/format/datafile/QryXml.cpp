/*
 * Implements TQryXml: a pugixml document holds the package index, and DataFileWriter,
 * DataFileScanner and DataFileTable handle each organisation's data file. In write mode the
 * constructor builds <root> with <info>, <record> and <stru>. AddOrg then restarts the streamed
 * data file, AddTable and AddTableRows feed rows through appendWriterRows, SaveOrg stores the file
 * or hands it to the sink and copies photos, and SaveInfo writes the index. In read mode Open
 * loads info.xml, OpenOrg or OpenOrgAt scan a data file to record where each <stru> table begins,
 * and OpenTable builds the field list and loads only that table's rows through findDataTable. All
 * state lives in Impl, and the refuse helpers turn away the main entry points of the other mode.
 */
#include "packages/format/datafile/QryXml.h"

#include "packages/format/datafile/DataFileScanner.h"
#include "packages/format/datafile/DataFileTable.h"
#include "packages/format/datafile/DataFileWriter.h"
#include "common/GbkText.h"
#include "packages/format/datafile/OrgPaths.h"
#include "packages/format/datafile/PhotoCopy.h"
#include "packages/format/datafile/XmlLayout.h"

#include "common/AdoQuery.h"
#include "common/OdbcBulk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace {

// Both files declare windows-1252 although they hold GBK text; the Windows programs read them
// by the bytes, and so do we.
const QByteArray kDeclaredEncoding = QByteArrayLiteral("windows-1252");

// A data file up to this size is read once and its tables are then loaded from memory; a larger
// one is read from the disk table by table, so memory stays bounded whatever the file.
constexpr qint64 kHeldDataFileBytes = 16 * 1024 * 1024;

// Shared between Open and appendStructure, which reports the bad-format text when no <stru> node
// exists.
const QString kFileReadFailed = QStringLiteral("文件读取失败！");
const QString kBadFormat = QStringLiteral("数据文件格式不正确！");

QString attributeAt(const pugi::xml_node &element, int position)
{
    // Attributes are taken by position, not by name, so OrgCode and TableName read whatever
    // attribute comes first; a position past the last attribute gives an empty string.
    pugi::xml_attribute attribute = element.first_attribute();
    for (int i = 0; attribute && i < position; ++i)
        attribute = attribute.next_attribute();
    return attribute ? QString::fromUtf8(attribute.value()) : QString();
}

// The table name of a <t>: its attribute n, whatever its case.
const char *tableNameOf(const pugi::xml_node &table)
{
    for (const pugi::xml_attribute &attribute : table.attributes())
        if (XmlLayout::sameName(attribute.name(), "n"))
            return attribute.value();
    return nullptr;
}

// Both the element name and the n value are compared with XmlLayout::sameName; the first matching
// <t> wins, so a later <t> with the same name is never found.
pugi::xml_node tableNamed(const pugi::xml_node &parent, const QString &table)
{
    const QByteArray wanted = table.toUtf8();
    for (const pugi::xml_node &child : parent.children()) {
        if (!XmlLayout::isElement(child, "t"))
            continue;
        const char *name = tableNameOf(child);
        if (name && XmlLayout::sameName(name, wanted.constData()))
            return child;
    }
    return {};
}

std::vector<pugi::xml_node> elementsNamed(const pugi::xml_node &parent, const char *name)
{
    // Only direct children pass XmlLayout::isElement; text and deeper elements are left out.
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node &child : parent.children())
        if (XmlLayout::isElement(child, name))
            found.push_back(child);
    return found;
}

QString asciiLower(QString text)
{
    // Only A–Z change, so a non-ASCII letter such as 'Ä' stays as it is; table keys therefore
    // match only names that differ in ASCII case alone.
    for (QChar &c : text)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

// An attribute value as the file holds it (GBK, entities unexpanded) as text.
QString rawText(QByteArrayView raw)
{
    // Pure ASCII bytes skip the GBK decoder: n="A&amp;B" is read as Latin-1 and then goes through
    // XmlLayout::unescape because it contains '&'.
    bool ascii = true;
    for (const char c : raw)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const QString text = ascii ? QString::fromLatin1(raw) : GbkText::decode(raw.toByteArray());
    return text.contains(QChar(u'&')) ? XmlLayout::unescape(text) : text;
}

// Property names become element names, so they must be XML names.
bool isElementName(const QString &name)
{
    // A leading digit, '-' or '.' rejects the name, as does any whitespace, control character or
    // listed punctuation; "2nd" and "org code" fail, while "orgcode" passes.
    if (name.isEmpty() || name.at(0).isDigit() || name.at(0) == QChar(u'-')
        || name.at(0) == QChar(u'.'))
        return false;
    for (const QChar c : name)
        if (c.isSpace() || QStringView(u"<>&'\"/=?!;,()[]{}").contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

void setText(pugi::xml_node element, const QString &value)
{
    // An empty value removes the element's children, so the element is written empty rather than
    // with an empty text node.
    if (value.isEmpty()) {
        element.remove_children();
        return;
    }
    element.text().set(value.toUtf8().constData());
}

} // namespace

// Holds all of TQryXml's state. The index nodes and the current-table fields serve both modes, the
// writer and sink serve writing, and the data path, held bytes, offsets and stoppedAt serve
// reading.
struct TQryXml::Impl
{
    bool writeMode = false;
    QString error;

    pugi::xml_document index;
    // Write mode: the organisation's data file, streamed as its tables arrive, and where it goes
    // when not to the disk.
    DataFileWriter dataFile;
    OrgSink orgSink;
    // These nodes point into 'index'. They are null until the write-mode constructor or a
    // successful Open sets them, and resetIndex clears them together with the document.
    pugi::xml_node info;
    pugi::xml_node record;
    pugi::xml_node stru;
    // Caches the <org> nodes of <record> in document order. orgIndex selects one but is not
    // range-checked when it is set, so every reader of it checks the range itself.
    std::vector<pugi::xml_node> orgs;
    int orgIndex = 0;

    QString packageFolder;
    QString photoFolder;

    // Read mode: the organisation's data file and where each table of <stru> starts in it
    // (keyed by the name in ASCII lower case); only the open table's rows are read, as values.
    QString dataPath;
    QByteArray dataBytes; // the whole file when it is small enough to hold
    // A value of -1 marks a <stru> table not yet met in the file; any other value is the byte
    // position DataFileScanner::tokenOffset gave for its <t>.
    QHash<QString, qint64> tableOffsets;
    // Set (to the table's name in ASCII lower case) when the walk stopped where that table
    // begins: only its place is known, and the rest of the file is not yet checked.
    QString stoppedAt;

    // The current table: its entry in <stru> and its rows.
    QString tableName;
    pugi::xml_node struTable;
    DataFileTable rows;
    // The current row index; a value equal to rows.rowCount() means Eof.
    int row = 0;
    std::vector<std::unique_ptr<TXmlField>> fields;
    // Maps case-folded names to field positions; when two columns share a name, the first one
    // keeps it.
    QHash<QString, int> fieldByName;

    // Runs before a table is opened and on AddOrg, Open and OpenOrgAt, so no fields or rows of an
    // earlier table stay current.
    void forgetTable()
    {
        tableName.clear();
        struTable = {};
        rows.clear();
        row = 0;
        fields.clear();
        fieldByName.clear();
    }

    // After this, the table positions must be found again by indexDataFile before any rows can
    // load.
    void forgetData()
    {
        dataPath.clear();
        dataBytes.clear();
        tableOffsets.clear();
        stoppedAt.clear();
    }

    // Walks the whole data file once: it must be well-formed, and each table of <stru> it
    // holds is found (the first <t> of that name below the root). With 'stopAt' (a table name
    // in ASCII lower case) the walk ends where that table begins, when it comes at all.
    bool indexDataFile(const QString &path, const QString &stopAt = QString())
    {
        // The previous file is forgotten first, so after a failure no data file is known and
        // findDataTable loads nothing.
        forgetData();
        QFile file(path);
        // A file over XmlLayout::kMaxFileBytes is refused before any of it is read.
        if (!file.open(QIODevice::ReadOnly) || file.size() > XmlLayout::kMaxFileBytes)
            return false;
        QByteArray held;
        QBuffer memory(&held);
        QIODevice *device = &file;
        // A 10 MB file, for example, is held in memory and scanned through a QBuffer; a 20 MB file
        // is scanned from the QFile and reopened from the disk for each table.
        if (file.size() <= kHeldDataFileBytes) {
            held = file.readAll();
            // A short read would leave a held copy that does not match the file, so the walk fails
            // instead.
            if (held.size() != file.size())
                return false;
            memory.open(QIODevice::ReadOnly);
            device = &memory;
        }
        // Every <t> of <stru> starts at -1. Only these names are looked for, so a table the file
        // holds but <stru> lacks is ignored.
        QHash<QString, qint64> offsets;
        for (const pugi::xml_node &child : stru.children())
            if (XmlLayout::isElement(child, "t"))
                if (const char *name = tableNameOf(child))
                    offsets.insert(asciiLower(QString::fromUtf8(name)), -1);
        DataFileScanner scanner(*device, true);
        for (;;) {
            switch (scanner.next()) {
            case DataFileScanner::Token::StartTag:
                // Depth 2 is a child of the root element. Setting the 0x20 bit lets the one-letter
                // name match both 't' and 'T'.
                if (scanner.depth() == 2 && scanner.name().size() == 1
                    && (scanner.name()[0] | 0x20) == 't') {
                    const QByteArrayView raw = DataFileScanner::attribute(scanner.attributes(), "n");
                    // A <t> without an n attribute is passed over.
                    if (raw.isNull())
                        break;
                    const auto found = offsets.find(asciiLower(rawText(raw)));
                    // Only the first <t> of a name is kept, because a later one finds the offset
                    // already set.
                    if (found != offsets.end() && found.value() < 0) {
                        found.value() = scanner.tokenOffset();
                        // stopAt comes in ASCII lower case like the keys. When the wanted table
                        // begins, the walk ends there and stoppedAt records that the rest of the
                        // file is unchecked.
                        if (found.key() == stopAt) {
                            // The buffer reads from 'held', so it is closed before 'held' is moved
                            // into dataBytes.
                            memory.close();
                            keepData(path, std::move(held), std::move(offsets));
                            stoppedAt = stopAt;
                            return true;
                        }
                    }
                }
                break;
            case DataFileScanner::Token::EndTag:
            case DataFileScanner::Token::Text:
                break;
            case DataFileScanner::Token::End:
                memory.close();
                keepData(path, std::move(held), std::move(offsets));
                return true;
            // Nothing is kept, because forgetData already ran; a malformed file therefore yields
            // no rows.
            case DataFileScanner::Token::Error:
                return false;
            }
        }
    }

    void keepData(const QString &path, QByteArray bytes, QHash<QString, qint64> offsets)
    {
        dataPath = path;
        dataBytes = std::move(bytes);
        tableOffsets = std::move(offsets);
    }

    // Loads the current table's rows from its recorded offset in the kept file. With no table, no
    // file, or a table the file lacks, rows stays empty and row is 0.
    void findDataTable()
    {
        rows.clear();
        row = 0;
        if (!stoppedAt.isEmpty() && !tableName.isEmpty() && asciiLower(tableName) != stoppedAt) {
            // Another table of a file walked only partly: the file is checked whole first, as
            // OpenOrg would have done; a malformed one gives no rows.
            const QString path = dataPath;
            // The path is copied first because indexDataFile clears dataPath before it opens the
            // file.
            if (!indexDataFile(path))
                return;
        }
        const qint64 offset = tableName.isEmpty() || dataPath.isEmpty()
            ? -1
            : tableOffsets.value(asciiLower(tableName), -1);
        if (offset < 0)
            return;
        // A held file is parsed again from memory; otherwise the file is reopened from the disk,
        // so it must still exist there.
        if (!dataBytes.isEmpty()) {
            QBuffer memory(&dataBytes);
            if (memory.open(QIODevice::ReadOnly))
                rows.load(memory, offset, static_cast<int>(fields.size()), nullptr);
            return;
        }
        QFile file(dataPath);
        if (file.open(QIODevice::ReadOnly))
            rows.load(file, offset, static_cast<int>(fields.size()), nullptr);
    }

    // Appends a table's rows to the data file being written; 'walk' calls its argument once
    // per row and answers false, with 'readError' set, when the rows could not all be read.
    // Such a table adds nothing to the file.
    template <typename Walk>
    bool appendRows(const QString &table, const QString &folder, Walk walk)
    {
        // Adapts a row-by-row walk to a writer walk: each row passed to addRow goes straight to
        // DataFileWriter::addRow.
        return appendWriterRows(table, folder, [&walk](DataFileWriter &out, QString *readError) {
            return walk([&out](const QVariantList &values) {
                out.addRow(values);
                return true;
            }, readError);
        });
    }

    template <typename Walk>
    bool appendWriterRows(const QString &table, const QString &folder, Walk walk)
    {
        // endTable runs even after a failed walk and receives 'complete', so the writer's table is
        // closed before any error is reported.
        if (!dataFile.beginTable(table, folder, &error))
            return false;
        QString readError;
        const bool complete = walk(dataFile, &readError);
        if (!dataFile.endTable(complete, &error))
            return false;
        // A writer error from endTable is reported first; only after that is the read error
        // reported, for example "读取表DEPT失败：" followed by the driver's text.
        if (!complete) {
            error = QStringLiteral("读取表%1失败：%2").arg(table, readError);
            return false;
        }
        // After success the written table becomes current, with its <stru> entry looked up by
        // name; the entry is null when no structure named that table.
        tableName = table;
        struTable = tableNamed(stru, table);
        return true;
    }

    // Columns become <f> children in the order given. A second call for the same table adds
    // another <t>, which tableNamed never finds.
    bool appendStructure(const QString &table, const QStringList &columns)
    {
        if (!stru) {
            error = kBadFormat;
            return false;
        }
        pugi::xml_node entry = stru.append_child("t");
        entry.append_attribute("n").set_value(table.toUtf8().constData());
        for (const QString &column : columns)
            setText(entry.append_child("f"), column);
        return true;
    }

    bool queryNotOpen(const QString &reason)
    {
        error = QStringLiteral("查询未打开：%1").arg(reason);
        return false;
    }

    void resetIndex()
    {
        // Emptying the document invalidates info, record, stru and the cached orgs, so all of them
        // are cleared together.
        index.reset();
        info = record = stru = {};
        orgs.clear();
        orgIndex = 0;
    }
};

// Only write mode builds the skeleton; in read mode the nodes stay null until Open succeeds.
TQryXml::TQryXml(bool writeMode) : d(std::make_unique<Impl>())
{
    d->writeMode = writeMode;
    if (!writeMode)
        return;
    pugi::xml_node root = d->index.append_child("root");
    d->info = root.append_child("info");
    d->record = root.append_child("record");
    d->stru = root.append_child("stru");
}

TQryXml::~TQryXml() = default;

bool TQryXml::WriteMode() const
{
    return d->writeMode;
}

QString TQryXml::ErrorText() const
{
    return d->error;
}

// Answers true when the caller must stop. The message is stored only on refusal; otherwise the
// error text is left unchanged.
bool TQryXml::refuseInReadMode(const QString &message)
{
    if (d->writeMode)
        return false;
    d->error = message;
    return true;
}

bool TQryXml::refuseInWriteMode(const QString &message)
{
    if (!d->writeMode)
        return false;
    d->error = message;
    return true;
}

void TQryXml::SetInfo(const QString &name, const QString &value)
{
    // Without an <info> node, nothing is set and no error is recorded.
    if (!d->info)
        return;
    if (!isElementName(name)) {
        d->error = QStringLiteral("属性名“%1”无效！").arg(name);
        return;
    }
    const QByteArray key = name.toUtf8();
    // An existing child is reused, so setting the same name twice keeps one element holding the
    // latest value.
    pugi::xml_node entry = XmlLayout::childElement(d->info, key.constData());
    if (!entry)
        entry = d->info.append_child(key.constData());
    setText(entry, value);
}

QString TQryXml::GetInfo(const QString &name) const
{
    const QByteArray key = name.toUtf8();
    return XmlLayout::text(XmlLayout::childElement(d->info, key.constData()));
}

QString TQryXml::PackageOrgCode() const
{
    return GetInfo(QStringLiteral("orgcode"));
}

int TQryXml::OrgCount() const
{
    return static_cast<int>(d->orgs.size());
}

int TQryXml::OrgIndex() const
{
    return d->orgIndex;
}

void TQryXml::SetOrgIndex(int index)
{
    d->orgIndex = index;
}

QString TQryXml::OrgCode() const
{
    // SetOrgIndex accepts any value, so an index out of range gives an empty string instead of
    // reading past orgs.
    if (d->orgIndex < 0 || d->orgIndex >= OrgCount())
        return {};
    return attributeAt(d->orgs[static_cast<size_t>(d->orgIndex)], 0);
}

QString TQryXml::OrgName() const
{
    if (d->orgIndex < 0 || d->orgIndex >= OrgCount())
        return {};
    return attributeAt(d->orgs[static_cast<size_t>(d->orgIndex)], 1);
}

QString TQryXml::OrgFolder() const
{
    // Recomputed on each call from the package folder, the package's orgcode and the current
    // organisation's code.
    return OrgPaths::orgFolder(d->packageFolder, PackageOrgCode(), OrgCode());
}

QString TQryXml::PackageFolder() const
{
    return d->packageFolder;
}

QString TQryXml::PhotoFolder() const
{
    return d->photoFolder;
}

// --- writing -----------------------------------------------------------------------------

void TQryXml::SetPath(const QString &packageFile, const QString &photoFolder)
{
    if (refuseInReadMode(QStringLiteral("当前模式为读模式，无法进行创建!")))
        return;
    // "/out/pkg/info.xml" gives "/out/pkg/", and "/out/pkg/" stays as it is; a name without '/'
    // gives left(0), an empty string, before withTrailingSeparator.
    const QString folder = packageFile.endsWith(QChar(u'/'))
        ? packageFile
        : packageFile.left(packageFile.lastIndexOf(QChar(u'/')) + 1);
    d->packageFolder = OrgPaths::withTrailingSeparator(folder);
    d->photoFolder = OrgPaths::withTrailingSeparator(photoFolder);
}

void TQryXml::SetDurable(bool durable)
{
    d->dataFile.setDurable(durable);
}

void TQryXml::AddOrg(const QString &code, const QString &name)
{
    if (refuseInReadMode(QStringLiteral("当前为读模式，不能用于增加单位。")))
        return;
    pugi::xml_node org = d->record.append_child("org");
    org.append_attribute("orgcode").set_value(code.toUtf8().constData());
    org.append_attribute("orgname").set_value(name.toUtf8().constData());
    d->orgs.push_back(org);
    // The new organisation becomes current, so OrgFolder and OrgCode refer to it while its tables
    // are added.
    d->orgIndex = OrgCount() - 1;
    // The data file restarts empty for this organisation, and any table left current from the
    // previous one is forgotten.
    d->dataFile.reset();
    d->forgetTable();
}

bool TQryXml::AddStructure(const QString &table, const QSqlQuery &query)
{
    // An inactive query is reported as "查询未打开：" followed by the query's own last error.
    if (!query.isActive())
        return d->queryNotOpen(query.lastError().text());
    return AddStructure(table, query.record());
}

bool TQryXml::AddStructure(const QString &table, const TAdoQuery &query)
{
    if (!query.active())
        return d->queryNotOpen(query.lastError());
    return AddStructure(table, query.record());
}

bool TQryXml::AddStructure(const QString &table, const QSqlRecord &fields)
{
    QStringList columns;
    // Column names are taken in field order; the rows written later for this table must follow the
    // same order.
    for (int i = 0; i < fields.count(); ++i)
        columns.append(fields.fieldName(i));
    return d->appendStructure(table, columns);
}

bool TQryXml::AddTable(const QString &table, QSqlQuery &query)
{
    if (!query.isActive())
        return d->queryNotOpen(query.lastError().text());
    bool more = true; // on the first row already
    // The query's position decides the start: before the first row it fetches that row, on row 0
    // it uses the row as it is, and elsewhere a scrollable query returns to its first row.
    if (query.at() == QSql::BeforeFirstRow) {
        more = query.next();
    } else if (query.at() != 0) {
        // A forward-only query that was read past its first row cannot go back; writing its
        // rest (or nothing) would lose rows without a word.
        if (query.isForwardOnly()) {
            d->error = QStringLiteral("查询已读过第一行，无法写出表%1的全部数据！").arg(table);
            return false;
        }
        more = query.first();
    }
    return d->appendWriterRows(table, OrgFolder(), [&](DataFileWriter &rows, QString *readError) {
        if (!more) {
            // A fetch that fails half-way must not pass for the end of the rows.
            *readError = query.lastError().text();
            // An empty result with no error counts as complete and writes an empty table.
            return query.lastError().type() == QSqlError::NoError;
        }
        const int columns = query.record().count();
        QVariantList values;
        const auto addCurrent = [&] {
            values.clear();
            for (int i = 0; i < columns; ++i)
                values.append(query.value(i));
            rows.addRow(values);
        };
        // The already-fetched current row is written through query.value before the block reader
        // takes the rest.
        addCurrent();
        // From the first row on the rows come a block at a time, written from the block's
        // buffers.
        OdbcBulk::BlockReader reader(query);
        // When the ODBC block reader cannot be used, rows are fetched one at a time with
        // query.next.
        if (reader.usable()) {
            while (reader.next())
                for (int r = 0; r < reader.rows(); ++r)
                    rows.addRow(reader, r, 0);
            *readError = reader.errorText();
            // Completion is judged by the reader's error text alone.
            return readError->isEmpty();
        }
        while (query.next())
            addCurrent();
        *readError = query.lastError().text();
        return query.lastError().type() == QSqlError::NoError;
    });
}

bool TQryXml::AddTable(const QString &table, TAdoQuery &query)
{
    if (!query.active())
        return d->queryNotOpen(query.lastError());
    const int columns = query.fieldCount();
    // This walk always answers true: it rewinds with first(), reads every column of each row until
    // eof, and leaves readError untouched.
    return d->appendRows(table, OrgFolder(), [&](const auto &addRow, QString *) {
        QVariantList values;
        for (query.first(); !query.eof(); query.next()) {
            values.clear();
            for (int i = 0; i < columns; ++i)
                values.append(query.value(i));
            addRow(values);
        }
        return true;
    });
}

bool TQryXml::AddTable(const QString &table, const RowWalk &walk)
{
    return d->appendRows(table, OrgFolder(), [&](const auto &addRow, QString *readError) {
        // Each row the caller's walk produces goes through appendRows to the writer unchanged.
        return walk([&](const QVariantList &values) { addRow(values); }, readError);
    });
}

bool TQryXml::AddTableRows(const QString &table, const WriterWalk &walk)
{
    return d->appendWriterRows(table, OrgFolder(), walk);
}

void TQryXml::SetOrgSink(OrgSink sink)
{
    d->orgSink = std::move(sink);
    // A set sink switches the data file to memory so SaveOrg can take its bytes; an empty function
    // switches it back to the disk.
    d->dataFile.setInMemory(bool(d->orgSink));
}

bool TQryXml::SaveOrg(const QString &fileName)
{
    if (refuseInReadMode(QStringLiteral("当前为读模式，不能用于保存单位。")))
        return false;
    if (d->packageFolder.isEmpty()) {
        d->error = QStringLiteral("未设置数据包文件夹！");
        return false;
    }
    const QString folder = OrgFolder();
    if (folder.isEmpty()) {
        d->error = QStringLiteral("单位代码“%1”不能用作文件夹名！").arg(PackageOrgCode());
        return false;
    }
    // Photos are copied unless no photo folder is set or the info value "outphoto" is exactly "0";
    // any other value, including an absent one, means copy.
    const bool photos = !d->photoFolder.isEmpty() && GetInfo(QStringLiteral("outphoto")) != QLatin1StringView("0");
    // The folder is needed on the disk when the file is written there, or when photos go into it
    // even with a sink.
    if ((!d->orgSink || photos) && !QDir().mkpath(folder)) {
        d->error = QStringLiteral("无法创建文件夹“%1”！").arg(folder);
        return false;
    }
    QString error;
    if (d->orgSink) {
        // With package "/p/" and folder "/p/C0/A1/", this gives ["C0", "A1", fileName].
        QStringList relative = folder.mid(d->packageFolder.size()).split(QChar(u'/'), Qt::SkipEmptyParts);
        relative.append(fileName);
        if (!d->orgSink(relative, d->dataFile.takeBytes(), &error)) {
            d->error = error;
            return false;
        }
    } else if (!d->dataFile.save(folder + fileName, &error)) {
        d->error = error;
        return false;
    }
    // Photos are copied only after the data file is stored, from the photo folder's subfolder for
    // the organisation's own code, and any copy error is ignored.
    if (photos)
        CopyOrgPhotos(d->photoFolder + OrgPaths::codeToPath(OrgCode()) + QChar(u'/'), folder);
    return true;
}

bool TQryXml::SaveInfo()
{
    if (refuseInReadMode(QStringLiteral("当前模式为读模式，无法进行保存!")))
        return false;
    if (d->packageFolder.isEmpty()) {
        d->error = QStringLiteral("未设置数据包文件夹！");
        return false;
    }
    QString error;
    // Saved after the organisations, since <record> and <stru> are filled while organisations and
    // structures are added.
    if (!XmlLayout::saveFile(d->index, kDeclaredEncoding,
                             d->packageFolder + QStringLiteral("info.xml"), &error)) {
        d->error = error;
        return false;
    }
    return true;
}

// --- reading -----------------------------------------------------------------------------

bool TQryXml::Open(const QString &packageFolder)
{
    if (refuseInWriteMode(QStringLiteral("当前模式为写模式，不能用于读取包文件！")))
        return false;
    // All read state is dropped before loading, so a failed Open keeps no organisation, table or
    // data file from an earlier package.
    d->error.clear();
    d->forgetTable();
    d->forgetData();
    d->resetIndex();
    d->packageFolder = OrgPaths::withTrailingSeparator(packageFolder);
    if (!XmlLayout::loadFile(d->packageFolder + QStringLiteral("info.xml"), d->index, nullptr)) {
        d->resetIndex();
        d->error = kFileReadFailed;
        return false;
    }
    const pugi::xml_node root = d->index.document_element();
    d->info = XmlLayout::childElement(root, "info");
    d->record = XmlLayout::childElement(root, "record");
    d->stru = XmlLayout::childElement(root, "stru");
    if (!d->info || !d->record || !d->stru) {
        d->resetIndex();
        d->error = kBadFormat;
        return false;
    }
    // Organisations are collected once here, and orgIndex keeps the 0 that resetIndex gave it.
    d->orgs = elementsNamed(d->record, "org");
    return true;
}

bool TQryXml::OpenOrg(const QString &fileName)
{
    if (refuseInWriteMode(QStringLiteral("当前为写模式，不能用于读取数据。")))
        return false;
    const QString folder = OrgFolder();
    // The return value reports only this load; findDataTable then reloads the current table's rows
    // either way.
    const bool loaded = !folder.isEmpty() && d->indexDataFile(folder + fileName);
    // The current table's rows now come from this organisation's file.
    d->findDataTable();
    return loaded;
}

bool TQryXml::OpenOrgAt(const QString &fileName, const QString &table)
{
    if (refuseInWriteMode(QStringLiteral("当前为写模式，不能用于读取数据。")))
        return false;
    // No table stays current, so no rows load here; rows come only after OpenTable.
    d->forgetTable();
    const QString folder = OrgFolder();
    return !folder.isEmpty() && d->indexDataFile(folder + fileName, asciiLower(table));
}

void TQryXml::CloseTable()
{
    d->forgetTable();
}

int TQryXml::TableCount() const
{
    return static_cast<int>(elementsNamed(d->stru, "t").size());
}

QString TQryXml::TableName(int index) const
{
    // Only <t> elements are counted, and each one's first attribute is returned, which is n in the
    // files appendStructure writes.
    if (index < 0)
        return {};
    int position = 0;
    for (const pugi::xml_node &child : d->stru.children()) {
        if (!XmlLayout::isElement(child, "t"))
            continue;
        if (position++ == index)
            return attributeAt(child, 0);
    }
    return {};
}

bool TQryXml::OpenTable(const QString &table)
{
    // The old table is forgotten first, so a failed lookup leaves no table current.
    d->forgetTable();
    const pugi::xml_node entry = tableNamed(d->stru, table);
    if (!entry)
        return false;
    d->tableName = table;
    d->struTable = entry;
    for (const pugi::xml_node &column : elementsNamed(entry, "f")) {
        const int position = static_cast<int>(d->fields.size());
        // Each field keeps its position and this object, so AsString reads the current row through
        // valueAt.
        auto field = std::make_unique<TXmlField>(XmlLayout::text(column), position, this);
        const QString key = field->Name().toCaseFolded();
        // Keys are case-folded, which makes FieldByName ignore case.
        if (!d->fieldByName.contains(key))
            d->fieldByName.insert(key, position);
        d->fields.push_back(std::move(field));
    }
    d->findDataTable();
    return true;
}

void TQryXml::First()
{
    d->row = 0;
}

bool TQryXml::Eof() const
{
    // A negative row also counts as the end.
    return d->row < 0 || d->row >= d->rows.rowCount();
}

void TQryXml::Next()
{
    // Next stops at rowCount, so further calls past the end keep Eof true.
    if (d->row < d->rows.rowCount())
        ++d->row;
}

int TQryXml::FieldCount() const
{
    return static_cast<int>(d->fields.size());
}

TXmlField *TQryXml::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        return nullptr;
    return d->fields[static_cast<size_t>(index)].get();
}

TXmlField *TQryXml::FieldByName(const QString &name) const
{
    const auto found = d->fieldByName.constFind(name.toCaseFolded());
    return found == d->fieldByName.constEnd() ? nullptr : Fields(found.value());
}

QString TQryXml::valueAt(int fieldIndex) const
{
    return Value(fieldIndex).toString();
}

QStringView TQryXml::Value(int fieldIndex) const
{
    // Outside a row, or for a negative field index, the view is empty; a field index that is too
    // large is left to DataFileTable::view.
    if (Eof() || fieldIndex < 0)
        return {};
    return d->rows.view(d->row, fieldIndex);
}

QString TXmlField::AsString() const
{
    // A field without an owner gives an empty string.
    return m_owner ? m_owner->valueAt(m_index) : QString();
}
