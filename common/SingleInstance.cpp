#include "common/SingleInstance.h"

#include "common/Prompter.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString InstanceLockPath(const QString &mutexName)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QLatin1Char('/') + mutexName + QStringLiteral(".lock");
    // /tmp is shared by every user: the user id keeps one user's lock from blocking another.
    return QStringLiteral("/tmp/") + mutexName + QLatin1Char('-')
        + QString::number(static_cast<qulonglong>(::getuid())) + QStringLiteral(".lock");
}

bool CheckRunningInstance(const QString &mutexName, IPrompter &prompter)
{
    const QByteArray path = QFile::encodeName(InstanceLockPath(mutexName));
    // O_NOFOLLOW: a planted symbolic link must not make us create or lock another file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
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
