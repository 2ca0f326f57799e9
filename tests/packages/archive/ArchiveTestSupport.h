#pragma once

#include "common/GbkText.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <optional>

// Archives built byte by byte, as the Windows programs write them, and small file helpers.
namespace ArchiveTest {

inline QByteArray compress(const QByteArray &image, int level = 1)
{
    uLongf size = compressBound(uLong(image.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(image.constData()), uLong(image.size()), level);
    out.truncate(qsizetype(size));
    return out;
}

inline QByteArray decompress(const QByteArray &archive)
{
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(archive.constData()));
    zs.avail_in = uInt(archive.size());
    QByteArray out;
    char block[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(block);
        zs.avail_out = sizeof block;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(block, qsizetype(sizeof block - zs.avail_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

inline QByteArray le64(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<qint64>(value, bytes.data());
    return bytes;
}

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// One payload entry; the path is taken as bytes (GBK), the length field may lie.
inline QByteArray entry(const QByteArray &path, const QByteArray &data,
                        std::optional<qint64> lengthField = std::nullopt)
{
    QByteArray header(264, '\0');
    header[0] = char(quint8(path.size()));
    header.replace(1, path.size(), path);
    header.replace(256, 8, le64(lengthField.value_or(data.size())));
    return header + data;
}

inline QByteArray settings(const QByteArray &password, qint64 fileSize, bool isEncrypt = true)
{
    return "[KPWFile]\r\nFilename=2F1C7B1E-3C4D-4E5F-8A9B-0C1D2E3F4A5B.sur\r\nPassword=" + password
        + "\r\nFileSize=" + QByteArray::number(fileSize)
        + "\r\nFileDate=2024-05-06 07:08:09\r\nIsEncrypt=" + (isEncrypt ? "1" : "0") + "\r\n";
}

// The payload of an archive: the decompressed stream without the settings text (its name and
// date differ from run to run) and the length trailer.
inline QByteArray payload(const QByteArray &archiveBytes)
{
    const QByteArray image = decompress(archiveBytes);
    if (image.size() < 4)
        return {};
    const quint32 settingsLength = qFromLittleEndian<quint32>(image.constData() + image.size() - 4);
    return image.left(image.size() - 4 - qsizetype(settingsLength));
}

// Payload, settings text and its length, as the decompressed image of an archive.
inline QByteArray image(const QByteArray &payload, const QByteArray &settingsText)
{
    return payload + settingsText + le32(quint32(settingsText.size()));
}

inline QByteArray archive(const QByteArray &payload, const QByteArray &password = "Kq4#Tz8!Mw2&Rb6%")
{
    return compress(image(payload, settings(password, payload.size())));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder by its path relative to it ('/'), with its bytes; folders end in
// '/' so that empty ones show.
inline QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (QFileInfo(path).isDir())
            files.insert(relative + u'/', {});
        else
            files.insert(relative, readFile(path));
    }
    return files;
}

} // namespace ArchiveTest
