#include "launcher/LogonMarker.h"

#include "common/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString LogonMarkerPath()
{
    return InstanceLockFolder() + QLatin1Char('/') + QLatin1String(kLogonMarkerName);
}

bool TakeLogonMarker()
{
    if (!InstanceLockFolderReady())
        return true;
    const QByteArray path = QFile::encodeName(LogonMarkerPath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // EEXIST also for a link planted in its place: then the question is not asked, which is
    // all a planted name can achieve, and nothing is written through it.
    return errno != EEXIST;
}
