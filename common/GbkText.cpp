#include "common/GbkText.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

class Converter
{
public:
    Converter(const char *to, const char *from) : m_handle(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

// What is written for an input unit the conversion refuses, given its first byte.
using Substitute = QByteArray (*)(const char *unit);

// Runs one conversion; 'substitute' is written for every input unit that cannot be converted
// and 'unitSize' input bytes are skipped for it.
QByteArray convert(const char *to, const char *from, const QByteArray &input,
                   Substitute substitute, size_t unitSize)
{
    Converter conv(to, from);
    if (!conv.valid() || input.isEmpty())
        return {};
    QByteArray out;
    out.reserve(input.size() * 2);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    std::vector<char> buffer(4096);
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(conv.handle(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated sequence at the end): substitute and skip one unit.
        out.append(substitute(in));
        const size_t skip = std::min(unitSize, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(conv.handle(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

QByteArray questionMark(const char *)
{
    return QByteArrayLiteral("?");
}

// Code page 936 writes the euro sign as the single byte 0x80, which GB18030 does not know (it
// spells the sign with two bytes); without this a value with a euro sign would not come back.
// Where 0x80 trails a lead byte it is part of a two-byte character and never reaches here.
QByteArray replacementOrEuro(const char *unit)
{
    return uchar(*unit) == 0x80 ? QByteArrayLiteral("\xE2\x82\xAC")
                                : QByteArrayLiteral("\xEF\xBF\xBD");
}

// GBK bytes of each character of the Basic Multilingual Plane from U+0080 on: the low 16 bits
// hold the bytes (first byte high), bit 16 says the character takes one byte only.
class BmpTable
{
public:
    BmpTable() : m_entries(0x10000 - 0x80, kQuestionMark)
    {
        Converter conv("GBK", "UTF-32LE");
        if (!conv.valid())
            return;
        for (uint c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue; // halves of a pair are looked at in pairs
            char *in = reinterpret_cast<char *>(&c);
            size_t inLeft = sizeof c;
            char bytes[8];
            char *outPtr = bytes;
            size_t outLeft = sizeof bytes;
            const size_t rc = iconv(conv.handle(), &in, &inLeft, &outPtr, &outLeft);
            iconv(conv.handle(), nullptr, nullptr, nullptr, nullptr);
            const size_t length = sizeof bytes - outLeft;
            if (rc == static_cast<size_t>(-1) || inLeft != 0)
                continue;
            if (length == 1)
                m_entries[c - 0x80] = kSingle | uchar(bytes[0]);
            else if (length == 2)
                m_entries[c - 0x80] = (uint(uchar(bytes[0])) << 8) | uchar(bytes[1]);
        }
    }

    uint operator[](char16_t c) const { return m_entries[c - 0x80]; }

    static constexpr uint kSingle = 0x10000;
    static constexpr uint kQuestionMark = kSingle | '?';

private:
    std::vector<uint> m_entries;
};

} // namespace

namespace GbkText {

void appendEncoded(QByteArray &out, QStringView text)
{
    static const BmpTable table;
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char *to = out.data() + start;
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    while (from < end) {
        const char16_t c = *from++;
        if (c < 0x80) {
            *to++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            // GBK holds no character beyond the plane, and a lone half is no character: one
            // '?' either way, a pair taken as one.
            if (c < 0xDC00 && from < end && *from >= 0xDC00 && *from < 0xE000)
                ++from;
            *to++ = '?';
            continue;
        }
        const uint entry = table[c];
        if (entry & BmpTable::kSingle) {
            *to++ = char(entry & 0xFF);
        } else {
            *to++ = char(entry >> 8);
            *to++ = char(entry & 0xFF);
        }
    }
    out.resize(to - out.constData());
}

QByteArray encode(const QString &text)
{
    // UTF-32 input lets one unconvertible character be skipped exactly.
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray input(reinterpret_cast<const char *>(ucs4.constData()),
                           ucs4.size() * static_cast<qsizetype>(sizeof(uint)));
    return convert("GBK", "UTF-32LE", input, &questionMark, 4);
}

QString decode(const QByteArray &bytes)
{
    const QByteArray utf8 = convert("UTF-8", "GB18030", bytes, &replacementOrEuro, 1);
    return QString::fromUtf8(utf8);
}

} // namespace GbkText
