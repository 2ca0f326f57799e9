#pragma once

#include <QtGlobal>

#include <zlib.h>

#include <memory>

class QIODevice;

// Streaming zlib (RFC 1950) over a QIODevice in fixed blocks, so that archives of any size move
// through a few kilobytes of memory.

// One run of deflate (RFC 1951) without the zlib wrapper. A run ends on a byte boundary without
// deflate's final block, so runs packed apart (one of them on another thread) join into one
// stream; ZlibStreamWriter puts the wrapper around them. Content that is compressed already
// goes in stored blocks, which cost no compressing and hardly any size.
class DeflateRun
{
public:
    // Output leaves in blocks of this size.
    static constexpr int kOutputBlock = 256 * 1024;

    DeflateRun(QIODevice &out, int zlibLevel);
    ~DeflateRun();
    DeflateRun(const DeflateRun &) = delete;
    DeflateRun &operator=(const DeflateRun &) = delete;

    // False when the device refused the compressed bytes.
    bool write(const char *data, qint64 size);
    // The bytes in stored blocks, as they are.
    bool writeStored(const char *data, qint64 size);
    // Ends the run on a byte boundary; more runs may follow it in the stream.
    bool close();
    // Ends the stream with deflate's final block.
    bool finish();
    // After close(): a new run on the same device, whose matches never reach back into
    // bytes the decompressor got from elsewhere (stored blocks, a spliced run).
    void restart();

    bool ok() const { return m_ok; }
    // The Adler-32 and length of the uncompressed bytes of this run.
    quint32 adler() const { return m_adler; }
    qint64 length() const { return m_length; }

private:
    bool pump(int flush);
    void count(const char *data, qint64 size);

    QIODevice &m_out;
    z_stream m_zs{};
    bool m_ok = false;
    bool m_pending = false;  // deflate holds input not yet flushed to a byte boundary
    bool m_needsReset = false;
    quint32 m_adler;
    qint64 m_length = 0;
    std::unique_ptr<char[]> m_buffer;
};

// The zlib stream (RFC 1950) of an archive: the wrapper around deflate runs, the ones written
// here and the ones packed apart and spliced in.
class ZlibStreamWriter
{
public:
    // Writes the zlib header at once.
    ZlibStreamWriter(QIODevice &out, int zlibLevel);

    DeflateRun &run() { return m_run; }
    // Copies a run packed apart (its bytes read from 'runBytes' from its start to its end)
    // into the stream after what was written so far.
    bool append(QIODevice &runBytes, quint32 adler, qint64 length);
    // The same for a run that lies at 'offset' in 'runBytes' and is 'size' bytes long.
    bool append(QIODevice &runBytes, qint64 offset, qint64 size, quint32 adler, qint64 length);
    // Ends the stream (final block, Adler-32 trailer); false on a write failure.
    bool finish();
    bool ok() const { return m_ok && m_run.ok(); }

private:
    void fold(quint32 adler, qint64 length);

    QIODevice &m_out;
    DeflateRun m_run;
    bool m_ok = false;
    quint32 m_adler;
    std::unique_ptr<char[]> m_copyBlock;
};

class ZlibInflater
{
public:
    // Compressed input is read in blocks of this size.
    static constexpr int kInputBlock = 65535;

    explicit ZlibInflater(QIODevice &in);
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater &) = delete;
    ZlibInflater &operator=(const ZlibInflater &) = delete;

    // Up to maxSize decompressed bytes; 0 once the stream has ended, -1 when the input is not
    // a sound zlib stream (corrupt, wrong check value, or cut off before its end). Bytes after
    // the end of the stream are ignored, as the Windows reader ignores them.
    qint64 read(char *data, qint64 maxSize);
    // Reads exactly size bytes; false when the stream ends or fails first.
    bool readFully(char *data, qint64 size);

private:
    QIODevice &m_in;
    z_stream m_zs{};
    bool m_ok = false;
    bool m_ended = false;
    char m_buffer[kInputBlock];
};
