#pragma once

#include "common/SettingsFile.h"
#include "packages/format/archive/ArchiveReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class IPrompter;
class IProgressSink;
class TPackedEntries;

// The program's own archive: a folder tree packed into one zlib stream (entries of a 264-byte
// header and the file's bytes, then the [KPWFile] settings text and its 4-byte length), used for
// the ".sue" and ".cj" packages and the ".dwbf" backups. Archives written here unpack on the
// Windows programs and theirs unpack here.

// The password every package archive and backup carries unless the installation sets another
// one (statistics.ini, section "ValidDataBase", key "ArchivePassword", stored scrambled) is
// kDefaultArchivePassword of common/SettingsFile.h.

// The archive password of this installation, read from the settings file of the run
// (SettingsFilePath(): $MARROWFIELD_INI or statistics.ini in the program folder).
QString ArchivePassword();
// The same, read from the given settings file (a missing file or key gives the default).
QString ArchivePassword(const QString &iniPath);

// A folder packed as if it were the subfolder `name` of the packed folder, read from where it
// lies: a caller need not copy a large tree into its working folder only to pack it.
struct TGraftedFolder
{
    QString name;
    QString folder;
};

class TFileCompress
{
public:
    // Messages go to the prompter; progress to the sink, which may be null: the gauge runs from
    // 0 to 100 over the bytes packed, and a sink that answers cancelled() stops the packing
    // (false, no archive, no message).
    explicit TFileCompress(IPrompter &prompter, IProgressSink *progress = nullptr);

    // Packs every file below Folder into ArchivePath. Level: 1 = stored, 2 = fastest,
    // 3 = zlib's default, 4 = best; any other number means 2. IsEncrypt only marks the archive
    // as needing the password on unpacking (nothing is enciphered). Only the first 32
    // characters of the password count. True when the archive was written; on failure no
    // archive is written (an existing ArchivePath stays as it was).
    bool CompressFolder(const QString &Folder, const QString &ArchivePath, int Level,
                        bool IsEncrypt, const QString &Password);
    // The same with folders grafted in; a graft whose folder is missing is left out.
    bool CompressFolder(const QString &Folder, const QList<TGraftedFolder> &Grafts,
                        const QString &ArchivePath, int Level, bool IsEncrypt,
                        const QString &Password);

    // Packs Folder with the files of Packed joined in at their places (waiting for its thread
    // first), at Packed's level; a file of Folder at the path of one of Packed's is left out.
    // Packed's thread failing is told on the prompter. As above otherwise.
    bool CompressFolder(const QString &Folder, TPackedEntries &Packed, const QString &ArchivePath,
                        bool IsEncrypt, const QString &Password);

    // The zlib level behind one of the level numbers above.
    static int ZlibLevel(int Level);

private:
    IPrompter &m_prompter;
    IProgressSink *m_progress;
};

// The level number PackArchive packs at (fastest).
inline constexpr int kPackArchiveLevel = 2;

// PackArchive in two halves, for a caller that makes the packed folder's own files slowly (the
// backup waits for the database dump): Start packs the grafted folders on a thread of its own
// into a scratch file, while the caller goes on; Finish packs the folder's own files and joins
// the grafts' run in its place. The archive has the bytes' layout PackArchive gives it (the same
// entries in the same order), only its compressed stream is made of runs. The grafted folders
// must not change between Start and Finish.
class TPackAhead
{
public:
    // As TFileCompress: the prompter gets the messages, the sink (may be null) the gauge of
    // Finish and the cancel; the thread itself reports to neither.
    TPackAhead(IPrompter &prompter, IProgressSink *progress = nullptr);
    // Stops and waits for a thread still packing.
    ~TPackAhead();
    TPackAhead(const TPackAhead &) = delete;
    TPackAhead &operator=(const TPackAhead &) = delete;

    // False when the scratch file cannot be made (nothing was started).
    bool Start(const QList<TGraftedFolder> &Grafts, const QString &ScratchFile);
    // As PackArchive with the grafts of Start: deletes an existing ArchivePath, writes the
    // archive (password required on unpacking) and deletes Folder and the scratch file
    // whatever the outcome. Top-level files of Folder named in StoredNames are compressed
    // already (the server's dump is): they go into stored blocks instead of being deflated
    // again. True when the archive was written.
    bool Finish(const QString &Folder, const QString &ArchivePath, const QString &Password,
                const QStringList &StoredNames = {});

private:
    struct Ahead;
    void stop();
    bool finish(const QString &folder, const QString &ArchivePath, const QString &Password,
                const QStringList &StoredNames);

    IPrompter &m_prompter;
    IProgressSink *m_progress;
    std::unique_ptr<Ahead> m_ahead;
};

// Deletes an existing ArchivePath, packs Folder into it (fastest level, password required on
// unpacking) and deletes Folder with everything in it, whatever the outcome (also when the
// sink cancelled the packing). The result is only informative: true when the archive was
// written.
bool PackArchive(const QString &Folder, const QString &ArchivePath, const QString &Password,
                 IPrompter &prompter, IProgressSink *progress = nullptr);
// The same with folders grafted in; only Folder is deleted, the grafted folders stay.
bool PackArchive(const QString &Folder, const QList<TGraftedFolder> &Grafts,
                 const QString &ArchivePath, const QString &Password, IPrompter &prompter,
                 IProgressSink *progress = nullptr);

// Unpacks ArchivePath into DestFolder (created when missing; existing files are overwritten).
// The gauge runs from 0 to 100 over the one pass through the archive. False, without a message,
// when the archive asks for another password or the sink cancelled the unpacking; false with
// "数据包已损坏！" when the archive is damaged, truncated or holds a path that would leave
// DestFolder; false with its own message when it would unpack to more than the limit of the
// run's settings file or the free space, or when a file cannot be written. In every such case
// DestFolder holds what it held before: the files are unpacked into a private folder beside it
// first and moved in only when every entry was sound (ArchiveReader.h, StagedTree.h).
bool UnpackArchive(const QString &ArchivePath, const QString &DestFolder, const QString &Password,
                   IPrompter &prompter, IProgressSink *progress = nullptr);

// The same with the limits given, answering how it ended, for callers that word the cause.
TUnpackOutcome UnpackArchiveWithOutcome(const QString &ArchivePath, const QString &DestFolder,
                                        const QString &Password, IPrompter &prompter,
                                        IProgressSink *progress, const TUnpackLimits &limits);
