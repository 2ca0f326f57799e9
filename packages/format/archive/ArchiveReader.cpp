#include "packages/format/archive/ArchiveReader.h"

#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SettingsFile.h"
#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/ArchiveProgress.h"
#include "packages/format/archive/StagedTree.h"
#include "packages/format/archive/ZlibStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

TUnpackLimits TUnpackLimits::FromSettings(const QString &iniPath)
{
    TUnpackLimits limits;
    bool ok = false;
    const qint64 mb =
        TSettingsFile::Load(iniPath).Value(TSettingKey::ArchiveUnpackLimitMB).trimmed().toLongLong(&ok);
    // Beyond this the byte count would overflow; such a limit means "no limit" anyway.
    constexpr qint64 kLargestMb = qint64(1) << 40;
    if (ok && mb > 0)
        limits.maxBytes = std::min(mb, kLargestMb) * 1024 * 1024;
    return limits;
}

namespace ArchiveReader {

namespace {

// The settings text and its length lie in the last bytes of the stream, and where the stream
// ends is known only when it has ended. So the bytes handed to the entry reader always stay this
// far behind the inflated end: when the end comes, the settings are still in the buffer, and
// nothing that belongs to them has been read as an entry.
constexpr qint64 kHold = qint64(ArchiveFormat::kMaxSettingsLength) + 4;
// Inflated bytes go straight into this buffer, and files are written from it. They arrive in
// steps of kInflateStep, so that the gauge moves and a cancel is heard between them.
constexpr qint64 kBufferSize = 1024 * 1024 + kHold;
constexpr qint64 kInflateStep = 64 * 1024;
// Deflate turns one byte into at most 1032; an entry that says it is longer than what is left
// of the archive could inflate to is damaged, not large.
constexpr qint64 kMostInflatedPerByte = 1032;

// The decompressed stream as the entries see it: payload bytes, ending where the settings say
// the payload ends.
class PayloadStream
{
public:
    explicit PayloadStream(QIODevice &archive)
        : m_inflater(archive), m_buffer(size_t(kBufferSize))
    {
    }

    // Makes at least `wanted` bytes ready unless the payload ends first; the number ready, or
    // -1 when the stream is damaged (a zlib error, a cut-off stream, settings that do not fit).
    qint64 ensure(qint64 wanted)
    {
        if (m_damaged)
            return -1;
        while (ready() < wanted && !m_ended) {
            if (kBufferSize - m_end < kInflateStep) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_start, size_t(m_end - m_start));
                m_end -= m_start;
                m_start = 0;
            }
            const qint64 got = m_inflater.read(m_buffer.data() + m_end, kInflateStep);
            if (got < 0) {
                m_damaged = true;
                return -1;
            }
            if (got == 0) {
                m_ended = true;
                if (!readSettings()) {
                    m_damaged = true;
                    return -1;
                }
            }
            m_end += got;
            m_inflated += got;
        }
        return ready();
    }

    const char *data() const { return m_buffer.data() + m_start; }
    qint64 buffered() const { return m_end - m_start; }
    void take(qint64 count)
    {
        m_start += count;
        m_offset += count;
    }

    // Once the stream has ended (ensure() answered less than wanted without -1).
    const ArchiveFormat::Settings &settings() const { return m_settings; }
    qint64 inflated() const { return m_inflated; }

private:
    qint64 ready() const
    {
        const qint64 buffered = m_end - m_start;
        if (!m_ended)
            return std::max<qint64>(0, buffered - kHold);
        return std::min(buffered, m_settings.fileSize - m_offset);
    }

    bool readSettings()
    {
        const qint64 total = m_offset + (m_end - m_start);
        if (total < 4)
            return false;
        const char *end = m_buffer.data() + m_end;
        const quint32 length = ArchiveFormat::readLength(end - 4);
        if (length > ArchiveFormat::kMaxSettingsLength || qint64(length) > total - 4)
            return false;
        const std::optional<ArchiveFormat::Settings> settings =
            ArchiveFormat::parseSettings(QByteArray(end - 4 - length, qsizetype(length)));
        // The payload must end where the settings begin or before, and not before what has
        // been read as entries already (64 KiB of bytes between the payload and the settings
        // would have been read as an entry; no packer leaves any).
        if (!settings || settings->fileSize > total - 4 - qint64(length)
            || settings->fileSize < m_offset)
            return false;
        m_settings = *settings;
        return true;
    }

