#pragma once

#include <QByteArray>
#include <QString>

// MD5 digests as the system stores them for passwords: 32 lower-case hexadecimal characters,
// the digest bytes in order, high nibble first. Comparisons of digests are exact, so a digest
// kept in upper case never matches.
class TMd5Digest
{
public:
    // The digest of the text's GBK bytes (a character GBK cannot hold counts as '?', as the
    // Windows conversion made it when the stored digests were written).
    static QString DigestText(const QString &text);
    // The digest of the bytes themselves.
    static QString DigestBytes(const QByteArray &bytes);
};
