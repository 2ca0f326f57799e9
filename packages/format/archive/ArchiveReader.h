#pragma once

#include <QString>
#include <QtGlobal>

class IPrompter;
class IProgressSink;
class QIODevice;

// How an unpack ended, so that a caller can word the cause (the unpacker has shown its own
// message for every failure but a wrong password and a cancel).
enum class TUnpackOutcome {
    Done,
    WrongPassword, // the archive asks for another password; no message
    Damaged,       // not a sound archive: "数据包已损坏！"
    TooLarge,      // more than the limit or the free space allow
    TooManyFiles,  // more files than an archive may hold, or than the file system has room for
    WriteFailed,   // a sound archive whose files could not be written
    Cancelled,     // the progress sink asked to stop; no message
};

// What an archive may unpack to. An archive whose entries declare more bytes (or, with the
// space a file takes on disk, more than the free space below the destination) or more files is
// refused before its excess is written: a small archive can otherwise unpack to gigabytes or to
// hundreds of thousands of empty files.
struct TUnpackLimits
{
    qint64 maxBytes = qint64(32768) * 1024 * 1024;
    qint64 maxEntries = 1000000;

    // The byte limit from the settings file ("ArchiveUnpackLimitMB", MiB; a missing or
    // unusable value gives the default), the entry cap as above.
    static TUnpackLimits FromSettings(const QString &iniPath);
};

namespace ArchiveReader {

// Shown for every archive that is not sound: not a zlib stream, cut off, a settings text that
// does not fit, entries that run past the payload or name paths outside the destination or
// with control characters.
inline const QString kDamagedMessage = QStringLiteral("数据包已损坏！");
// Shown, with the path, when a sound archive's file cannot be written (a full disk, a file
// where the archive wants a folder, a folder that cannot be written).
inline const QString kWriteFailedMessage = QStringLiteral("解压文件失败：");
// Shown when the archive would unpack to more than the limit or the free space allow.
inline const QString kTooLargeMessage =
    QStringLiteral("数据包解压后超过允许的大小或磁盘剩余空间，未解压！");
// Shown when the archive holds more files than an archive may.
inline const QString kTooManyFilesMessage = QStringLiteral("数据包中的文件过多，未解压！");

// Unpacks the archive read from the device in one pass: the files go into a private folder
// beside DestFolder as they are inflated, the settings at the stream's end decide on the
// password and the payload's size, and only a fully sound archive is moved into DestFolder
// (see StagedTree.h); otherwise DestFolder stays as it was.
TUnpackOutcome unpack(QIODevice &archive, const QString &destFolder, const QString &password,
                      IPrompter &prompter, IProgressSink *progress, const TUnpackLimits &limits);

} // namespace ArchiveReader
