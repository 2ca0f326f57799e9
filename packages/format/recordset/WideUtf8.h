#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// UTF-8 that also spells an unpaired surrogate, as three bytes, so that a UTF-16 record-set file
// that holds one reads with its values as they are: the reader works on UTF-8 bytes only.
QByteArray toWideUtf8(QStringView text);
// The characters of what toWideUtf8() made.
QString fromWideUtf8(QByteArrayView bytes);
