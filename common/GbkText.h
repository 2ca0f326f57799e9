#pragma once

#include <QByteArray>
#include <QString>

// The system keeps text in files and digests as bytes of the Chinese ANSI code page. Qt 6 has
// no GBK codec of its own, so the conversion goes through glibc's iconv (GB18030 for reading,
// a superset of GBK, so every GBK byte string decodes).
namespace GbkText {

// Encodes to GBK. A character GBK cannot hold becomes '?', as the Windows conversion does.
QByteArray encode(const QString &text);

// Appends the GBK bytes of 'text' to 'out', exactly as encode() gives them, for bulk text such
// as a data file's markup and values: ASCII is copied and every other character looked up in a
// table of the Basic Multilingual Plane that is made once, so no conversion is opened per call.
void appendEncoded(QByteArray &out, QStringView text);

// Decodes GBK (or GB18030) bytes. The single byte 0x80 is the euro sign, as code page 936 (and
// encode()) writes it; any other invalid byte becomes U+FFFD; decoding never fails.
QString decode(const QByteArray &bytes);

} // namespace GbkText
