#include "fixkit/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The first word of a process's command line as an absolute path; empty when unreadable.
QString firstWord(const QString &procDir)
{
    QFile file(procDir + QLatin1String("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.read(4096);
    const QString word = QFile::decodeName(line.left(line.indexOf('\0')));
    if (word.isEmpty() || !QDir::isAbsolutePath(word))
        return {};
    return word;
}

} // namespace

bool ProgramFileIsRunning(const QString &path)
{
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString procDir = QLatin1String("/proc/") + entry;
        struct stat exe {};
        if (::stat(QFile::encodeName(procDir + QLatin1String("/exe")).constData(), &exe) == 0) {
            if (sameFile(exe, target))
                return true;
            continue;
        }
        // A kernel thread has no executable and no command line; another user's process
        // hides its executable but not its command line.
        const QString word = firstWord(procDir);
        if (!word.isEmpty() && QFileInfo(word).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}
