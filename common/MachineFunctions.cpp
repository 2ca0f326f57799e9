/*
 * Answers questions about this Linux machine under Windows-style names: the local IPv4 address
 * through the resolver, registry strings through Registry, and running programs by scanning /proc.
 * runningProcesses() turns every numeric /proc entry that has not ended into a pid, a path and a
 * file name. ProcessExists and EndProcesses match that list against askedNames(), which also
 * offers the asked name without a trailing ".exe". Each call scans /proc anew; nothing is kept
 * between calls.
 */
#include "common/MachineFunctions.h"

#include "common/CommandLine.h"
#include "common/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct RunningProcess
{
    pid_t pid = 0;
    QString path; // the executable's whole path when known, else its name
    QString name; // the file-name part
};

// Reads at most 4096 bytes; an unopenable file, such as one of a process that has just gone, gives
// empty bytes, which every caller takes as "unknown".
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(4096);
}

// A process that has ended but is not yet reaped (or is being torn down) no longer runs.
bool hasEnded(const QString &procDir)
{
    const QByteArray stat = readSmallFile(procDir + QLatin1String("/stat"));
    // The name inside the parentheses may itself hold ')' or blanks, so the last ')' is searched;
    // the state letter follows one blank later. For "12 (a) b) S 1" the state is 'S'. An empty or
    // cut-short file counts as ended.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return true;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

// The executable of a process: the target of /proc/<pid>/exe where we may read it (our own
// processes), else the first word of its command line, else the kernel's short name.
QString executablePath(const QString &procDir)
{
    const QString exe = QFile::symLinkTarget(procDir + QLatin1String("/exe"));
    if (!exe.isEmpty()) {
        const QLatin1String deleted(" (deleted)");
        // The kernel appends " (deleted)" when the executable was removed or replaced, so it is
        // cut off and the name still matches.
        return exe.endsWith(deleted) ? exe.chopped(deleted.size()) : exe;
    }
    const QByteArray cmdline = readSmallFile(procDir + QLatin1String("/cmdline"));
    // Arguments in cmdline are NUL-separated and only the first is kept; kernel threads have an
    // empty cmdline and fall through to comm.
    const QByteArray first = cmdline.left(cmdline.indexOf('\0'));
    if (!first.isEmpty())
        return QFile::decodeName(first);
    return QFile::decodeName(readSmallFile(procDir + QLatin1String("/comm")).trimmed());
}

std::vector<RunningProcess> runningProcesses()
{
    std::vector<RunningProcess> processes;
    // Only all-digit entries with a positive value are processes; other /proc directories are
    // skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString dir = QLatin1String("/proc/") + entry;
        if (hasEnded(dir))
            continue;
        RunningProcess p;
        p.pid = static_cast<pid_t>(pid);
        p.path = executablePath(dir);
        // With no '/' in the path, lastIndexOf gives -1 and the whole path becomes the name; an
        // empty name drops the process.
        p.name = p.path.mid(p.path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!p.name.isEmpty())
            processes.push_back(p);
    }
    return processes;
}

// The asked name, and the same without ".exe" when it ends so: programs here have no extension.
QStringList askedNames(const QString &exeName)
{
    const QString asked = exeName.trimmed();
    QStringList names;
    if (asked.isEmpty())
        return names;
    names << asked;
    // "Tool.exe" gives {"Tool.exe", "Tool"}; the size test keeps ".exe" alone from yielding an
    // empty name.
    if (asked.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && asked.size() > 4)
        names << asked.chopped(4);
    return names;
}

} // namespace

QString LastIPv4Address(const QString &hostName)
{
    if (hostName.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo *list = nullptr;
    if (getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &list) != 0)
        return {};
    QString last;
    for (const addrinfo *a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr)
            continue;
        sockaddr_in address{};
        // Copied into its own sockaddr_in so the address is read from an aligned object; every
        // IPv4 entry overwrites the text, which leaves the last one.
        std::memcpy(&address, a->ai_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr)
            last = QString::fromLatin1(text);
    }
    freeaddrinfo(list);
    return last;
}

QString GetLocalIP()
{
    char name[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays NUL-terminated even
    // when gethostname cuts it.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return LastIPv4Address(QString::fromLocal8Bit(name));
}

bool Is64BitWindows()
{
    return false;
}

QString ReadRegistryString64(const QString &rootKey, const QString &keyPath,
                             const QString &valueName)
{
    const auto value = Registry::readValue(rootKey, keyPath, valueName);
    if (!value || value->type != Registry::ValueType::String)
        return {};
    return value->text;
}

bool ProcessExists(const QString &exeName)
{
    const QStringList names = askedNames(exeName);
    if (names.isEmpty())
        return false;
    for (const RunningProcess &p : runningProcesses()) {
        // Only the process's file name is compared here, and with case, unlike EndProcesses.
        if (names.contains(p.name.trimmed(), Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool EndProcesses(const QString &exeName)
{
    const QStringList names = askedNames(exeName);
    if (names.isEmpty())
        return false;
    const pid_t self = getpid();
    bool result = false;
    for (const RunningProcess &p : runningProcesses()) {
        // The calling process and pid 1 are skipped even when their names match.
        if (p.pid == self || p.pid == 1)
            continue;
        // Either the file name or the whole path may match, so "/usr/bin/tool" and "tool" both
        // select the same process.
        if (!names.contains(p.name, Qt::CaseInsensitive) && !names.contains(p.path, Qt::CaseInsensitive))
            continue;
        // Each kill overwrites the result, so a failed kill after a successful one makes the
        // answer false.
        result = ::kill(p.pid, SIGKILL) == 0;
    }
    return result;
}

int RunAndWait(const QString &commandLine, int showMode)
{
    // RunCommandLine gives no value when the program cannot be started; value_or turns that into
    // the exit code 0.
    Q_UNUSED(showMode)
    return RunCommandLine(commandLine).value_or(0);
}
