#include "backup/DetachedRemoval.h"

#include <QFile>

#include <utility>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Everything below runs in the forked process of a program with many threads: only system
// calls, no allocation, no locks.

constexpr int kMaxDepth = 64; // a photo tree is a few levels deep; 8 KiB of stack per level

struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void RemoveContents(int folderFd, int depth);

// Removes one entry of 'folderFd'; a folder is emptied first, a link is removed as a link.
void RemoveEntry(int folderFd, const char *name, unsigned char type, int depth)
{
    if (type != DT_DIR) {
        if (::unlinkat(folderFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
            return;
    }
    if (depth >= kMaxDepth)
        return;
    const int sub = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
        RemoveContents(sub, depth + 1);
        ::close(sub);
    }
    ::unlinkat(folderFd, name, AT_REMOVEDIR);
}

void RemoveContents(int folderFd, int depth)
{
    alignas(LinuxDirent64) char buffer[8192];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (long offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (!IsDotOrDotDot(entry->d_name))
                RemoveEntry(folderFd, entry->d_name, entry->d_type, depth);
        }
    }
}

// Closes every descriptor but the three kept, and points the standard ones at /dev/null, so the
// removing process holds no connection, file or pipe of the program (a test runner waiting for
// the end of the program's output would otherwise wait for the removal too).
void KeepOnly(int a, int b, int null)
{
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    int keep[3] = {a, b, null};
    // Sort the three, then close the gaps between them.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (keep[j] < keep[i])
                std::swap(keep[i], keep[j]);
    unsigned first = 3;
    for (const int fd : keep) {
        if (unsigned(fd) > first && ::syscall(SYS_close_range, first, unsigned(fd) - 1, 0u) != 0) {
            for (unsigned other = first; other < unsigned(fd); ++other)
                ::close(int(other));
        }
        first = unsigned(fd) + 1;
    }
    if (::syscall(SYS_close_range, first, UINT_MAX, 0u) != 0) {
        for (unsigned other = first; other < 65536u; ++other)
            ::close(int(other));
    }
}

[[noreturn]] void RemoveAndExit(int parentFd, const std::vector<const char *> &names, int doneFd, int null)
{
    ::setsid();
    KeepOnly(parentFd, doneFd, null);
    ::setpriority(PRIO_PROCESS, 0, 10);
    // Best-effort disk class at its lowest level, so the user's next work goes first.
    constexpr int kIoprioWhoProcess = 1, kIoprioClassBestEffort = 2, kIoprioClassShift = 13;
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, (kIoprioClassBestEffort << kIoprioClassShift) | 7);
    for (const char *name : names)
        RemoveEntry(parentFd, name, DT_DIR, 0);
    ::_exit(0);
}

bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

TDetachedRemoval::~TDetachedRemoval()
{
    if (m_doneFd >= 0)
        ::close(m_doneFd);
}

bool TDetachedRemoval::start(const QString &parent, const QStringList &names)
{
    if (m_doneFd >= 0) {
        ::close(m_doneFd);
        m_doneFd = -1;
    }
    std::vector<QByteArray> encoded;
    for (const QString &name : names) {
        if (!IsPlainName(name))
            return false;
        encoded.push_back(QFile::encodeName(name));
    }
    // Prepared before the fork: the forked process must not allocate.
    std::vector<const char *> pointers;
    for (const QByteArray &name : encoded)
        pointers.push_back(name.constData());

    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int done[2];
    if (null < 0 || ::pipe2(done, O_CLOEXEC) != 0) {
        ::close(parentFd);
        if (null >= 0)
            ::close(null);
        return false;
    }
    // Two forks: the removing process is nobody's child here, so no zombie waits for us.
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t remover = ::fork();
        if (remover == 0)
            RemoveAndExit(parentFd, pointers, done[1], null);
        ::_exit(remover > 0 ? 0 : 1);
    }
    ::close(parentFd);
    ::close(null);
    ::close(done[1]);
    int status = 0;
    bool started = false;
    if (middle > 0) {
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!started) {
        ::close(done[0]);
        return false;
    }
    m_doneFd = done[0];
    return true;
}

void TDetachedRemoval::wait()
{
    if (m_doneFd < 0)
        return;
    // Nothing is ever written: the end of the pipe is the end of the removal.
    char byte;
    for (;;) {
        const ssize_t got = ::read(m_doneFd, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    ::close(m_doneFd);
    m_doneFd = -1;
}
