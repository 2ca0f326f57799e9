#pragma once

#include <QString>

// Small helpers every window uses.

// Blocks the calling thread for the given time; window messages are not processed meanwhile.
// A negative time does not wait.
void Delay(int milliseconds);

// A newly generated GUID: upper-case hexadecimal with hyphens, without braces (36 characters).
QString NewGuidText();

// True when the whole text is one decimal floating-point number: blanks (spaces only) around
// it, an optional sign, digits with at most one '.' (at least one digit), an optional exponent
// "e"/"E" with optional sign and at least one digit. "inf", "nan", hexadecimal, thousands
// separators, tabs and numbers beyond the range of a double are refused.
bool IsNumber(const QString &text);
