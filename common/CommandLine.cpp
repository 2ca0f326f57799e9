/*
 * Splits command lines into words and runs programs, finding them by path or in the application
 * folder and then on PATH. SplitCommandLine treats the program name apart from the arguments and
 * applies backslash-and-quote rules to the arguments; SplitPlainCommandLine knows only quotes and
 * blanks. RunProgramWithLimits does the real work. It starts a QProcess with no input and
 * forwarded output, and in the child it turns the standard output into the standard error and
 * resets the signals. It then waits, in 50 ms slices when a timeout or a progress sink is given,
 * and kills the program on cancel or expiry. RunProgram, RunCommandLine, RunHiddenWithExitCode and
 * RunHidden are wrappers over it, and StartProgramDetached starts a program without waiting and
 * returns its process id.
 */
#include "common/CommandLine.h"

#include "common/ProgressSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

bool isBlank(QChar c)
{
    // Only space and tab separate words; a newline is an ordinary character.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The file itself, else the same name without a trailing ".exe".
QString executableNamed(const QString &path)
{
    if (isExecutableFile(path))
        return path;
    // The suffix check ignores case: for "tool.EXE" that does not exist, an executable "tool" is
    // returned.
    if (path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && isExecutableFile(path.chopped(4)))
        return path.chopped(4);
    return {};
}

} // namespace

