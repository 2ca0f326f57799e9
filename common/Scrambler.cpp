/*
 * Scrambles and unscrambles bytes with one routine that adds or subtracts a running offset. The
 * offset is seeded from the input's length and advanced by the position at each byte, so each
 * direction undoes the other.
 */
#include "common/Scrambler.h"

namespace {

// direction +1 unscrambles, -1 scrambles.
QByteArray shift(const QByteArray &input, int direction)
{
    QByteArray out(input.size(), Qt::Uninitialized);
    int k = static_cast<int>((input.size() + kScrambleOffset) % kScrambleModulus);
    for (qsizetype i = 0; i < input.size(); ++i) {
        k = static_cast<int>((k + i + 1) % kScrambleModulus);
        const int b = static_cast<unsigned char>(input[i]);
        // Adding 256 keeps the sum non-negative when the offset is subtracted.
        out[i] = static_cast<char>(static_cast<unsigned char>((b + direction * k + 256) % 256));
    }
    return out;
}

} // namespace

QByteArray ScrambleText(const QByteArray &plain)
{
    return shift(plain, -1);
}

QByteArray UnscrambleText(const QByteArray &stored)
{
    return shift(stored, +1);
}
