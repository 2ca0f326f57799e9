#include "packages/format/archive/ZlibStreams.h"

#include <QIODevice>

#include <algorithm>

namespace {

// zlib counts in uInt; the blocks handed to it never exceed this.
constexpr qint64 kMaxChunk = 1 << 30;

} // namespace

ZlibDeflater::ZlibDeflater(QIODevice &out, int zlibLevel)
    : m_out(out)
{
    m_ok = deflateInit(&m_zs, zlibLevel) == Z_OK;
}

ZlibDeflater::~ZlibDeflater()
{
    deflateEnd(&m_zs);
}

bool ZlibDeflater::pump(int flush)
{
    // Runs deflate until it has taken all input (and, when finishing, emitted the trailer).
    for (;;) {
        m_zs.next_out = reinterpret_cast<Bytef *>(m_buffer);
        m_zs.avail_out = kOutputBlock;
        const int rc = deflate(&m_zs, flush);
        if (rc == Z_STREAM_ERROR)
            return m_ok = false;
        const qint64 produced = kOutputBlock - qint64(m_zs.avail_out);
        if (produced > 0 && m_out.write(m_buffer, produced) != produced)
            return m_ok = false;
        if (flush == Z_FINISH) {
            if (rc == Z_STREAM_END)
                return true;
        } else if (m_zs.avail_in == 0 && m_zs.avail_out != 0) {
            return true;
        }
    }
}

bool ZlibDeflater::write(const char *data, qint64 size)
{
    if (!m_ok || m_finished)
        return false;
    while (size > 0) {
        const qint64 chunk = std::min(size, kMaxChunk);
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_zs.avail_in = uInt(chunk);
        if (!pump(Z_NO_FLUSH))
            return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool ZlibDeflater::finish()
{
    if (!m_ok || m_finished)
        return false;
    m_finished = true;
    m_zs.next_in = nullptr;
    m_zs.avail_in = 0;
    return pump(Z_FINISH);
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
