#include "packages/format/datafile/DataFileWriter.h"

#include "common/GbkText.h"
#include "packages/format/datafile/FieldText.h"
#include "packages/format/datafile/XmlLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Both files declare windows-1252 although they hold GBK text; the Windows programs read them
// by the bytes, and so do we.
const QByteArray kDeclaredEncoding = QByteArrayLiteral("windows-1252");
// Text is converted and written when this many characters have gathered.
constexpr qsizetype kBlockChars = 256 * 1024;

QString head()
{
    return XmlLayout::declaration(kDeclaredEncoding) + QStringLiteral("\r\n");
}

} // namespace

DataFileWriter::DataFileWriter() = default;
DataFileWriter::~DataFileWriter() = default;

void DataFileWriter::reset()
{
    m_file.reset();
    m_folder.clear();
    m_text.clear();
    m_failed = false;
}

bool DataFileWriter::fail(const QString &text, QString *error)
{
    if (error)
        *error = text;
    return false;
}

bool DataFileWriter::flush()
{
    if (m_failed) {
        // Nothing more reaches the file; the rows still coming are dropped, not gathered.
        m_text.clear();
        return false;
    }
    if (m_text.isEmpty())
        return true;
    m_bytes.clear();
    GbkText::appendEncoded(m_bytes, m_text);
    m_text.clear();
    if (m_file->write(m_bytes) != m_bytes.size())
        m_failed = true;
    return !m_failed;
}

bool DataFileWriter::beginTable(const QString &table, const QString &folder, QString *error)
{
    if (!m_file) {
        m_folder = !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
        const QString place = m_folder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : m_folder;
        m_file = std::make_unique<QTemporaryFile>(place + QStringLiteral(".data-XXXXXX.part"));
        if (!m_file->open()) {
            const QString reason = m_file->errorString();
            m_file.reset();
            return fail(QStringLiteral("无法创建临时文件：%1").arg(reason), error);
        }
        m_text = head() + QStringLiteral("<root>\r\n");
    }
    if (!flush())
        return fail(QStringLiteral("无法写入临时文件：%1").arg(m_file->errorString()), error);
    m_tableStart = m_file->pos();
    m_tableHead.clear();
    XmlLayout::appendEscaped(m_tableHead, table);
    m_text = QStringLiteral("  <t n=\"") + m_tableHead + QStringLiteral("\">\r\n");
    m_tableHasRows = false;
    return true;
}

void DataFileWriter::addRow(const QVariantList &values)
{
    m_tableHasRows = true;
    m_text.append(QLatin1StringView("    <r>\r\n"));
    for (const QVariant &value : values) {
        const QString valueText = FieldText(value);
        if (valueText.isEmpty()) {
            m_text.append(QLatin1StringView("      <f/>\r\n"));
            continue;
        }
        m_text.append(QLatin1StringView("      <f>"));
        XmlLayout::appendEscaped(m_text, valueText);
        m_text.append(QLatin1StringView("</f>\r\n"));
    }
    m_text.append(QLatin1StringView("    </r>\r\n"));
    if (m_text.size() >= kBlockChars)
        flush();
}

bool DataFileWriter::endTable(bool complete, QString *error)
{
    if (!complete) {
        m_text.clear();
        if (!m_file->resize(m_tableStart) || !m_file->seek(m_tableStart))
            m_failed = true;
        return !m_failed || fail(m_file->errorString(), error);
    }
    if (m_tableHasRows)
        m_text.append(QLatin1StringView("  </t>\r\n"));
    else
        m_text = QStringLiteral("  <t n=\"") + m_tableHead + QStringLiteral("\"/>\r\n");
    if (!flush())
        return fail(QStringLiteral("无法写入临时文件：%1").arg(m_file->errorString()), error);
    return true;
}

bool DataFileWriter::save(const QString &path, QString *error)
{
    if (!m_file)
        return XmlLayout::saveBytes({GbkText::encode(head() + QStringLiteral("<root></root>\r\n"))},
                                    path, error);
    m_text.append(QLatin1StringView("</root>\r\n"));
    const bool written = flush() && m_file->flush() && (!m_durable || ::fsync(m_file->handle()) == 0);
    if (!written)
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, m_file->errorString()), error);
    if (!m_folder.isEmpty()
        && QDir::cleanPath(QDir(m_folder).absolutePath()) == QDir::cleanPath(QFileInfo(path).absolutePath())) {
        if (std::rename(QFile::encodeName(m_file->fileName()).constData(),
                        QFile::encodeName(path).constData())
            != 0)
            return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))), error);
        m_file->setAutoRemove(false);
        reset();
        return true;
    }
    // The file was begun elsewhere: it is copied a block at a time instead.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || !m_file->seek(0))
        return fail(QStringLiteral("无法创建文件“%1”：%2").arg(path, target.errorString()), error);
    QByteArray block;
    while (!(block = m_file->read(1024 * 1024)).isEmpty())
        if (target.write(block) != block.size())
            break;
    if (m_file->error() != QFileDevice::NoError || !m_file->atEnd() || !target.commit()) {
        target.cancelWriting();
        return fail(QStringLiteral("无法写入文件“%1”：%2").arg(path, target.errorString()), error);
    }
    reset();
    return true;
}
