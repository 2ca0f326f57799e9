#include "packages/format/datafile/PackageHelper.h"

#include "packages/format/datafile/PackageInfo.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

namespace {

constexpr qint64 kBlock = 64 * 1024;
// A manifest is a few hundred bytes; a larger length means a damaged or foreign file.
constexpr quint32 kMaxManifest = 64 * 1024 * 1024;

// Reads N and checks that the manifest lies inside the file; the file is left after N.
std::optional<quint32> readManifestLength(QFile &package)
{
    uchar header[4];
    if (package.read(reinterpret_cast<char *>(header), 4) != 4)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(header);
    if (qint64(length) > package.size() - 4)
        return std::nullopt;
    return length;
}

bool copyRest(QFile &source, QIODevice &target)
{
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(kBlock);
        if (block.isEmpty() || target.write(block) != block.size())
            return false;
    }
    return true;
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QString TPackageHelper::BaseName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QChar(u'/'));
    const qsizetype dot = path.lastIndexOf(QChar(u'.'));
    return dot > slash ? path.left(dot) : path;
}

bool TPackageHelper::JoinManifest(const QString &manifestPath)
{
    const QString base = BaseName(manifestPath);
    const QString archivePath = base + QStringLiteral(".rar");
    const QString joinedPath = base + QStringLiteral("1.rar");

    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly)
        || manifest.size() > qint64(std::numeric_limits<quint32>::max()))
        return false;
    const QByteArray manifestBytes = manifest.readAll();
    manifest.close();
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return false;

    QFile joined(joinedPath);
    if (!joined.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    uchar header[4];
    qToLittleEndian<quint32>(static_cast<quint32>(manifestBytes.size()), header);
    const bool written = joined.write(reinterpret_cast<const char *>(header), 4) == 4
        && joined.write(manifestBytes) == manifestBytes.size() && copyRest(archive, joined)
        && joined.flush();
    joined.close();
    archive.close();
    if (!written || joined.error() != QFileDevice::NoError) {
        QFile::remove(joinedPath);
        return false;
    }
    // Replacing the archive by renaming over it keeps either the old or the new file at
    // every moment.
    std::error_code ec;
    std::filesystem::rename(nativePath(joinedPath), nativePath(archivePath), ec);
    if (ec)
        return false;
    QFile::remove(manifestPath);
    return true;
}

bool TPackageHelper::ExtractArchive(const QString &packagePath, QString &archivePath)
{
    archivePath = BaseName(packagePath) + QStringLiteral("1.rar");
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return false;
    const std::optional<quint32> length = readManifestLength(package);
    if (!length || 4 + qint64(*length) >= package.size() || !package.seek(4 + qint64(*length)))
        return false;
    QSaveFile archive(archivePath);
    if (!archive.open(QIODevice::WriteOnly))
        return false;
    if (!copyRest(package, archive)) {
        archive.cancelWriting();
        return false;
    }
    return archive.commit();
}

bool TPackageHelper::ReadManifest(const QString &packagePath, TPackageInfo &info)
{
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return false;
    const std::optional<quint32> length = readManifestLength(package);
    if (!length || *length > kMaxManifest)
        return false;
    const QByteArray manifest = package.read(qint64(*length));
    if (manifest.size() != qsizetype(*length))
        return false;
    // Read from memory rather than through a temporary file beside the package: the package
    // may sit in a read-only folder, and a file of that name may belong to the user.
    return info.LoadFromBytes(manifest);
}
