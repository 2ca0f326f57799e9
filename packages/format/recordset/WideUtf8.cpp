/*
 * Converts between UTF-16 text and a UTF-8 byte form that keeps unpaired surrogates. toWideUtf8
 * joins each valid high/low pair into one code point and writes every other unit, lone surrogates
 * included, in the ordinary one- to four-byte layout. fromWideUtf8 reverses this: it picks the
 * length from the lead byte and splits four-byte forms back into a surrogate pair.
 */
#include "packages/format/recordset/WideUtf8.h"

QByteArray toWideUtf8(QStringView text)
{
    QByteArray out;
    // Three bytes per UTF-16 unit is the most any unit needs; a surrogate pair takes four bytes
    // for two units.
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A high surrogate with no low surrogate after it, or a lone low surrogate, falls through
        // to the three-byte branch; for example, U+D800 becomes ED A0 80.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text.at(++i).unicode());
        if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (c < 0x800) {
            out.append(static_cast<char>(0xC0 | (c >> 6)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(static_cast<char>(0xE0 | (c >> 12)));
            out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.append(static_cast<char>(0xF0 | (c >> 18)));
            out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

QString fromWideUtf8(QByteArrayView bytes)
{
    QString out;
    // No sequence yields more UTF-16 units than it has bytes: four bytes give two units.
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        // Returns the six payload bits of the k-th byte after the lead. Only the lead byte's range
        // picks the length; the continuation bytes themselves are not checked.
        const auto next = [&](qsizetype k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes.at(i + k)) & 0x3F); };
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            i += 1;
        } else if (b < 0xE0) {
            out.append(QChar(static_cast<char16_t>(((b & 0x1F) << 6) | next(1))));
            i += 2;
        } else if (b < 0xF0) {
            // For example, E4 B8 AD gives (4<<12)|(0x38<<6)|0x2D = 0x4E2D.
            out.append(QChar(static_cast<char16_t>(((b & 0x0F) << 12) | (next(1) << 6) | next(2))));
            i += 3;
        } else {
            // For example, F0 9F 98 80 gives 0x1F600, which is appended as D83D DE00.
            const char32_t code = ((b & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
            i += 4;
        }
    }
    return out;
}
