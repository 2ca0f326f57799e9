#pragma once

#include <QString>

// The text as UTF-16 code units, each written as four upper-case hexadecimal digits
// ("ad" -> "00610064"); a character outside the Basic Multilingual Plane gives two groups.
QString StrtoUnicode(const QString &text);

// The form the web application's login address takes its values in: "\u" before each group of
// StrtoUnicode ("admin" -> "\u0061\u0064\u006D\u0069\u006E").
QString UnicodeEscaped(const QString &text);
