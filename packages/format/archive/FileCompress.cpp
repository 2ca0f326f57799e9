#include "packages/format/archive/FileCompress.h"

#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/ArchiveProgress.h"
#include "packages/format/archive/ArchiveReader.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "packages/format/archive/ZlibStreams.h"

#include "common/FolderFunctions.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>


namespace {

const QString kHeaderWriteFailed = QStringLiteral("写文件头信息到目标文件错误！");

// Strips separators at the end (either kind) but never reduces "/" to nothing.
QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

// One packing run: lists the folder's files first (so that the gauge knows the whole), then
// streams each into the compressed archive.
class FolderPacker
{
public:
    FolderPacker(ZlibDeflater &out, IPrompter &prompter, IProgressSink *progress)
        : m_out(out), m_prompter(prompter), m_progress(progress)
    {
    }

    bool pack(const QString &folder, const QList<TGraftedFolder> &grafts)
    {
        m_progress.start();
        m_grafts = grafts;
        if (!list(folder, QStringList()))
            return false;
        for (const Entry &entry : m_entries) {
            if (!addFile(entry))
                return false;
        }
        return m_progress.step(m_totalSize, m_totalSize);
    }

    qint64 payloadSize() const { return m_payloadSize; }

private:
    struct Entry
    {
        QString path;
        QStringList relative; // the names of the folders below the packed one, then the file's
        qint64 size;
    };

    // Folders are listed in name order without regard to case (the order NTFS lists them in,
    // so the Windows programs and this one write the same entry order). Symbolic links are
    // not followed and special files (pipes, sockets, devices) are not packed: a package holds
    // the folder's own files and nothing the folder merely points at.
    bool list(const QString &folder, const QStringList &relativePrefix)
    {
        const QFileInfoList found = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::Name | QDir::IgnoreCase);
        QList<std::pair<QString, QFileInfo>> entries;
        for (const QFileInfo &entry : found)
            entries.append({entry.fileName(), entry});
        // Grafted folders take their place among the top folder's entries, in the same order a
        // real subfolder of that name would have.
        if (relativePrefix.isEmpty() && !m_grafts.isEmpty()) {
            for (const TGraftedFolder &graft : std::as_const(m_grafts)) {
                const QFileInfo info(graft.folder);
                if (info.isDir())
                    entries.append({graft.name, info});
            }
            std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
                return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
            });
        }
        for (const auto &[name, entry] : entries) {
            if (m_progress.cancelled())
                return false;
            if (entry.isSymLink())
                continue;
            const QStringList relative = relativePrefix + QStringList{name};
            if (entry.isDir()) {
                if (!list(entry.filePath(), relative))
                    return false;
            } else if (entry.isFile()) {
                m_entries.append({entry.filePath(), relative, entry.size()});
                m_totalSize += entry.size();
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
        if (!gbkPath) {
            m_prompter.ShowInfo(kHeaderWriteFailed);
            return false;
        }
        QFile file(entry.path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const qint64 length = file.size();
        if (!m_out.write(ArchiveFormat::entryHeader(*gbkPath, length).constData(),
                         ArchiveFormat::kEntryHeaderSize)) {
            m_prompter.ShowInfo(kHeaderWriteFailed);
            return false;
        }
        m_payloadSize += ArchiveFormat::kEntryHeaderSize;
        char block[ArchiveFormat::kFileBlock];
        qint64 left = length;
        while (left > 0) {
            const qint64 got = file.read(block, std::min<qint64>(left, sizeof block));
            // A file that shrinks while it is packed would leave its header lying.
            if (got <= 0 || !m_out.write(block, got))
                return false;
            left -= got;
            m_payloadSize += got;
            m_packedBytes += got;
            if (!m_progress.step(m_packedBytes, m_totalSize))
                return false;
        }
        return true;
    }

    ZlibDeflater &m_out;
    IPrompter &m_prompter;
    ArchiveProgress m_progress;
    QList<TGraftedFolder> m_grafts;
    QList<Entry> m_entries;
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
    ZlibDeflater deflater(archive, ZlibLevel(Level));
    if (!deflater.ok())
        return false;

    // A cancelled or failed run leaves no archive: the unfinished file is dropped with the
    // QSaveFile.
    FolderPacker packer(deflater, m_prompter, m_progress);
    if (!packer.pack(folder, Grafts))
        return false;

    const QString payloadName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".sur");
    const QByteArray settings = ArchiveFormat::settingsText(
        payloadName, Password, packer.payloadSize(), QDateTime::currentDateTime(), IsEncrypt);
    if (!deflater.write(settings.constData(), settings.size()))
        return false;
    const QByteArray trailer = ArchiveFormat::lengthTrailer(quint32(settings.size()));
    if (!deflater.write(trailer.constData(), trailer.size()) || !deflater.finish())
        return false;
    return archive.commit();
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
                            .CompressFolder(Folder, Grafts, ArchivePath, 2, true, Password);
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
