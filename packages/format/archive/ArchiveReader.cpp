#include "packages/format/archive/ArchiveReader.h"

#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/ArchiveProgress.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "packages/format/archive/ZlibStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace ArchiveReader {

namespace {

constexpr qint64 kInflateBlock = 65536;

enum class Outcome { Done, WrongPassword, Damaged, WriteFailed, Cancelled };

struct Failure
{
    Outcome outcome;
    QString path; // for WriteFailed
};

fs::path toFs(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// First pass: the whole stream is decompressed once, keeping only its last bytes, to find the
// settings text at its end. Memory stays at a few blocks whatever the archive's size.
struct Trailer
{
    qint64 totalSize = 0;
    ArchiveFormat::Settings settings;
};

// The gauge: the first pass fills its first half, the second pass the rest, by the compressed
// bytes read.
constexpr int kFirstPassEnd = 50;

// Empty when the archive is damaged or the work was cancelled (progress.cancelled() tells).
std::optional<Trailer> readTrailer(QIODevice &archive, ArchiveProgress &progress)
{
    constexpr qsizetype kKeep = qsizetype(ArchiveFormat::kMaxSettingsLength) + 4;
    ZlibInflater inflater(archive);
    QByteArray tail;
    QByteArray block(kInflateBlock, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = inflater.read(block.data(), block.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
        tail.append(block.constData(), got);
        if (tail.size() > 2 * kKeep)
            tail.remove(0, tail.size() - kKeep);
        if (!progress.step(archive.pos(), archive.size(), 0, kFirstPassEnd))
            return std::nullopt;
    }
    if (total < 4)
        return std::nullopt;
    const quint32 length = ArchiveFormat::readLength(tail.constData() + tail.size() - 4);
    if (length > ArchiveFormat::kMaxSettingsLength || qint64(length) > total - 4)
        return std::nullopt;
    const QByteArray text = tail.mid(tail.size() - 4 - qsizetype(length), qsizetype(length));
    const std::optional<ArchiveFormat::Settings> settings = ArchiveFormat::parseSettings(text);
    // The payload must end where the settings begin or before; a larger size would read the
    // settings text as entries.
    if (!settings || settings->fileSize > total - 4 - qint64(length))
        return std::nullopt;
    return Trailer{total, *settings};
}

// Second pass: every entry of the payload goes into the staging folder.
std::optional<Failure> writeEntries(QIODevice &archive, qint64 payloadSize,
                                    const QString &staging, ArchiveProgress &progress)
{
    if (!archive.seek(0))
        return Failure{Outcome::Damaged, {}};
    ZlibInflater inflater(archive);
    QByteArray block(ArchiveFormat::kFileBlock, Qt::Uninitialized);
    qint64 left = payloadSize;
    while (left > 0) {
        char header[ArchiveFormat::kEntryHeaderSize];
        if (left < ArchiveFormat::kEntryHeaderSize
            || !inflater.readFully(header, ArchiveFormat::kEntryHeaderSize))
            return Failure{Outcome::Damaged, {}};
        left -= ArchiveFormat::kEntryHeaderSize;
        const int pathLength = quint8(header[0]);
        const qint64 length = ArchiveFormat::readInt64(header + ArchiveFormat::kLengthOffset);
        const std::optional<QStringList> components =
            ArchiveFormat::safeRelativePath(QByteArray(header + 1, pathLength));
        if (!components || length < 0 || length > left)
            return Failure{Outcome::Damaged, {}};

        const QString relative = components->join(u'/');
        const QString target = staging + u'/' + relative;
        const QString folder = QFileInfo(target).path();
        QFile file(target);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Failure{Outcome::WriteFailed, relative};
        qint64 fileLeft = length;
        while (fileLeft > 0) {
            const qint64 chunk = std::min<qint64>(fileLeft, block.size());
            if (!inflater.readFully(block.data(), chunk))
                return Failure{Outcome::Damaged, {}};
            if (file.write(block.constData(), chunk) != chunk)
                return Failure{Outcome::WriteFailed, relative};
            fileLeft -= chunk;
            if (!progress.step(archive.pos(), archive.size(), kFirstPassEnd, 100))
                return Failure{Outcome::Cancelled, {}};
        }
        if (!file.flush())
            return Failure{Outcome::WriteFailed, relative};
        left -= length;
    }
    return std::nullopt;
}

// The unpacked tree may only land where the destination holds nothing in its way: no file
// where a folder goes, no folder where a file goes, and no symbolic link that would carry a
// file somewhere else.
std::optional<QString> findConflict(const fs::path &stagingDir, const fs::path &destDir,
                                    const fs::path &relative)
{
    std::error_code ignored;
    // The destination itself may be a link to a folder (the caller chose it); below it, only
    // real folders are entered.
    const fs::file_status destStatus =
        relative.empty() ? fs::status(destDir, ignored) : fs::symlink_status(destDir, ignored);
    if (fs::exists(destStatus) && !fs::is_directory(destStatus))
        return fromFs(relative);
    std::error_code listing;
    for (const fs::directory_entry &entry : fs::directory_iterator(stagingDir, listing)) {
        const fs::path name = entry.path().filename();
        const fs::path target = destDir / name;
        if (entry.is_directory(ignored)) {
            if (auto conflict = findConflict(entry.path(), target, relative / name))
                return conflict;
        } else if (fs::is_directory(fs::symlink_status(target, ignored))) {
            return fromFs(relative / name);
        }
    }
    if (listing)
        return fromFs(relative);
    return std::nullopt;
}

// Moves the staged files in; a rename replaces an existing file (or a link) without following
// it. Across file systems the file is copied instead.
std::optional<QString> moveInto(const fs::path &stagingDir, const fs::path &destDir,
                                const fs::path &relative)
{
    std::error_code created;
    fs::create_directories(destDir, created);
    if (created)
        return fromFs(relative);
    std::error_code listing;
    for (const fs::directory_entry &entry : fs::directory_iterator(stagingDir, listing)) {
        const fs::path name = entry.path().filename();
        const fs::path target = destDir / name;
        std::error_code ec;
        if (entry.is_directory(ec)) {
            if (auto failed = moveInto(entry.path(), target, relative / name))
                return failed;
            continue;
        }
        fs::rename(entry.path(), target, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(target, ignored);
            ec.clear();
            fs::copy_file(entry.path(), target, ec);
            if (ec)
                return fromFs(relative / name);
        }
    }
    if (listing)
        return fromFs(relative);
    return std::nullopt;
}

// A private folder for the unpacked files, beside the destination so that moving them in is
// a rename; inside the destination when its parent cannot be written.
std::unique_ptr<QTemporaryDir> makeStaging(const QString &dest)
{
    const QFileInfo info(dest);
    QDir().mkpath(info.absolutePath());
    auto staging = std::make_unique<QTemporaryDir>(info.absolutePath() + QStringLiteral("/.")
                                                   + info.fileName()
                                                   + QStringLiteral(".unpack-XXXXXX"));
    if (staging->isValid())
        return staging;
    QDir().mkpath(dest);
    staging = std::make_unique<QTemporaryDir>(dest + QStringLiteral("/.unpack-XXXXXX"));
    return staging->isValid() ? std::move(staging) : nullptr;
}

QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

} // namespace

bool unpack(QIODevice &archive, const QString &destFolder, const QString &password,
            IPrompter &prompter, IProgressSink *progress)
{
    const QString dest = withoutTrailingSeparators(destFolder);
    ArchiveProgress steps(progress);
    steps.start();
    const std::optional<Trailer> trailer = readTrailer(archive, steps);
    if (steps.cancelled())
        return false;
    if (!trailer) {
        prompter.ShowInfo(kDamagedMessage);
        return false;
    }
    // A wrong password is told by the result alone; nothing has been written yet.
    const QString given = password.left(ArchiveFormat::kPasswordLength).trimmed();
    if (trailer->settings.isEncrypt && trailer->settings.password != given)
        return false;
    if (dest.isEmpty())
        return false;

    const std::unique_ptr<QTemporaryDir> staging = makeStaging(QFileInfo(dest).absoluteFilePath());
    if (!staging) {
        prompter.ShowInfo(kWriteFailedMessage + QDir::toNativeSeparators(dest));
        return false;
    }
    if (const std::optional<Failure> failure =
            writeEntries(archive, trailer->settings.fileSize, staging->path(), steps)) {
        if (failure->outcome == Outcome::Cancelled)
            return false;
        if (failure->outcome == Outcome::Damaged)
            prompter.ShowInfo(kDamagedMessage);
        else
            prompter.ShowInfo(kWriteFailedMessage
                              + QDir::toNativeSeparators(dest + u'/' + failure->path));
        return false;
    }
    // The last moment to stop: from here on the files move in.
    if (!steps.step(1, 1))
        return false;
    const fs::path stagingPath = toFs(staging->path());
    const fs::path destPath = toFs(dest);
    std::optional<QString> failed;
    try {
        failed = findConflict(stagingPath, destPath, fs::path());
        if (!failed)
            failed = moveInto(stagingPath, destPath, fs::path());
    } catch (const fs::filesystem_error &) {
        failed = QString();
    }
    if (failed) {
        prompter.ShowInfo(kWriteFailedMessage + QDir::toNativeSeparators(dest + u'/' + *failed));
        return false;
    }
    return true;
}

} // namespace ArchiveReader
