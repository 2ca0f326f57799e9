// Feeds arbitrary bytes to the archive unpacker. The first byte chooses the form of the rest:
// odd = an archive file as it is, even = the decompressed image, compressed here first so
// that the fuzzer explores the entries and the settings rather than zlib's checks.
// Limits are small (256 KiB, 100 files), so that size and file-count bombs of a few kilobytes
// reach the refusal quickly; fuzz_unpack_archive.options lets inputs grow large enough to make
// them also uncompressed.
//
// Whatever the input, the unpacker must not crash, and afterwards:
// - nothing exists outside the destination folder (no private folder, no file that escaped);
// - an unpack that failed left the destination exactly as it was (nothing half-written);
// - an unpack that succeeded kept the files the archive does not name.

#include "packages/format/archive/ArchiveReader.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray compressed(const QByteArray &image)
{
    uLongf size = compressBound(uLong(image.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(image.constData()), uLong(image.size()), 1)
        != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every entry below the folder by its relative path: folders as "<dir>", links as "<link>",
// files with their bytes.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray value = "<dir>";
        if (info.isSymLink()) {
            value = "<link>";
        } else if (!info.isDir()) {
            QFile file(path);
            value = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        found.insert(QDir(folder).relativeFilePath(path), value);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir sandbox;
    if (size < 1 || !sandbox.isValid())
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray archive = (data[0] & 1) != 0 ? rest : compressed(rest);
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadOnly);

    // A destination that already holds files, as a receive's working folder may.
    const QString work = sandbox.path() + QStringLiteral("/work");
    const QString dest = work + QStringLiteral("/out");
    if (!write(dest + QStringLiteral("/old.txt"), "old") || !write(dest + QStringLiteral("/a/keep.txt"), "keep"))
        std::abort();
    const QMap<QString, QByteArray> before = tree(dest);

    RecordingPrompter prompter;
    TUnpackLimits limits;
    limits.maxBytes = 256 * 1024;
    limits.maxEntries = 100;
    const TUnpackOutcome outcome = ArchiveReader::unpack(
        buffer, dest, QString::fromLatin1(kDefaultArchivePassword), prompter, nullptr, limits);

    const QMap<QString, QByteArray> after = tree(dest);
    if (outcome != TUnpackOutcome::Done && after != before)
        std::abort(); // a failed unpack changed the destination
    if (outcome == TUnpackOutcome::Done) {
        // Kept unless the archive replaced it: either way a whole file, never a link.
        for (const QString &name : before.keys()) {
            if (!after.contains(name) || after.value(name) == "<link>")
                std::abort();
        }
    }
    QDir(dest).removeRecursively();
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QStringList inWork = QDir(work).entryList(everything);
    const QStringList inSandbox = QDir(sandbox.path()).entryList(everything);
    if (!inWork.isEmpty() || inSandbox.size() > 1)
        std::abort(); // something was written outside the destination
    return 0;
}
