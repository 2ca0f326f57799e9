/*
 * Decides whether bytes are valid UTF-8 in one pass from the start. An SSE2 loop skips
 * sixteen-byte chunks that have no high bit set, and single ASCII bytes are then stepped over one
 * at a time. Each run of non-ASCII bytes is checked sequence by sequence, by the range of its lead
 * byte and of its second byte. The first bad byte or cut-short sequence returns false; reaching
 * the end returns true, so empty text is valid.
 */
#include "packages/format/recordset/Utf8Check.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isContinuation(unsigned char c)
{
    // Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
    return (c & 0xC0) == 0x80;
}

} // namespace

bool isValidUtf8Text(QByteArrayView text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        while (i + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            // The mask gathers the top bit of each of the 16 bytes; for example, a mask of 0b1000
            // makes ctz give 3, so i moves to the first non-ASCII byte. Fewer than 16 remaining
            // bytes fall through to the byte loop.
            const int high = _mm_movemask_epi8(chunk);
            if (high == 0) {
                i += 16;
                continue;
            }
            i += __builtin_ctz(static_cast<unsigned>(high));
            break;
        }
#endif
        if (i >= size)
            break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // A run of characters outside ASCII, one sequence after the other.
        while (i < size && s[i] >= 0x80) {
            const unsigned char c = s[i];
            // Bytes 0x80 to 0xBF are continuations with no lead, and 0xC0 and 0xC1 could only
            // encode values below 0x80.
            if (c < 0xC2) // a continuation byte, or the lead of an overlong two-byte form
                return false;
            if (c < 0xE0) {
                if (i + 1 >= size || !isContinuation(s[i + 1]))
                    return false;
                i += 2;
            } else if (c < 0xF0) {
                if (i + 2 >= size || !isContinuation(s[i + 1]) || !isContinuation(s[i + 2]))
                    return false;
                // E0 followed by a byte below A0 encodes less than U+0800; ED followed by A0 or
                // above encodes U+D800 to U+DFFF.
                if ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0)) // overlong, surrogate
                    return false;
                i += 3;
            } else {
                // Lead bytes F5 to FF would encode values above U+13FFFF.
                if (c > 0xF4 || i + 3 >= size || !isContinuation(s[i + 1]) || !isContinuation(s[i + 2])
                    || !isContinuation(s[i + 3]))
                    return false;
                // F0 followed by a byte below 90 encodes less than U+10000; F4 followed by 90 or
                // above exceeds U+10FFFF.
                if ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] >= 0x90)) // overlong, above U+10FFFF
                    return false;
                i += 4;
            }
        }
    }
    return true;
}