QStringList SplitCommandLine(const QString &commandLine)
{
    QStringList words;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    // Leading blanks are skipped; an empty or all-blank line gives an empty list.
    while (i < n && isBlank(commandLine[i]))
        ++i;
    if (i >= n)
        return words;

    // The program name: quotes only switch blanks on and off, backslashes mean nothing.
    QString program;
    bool inQuotes = false;
    // Example: `"my tool"x arg` gives the program name `my toolx`, and `C:\a\b` stays as it is.
    for (; i < n && (inQuotes || !isBlank(commandLine[i])); ++i) {
        if (commandLine[i] == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else
            program += commandLine[i];
    }
    words << program;

    for (;;) {
        while (i < n && isBlank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        QString word;
        inQuotes = false;
        while (i < n && (inQuotes || !isBlank(commandLine[i]))) {
            // A run of backslashes is counted first, and its meaning depends on what follows it.
            qsizetype backslashes = 0;
            while (i < n && commandLine[i] == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            if (i < n && commandLine[i] == QLatin1Char('"')) {
                // Before a quote, 2n backslashes give n backslashes and the quote switches
                // quoting, while 2n+1 give n and a literal quote. For example, `a\\\"b` becomes
                // `a\"b`.
                word += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1) {
                    word += QLatin1Char('"');
                    ++i;
                } else if (inQuotes && i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
                    word += QLatin1Char('"');
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            // Backslashes not followed by a quote are kept as typed; the character after them, if
            // any, is taken on the next pass of the loop.
            word += QString(backslashes, QLatin1Char('\\'));
            if (backslashes == 0) {
                word += commandLine[i];
                ++i;
            }
        }
        // A word that was only quotes, such as `""`, is kept as an empty argument.
        words << word;
    }
    return words;
}

QString FindProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    // A name with a slash is used as a path, relative or not, and is never searched for.
    if (program.contains(QLatin1Char('/')))
        return executableNamed(program);
    QStringList folders;
    if (QCoreApplication::instance() != nullptr)
        folders << QCoreApplication::applicationDirPath();
    const QString path = qEnvironmentVariable("PATH");
    // Empty PATH entries are dropped here.
    for (const QString &folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder;
    for (const QString &folder : folders) {
        // A relative entry of PATH would mean the current folder in disguise.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString found = executableNamed(folder + QLatin1Char('/') + program);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

namespace {

// Runs in the child between fork and exec, so only async-signal-safe calls: the output joins
// our diagnostics, never our data, and the child starts with no blocked and no ignored signals,
// whatever Qt or the program set up here.
void prepareChild()
{
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &standard, nullptr); // SIGKILL and SIGSTOP refuse; nothing to undo
}

// How often a limited wait looks at the clock and the cancel button.
constexpr int kWaitSliceMs = 50;

ProgramOutcome ended(ProgramOutcome::Ending ending, int exitCode = -1)
{
    return ProgramOutcome{ending, exitCode};
}

} // namespace

ProgramOutcome RunProgramWithLimits(const QString &program, const QStringList &arguments,
                                    const std::optional<QProcessEnvironment> &environment,
                                    const ProgramLimits &limits)
{
    const QString path = FindProgram(program);
    // A program that cannot be found, or that fails to start, gives the default outcome, which
    // RunHidden reads as not started.
    if (path.isEmpty())
        return {};
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (environment)
        process.setProcessEnvironment(*environment);
    // No input from our terminal; the outputs are ours (prepareChild turns the standard output
    // into our standard error).
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier(prepareChild);
    process.start();
    if (!process.waitForStarted(-1))
        return {};

    // Without a timeout or a progress sink, the loop waits once with no limit. Otherwise it wakes
    // every 50 ms: with a 2 s timeout and no sink, about 40 slices pass before the kill.
    const bool limited = limits.timeout.count() > 0 || limits.progress != nullptr;
    const QDeadlineTimer deadline = limits.timeout.count() > 0
        ? QDeadlineTimer(limits.timeout)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    while (process.state() != QProcess::NotRunning) {
        // waitForFinished also answers false for a program that has just ended.
        if (process.waitForFinished(limited ? kWaitSliceMs : -1))
            break;
        if (process.state() == QProcess::NotRunning)
            break;
        // Cancellation is checked before the deadline, so when both apply the outcome is
        // Cancelled.
        std::optional<ProgramOutcome::Ending> stop;
        if (limits.progress != nullptr) {
            limits.progress->processEvents();
            if (limits.progress->cancelled())
                stop = ProgramOutcome::Ending::Cancelled;
        }
        if (!stop && deadline.hasExpired())
            stop = ProgramOutcome::Ending::TimedOut;
        if (stop) {
            process.kill();
            // Waits for the killed program to end so that none is left running when the QProcess
            // goes away; the outcome carries exit code -1.
            process.waitForFinished(-1);
            return ended(*stop);
        }
    }
    // Qt gives the signal's number as the exit code of a program a signal ended.
    if (process.exitStatus() == QProcess::CrashExit)
        return ended(ProgramOutcome::Ending::Exited, 128 + process.exitCode());
    return ended(ProgramOutcome::Ending::Exited, process.exitCode());
}

namespace {

std::optional<int> exitCodeOf(const ProgramOutcome &outcome)
{
    // A cancelled or timed-out run gives no exit code; any exit, including 128 plus a signal
    // number, gives one.
    if (outcome.ending != ProgramOutcome::Ending::Exited)
        return std::nullopt;
    return outcome.exitCode;
}

} // namespace

std::optional<int> RunProgram(const QString &program, const QStringList &arguments)
{
    // With no environment the program inherits ours, and with no limits the wait has no end.
    return exitCodeOf(RunProgramWithLimits(program, arguments, std::nullopt, {}));
}

std::optional<int> RunProgram(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment)
{
    return exitCodeOf(RunProgramWithLimits(program, arguments, environment, {}));
}

std::optional<int> RunCommandLine(const QString &commandLine)
{
    QStringList words = SplitCommandLine(commandLine);
    if (words.isEmpty())
        return std::nullopt;
    // The first word is the program and the rest are its arguments, split by SplitCommandLine's
    // rules.
    const QString program = words.takeFirst();
    return RunProgram(program, words);
}

QStringList SplitPlainCommandLine(const QString &commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        // Example: `a "b c" ""` gives `a`, `b c` and an empty argument, because a quote alone is
        // enough to start an argument; backslashes are plain characters.
        if (c == u'"') {
            inArgument = true;
            if (quoted && i + 1 < commandLine.size() && commandLine.at(i + 1) == u'"') {
                current += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && isBlank(c)) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

ProgramOutcome RunHiddenWithExitCode(const QString &CommandLine, const ProgramLimits &limits,
                                     const HiddenStartSetup &setup)
{
    QStringList words = SplitPlainCommandLine(CommandLine);
    if (words.isEmpty())
        return {};
    const QString program = FindProgram(words.takeFirst());
    if (program.isEmpty())
        return {};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The setup is given the resolved program, the remaining words and an environment copied from
    // the system, before the program runs.
    if (setup)
        setup(program, words, environment);
    return RunProgramWithLimits(program, words, environment, limits);
}

bool RunHidden(const QString &CommandLine, const HiddenStartSetup &setup)
{
    // Only a program that cannot be started counts as a failure; its exit code is not examined.
    return RunHiddenWithExitCode(CommandLine, {}, setup).started();
}

std::optional<qint64> StartProgramDetached(const QString &program, const QStringList &arguments,
                                           const DetachedStart &options)
{
    const QString path = FindProgram(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    if (options.environment)
        process.setProcessEnvironment(*options.environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.outputFile.isEmpty()) {
        // Standard output and standard error are both appended to the same file.
        process.setStandardOutputFile(options.outputFile, QIODevice::Append);
        process.setStandardErrorFile(options.outputFile, QIODevice::Append);
    }
    qint64 pid = 0;
    // Returns the started process's id without waiting for it.
    if (!process.startDetached(&pid))
        return std::nullopt;
    return pid;
}
