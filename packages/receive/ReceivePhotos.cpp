/*
 * Copies photo files and folders from an unpacked package into the photo root so that each target
 * is swapped in whole. A file goes through a temporary file renamed over the target. A folder goes
 * through a copy made beside the target and exchanged for it by renames. CopyPackagePhotos maps
 * each organisation code to a source below the package folder and a target below the root, and it
 * collects the targets it could not write instead of stopping.
 */
#include "packages/receive/ReceivePhotos.h"

#include "common/DirectoryFile.h"
#include "common/FolderFunctions.h"
#include "packages/format/datafile/OrgPaths.h"
#include "packages/receive/PackageChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <stdexcept>

namespace {

using namespace Qt::Literals::StringLiterals;

bool Rename(const QString &from, const QString &to)
{
    // Both paths are passed in the file-system encoding. The temporary names are made in the
    // target's own folder, so each rename stays within one folder.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool ReplaceFile(const QString &source, const QString &target)
{
    QTemporaryFile fresh(target + u".receive-XXXXXX"_s);
    QFile in(source);
    if (!fresh.open() || !in.open(QIODevice::ReadOnly))
        return false;
    while (!in.atEnd()) {
        // The copy runs in 65536-byte blocks; an empty read or a short write stops it, and the
        // partial temporary file is removed when the function returns.
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() || fresh.write(block) != block.size())
            return false;
    }
    if (!fresh.flush())
        return false;
    fresh.close();
    if (!Rename(fresh.fileName(), target))
        return false;
    // Auto-removal is switched off only after the rename succeeds, so after a failed rename the
    // temporary file is deleted and the target is left as it was.
    fresh.setAutoRemove(false);
    return true;
}

bool ReplaceFolder(const QString &source, const QString &parent, const QString &name)
{
    QTemporaryDir beside(parent + u"/."_s + name + u".receive-XXXXXX"_s);
    if (!beside.isValid())
        return false;
    try {
        // A copy error, whether reported by the return value or by an exception, leaves the hidden
        // sibling folder to be removed automatically.
        if (!TDirectoryFile::CopyFolder(source, beside.path()))
            return false;
    } catch (const std::runtime_error &) {
        return false;
    }
    const QString target = parent + u"/"_s + name;
    QString old;
    // An existing target, or a dangling symbolic link in its place, is first moved into a fresh
    // ".old-" holder, so the new copy can take its name.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        QTemporaryDir oldPlace(parent + u"/."_s + name + u".old-XXXXXX"_s);
        if (!oldPlace.isValid())
            return false;
        old = oldPlace.path() + u"/"_s + name;
        // The holder is kept past its scope so that the old folder survives until the new one is
        // in place.
        oldPlace.setAutoRemove(false);
        if (!Rename(target, old)) {
            DeleteFolder(oldPlace.path());
            return false;
        }
    }
    if (!Rename(beside.path(), target)) {
        // If the new folder cannot take the name, the old one is renamed back, so the target is
        // never left missing.
        if (!old.isEmpty())
            Rename(old, target);
        return false;
    }
    beside.setAutoRemove(false);
    // The whole holder is deleted, which means both the ".old-" folder and the old contents inside
    // it.
    if (!old.isEmpty())
        DeleteFolder(QFileInfo(old).path());
    return true;
}

} // namespace

QStringList CopyPackagePhotos(const QString &packageFolder, const QString &packageOrgCode,
                              const QStringList &orgCodes, const QString &photoRoot)
{
    QStringList failures;
    // Nothing is copied without a photo root or when the package code is malformed, since that
    // code becomes part of every source path.
    if (photoRoot.isEmpty() || !IsWellFormedOrgCode(packageOrgCode))
        return failures;
    const QString root = QDir::cleanPath(photoRoot);
    for (const QString &code : orgCodes) {
        // Codes that are malformed or outside the package subtree are skipped silently, which
        // keeps every target below the root.
        if (!IsWellFormedOrgCode(code) || !IsInSubtree(code, packageOrgCode))
            continue;
        const QString target = root + u"/"_s + OrgPaths::codeToPath(code);
        QString source = OrgPaths::withTrailingSeparator(packageFolder) + packageOrgCode;
        // mid drops the package code and its dot: with package "001.002" and code "001.002.003",
        // the rest of the code is "003".
        if (code != packageOrgCode)
            source += u"/"_s + OrgPaths::codeToPath(code.mid(packageOrgCode.size() + 1));
        if (!QFileInfo(source).isDir())
            continue;
        // The target folder must exist before anything is placed in it; if it cannot be made, that
        // organisation is recorded as failed and skipped.
        if (!QDir().mkpath(target)) {
            failures << target;
            continue;
        }
        const QString orgPicture = source + u"/org.jpg"_s;
        if (QFileInfo(orgPicture).isFile() && !ReplaceFile(orgPicture, target + u"/org.jpg"_s))
            failures << target + u"/org.jpg"_s;
        // Each of the three folders the source has is replaced whole, and each failure is recorded
        // under its own target path.
        for (const QString &name : {u"MemberPic"_s, u"home"_s, u"orglife"_s}) {
            const QString folder = source + u"/"_s + name;
            if (QFileInfo(folder).isDir() && !ReplaceFolder(folder, target, name))
                failures << target + u"/"_s + name;
        }
    }
    return failures;
}
