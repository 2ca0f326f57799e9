#pragma once

#include <QtGlobal>

#include <zlib.h>

class QIODevice;

// Streaming zlib (RFC 1950) over a QIODevice in fixed blocks, so that archives of any size move
// through a few kilobytes of memory.

class ZlibDeflater
{
public:
    // Output leaves in blocks of this size.
    static constexpr int kOutputBlock = 65536;

    ZlibDeflater(QIODevice &out, int zlibLevel);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater &) = delete;
    ZlibDeflater &operator=(const ZlibDeflater &) = delete;

    // False when the device refused the compressed bytes.
    bool write(const char *data, qint64 size);
    // Ends the stream (Adler-32 trailer); false on a write failure.
    bool finish();
    bool ok() const { return m_ok; }

private:
    bool pump(int flush);

    QIODevice &m_out;
    z_stream m_zs{};
    bool m_ok = false;
    bool m_finished = false;
    char m_buffer[kOutputBlock];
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
