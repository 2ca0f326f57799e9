/*
 * Finds carried files by case-insensitive name and replaces an installed file atomically.
 * TCarriedFiles scans its root folder, which is a Qt resource path or a test folder, for a
 * matching entry. ReplaceFileWith skips a target whose size and SHA-256 already match the source.
 * Otherwise it copies the source into a hidden mkstemp file beside the target, sets its mode,
 * syncs it, renames it over the target and syncs the folder.
 */
#include "fixkit/CarriedFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const QString &what, int code)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

// ok is false when the file cannot be opened or fully fed to the hash.
QByteArray digestOf(const QString &path, bool *ok)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *ok = file.open(QIODevice::ReadOnly) && hash.addData(&file);
    return hash.result();
}

bool sameBytes(const QString &source, const QString &target)
{
    // The cheap checks come first: a missing target or a size difference means the files differ,
    // without hashing either one.
    if (!QFileInfo::exists(target) || QFileInfo(source).size() != QFileInfo(target).size())
        return false;
    bool sourceRead = false;
    bool targetRead = false;
    const QByteArray a = digestOf(source, &sourceRead);
    const QByteArray b = digestOf(target, &targetRead);
    // A file that could not be read counts as different, so the replacement goes ahead.
    return sourceRead && targetRead && a == b;
}

// Writes every byte or answers errno.
int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            // A write interrupted by a signal is retried; a partial write advances data and size
            // and loops for the rest.
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

TCarriedFiles::TCarriedFiles(QString root) : m_root(std::move(root)) {}

QString TCarriedFiles::path(const QString &name) const
{
    // Lists the folder on every call and compares names case-insensitively, so "STATCORE" finds an
    // entry "statcore"; among entries that differ only in case, the first one listed wins.
    const QStringList entries = QDir(m_root).entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return m_root + QLatin1Char('/') + entry;
    }
    return {};
}

bool ReplaceFileWith(const QString &source, const QString &target, int newMode, QString *error)
{
    QFile in(source);
    // Opening the source first makes a missing source fail before anything is compared or created.
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    if (sameBytes(source, target))
        return true;

    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    struct stat old {};
    const bool hadTarget = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // Only the permission bits (07777) are taken from an existing target, so a replaced program
    // stays executable; newMode applies only when stat fails.
    const mode_t mode = hadTarget ? (old.st_mode & 07777) : static_cast<mode_t>(newMode);

    // A hidden name in the same folder: the rename stays within one file system, and a
    // leftover of a killed run is never taken for the program.
    QByteArray tempName = folder + "/." + QFile::encodeName(targetInfo.fileName()) + ".new-XXXXXX";
    // mkstemp replaces XXXXXX in place and opens the file exclusively; tempName then holds the
    // real name that the rename and unlink need.
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        *error = systemError(targetInfo.absolutePath(), errno);
        return false;
    }
    int failure = 0;
    // Errors in writing, syncing, closing and renaming are reported against the target; only a
    // read error names the source.
    QString failedStep = target;
    char buffer[1 << 16];
    for (;;) {
        // Copies in 64 KiB chunks through QFile, so a Qt resource works as a source just as a disk
        // file does; a read answering -1 becomes EIO.
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            failure = EIO;
            failedStep = source;
            break;
        }
        if (n == 0)
            break;
        failure = writeAll(fd, buffer, n);
        if (failure)
            break;
    }
    // The mode is set on the open descriptor before the rename, so the target never appears with
    // mkstemp's mode 0600.
    if (!failure && ::fchmod(fd, mode) != 0)
        failure = errno;
    // Syncing before the rename ensures the target name never points at data that has not reached
    // the disk.
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    // close is always called; its error is kept only when nothing failed earlier.
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        failure = errno;
    // On any failure the temporary file is removed and the target is untouched, because the rename
    // is the last step.
    if (failure) {
        ::unlink(tempName.constData());
        *error = systemError(failedStep, failure);
        return false;
    }
    // The rename is on disk only once the folder is.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not fail the call, since the replacement has
    // already happened.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
