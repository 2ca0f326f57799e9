#include "common/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

bool isBlank(QChar c)
{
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
    if (path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && isExecutableFile(path.chopped(4)))
        return path.chopped(4);
    return {};
}

class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // No input from our terminal; the output joins our diagnostics, never our data.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        // The child starts with no blocked and no ignored signals, whatever Qt set up here.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings &) = delete;
    SpawnSettings &operator=(const SpawnSettings &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

QStringList SplitCommandLine(const QString &commandLine)
{
    QStringList words;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n && isBlank(commandLine[i]))
        ++i;
    if (i >= n)
        return words;

    // The program name: quotes only switch blanks on and off, backslashes mean nothing.
    QString program;
    bool inQuotes = false;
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
            qsizetype backslashes = 0;
            while (i < n && commandLine[i] == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            if (i < n && commandLine[i] == QLatin1Char('"')) {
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
            word += QString(backslashes, QLatin1Char('\\'));
            if (backslashes == 0) {
                word += commandLine[i];
                ++i;
            }
        }
        words << word;
    }
    return words;
}

QString FindProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(QLatin1Char('/')))
        return executableNamed(program);
    QStringList folders;
    if (QCoreApplication::instance() != nullptr)
        folders << QCoreApplication::applicationDirPath();
    const QString path = qEnvironmentVariable("PATH");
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

// Pointers into the strings, ended by a null pointer, as execve wants them.
std::vector<char *> nullTerminated(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (QByteArray &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::optional<int> spawnAndWait(const QString &program, const QStringList &arguments,
                                const QProcessEnvironment *environment)
{
    const QString path = FindProgram(program);
    if (path.isEmpty())
        return std::nullopt;
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv = nullTerminated(storage);
    std::vector<QByteArray> envStorage;
    std::vector<char *> envp;
    if (environment != nullptr) {
        for (const QString &entry : environment->toStringList())
            envStorage.push_back(entry.toLocal8Bit());
        envp = nullTerminated(envStorage);
    }

    SpawnSettings settings;
    pid_t pid = 0;
    if (posix_spawn(&pid, storage.front().constData(), &settings.actions, &settings.attributes,
                    argv.data(), environment != nullptr ? envp.data() : environ)
        != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return std::nullopt;
}

} // namespace

std::optional<int> RunProgram(const QString &program, const QStringList &arguments)
{
    return spawnAndWait(program, arguments, nullptr);
}

std::optional<int> RunProgram(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment)
{
    return spawnAndWait(program, arguments, &environment);
}

std::optional<int> RunCommandLine(const QString &commandLine)
{
    QStringList words = SplitCommandLine(commandLine);
    if (words.isEmpty())
        return std::nullopt;
    const QString program = words.takeFirst();
    return RunProgram(program, words);
}
