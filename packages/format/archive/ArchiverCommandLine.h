#pragma once

#include <QString>
#include <QStringList>

// Splits a command line the way the archiver reads its own: blanks (spaces and tabs) separate
// arguments, a double quote starts or ends a quoted stretch in which blanks are ordinary, and a
// backslash is an ordinary character. The system ends the archiver's target folder in "\"
// inside quotes ("C:\x\"), which the general Windows splitter would read as an escaped quote.
// Two double quotes inside a quoted stretch stand for one double quote.
QStringList SplitArchiverCommandLine(const QString &commandLine);
