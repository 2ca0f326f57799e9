#pragma once

#include <QString>

class IPrompter;
class IProgressSink;
class QIODevice;

namespace ArchiveReader {

// Shown for every archive that is not sound: not a zlib stream, cut off, a settings text that
// does not fit, entries that run past the payload or name paths outside the destination.
inline const QString kDamagedMessage = QStringLiteral("数据包已损坏！");
// Shown, with the path, when a sound archive's file cannot be written (a full disk, a file
// where the archive wants a folder).
inline const QString kWriteFailedMessage = QStringLiteral("解压文件失败：");

// Unpacks the archive read from a seekable device: a first pass over the stream finds the
// settings at its end and checks the password, a second writes the files into a private
// folder beside DestFolder, and only a fully sound archive is moved into DestFolder.
bool unpack(QIODevice &archive, const QString &destFolder, const QString &password,
            IPrompter &prompter, IProgressSink *progress);

} // namespace ArchiveReader
