#include "FileCompress.h"

#include "CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

namespace {

const QString kArchiverName = QStringLiteral("qzv.qzv");
const QString kArchiverPasswordVariable = QStringLiteral("QZV_PASSWORD");

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The texts name programs as on Windows ("dumpw.exe"); here the program has no ".exe".
QString existingProgram(const QString &path)
{
    if (isProgram(path))
        return path;
    if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) && isProgram(path.chopped(4)))
        return path.chopped(4);
    return {};
}

// Like the Windows loader, a bare name is found in the program folder first; unlike it, the
// current folder is never searched, so a planted file there cannot stand in for a tool.
QString resolveProgram(const QString &name)
{
    if (name.contains(u'/'))
        return existingProgram(name);
    QStringList folders;
    if (QCoreApplication::instance() != nullptr)
        folders.append(QCoreApplication::applicationDirPath());
    folders += qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const QString found = existingProgram(folder + u'/' + name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

std::vector<char *> pointers(std::vector<QByteArray> &strings)
{
    std::vector<char *> result;
    result.reserve(strings.size() + 1);
    for (QByteArray &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

bool RunHidden(const QString &CommandLine)
{
    QStringList arguments = SplitCommandLine(CommandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = resolveProgram(arguments.first());
    if (program.isEmpty())
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(kArchiverPasswordVariable);
    if (QFileInfo(program).fileName() == kArchiverName) {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            QString &argument = arguments[i];
            if (argument.size() > 3 && argument.startsWith(QStringLiteral("-hp"), Qt::CaseInsensitive)) {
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

    // No window means no console either: the program reads nothing and its output goes
    // nowhere; its error output stays with ours for diagnosis.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argvPointers.front(), &actions, nullptr,
                                    argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
