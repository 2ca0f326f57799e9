#pragma once

#include <QString>
#include <QStringList>

// Splits a command line the way the system's command lines are written: blanks (spaces and
// tabs) separate arguments, a double quote starts or ends a quoted stretch in which blanks are
// ordinary, and a backslash is an ordinary character, so that a quoted folder ending in "\"
// stays one argument. Two double quotes inside a quoted stretch stand for one double quote.
QStringList SplitCommandLine(const QString &commandLine);