    ZlibInflater m_inflater;
    std::vector<char> m_buffer;
    qint64 m_start = 0;  // first byte not yet taken
    qint64 m_end = 0;    // end of the inflated bytes
    qint64 m_offset = 0; // stream offset of m_start
    qint64 m_inflated = 0;
    bool m_ended = false;
    bool m_damaged = false;
    ArchiveFormat::Settings m_settings;
};

struct Failure
{
    TUnpackOutcome outcome;
    QString path = {}; // for WriteFailed: relative, with '/'
};

// The room below the destination, as far as the file system tells it.
struct FreeSpace
{
    qint64 bytes = -1;  // -1: unknown
    qint64 files = -1;
    qint64 blockSize = 4096;
};

FreeSpace freeSpaceAt(const QString &folder)
{
    FreeSpace space;
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return space;
    space.bytes = qint64(info.f_bavail) * qint64(info.f_frsize);
    // Some file systems have no fixed number of files and report none.
    if (info.f_files > 0)
        space.files = qint64(info.f_favail);
    if (info.f_frsize > 0)
        space.blockSize = qint64(info.f_frsize);
    return space;
}

// Reads the entries into the staging folder, refusing what goes past the limits before it is
// written.
class EntryWriter
{
public:
    EntryWriter(PayloadStream &stream, QIODevice &archive, const QString &staging,
                const TUnpackLimits &limits, ArchiveProgress &progress)
        : m_stream(stream), m_archive(archive), m_staging(staging), m_limits(limits),
          m_progress(progress), m_space(freeSpaceAt(staging))
    {
    }

    std::optional<Failure> run()
    {
        for (;;) {
            const qint64 ready = m_stream.ensure(ArchiveFormat::kEntryHeaderSize);
            if (ready < 0)
                return Failure{TUnpackOutcome::Damaged};
            if (ready == 0)
                return std::nullopt; // the payload ended where an entry would begin
            if (ready < ArchiveFormat::kEntryHeaderSize)
                return Failure{TUnpackOutcome::Damaged};
            if (auto failure = entry())
                return failure;
        }
    }

private:
    std::optional<Failure> entry()
    {
        const char *header = m_stream.data();
        const int pathLength = quint8(header[0]);
        const qint64 length = ArchiveFormat::readInt64(header + ArchiveFormat::kLengthOffset);
        const std::optional<QStringList> components =
            ArchiveFormat::safeRelativePath(QByteArray(header + 1, pathLength));
        m_stream.take(ArchiveFormat::kEntryHeaderSize);
        if (!components || length < 0 || length > mostStillToCome())
            return Failure{TUnpackOutcome::Damaged};
        if (auto refused = count(length))
            return refused;

        const QString relative = components->join(u'/');
        const QString target = m_staging + u'/' + relative;
        const QString folder = QFileInfo(target).path();
        if (folder != m_lastFolder) {
            if (!QDir().mkpath(folder))
                return Failure{TUnpackOutcome::WriteFailed, relative};
            m_lastFolder = folder;
        }
        // The staging folder is private, so nothing in it can be a planted link; a later entry
        // of the same name replaces an earlier one, as on Windows.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return Failure{TUnpackOutcome::WriteFailed, relative};
        std::optional<Failure> failure = copyData(fd, length, relative);
        if (::close(fd) != 0 && !failure)
            failure = Failure{TUnpackOutcome::WriteFailed, relative};
        if (!failure && !m_progress.step(m_archive.pos(), m_archive.size(), 0, 99))
            failure = Failure{TUnpackOutcome::Cancelled};
        return failure;
    }

    // How many payload bytes the rest of the archive could still hold at most: what is inflated
    // already, and the unread compressed bytes (with the inflater's input block) at deflate's
    // best ratio.
    qint64 mostStillToCome() const
    {
        if (m_archive.isSequential())
            return std::numeric_limits<qint64>::max();
        const qint64 unread = std::max<qint64>(0, m_archive.size() - m_archive.pos())
            + ZlibInflater::kInputBlock;
        return m_stream.buffered() + unread * kMostInflatedPerByte;
    }

    std::optional<Failure> count(qint64 length)
    {
        if (++m_entries > m_limits.maxEntries)
            return Failure{TUnpackOutcome::TooManyFiles};
        m_declared += length;
        // What the file takes on disk: whole blocks, and one for its name and inode.
        m_onDisk += (length + m_space.blockSize - 1) / m_space.blockSize * m_space.blockSize
            + m_space.blockSize;
        if (m_space.files >= 0 && m_entries > m_space.files)
            return Failure{TUnpackOutcome::TooManyFiles};
        if (m_declared > m_limits.maxBytes || (m_space.bytes >= 0 && m_onDisk > m_space.bytes))
            return Failure{TUnpackOutcome::TooLarge};
        return std::nullopt;
    }

