#pragma once

#include <QString>

// One line of standard input without its line end (UTF-8), for texts such as passwords that
// must not appear on a command line.
QString readInputLine();

// Whether GBK holds every character of the text; the others would silently become '?'.
bool fitsGbk(const QString &text);
