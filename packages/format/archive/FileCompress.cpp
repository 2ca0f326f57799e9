#include "packages/format/archive/FileCompress.h"

#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/ArchiveProgress.h"
#include "packages/format/archive/ArchiveReader.h"
#include "packages/format/archive/PackedEntries.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "packages/format/archive/ZlibStreams.h"

#include "common/FolderFunctions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

const QString kHeaderWriteFailed = QStringLiteral("写文件头信息到目标文件错误！");

// Strips separators at the end (either kind) but never reduces "/" to nothing.
QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

// Reads files with one open, one fstat and as few reads as their size allows: a backup packs
// tens of thousands of small photos, where the calls per file, not the bytes, take the time.
class FileReader
{
public:
    FileReader() : m_block(new char[ArchiveFormat::kFileBlock]) {}

    // Opens the file; its length, or -1 when it cannot be read.
    qint64 open(const QString &path)
    {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info{};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            return -1;
        }
        return qint64(info.st_size);
    }
    // Up to kFileBlock bytes into block(); 0 at the end, -1 on an error.
    qint64 read(qint64 wanted)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, m_block.get(), size_t(std::min<qint64>(wanted, ArchiveFormat::kFileBlock)));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }
    const char *block() const { return m_block.get(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    ~FileReader() { close(); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

private:
    int m_fd = -1;
    std::unique_ptr<char[]> m_block;
};

// Files that are not on the disk but packed apart (TPackedEntries), by the folders they lie in.
struct PackedFolder
{
    std::map<QString, PackedFolder> folders;
    std::map<QString, int> files; // name -> run

    static PackedFolder of(const QList<TPackedEntries::Run> &runs)
    {
        PackedFolder top;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const QStringList &relative = runs.at(i).relative;
            PackedFolder *folder = &top;
            for (qsizetype c = 0; c + 1 < relative.size(); ++c)
                folder = &folder->folders[relative.at(c)];
            folder->files[relative.constLast()] = int(i);
        }
        return top;
    }
};

// One packing run: lists the folder's files first (so that the gauge knows the whole), then
// streams each into the compressed archive. A grafted folder is either packed in its place or,
// when a splice callback is given, left to it: its entries were packed apart (on another
// thread) and are joined into the stream where the folder's place is.
class FolderPacker
{
public:
    using Splice = std::function<bool(int graftIndex)>;
    // Joins the run of a file packed apart (TPackedEntries) in its place.
    using SpliceRun = std::function<bool(int run)>;

    FolderPacker(DeflateRun &out, IPrompter *prompter, IProgressSink *progress,
                 const std::atomic<bool> *stop = nullptr)
        : m_out(out), m_prompter(prompter), m_progress(progress), m_stop(stop)
    {
    }

    // Top-level files of these names are compressed already: they go in stored blocks.
    void storeAsIs(const QStringList &names) { m_storedNames = names; }

    bool pack(const QString &folder, const QList<TGraftedFolder> &grafts, const Splice &splice = {})
    {
        m_progress.start();
        m_grafts = grafts;
        m_splice = splice;
        if (!list(folder, QStringList(), nullptr))
            return false;
        return packListed();
    }

    // Packs the folder with the files packed apart joined in among its own.
    bool pack(const QString &folder, const TPackedEntries &packed, const SpliceRun &spliceRun)
    {
        m_progress.start();
        m_spliceRun = spliceRun;
        m_runs = &packed.Runs();
        const PackedFolder top = PackedFolder::of(packed.Runs());
        if (!list(folder, QStringList(), &top))
            return false;
        return packListed();
    }

    // Packs only the grafted folders, each below its name (the run another thread makes).
    bool packGrafts(const QList<TGraftedFolder> &grafts)
    {
        for (const TGraftedFolder &graft : grafts) {
            if (QFileInfo(graft.folder).isDir() && !list(graft.folder, QStringList{graft.name}, nullptr))
                return false;
        }
        return packListed();
    }

    qint64 payloadSize() const { return m_payloadSize; }
    // Set when a name could not be stored: the message for the prompter (which a packer on
    // another thread must not call).
    const QString &failure() const { return m_failure; }

private:
    struct Entry
    {
        QString path;
        QStringList relative; // the names of the folders below the packed one, then the file's
        qint64 size;
        int graft = -1;       // a grafted folder packed apart, joined here
        bool stored = false;
        int run = -1;         // a file packed apart, joined here
    };

    bool stopped() const
    {
        return m_progress.cancelled() || (m_stop != nullptr && m_stop->load());
    }

    bool packListed()
    {
        for (const Entry &entry : std::as_const(m_entries)) {
            if (entry.run >= 0) {
                if (!addRun(entry))
                    return false;
            } else if (entry.graft >= 0 ? !m_splice(entry.graft) : !addFile(entry)) {
                return false;
            }
        }
        return m_progress.step(m_totalSize, m_totalSize);
    }

    // Folders are listed in name order without regard to case (the order NTFS lists them in,
    // so the Windows programs and this one write the same entry order). Symbolic links are
    // not followed and special files (pipes, sockets, devices) are not packed: a package holds
    // the folder's own files and nothing the folder merely points at.
    bool list(const QString &folder, const QStringList &relativePrefix, const PackedFolder *packed)
    {
        // An empty folder name: a folder that is not on the disk (QDir would take the current one).
        const QFileInfoList found = folder.isEmpty()
            ? QFileInfoList()
            : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                         QDir::Name | QDir::IgnoreCase);
        struct Listed
        {
            QString name;
            QFileInfo info;
            int graft = -1;
            const PackedFolder *packed = nullptr; // the files packed apart below this folder
            int run = -1;                          // a file packed apart
        };
        QList<Listed> entries;
        QSet<QString> packedFoldersOnDisk;
        for (const QFileInfo &entry : found) {
            if (packed != nullptr && packed->files.count(entry.fileName()) != 0)
                continue; // the file packed apart stands for it
            const PackedFolder *below = nullptr;
            if (packed != nullptr && entry.isDir() && !entry.isSymLink()) {
                const auto it = packed->folders.find(entry.fileName());
                below = it == packed->folders.end() ? nullptr : &it->second;
                if (below != nullptr)
                    packedFoldersOnDisk.insert(entry.fileName());
            }
            entries.append({entry.fileName(), entry, -1, below});
        }
        // Files packed apart, and folders only they fill, take their places as if they were on
        // the disk.
        if (packed != nullptr && (!packed->files.empty() || !packed->folders.empty())) {
            for (const auto &[name, run] : packed->files)
                entries.append({name, QFileInfo(), -1, nullptr, run});
            for (const auto &[name, below] : packed->folders)
                if (!packedFoldersOnDisk.contains(name))
                    entries.append({name, QFileInfo(), -1, &below});
            std::stable_sort(entries.begin(), entries.end(), [](const Listed &a, const Listed &b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        }
        // Grafted folders take their place among the top folder's entries, in the same order a
        // real subfolder of that name would have.
        if (relativePrefix.isEmpty() && !m_grafts.isEmpty()) {
            for (qsizetype i = 0; i < m_grafts.size(); ++i) {
                const QFileInfo info(m_grafts.at(i).folder);
                if (info.isDir())
                    entries.append({m_grafts.at(i).name, info, int(i)});
            }
            std::stable_sort(entries.begin(), entries.end(), [](const Listed &a, const Listed &b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        }
        for (const Listed &entry : std::as_const(entries)) {
            if (stopped())
                return false;
            const QStringList relative = relativePrefix + QStringList{entry.name};
            if (entry.run >= 0) {
                const qint64 size = m_runs->at(entry.run).fileSize;
                m_entries.append({QString(), relative, size, -1, false, entry.run});
                m_totalSize += size;
                continue;
            }
            if (entry.info.isSymLink())
                continue;
            if (entry.graft >= 0 && m_splice) {
                m_entries.append({QString(), relative, 0, entry.graft});
            } else if (entry.packed != nullptr && !entry.info.isDir()) {
                // A folder only files packed apart fill: nothing of it is on the disk.
                if (!list(QString(), relative, entry.packed))
                    return false;
            } else if (entry.info.isDir()) {
                if (!list(entry.info.filePath(), relative, entry.packed))
                    return false;
            } else if (entry.info.isFile()) {
                const bool stored = relativePrefix.isEmpty() && m_storedNames.contains(entry.name);
                m_entries.append({entry.info.filePath(), relative, entry.info.size(), -1, stored});
                m_totalSize += entry.info.size();
            }
        }
        return true;
    }

    bool addFile(const Entry &entry)
    {
        // A name that would come back as another one (cut short in the 255-byte field, a
        // character turned into "?", a "\\" read as a separator) or that carries control
        // characters is refused rather than stored: every unpacked name stays true.
        const std::optional<QByteArray> gbkPath = ArchiveFormat::storablePath(entry.relative);
        if (!gbkPath)
            return fail(kHeaderWriteFailed);
        const qint64 length = m_file.open(entry.path);
        if (length < 0)
            return false;
        if (!m_out.write(ArchiveFormat::entryHeader(*gbkPath, length).constData(),
                         ArchiveFormat::kEntryHeaderSize))
            return fail(kHeaderWriteFailed);
        m_payloadSize += ArchiveFormat::kEntryHeaderSize;
        qint64 left = length;
        while (left > 0) {
            const qint64 got = m_file.read(left);
            // A file that shrinks while it is packed would leave its header lying.
            if (got <= 0)
                return false;
            if (!(entry.stored ? m_out.writeStored(m_file.block(), got) : m_out.write(m_file.block(), got)))
                return false;
            left -= got;
            m_payloadSize += got;
            m_packedBytes += got;
            if (!m_progress.step(m_packedBytes, m_totalSize) || (m_stop != nullptr && m_stop->load()))
                return false;
        }
        m_file.close();
        return true;
    }

    bool addRun(const Entry &entry)
    {
        if (!m_spliceRun(entry.run))
            return false;
        m_payloadSize += ArchiveFormat::kEntryHeaderSize + entry.size;
        m_packedBytes += entry.size;
        return m_progress.step(m_packedBytes, m_totalSize) && !(m_stop != nullptr && m_stop->load());
    }

    bool fail(const QString &message)
    {
        m_failure = message;
        if (m_prompter != nullptr)
            m_prompter->ShowInfo(message);
        return false;
    }

    DeflateRun &m_out;
    IPrompter *m_prompter;
    ArchiveProgress m_progress;
    const std::atomic<bool> *m_stop;
    QList<TGraftedFolder> m_grafts;
    Splice m_splice;
    SpliceRun m_spliceRun;
    const QList<TPackedEntries::Run> *m_runs = nullptr;
    QStringList m_storedNames;
    QList<Entry> m_entries;
    FileReader m_file;
    QString m_failure;
    qint64 m_totalSize = 0;
    qint64 m_packedBytes = 0;
    qint64 m_payloadSize = 0;
};

} // namespace

TFileCompress::TFileCompress(IPrompter &prompter, IProgressSink *progress)
    : m_prompter(prompter), m_progress(progress)
{
}

int TFileCompress::ZlibLevel(int Level)
{
    switch (Level) {
    case 1:
        return 0;
    case 3:
        return Z_DEFAULT_COMPRESSION;
    case 4:
        return 9;
    default:
        return 1;
    }
}

bool TFileCompress::CompressFolder(const QString &Folder, const QString &ArchivePath, int Level,
                                   bool IsEncrypt, const QString &Password)
{
    return CompressFolder(Folder, {}, ArchivePath, Level, IsEncrypt, Password);
}

namespace {

// The settings text and the length trailer end every archive's stream.
bool EndArchive(ZlibStreamWriter &stream, qint64 payloadSize, bool IsEncrypt, const QString &Password)
{
    const QString payloadName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".sur");
    const QByteArray settings = ArchiveFormat::settingsText(
        payloadName, Password, payloadSize, QDateTime::currentDateTime(), IsEncrypt);
    const QByteArray trailer = ArchiveFormat::lengthTrailer(quint32(settings.size()));
    return stream.run().write(settings.constData(), settings.size())
        && stream.run().write(trailer.constData(), trailer.size()) && stream.finish();
}

} // namespace

bool TFileCompress::CompressFolder(const QString &Folder, const QList<TGraftedFolder> &Grafts,
                                   const QString &ArchivePath, int Level, bool IsEncrypt,
                                   const QString &Password)
{
    const QString folder = withoutTrailingSeparators(Folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;

    // One streaming pass: payload, settings and length go straight into the compressor, and
    // the archive appears under its name only once it is complete.
    QSaveFile archive(ArchivePath);
    if (!archive.open(QIODevice::WriteOnly))
        return false;
    ZlibStreamWriter stream(archive, ZlibLevel(Level));
    if (!stream.ok())
        return false;

    // A cancelled or failed run leaves no archive: the unfinished file is dropped with the
    // QSaveFile.
    FolderPacker packer(stream.run(), &m_prompter, m_progress);
    if (!packer.pack(folder, Grafts))
        return false;
    return EndArchive(stream, packer.payloadSize(), IsEncrypt, Password) && archive.commit();
}

bool TFileCompress::CompressFolder(const QString &Folder, TPackedEntries &Packed, const QString &ArchivePath,
                                   bool IsEncrypt, const QString &Password)
{
    const QString folder = withoutTrailingSeparators(Folder);
    QString error;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    if (!Packed.Wait(&error)) {
        m_prompter.ShowInfo(error);
        return false;
    }
    QSaveFile archive(ArchivePath);
    if (!archive.open(QIODevice::WriteOnly))
        return false;
    ZlibStreamWriter stream(archive, Packed.ZlibLevel());
    if (!stream.ok())
        return false;
    FolderPacker packer(stream.run(), &m_prompter, m_progress);
    const auto splice = [&stream, &Packed](int index) {
        const TPackedEntries::Run &run = Packed.Runs().at(index);
        return stream.append(Packed.Scratch(), run.offset, run.size, run.adler, run.length);
    };
    if (!packer.pack(folder, Packed, splice))
        return false;
    return EndArchive(stream, packer.payloadSize(), IsEncrypt, Password) && archive.commit();
}

// The run of the grafted folders, packed on its own thread into a scratch file.
struct TPackAhead::Ahead
{
    QList<TGraftedFolder> grafts;
    QFile scratch;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;
    // Written by the thread, read after it was joined.
    bool packed = false;
    QString failure;
    quint32 adler = 0;
    qint64 length = 0;
    qint64 payloadSize = 0;
};

TPackAhead::TPackAhead(IPrompter &prompter, IProgressSink *progress)
    : m_prompter(prompter), m_progress(progress)
{
}

TPackAhead::~TPackAhead()
{
    stop();
}

void TPackAhead::stop()
{
    if (m_ahead && m_ahead->thread.joinable()) {
        m_ahead->stop = true;
        m_ahead->thread.join();
    }
}

bool TPackAhead::Start(const QList<TGraftedFolder> &Grafts, const QString &ScratchFile)
{
    stop();
    m_ahead = std::make_unique<Ahead>();
    m_ahead->grafts = Grafts;
    m_ahead->scratch.setFileName(ScratchFile);
    if (!m_ahead->scratch.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    Ahead *ahead = m_ahead.get();
    ahead->thread = std::thread([ahead] {
        DeflateRun run(ahead->scratch, TFileCompress::ZlibLevel(kPackArchiveLevel));
        FolderPacker packer(run, nullptr, nullptr, &ahead->stop);
        ahead->packed = run.ok() && packer.packGrafts(ahead->grafts) && run.close();
        ahead->failure = packer.failure();
        ahead->adler = run.adler();
        ahead->length = run.length();
        ahead->payloadSize = packer.payloadSize();
        ahead->done = true;
    });
    return true;
}

bool TPackAhead::Finish(const QString &Folder, const QString &ArchivePath, const QString &Password,
                        const QStringList &StoredNames)
{
    const QString folder = withoutTrailingSeparators(Folder);
    QFile::remove(ArchivePath);
    const bool packed = finish(folder, ArchivePath, Password, StoredNames);
    DeleteFolder(folder);
    if (m_ahead)
        m_ahead->scratch.remove();
    return packed;
}

bool TPackAhead::finish(const QString &folder, const QString &ArchivePath, const QString &Password,
                        const QStringList &StoredNames)
{
    if (!m_ahead || !m_ahead->thread.joinable())
        return false;
    // The thread reports nothing on the way: while it ends, the window only keeps painting and
    // hears a cancel.
    while (!m_ahead->done) {
        if (m_progress != nullptr) {
            m_progress->processEvents();
            if (m_progress->cancelled())
                m_ahead->stop = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_ahead->thread.join();
    if (!m_ahead->packed) {
        if (!m_ahead->failure.isEmpty())
            m_prompter.ShowInfo(m_ahead->failure);
        return false;
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QSaveFile archive(ArchivePath);
    if (!archive.open(QIODevice::WriteOnly))
        return false;
    ZlibStreamWriter stream(archive, TFileCompress::ZlibLevel(kPackArchiveLevel));
    if (!stream.ok())
        return false;
    FolderPacker packer(stream.run(), &m_prompter, m_progress);
    packer.storeAsIs(StoredNames);
    Ahead &ahead = *m_ahead;
    const auto splice = [&stream, &ahead](int) {
        return stream.append(ahead.scratch, ahead.adler, ahead.length);
    };
    if (!packer.pack(folder, ahead.grafts, splice))
        return false;
    return EndArchive(stream, packer.payloadSize() + ahead.payloadSize, true, Password)
        && archive.commit();
}

bool PackArchive(const QString &Folder, const QString &ArchivePath, const QString &Password,
                 IPrompter &prompter, IProgressSink *progress)
{
    return PackArchive(Folder, {}, ArchivePath, Password, prompter, progress);
}

bool PackArchive(const QString &Folder, const QList<TGraftedFolder> &Grafts,
                 const QString &ArchivePath, const QString &Password, IPrompter &prompter,
                 IProgressSink *progress)
{
    QFile::remove(ArchivePath);
    const bool packed = TFileCompress(prompter, progress)
                            .CompressFolder(Folder, Grafts, ArchivePath, kPackArchiveLevel, true, Password);
    // The working folder goes whatever the outcome (links inside it go as links).
    DeleteFolder(withoutTrailingSeparators(Folder));
    return packed;
}

TUnpackOutcome UnpackArchiveWithOutcome(const QString &ArchivePath, const QString &DestFolder,
                                        const QString &Password, IPrompter &prompter,
                                        IProgressSink *progress, const TUnpackLimits &limits)
{
    // The inflater reads large blocks of its own; a second buffer below it would only copy.
    QFile archive(ArchivePath);
    if (!archive.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        prompter.ShowInfo(ArchiveReader::kDamagedMessage);
        return TUnpackOutcome::Damaged;
    }
    return ArchiveReader::unpack(archive, DestFolder, Password, prompter, progress, limits);
}

bool UnpackArchive(const QString &ArchivePath, const QString &DestFolder, const QString &Password,
                   IPrompter &prompter, IProgressSink *progress)
{
    return UnpackArchiveWithOutcome(ArchivePath, DestFolder, Password, prompter, progress,
                                    TUnpackLimits::FromSettings(SettingsFilePath()))
        == TUnpackOutcome::Done;
}
