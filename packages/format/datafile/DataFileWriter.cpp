/*
 * Streams one organisation's data file as GBK XML. The first beginTable opens a QTemporaryFile, or
 * nothing in memory mode, and each call writes a <t> head. Each addRow appends an <r> of <f>
 * values, and endTable either closes the table or cuts it off again. Markup gathers in m_bytes,
 * and flush writes it out once it passes kBlockBytes; m_failed stops every later write after one
 * fails. save closes the root and moves the temporary file onto the path by rename or by copy,
 * takeBytes hands back an in-memory file, and reset readies the writer for the next organisation.
 */
#include "packages/format/datafile/DataFileWriter.h"

#include "common/GbkText.h"
#include "common/OdbcBulk.h"
#include "packages/format/datafile/FieldText.h"
#include "packages/format/datafile/XmlLayout.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Both files declare windows-1252 although they hold GBK text; the Windows programs read them
// by the bytes, and so do we.
const QByteArray kDeclaredEncoding = QByteArrayLiteral("windows-1252");
// Bytes are written when this many have gathered.
constexpr qsizetype kBlockBytes = 256 * 1024;

// Built once, on first use: the XML declaration naming windows-1252 plus CRLF, encoded to GBK
// bytes.
const QByteArray &head()
{
    static const QByteArray bytes = GbkText::encode(XmlLayout::declaration(kDeclaredEncoding) + QStringLiteral("\r\n"));
    return bytes;
}

// Lets appendValue skip building an escaped copy for the usual value, which holds none of the five
// markup characters.
bool needsEscape(QStringView value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'\'' || u == u'"')
            return true;
    }
    return false;
}

// Fixed-width decimal digits, for the parts of dates and times.
char *digits(char *to, int value, int width)
{
    // Fills from the right, so smaller values are zero-padded: digits(to, 7, 2) writes "07". The
    // callers' range checks keep each value within its width.
    for (int i = width - 1; i >= 0; --i) {
        to[i] = char('0' + value % 10);
        value /= 10;
    }
    return to + width;
}

// A date as FieldText writes it ("yyyy-MM-dd"), for the years whose form is four digits; false
// for anything else, which then takes FieldText's own way.
bool dateText(const OdbcBulk::BlockReader::Stamp &stamp, char *&to)
{
    // Only years 1 to 9999 and real calendar days pass; for example, a 30 February fails
    // QDate::isValid, and the value then goes through FieldText.
    if (stamp.year < 1 || stamp.year > 9999 || !QDate::isValid(stamp.year, stamp.month, stamp.day))
        return false;
    to = digits(to, stamp.year, 4);
    *to++ = '-';
    to = digits(to, stamp.month, 2);
    *to++ = '-';
    to = digits(to, stamp.day, 2);
    return true;
}

// "HH:mm:ss", with ".zzz" when there are milliseconds.
bool timeText(const OdbcBulk::BlockReader::Stamp &stamp, int msec, char *&to)
{
    // Out-of-range parts send the value to FieldText instead of writing digits that are not a
    // time.
    if (stamp.hour > 23 || stamp.minute > 59 || stamp.second > 59 || msec > 999)
        return false;
    to = digits(to, stamp.hour, 2);
    *to++ = ':';
    to = digits(to, stamp.minute, 2);
    *to++ = ':';
    to = digits(to, stamp.second, 2);
    // Whole seconds carry no fraction, as in FieldText's HH:mm:ss form; 5 ms gives ".005".
    if (msec != 0) {
        *to++ = '.';
        to = digits(to, msec, 3);
    }
    return true;
}

} // namespace

DataFileWriter::DataFileWriter() = default;
DataFileWriter::~DataFileWriter() = default;

void DataFileWriter::reset()
{
    // Destroying the QTemporaryFile removes its file, unless save turned auto-removal off after
    // renaming it.
    m_file.reset();
    m_folder.clear();
    m_bytes.clear();
    m_started = false;
    m_failed = false;
    m_memoryFile = false;
}

bool DataFileWriter::fail(const QString &text, QString *error)
{
    if (error)
        *error = text;
    return false;
}

bool DataFileWriter::flush()
{
    // In memory mode the buffer is the file, so nothing is written and the buffer only grows.
    if (m_memoryFile)
        return true;
    if (m_failed) {
        // Nothing more reaches the file; the rows still coming are dropped, not gathered.
        m_bytes.clear();
        return false;
    }
    if (m_bytes.isEmpty())
        return true;
    // A short write sets m_failed for good, and every later flush returns false, so endTable or
    // save reports the failure even though addRow ignores the result.
    if (m_file->write(m_bytes) != m_bytes.size())
        m_failed = true;
    m_bytes.clear();
    return !m_failed;
}

