#include "common/SingleInstance.h"

#include "common/Prompter.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder exists now as a real directory of this user that nobody else may enter. Made
// when missing; one that is a link, another user's, or open to others is refused, because
// whoever controls it could hold or replace our lock file.
bool PrivateFolderReady(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The lock file is a regular file of this user: one planted by someone else would let them
// hold the lock whenever they like.
bool OwnLockFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

QString InstanceLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    // The temporary folder is shared by every user: a folder of our own in it, named after the
    // user id so one user's folder (or lock) never stands in another's way.
    return QDir::tempPath() + QStringLiteral("/marrowfield-")
        + QString::number(static_cast<qulonglong>(::getuid()));
}

bool InstanceLockFolderReady()
{
    // $XDG_RUNTIME_DIR is made private by the session manager; the shared one's is ours to check.
    return !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
        || PrivateFolderReady(QFile::encodeName(InstanceLockFolder()));
}

QString InstanceLockPath(const QString &mutexName)
{
    return InstanceLockFolder() + QLatin1Char('/') + mutexName + QStringLiteral(".lock");
}

bool CheckRunningInstance(const QString &mutexName, IPrompter &prompter)
{
    if (!InstanceLockFolderReady())
        return false;
    const QByteArray path = QFile::encodeName(InstanceLockPath(mutexName));
    // O_NOFOLLOW: a planted symbolic link must not make us create or lock another file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (!OwnLockFile(fd)) {
        ::close(fd);
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return false; // held until the process ends; the descriptor is never closed
    const bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    if (!heldElsewhere)
        return false;
    prompter.ShowInfo(QStringLiteral("Cressetholm维护程序已经运行"), QStringLiteral("提示"));
    return true;
}
