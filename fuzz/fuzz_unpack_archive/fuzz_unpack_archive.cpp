// Feeds arbitrary bytes to the archive unpacker. The first byte chooses the form of the rest:
// odd = an archive file as it is, even = the decompressed image, compressed here first so
// that the fuzzer explores the entries and the settings rather than zlib's checks.
// Whatever the input, the unpacker must not crash, and nothing may remain outside the
// destination folder (no staging folder, no file that escaped).

#include "packages/format/archive/ArchiveReader.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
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

    RecordingPrompter prompter;
    const QString dest = sandbox.path() + QStringLiteral("/work/out");
    ArchiveReader::unpack(buffer, dest, QString::fromLatin1(kDefaultArchivePassword), prompter,
                          nullptr);

    QDir(dest).removeRecursively();
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QStringList inWork = QDir(sandbox.path() + QStringLiteral("/work")).entryList(everything);
    const QStringList inSandbox = QDir(sandbox.path()).entryList(everything);
    if (!inWork.isEmpty() || inSandbox.size() > 1)
        std::abort();
    return 0;
}
