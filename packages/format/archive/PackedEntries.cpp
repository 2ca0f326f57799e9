/*
 * Deflates files queued by Add on a worker thread, each into a run of its own in the scratch file,
 * and records each run's offset, size, Adler-32 and length in runs. Add and the thread share the
 * queue, its byte count and the busy, stopping and failed flags under one mutex, and wake each
 * other through one condition variable. A caller calls Start, then Add once per file, then Wait,
 * and only then reads Runs and Scratch.
 */
#include "packages/format/archive/PackedEntries.h"

#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/archive/ZlibStreams.h"

#include <QFile>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A file waiting for the thread: its entry header, its bytes, and the index of its Run in runs.
struct Queued
{
    QByteArray header;
    QByteArray bytes;
    int run = 0;
};

} // namespace

struct TPackedEntries::Impl
{
    QFile scratch;
    int level = 1;
    QList<Run> runs;
    QSet<QString> paths;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Queued> queue;
    qint64 queuedBytes = 0;
    bool busy = false;     // the thread holds a file it took off the queue
    bool stopping = false;
    bool failed = false;   // a run could not be written; nothing more is packed
    std::thread thread;

    void pack()
    {
        DeflateRun out(scratch, TFileCompress::ZlibLevel(level));
        for (;;) {
            Queued item;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !queue.empty(); });
                // The thread returns when it is stopped and the queue is empty, or after a
                // failure; once failed, whatever is still queued is never written.
                if (queue.empty() || failed)
                    return;
                item = std::move(queue.front());
                queue.pop_front();
                busy = true;
            }
            // Each file a run of its own: a fresh deflate state, ended on a byte boundary, so
            // that runs join in any order the archive needs.
            out.restart();
            // The scratch file's position is touched only by this thread until Wait joins it, so
            // the run's offset and size read here are its own.
            const qint64 begin = scratch.pos();
            const bool written = out.ok()
                && out.write(item.header.constData(), item.header.size())
                && out.write(item.bytes.constData(), item.bytes.size()) && out.close();
            std::lock_guard lock(mutex);
            // The Run is looked up by index under the lock, since Add may append to runs and move
            // its elements in the meantime.
            Run &run = runs[item.run];
            run.offset = begin;
            run.size = scratch.pos() - begin;
            run.adler = out.adler();
            run.length = out.length();
            // The bytes leave the count only once they are written, so the bound in Add covers the
            // file being packed as well.
            queuedBytes -= item.bytes.size();
            busy = false;
            failed = failed || !written;
            changed.notify_all();
        }
    }

    void stop()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Dropping the queue lets the thread return at its next wait instead of packing the
            // rest.
            queue.clear();
            queuedBytes = 0;
        }
        changed.notify_all();
        thread.join();
    }
};

TPackedEntries::TPackedEntries(const QString &ScratchFile, int Level) : d(std::make_unique<Impl>())
{
    d->scratch.setFileName(ScratchFile);
    d->level = Level;
}

TPackedEntries::~TPackedEntries()
{
    d->stop();
    if (d->scratch.isOpen())
        d->scratch.remove();
}

bool TPackedEntries::Start(QString *error)
{
    // A second call while the thread is still joinable also fails.
    if (d->thread.joinable() || !d->scratch.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        *error = QStringLiteral("无法建立临时文件：") + d->scratch.errorString();
        return false;
    }
    // The thread holds the bare Impl; the destructor joins it through stop() before d is freed.
    d->thread = std::thread([impl = d.get()] { impl->pack(); });
    return true;
}

bool TPackedEntries::Add(const QStringList &relative, QByteArray bytes, QString *error)
{
    const std::optional<QByteArray> gbkPath = ArchiveFormat::storablePath(relative);
    if (!gbkPath) {
        *error = QStringLiteral("写文件头信息到目标文件错误！");
        return false;
    }
    const QString key = relative.join(QChar(u'/'));
    // paths is read and written only on the caller's side, so it needs no lock; the key of
    // {"a","b.txt"} is "a/b.txt".
    if (d->paths.contains(key)) {
        *error = QStringLiteral("文件重复：") + key;
        return false;
    }
    std::unique_lock lock(d->mutex);
    if (!d->thread.joinable() || d->stopping) {
        *error = QStringLiteral("压缩线程未启动");
        return false;
    }
    // The queue holds a bounded number of bytes; one file larger than the bound still passes
    // once the queue is empty.
    d->changed.wait(lock, [this, &bytes] {
        // With 30 MiB queued, a 5 MiB file waits until at most 27 MiB remain; a 40 MiB file waits
        // for an empty queue.
        return d->failed || d->queue.empty() || d->queuedBytes + bytes.size() <= kQueueBytes;
    });
    if (d->failed) {
        *error = QStringLiteral("无法写入临时文件：") + d->scratch.errorString();
        return false;
    }
    // The path is recorded only once the file is accepted, so a failed Add does not claim it.
    d->paths.insert(key);
    Run run;
    run.relative = relative;
    run.fileSize = bytes.size();
    d->runs.append(run);
    d->queuedBytes += bytes.size();
    d->queue.push_back({ArchiveFormat::entryHeader(*gbkPath, bytes.size()), std::move(bytes), int(d->runs.size() - 1)});
    lock.unlock();
    d->changed.notify_all();
    return true;
}

bool TPackedEntries::Wait(QString *error)
{
    {
        std::unique_lock lock(d->mutex);
        // This waits until the thread has written every queued file and holds none, then joins it.
        d->changed.wait(lock, [this] { return d->failed || (d->queue.empty() && !d->busy); });
    }
    d->stop();
    // The flush leaves every run's bytes in the file before the packer reads them through
    // Scratch().
    if (d->failed || !d->scratch.flush()) {
        *error = QStringLiteral("无法写入临时文件：") + d->scratch.errorString();
        return false;
    }
    return true;
}

const QList<TPackedEntries::Run> &TPackedEntries::Runs() const
{
    return d->runs;
}

QIODevice &TPackedEntries::Scratch()
{
    return d->scratch;
}

int TPackedEntries::ZlibLevel() const
{
    return TFileCompress::ZlibLevel(d->level);
}
