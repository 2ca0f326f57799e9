#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

// Files made in memory (an export's data files), packed on a thread of their own while the
// caller goes on making the next one. Each file becomes a deflate run of its own (entry header
// and bytes) in a scratch file; TFileCompress::CompressFolder then joins every run into the
// archive at the place a file of that path inside the packed folder would take, so the archive
// holds the entries, in the order, a folder with these files on the disk would give. Nothing of
// them touches the packed folder itself.
class TPackedEntries
{
public:
    // The number of bytes waiting for the thread before add() waits in its turn: the memory
    // the queue may hold.
    static constexpr qint64 kQueueBytes = 32 * 1024 * 1024;

    // Runs are packed at the level number of TFileCompress (2: fastest) into ScratchFile, which
    // is removed when this object goes.
    TPackedEntries(const QString &ScratchFile, int Level);
    // Stops the thread (what is still queued is dropped) and removes the scratch file.
    ~TPackedEntries();
    TPackedEntries(const TPackedEntries &) = delete;
    TPackedEntries &operator=(const TPackedEntries &) = delete;

    // Opens the scratch file and starts the thread; false (with 'error') when the file cannot
    // be made.
    bool Start(QString *error);
    // Queues a file at 'relative' (the names of the folders below the packed one, then the
    // file's own). False, with 'error', when the archive cannot hold the path ("写文件头信息到目标
    // 文件错误！", as the packer says for a file on the disk), when the same path was queued
    // before, or when the thread could not write the scratch file.
    bool Add(const QStringList &relative, QByteArray bytes, QString *error);
    // Waits until everything queued is packed; false (with 'error') when a run could not be
    // written. After it the runs below may be read.
    bool Wait(QString *error);

    // --- for the packer, after Wait() ------------------------------------------------------
    struct Run
    {
        QStringList relative;
        qint64 offset = 0;     // where the run's compressed bytes begin in the scratch file
        qint64 size = 0;       // how many there are
        quint32 adler = 0;     // Adler-32 of the run's uncompressed bytes (header and file)
        qint64 length = 0;     // how many of those
        qint64 fileSize = 0;   // the file's own bytes
    };
    const QList<Run> &Runs() const;
    QIODevice &Scratch();
    int ZlibLevel() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
