#include "packages/format/archive/ZlibStreams.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <limits>

namespace {

// zlib counts in uInt; the blocks handed to it never exceed this.
constexpr qint64 kMaxChunk = 1 << 30;

} // namespace

DeflateRun::DeflateRun(QIODevice &out, int zlibLevel)
    : m_out(out), m_adler(quint32(adler32(0, nullptr, 0))), m_buffer(new char[kOutputBlock])
{
    // Negative window bits: raw deflate, the wrapper is ZlibStreamWriter's.
    m_ok = deflateInit2(&m_zs, zlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

DeflateRun::~DeflateRun()
{
    deflateEnd(&m_zs);
}

void DeflateRun::count(const char *data, qint64 size)
{
    m_adler = quint32(adler32_z(m_adler, reinterpret_cast<const Bytef *>(data), size_t(size)));
    m_length += size;
}

bool DeflateRun::pump(int flush)
{
    // Runs deflate until it has taken all input (and, when flushing, emitted everything).
    for (;;) {
        m_zs.next_out = reinterpret_cast<Bytef *>(m_buffer.get());
        m_zs.avail_out = kOutputBlock;
        const int rc = deflate(&m_zs, flush);
        if (rc == Z_STREAM_ERROR)
            return m_ok = false;
        const qint64 produced = kOutputBlock - qint64(m_zs.avail_out);
        if (produced > 0 && m_out.write(m_buffer.get(), produced) != produced)
            return m_ok = false;
        if (flush == Z_FINISH) {
            if (rc == Z_STREAM_END)
                return true;
        } else if (m_zs.avail_in == 0 && m_zs.avail_out != 0) {
            return true;
        }
    }
}

bool DeflateRun::write(const char *data, qint64 size)
{
    if (!m_ok)
        return false;
    if (m_needsReset) {
        deflateReset(&m_zs);
        m_needsReset = false;
    }
    count(data, size);
    while (size > 0) {
        const qint64 chunk = std::min(size, kMaxChunk);
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_zs.avail_in = uInt(chunk);
        if (!pump(Z_NO_FLUSH))
            return false;
        m_pending = true;
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool DeflateRun::writeStored(const char *data, qint64 size)
{
    if (!close())
        return false;
    count(data, size);
    // A stored block: the header bits 000 (not final, stored) padded to the byte, then LEN and
    // its complement NLEN, little-endian, then at most 65535 bytes.
    constexpr qint64 kMostPerBlock = 65535;
    while (size > 0) {
        const quint16 len = quint16(std::min(size, kMostPerBlock));
        const quint16 nlen = quint16(~len);
        const char header[5] = {0, char(len & 0xff), char(len >> 8), char(nlen & 0xff), char(nlen >> 8)};
        if (m_out.write(header, 5) != 5 || m_out.write(data, len) != len)
            return m_ok = false;
        data += len;
        size -= len;
    }
    // The decompressor now holds bytes deflate's window lacks: the next match must not reach
    // back over them.
    m_needsReset = true;
    return true;
}

bool DeflateRun::close()
{
    if (!m_ok)
        return false;
    if (!m_pending)
        return true;
    m_zs.next_in = nullptr;
    m_zs.avail_in = 0;
    // A sync flush ends on a byte boundary with an empty stored block, never a final one.
    if (!pump(Z_SYNC_FLUSH))
        return false;
    m_pending = false;
    return true;
}

bool DeflateRun::finish()
{
    if (!m_ok)
        return false;
    if (m_needsReset) {
        deflateReset(&m_zs);
        m_needsReset = false;
    }
    m_zs.next_in = nullptr;
    m_zs.avail_in = 0;
    m_pending = false;
    return pump(Z_FINISH);
}

void DeflateRun::restart()
{
    m_needsReset = true;
    m_pending = false;
    m_adler = quint32(adler32(0, nullptr, 0));
    m_length = 0;
}

namespace {

// The two header bytes zlib writes for a level (RFC 1950: CMF, then FLG with the level class
// and the check bits).
QByteArray ZlibHeader(int zlibLevel)
{
    const int level = zlibLevel == Z_DEFAULT_COMPRESSION ? 6 : zlibLevel;
    const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8;
    header |= levelClass << 6;
    header += 31 - header % 31;
    const char bytes[2] = {char(header >> 8), char(header & 0xff)};
    return QByteArray(bytes, 2);
}

} // namespace

ZlibStreamWriter::ZlibStreamWriter(QIODevice &out, int zlibLevel)
    : m_out(out), m_run(out, zlibLevel), m_adler(quint32(adler32(0, nullptr, 0)))
{
    const QByteArray header = ZlibHeader(zlibLevel);
    m_ok = m_out.write(header) == header.size();
}

void ZlibStreamWriter::fold(quint32 adler, qint64 length)
{
    m_adler = quint32(adler32_combine64(m_adler, adler, length));
}

bool ZlibStreamWriter::append(QIODevice &runBytes, quint32 adler, qint64 length)
{
    return append(runBytes, 0, -1, adler, length);
}

bool ZlibStreamWriter::append(QIODevice &runBytes, qint64 offset, qint64 size, quint32 adler, qint64 length)
{
    if (!ok() || !m_run.close())
        return m_ok = false;
    fold(m_run.adler(), m_run.length());
    m_run.restart();
    if (!runBytes.seek(offset))
        return m_ok = false;
    // One block for every run joined: an archive joins thousands of small ones.
    if (!m_copyBlock)
        m_copyBlock.reset(new char[DeflateRun::kOutputBlock]);
    char *const block = m_copyBlock.get();
    // A negative size: the run reaches to the end of the device.
    qint64 left = size < 0 ? std::numeric_limits<qint64>::max() : size;
    while (left > 0) {
        const qint64 got = runBytes.read(block, std::min<qint64>(left, DeflateRun::kOutputBlock));
        if (got < 0 || (got == 0 && size >= 0))
            return m_ok = false;
        if (got == 0)
            break;
        if (m_out.write(block, got) != got)
            return m_ok = false;
        left -= got;
    }
    fold(adler, length);
    return true;
}

bool ZlibStreamWriter::finish()
{
    if (!ok() || !m_run.finish())
        return m_ok = false;
    fold(m_run.adler(), m_run.length());
    const char trailer[4] = {char(m_adler >> 24), char((m_adler >> 16) & 0xff),
                             char((m_adler >> 8) & 0xff), char(m_adler & 0xff)};
    return m_out.write(trailer, 4) == 4;
}

ZlibInflater::ZlibInflater(QIODevice &in)
    : m_in(in)
{
    m_ok = inflateInit(&m_zs) == Z_OK;
}

ZlibInflater::~ZlibInflater()
{
    inflateEnd(&m_zs);
}

qint64 ZlibInflater::read(char *data, qint64 maxSize)
{
    if (!m_ok)
        return -1;
    if (m_ended || maxSize <= 0)
        return 0;
    m_zs.next_out = reinterpret_cast<Bytef *>(data);
    m_zs.avail_out = uInt(std::min(maxSize, kMaxChunk));
    const uInt wanted = m_zs.avail_out;
    while (m_zs.avail_out > 0) {
        if (m_zs.avail_in == 0) {
            const qint64 got = m_in.read(m_buffer, kInputBlock);
            if (got <= 0) {
                // The input ended (or failed) before the stream did: a cut-off archive.
                m_ok = false;
                return -1;
            }
            m_zs.next_in = reinterpret_cast<Bytef *>(m_buffer);
            m_zs.avail_in = uInt(got);
        }
        const int rc = inflate(&m_zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            m_ok = false;
            return -1;
        }
    }
    return qint64(wanted - m_zs.avail_out);
}

bool ZlibInflater::readFully(char *data, qint64 size)
{
    while (size > 0) {
        const qint64 got = read(data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}
