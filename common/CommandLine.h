#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Command lines in the Windows form the system builds them in: one text, program first, words
// separated by blanks, double quotes around words with blanks. They are split here and the
// program is started directly, never through a shell, so no text in them can run as a command.

// Splits a command line as Windows' own splitter does. The program name ends at the first blank
// outside double quotes, and its quotes are simply removed. In the arguments 2n backslashes
// before a double quote give n backslashes and the quote opens or closes quoting, 2n+1 give n
// backslashes and a literal quote, "" inside quotes gives a literal quote, and backslashes
// before anything else stay as they are.
QStringList SplitCommandLine(const QString &commandLine);

// The executable file a program name stands for: a name with a '/' as it is, otherwise the first
// match in the program folder and then in $PATH (never the current folder). A trailing ".exe"
// that names no file is dropped. Empty when there is no such executable file.
QString FindProgram(const QString &program);

// Starts the program with the arguments and waits without a time limit for it to end. Its input
// is /dev/null and its output goes to our standard error, as a program with its own console
// would neither read nor write ours. Answers the exit code (128 + the signal number when a
// signal ended it), or nothing when the program could not be started. The program gets our
// environment, or the one given.
std::optional<int> RunProgram(const QString &program, const QStringList &arguments);
std::optional<int> RunProgram(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment);

// SplitCommandLine, then RunProgram. Nothing for an empty command line.
std::optional<int> RunCommandLine(const QString &commandLine);
