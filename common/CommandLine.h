#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class IProgressSink;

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
// would neither read nor write ours; it starts with default signal handling and no blocked
// signals. Answers the exit code (128 + the signal number when a signal ended it), or nothing
// when the program could not be started. The program gets our environment, or the one given.
std::optional<int> RunProgram(const QString &program, const QStringList &arguments);
std::optional<int> RunProgram(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment);

// SplitCommandLine, then RunProgram. Nothing for an empty command line.
std::optional<int> RunCommandLine(const QString &commandLine);

// How a started program ended.
struct ProgramOutcome
{
    enum class Ending { NotStarted, Exited, TimedOut, Cancelled };

    Ending ending = Ending::NotStarted;
    // When it exited: its own exit code, or 128 + the number of the signal that ended it.
    int exitCode = -1;

    bool started() const { return ending != Ending::NotStarted; }
    // It ended by itself with exit code 0: the only outcome a caller may take for "done".
    bool succeeded() const { return ending == Ending::Exited && exitCode == 0; }
};

// What may end the wait for a program early. After the time-out, or once the sink answers
// cancelled(), the program is killed (SIGKILL) and reaped. While waiting, the sink gets
// processEvents() every few milliseconds, so a window on the waiting thread keeps painting.
struct ProgramLimits
{
    std::chrono::milliseconds timeout{0}; // zero: no time limit
    IProgressSink *progress = nullptr;
};

// RunProgram with limits, answering how the program ended. The program gets our environment,
// or the one given.
ProgramOutcome RunProgramWithLimits(const QString &program, const QStringList &arguments,
                                    const std::optional<QProcessEnvironment> &environment,
                                    const ProgramLimits &limits);

// Splits a command line with backslashes as ordinary characters: blanks (spaces and tabs)
// separate words, a double quote starts or ends a quoted stretch in which blanks are ordinary,
// and two double quotes inside a quoted stretch stand for one. This is how the programs started
// hidden read their command lines; the system ends target folders there in "\" inside quotes
// ("C:\x\"), which SplitCommandLine would read as an escaped quote.
QStringList SplitPlainCommandLine(const QString &commandLine);

// Lets the caller of a hidden start adjust it once the program is found: the program's path,
// the words after it and the child's environment (our own, to be changed here). The archiver,
// for one, takes its password from the environment instead of its command line
// (packages/format/archive/ArchiverCommandLine.h).
using HiddenStartSetup = std::function<void(const QString &programPath, QStringList &arguments,
                                            QProcessEnvironment &environment)>;

// Starts the program of a command line (read by SplitPlainCommandLine, found by FindProgram),
// without a shell and without a window, and waits until it ends. False only when the program
// cannot be started; its exit code is not examined.
bool RunHidden(const QString &CommandLine, const HiddenStartSetup &setup = {});
// The same, answering how the program ended, so that a caller can check its exit code, and
// with limits on the wait.
ProgramOutcome RunHiddenWithExitCode(const QString &CommandLine, const ProgramLimits &limits = {},
                                     const HiddenStartSetup &setup = {});

// How a program is started that we do not wait for (a browser, the system tools started by
// the launcher): its working folder (empty: ours), its environment (nothing: ours) and a file
// its standard output and error are appended to (empty: ours).
struct DetachedStart
{
    QString workingFolder;
    std::optional<QProcessEnvironment> environment;
    QString outputFile;
};

// Starts the program (found by FindProgram) without a shell and without waiting; it runs on
// when we end and is never our zombie. Descriptors we hold without close-on-exec are inherited
// (the password channel of common/SecretArgument.h). Answers the started program's process
// id, or nothing when it could not be started.
std::optional<qint64> StartProgramDetached(const QString &program, const QStringList &arguments,
                                           const DetachedStart &options = {});
