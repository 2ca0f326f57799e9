#pragma once

#include <QByteArray>
#include <QString>

// One line of standard input without its line end (UTF-8), for texts such as passwords that
// must not appear on a command line.
QString readInputLine();

// All of standard input, byte for byte (a scrambled value may hold any byte, line ends too).
QByteArray readInputBytes();

// Whether GBK holds every character of the text; the others would silently become '?'.
bool fitsGbk(const QString &text);
