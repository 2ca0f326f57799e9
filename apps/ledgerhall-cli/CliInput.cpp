/*
 * Reads standard input as one line or as all its bytes, and checks whether a text survives a round
 * trip through GBK.
 */
#include "apps/ledgerhall-cli/CliInput.h"

#include "common/GbkText.h"

#include <QByteArray>

#include <cstdio>

QString readInputLine()
{
    QByteArray line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line.append(static_cast<char>(c));
    // The carriage return of a Windows line end is dropped as well.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QByteArray readInputBytes()
{
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin); n > 0;
         n = std::fread(buffer, 1, sizeof buffer, stdin))
        bytes.append(buffer, static_cast<qsizetype>(n));
    return bytes;
}

bool fitsGbk(const QString &text)
{
    // A character GBK lacks comes back changed after encoding and decoding, so the comparison
    // fails.
    return GbkText::decode(GbkText::encode(text)) == text;
}
