#include "FileCompress.h"

#include "ArchiverCommandLine.h"
#include "CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

const QString kArchiverName = QStringLiteral("qzv.qzv");
const QString kArchiverPasswordVariable = QStringLiteral("QZV_PASSWORD");

std::vector<char *> pointers(std::vector<QByteArray> &strings)
{
    std::vector<char *> result;
    result.reserve(strings.size() + 1);
    for (QByteArray &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // A hidden console: the program reads nothing, and what it prints joins our
        // diagnostics, never our data.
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

bool RunHidden(const QString &CommandLine)
{
    QStringList arguments = SplitArchiverCommandLine(CommandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = FindProgram(arguments.first());
    if (program.isEmpty())
        return false;

    // The archiver's password moves from its command line, which every user of the machine can
    // read in the process list, into its environment, which only its owner can.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kArchiverPasswordVariable);
    if (QFileInfo(program).fileName() == kArchiverName) {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            QString &argument = arguments[i];
            if (argument.size() > 3
                && argument.startsWith(QStringLiteral("-hp"), Qt::CaseInsensitive)) {
                environment.insert(kArchiverPasswordVariable, argument.mid(3));
                argument.truncate(3);
            }
        }
    }

    std::vector<QByteArray> argv;
    argv.push_back(QFile::encodeName(program));
    for (qsizetype i = 1; i < arguments.size(); ++i)
        argv.push_back(arguments.at(i).toLocal8Bit());
    std::vector<QByteArray> envp;
    for (const QString &entry : environment.toStringList())
        envp.push_back(entry.toLocal8Bit());
    std::vector<char *> argvPointers = pointers(argv);
    std::vector<char *> envpPointers = pointers(envp);

    SpawnSettings settings;
    pid_t pid = 0;
    if (posix_spawn(&pid, argvPointers.front(), &settings.actions, &settings.attributes,
                    argvPointers.data(), envpPointers.data())
        != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
