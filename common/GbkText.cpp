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

} // namespace

namespace GbkText {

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