void DataFileWriter::startFile()
{
    // The declaration and the opening root start the buffer; they reach the file with the first
    // flush.
    m_bytes = head();
    m_bytes.append("<root>\r\n");
    m_started = true;
}

bool DataFileWriter::beginTable(const QString &table, const QString &folder, QString *error)
{
    if (!m_started) {
        // The mode is fixed here per organisation, so calling setInMemory between tables leaves
        // the current file as it is.
        m_memoryFile = m_inMemory;
        if (!m_memoryFile) {
            // When no folder is given or it cannot be created, the file goes to the system
            // temporary folder and m_folder stays empty, which makes save copy instead of rename.
            m_folder = !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
            const QString place = m_folder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : m_folder;
            // QTemporaryFile replaces the XXXXXX with unique characters.
            m_file = std::make_unique<QTemporaryFile>(place + QStringLiteral(".data-XXXXXX.part"));
            if (!m_file->open()) {
                const QString reason = m_file->errorString();
                m_file.reset();
                return fail(QStringLiteral("无法创建临时文件：%1").arg(reason), error);
            }
        }
        startFile();
    }
    // Writing out all pending bytes first makes the file position the exact start of this table,
    // which is where endTable cuts back to.
    if (!flush())
        return fail(QStringLiteral("无法写入临时文件：%1").arg(m_file->errorString()), error);
    // In memory mode the table's start is its offset in the buffer instead.
    m_tableStart = m_memoryFile ? m_bytes.size() : m_file->pos();
    QString name;
    // The table name is XML-escaped first, then GBK-encoded into the table head.
    XmlLayout::appendEscaped(name, table);
    m_tableHead.clear();
    GbkText::appendEncoded(m_tableHead, name);
    m_bytes.append("  <t n=\"").append(m_tableHead).append("\">\r\n");
    m_tableHasRows = false;
    return true;
}

void DataFileWriter::appendValue(QStringView value)
{
    // Empty values, NULLs included because FieldText returns them empty, become the self-closing
    // <f/>.
    if (value.isEmpty()) {
        m_bytes.append("      <f/>\r\n");
        return;
    }
    m_bytes.append("      <f>");
    if (needsEscape(value)) {
        m_escaped.clear();
        XmlLayout::appendEscaped(m_escaped, value);
        GbkText::appendEncoded(m_bytes, m_escaped);
    } else {
        GbkText::appendEncoded(m_bytes, value);
    }
    m_bytes.append("</f>\r\n");
}

void DataFileWriter::appendAsciiValue(const char *text, qsizetype size)
{
    // Used only for the integer and date/time texts built in addRow, which are ASCII digits and
    // punctuation; GBK encodes them as the same bytes, and they need no escaping.
    m_bytes.append("      <f>").append(text, size).append("</f>\r\n");
}

void DataFileWriter::addRow(const QVariantList &values)
{
    m_tableHasRows = true;
    m_bytes.append("    <r>\r\n");
    // FieldText gives each QVariant's text, and NULL or invalid values come out empty.
    for (const QVariant &value : values)
        appendValue(FieldText(value));
    m_bytes.append("    </r>\r\n");
    // The result of flush is not checked here, because m_failed keeps any failure.
    if (m_bytes.size() >= kBlockBytes)
        flush();
}

void DataFileWriter::addRow(const OdbcBulk::BlockReader &reader, int row, int firstColumn)
{
    using Kind = OdbcBulk::BlockReader::ColumnKind;
    m_tableHasRows = true;
    m_bytes.append("    <r>\r\n");
    const int columns = reader.columns();
    for (int c = firstColumn; c < columns; ++c) {
        // NULL is written as <f/>, the same as an empty text.
        if (reader.isNull(row, c)) {
            m_bytes.append("      <f/>\r\n");
            continue;
        }
        // 64 characters hold any 64-bit integer (at most 20 characters) and the longest stamp,
        // "yyyy-MM-dd HH:mm:ss.zzz" (23 characters).
        char text[64];
        char *end = text;
        bool done = true;
        switch (reader.columnKind(c)) {
        case Kind::Text:
            // Text goes through the escaping path, and continue skips the ASCII write below.
            appendValue(reader.textView(row, c));
            continue;
        case Kind::Int:
        case Kind::BigInt:
            // to_chars writes plain decimal digits with no grouping, e.g. -42.
            end = std::to_chars(text, text + sizeof text, reader.integer(row, c)).ptr;
            break;
        case Kind::Double:
            // Qt's own shortest form, as FieldText gives it.
            done = false;
            break;
        case Kind::Date:
            // A false result, meaning a date outside the checked range, falls back to FieldText on
            // the reader's own value.
            done = dateText(reader.stamp(row, c), end);
            break;
        case Kind::Time:
            done = timeText(reader.stamp(row, c), 0, end);
            break;
        case Kind::Timestamp: {
            const OdbcBulk::BlockReader::Stamp stamp = reader.stamp(row, c);
            done = dateText(stamp, end);
            if (done) {
                *end++ = ' ';
                // The fraction divided by 1,000,000 and truncated gives the milliseconds:
                // 123456789 becomes 123, written ".123". A fraction under 1,000,000 gives 0, and
                // then no fractional part is written.
                done = timeText(stamp, int(stamp.fraction / 1000000), end);
            }
            break;
        }
        }
        // When done is false, doubles and stamps that failed their checks take the QVariant route
        // instead.
        if (done)
            appendAsciiValue(text, end - text);
        else
            appendValue(FieldText(reader.value(row, c)));
    }
    m_bytes.append("    </r>\r\n");
    if (m_bytes.size() >= kBlockBytes)
        flush();
}