    std::optional<Failure> copyData(int fd, qint64 length, const QString &relative)
    {
        qint64 left = length;
        while (left > 0) {
            const qint64 ready = m_stream.ensure(1);
            if (ready <= 0)
                return Failure{TUnpackOutcome::Damaged}; // the payload ended inside the file
            const qint64 chunk = std::min(ready, left);
            for (qint64 done = 0; done < chunk;) {
                const ssize_t put = ::write(fd, m_stream.data() + done, size_t(chunk - done));
                if (put <= 0)
                    return Failure{TUnpackOutcome::WriteFailed, relative};
                done += put;
            }
            m_stream.take(chunk);
            left -= chunk;
            if (!m_progress.step(m_archive.pos(), m_archive.size(), 0, 99))
                return Failure{TUnpackOutcome::Cancelled};
        }
        return std::nullopt;
    }

    PayloadStream &m_stream;
    QIODevice &m_archive;
    const QString m_staging;
    const TUnpackLimits m_limits;
    ArchiveProgress &m_progress;
    const FreeSpace m_space;
    QString m_lastFolder;
    qint64 m_entries = 0;
    qint64 m_declared = 0;
    qint64 m_onDisk = 0;
};

// After a failure in the entries, the rest of the stream still tells whether the archive was
// meant for this password at all: an archive for another password is refused by its result
// alone, whatever else is wrong with it. Bounded like the entries.
bool wrongPasswordAfterAll(PayloadStream &stream, const QString &given, const TUnpackLimits &limits)
{
    for (;;) {
        const qint64 ready = stream.ensure(1);
        if (ready < 0 || stream.inflated() > limits.maxBytes)
            return false;
        if (ready == 0)
            break;
        stream.take(ready);
    }
    return stream.settings().isEncrypt && stream.settings().password != given;
}

QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

QString nativeJoin(const QString &dest, const QString &relative)
{
    return QDir::toNativeSeparators(relative.isEmpty() ? dest : dest + u'/' + relative);
}

TUnpackOutcome report(IPrompter &prompter, const Failure &failure, const QString &dest)
{
    switch (failure.outcome) {
    case TUnpackOutcome::Damaged:
        prompter.ShowInfo(kDamagedMessage);
        break;
    case TUnpackOutcome::TooLarge:
        prompter.ShowInfo(kTooLargeMessage);
        break;
    case TUnpackOutcome::TooManyFiles:
        prompter.ShowInfo(kTooManyFilesMessage);
        break;
    case TUnpackOutcome::WriteFailed:
        prompter.ShowInfo(kWriteFailedMessage + nativeJoin(dest, failure.path));
        break;
    case TUnpackOutcome::Done:
    case TUnpackOutcome::WrongPassword:
    case TUnpackOutcome::Cancelled:
        break;
    }
    return failure.outcome;
}

} // namespace

TUnpackOutcome unpack(QIODevice &archive, const QString &destFolder, const QString &password,
                      IPrompter &prompter, IProgressSink *progress, const TUnpackLimits &limits)
{
    const QString dest = withoutTrailingSeparators(destFolder);
    ArchiveProgress steps(progress);
    steps.start();
    if (steps.cancelled())
        return TUnpackOutcome::Cancelled;
    if (dest.isEmpty())
        return report(prompter, {TUnpackOutcome::WriteFailed}, dest);
    const QString given = password.left(ArchiveFormat::kPasswordLength).trimmed();

    const std::unique_ptr<StagedTree> staging = StagedTree::create(dest);
    if (!staging)
        return report(prompter, {TUnpackOutcome::WriteFailed}, dest);
    PayloadStream stream(archive);
    if (std::optional<Failure> failure =
            EntryWriter(stream, archive, staging->path(), limits, steps).run()) {
        if ((failure->outcome == TUnpackOutcome::Damaged
             || failure->outcome == TUnpackOutcome::WriteFailed)
            && wrongPasswordAfterAll(stream, given, limits))
            return TUnpackOutcome::WrongPassword;
        return report(prompter, *failure, dest);
    }
    // A wrong password is told by the result alone; the destination has not been touched.
    if (stream.settings().isEncrypt && stream.settings().password != given)
        return TUnpackOutcome::WrongPassword;
    // The last moment to stop: from here on the files move in.
    if (!steps.step(1, 1))
        return TUnpackOutcome::Cancelled;
    if (const std::optional<QString> failed = staging->moveInto())
        return report(prompter, {TUnpackOutcome::WriteFailed, *failed}, dest);
    return TUnpackOutcome::Done;
}

} // namespace ArchiveReader
