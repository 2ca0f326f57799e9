/*
 * Hashes text, as its GBK bytes, or raw bytes into the lower-case hexadecimal MD5 text that stored
 * password digests use.
 */
#include "common/MD5_2.h"

#include "common/GbkText.h"

#include <QCryptographicHash>

QString TMd5Digest::DigestText(const QString &text)
{
    return DigestBytes(GbkText::encode(text));
}

QString TMd5Digest::DigestBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