bool DataFileWriter::endTable(bool complete, QString *error)
{
    if (!complete) {
        if (m_memoryFile) {
            // In memory mode, dropping the table means cutting the buffer back to the offset of
            // its head.
            m_bytes.truncate(m_tableStart);
            return true;
        }
        m_bytes.clear();
        // The unwritten bytes are dropped and the file is cut back to where the table began; the
        // seek makes the next writes continue at the cut.
        if (!m_file->resize(m_tableStart) || !m_file->seek(m_tableStart))
            m_failed = true;
        return !m_failed || fail(m_file->errorString(), error);
    }
    if (m_tableHasRows) {
        m_bytes.append("  </t>\r\n");
    } else {
        // The table's head becomes an empty element.
        const qsizetype open = m_bytes.size() - qsizetype(std::strlen("\">\r\n"));
        m_bytes.truncate(open);
        m_bytes.append("\"/>\r\n");
    }
    // Only a full block is written now; a smaller tail waits for the next table or for save.
    if (m_bytes.size() >= kBlockBytes && !flush())
        return fail(QStringLiteral("无法写入临时文件：%1").arg(m_file->errorString()), error);
    return true;
}

QByteArray DataFileWriter::takeBytes()
{
    if (!m_started) {
        // A file without a table: the root closes on its own line.
        reset();
        return head() + QByteArrayLiteral("<root></root>\r\n");
    }
    m_bytes.append("</root>\r\n");
    // Moving the buffer out leaves m_bytes empty before reset runs.
    QByteArray bytes = std::move(m_bytes);
    reset();
    return bytes;
}

bool DataFileWriter::save(const QString &path, QString *error)
{
    // A file that was never started, or one kept in memory, is written whole through
    // XmlLayout::saveBytes.
    if (!m_started || m_memoryFile)
        return XmlLayout::saveBytes({takeBytes()}, path, error);
    m_bytes.append("</root>\r\n");
    // Each step must succeed in turn: the buffered bytes, then Qt's own buffer, then, when
    // m_durable is set, an fsync so the data is on the disk before the rename.
    const bool written = flush() && m_file->flush() && (!m_durable || ::fsync(m_file->handle()) == 0);
    if (!written)
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, m_file->errorString()), error);
    // The rename happens only when the temporary file was made in the target's own folder,
    // compared as cleaned absolute paths.
    if (!m_folder.isEmpty()
        && QDir::cleanPath(QDir(m_folder).absolutePath()) == QDir::cleanPath(QFileInfo(path).absolutePath())) {
        if (std::rename(QFile::encodeName(m_file->fileName()).constData(),
                        QFile::encodeName(path).constData())
            != 0)
            return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))), error);
        // After the rename the temporary name no longer exists; turning auto-removal off keeps
        // reset from deleting anything under it.
        m_file->setAutoRemove(false);
        reset();
        return true;
    }
    // The file was begun elsewhere: it is copied a block at a time instead.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || !m_file->seek(0))
        return fail(QStringLiteral("无法创建文件“%1”：%2").arg(path, target.errorString()), error);
    QByteArray block;
    // Copies in 1 MiB blocks; a short write stops the loop early, and the atEnd check below then
    // catches it.
    while (!(block = m_file->read(1024 * 1024)).isEmpty())
        if (target.write(block) != block.size())
            break;
    // A read error, an unfinished copy or a failed commit discards the QSaveFile, so any existing
    // file at path stays as it was.
    if (m_file->error() != QFileDevice::NoError || !m_file->atEnd() || !target.commit()) {
        target.cancelWriting();
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, target.errorString()), error);
    }
    // reset destroys the temporary file, which auto-removal then deletes.
    reset();
    return true;
}
