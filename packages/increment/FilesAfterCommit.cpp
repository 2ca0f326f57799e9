/*
 * Queues file copies and folder replacements and writes them later through helpers that never
 * expose a half-written target. A copy goes into a hidden temporary file beside its target and is
 * then renamed over it. A folder is rebuilt complete beside the old one before the two exchange
 * names. Apply runs every copy first and then every folder, each in the order it was added, and
 * collects the target of each step that failed.
 */
#include "packages/increment/FilesAfterCommit.h"

#include "common/FolderFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

namespace {

bool RenameOver(const QString &from, const QString &to)
{
    // rename(2) replaces an existing file in one step; QFile::rename would refuse it.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Copies to a temporary file beside the target and renames it over the target.
bool CopyOver(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath()))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The temporary name is hidden and sits in the target's own folder, so the final rename stays
    // within one file system.
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                       + QStringLiteral(".part-XXXXXX"));
    if (!out.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        // read gives an empty block both at the end and on error; only error() tells the two
        // apart.
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(block) != block.size())
            return false;
    }
    if (!out.flush())
        return false;
    // QTemporaryFile creates owner-only files, so the copy is widened to owner read-write and read
    // for group and others.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    if (!RenameOver(out.fileName(), target))
        return false;
    // Auto-removal is switched off only after the rename; any earlier failure lets the destructor
    // delete the partial file.
    out.setAutoRemove(false);
    return true;
}

bool ReplaceFolder(const QString &folder, const QList<TFilesAfterCommit::TFolderFile> &files)
{
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    QTemporaryDir fresh(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-XXXXXX"));
    if (!fresh.isValid())
        return false;
    for (const auto &file : files) {
        if (!CopyOver(file.source, fresh.path() + u'/' + file.name))
            return false;
    }
    // QTemporaryDir creates the folder for its owner only; the new folder gets the usual read and
    // search rights before it takes the old name.
    QFile::setPermissions(fresh.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    if (!QFileInfo::exists(folder)) {
        if (!RenameOver(fresh.path(), folder))
            return false;
        fresh.setAutoRemove(false);
        return true;
    }
    // The old folder steps aside under a name of its own, the new one takes its place, and
    // only then is the old one removed; a failed exchange puts the old one back.
    QTemporaryDir aside(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old-XXXXXX"));
    if (!aside.isValid())
        return false;
    // The aside directory only reserves a unique name: it is removed at once so that the old
    // folder can be renamed onto it, and auto-removal is off so that the moved old folder
    // survives.
    aside.setAutoRemove(false);
    const QString old = aside.path();
    if (!QDir().rmdir(old) || !RenameOver(folder, old))
        return false;
    if (!RenameOver(fresh.path(), folder)) {
        // When the new folder cannot take the name, the old one is moved back and the new one is
        // dropped with its QTemporaryDir.
        RenameOver(old, folder);
        return false;
    }
    fresh.setAutoRemove(false);
    // The result of DeleteFolder is not checked: the replacement counts as done even if the old
    // copy remains.
    DeleteFolder(old);
    return true;
}

} // namespace

void TFilesAfterCommit::AddCopy(const QString &source, const QString &target)
{
    m_copies.append({source, target});
}

void TFilesAfterCommit::AddFolderReplacement(const QString &folder, const QList<TFolderFile> &files)
{
    m_folders.append({folder, files});
}

QStringList TFilesAfterCommit::Apply() const
{
    QStringList failed;
    for (const TCopy &copy : m_copies) {
        if (!CopyOver(copy.source, copy.target))
            failed.append(copy.target);
    }
    for (const TFolder &folder : m_folders) {
        if (!ReplaceFolder(folder.folder, folder.files))
            failed.append(folder.folder);
    }
    return failed;
}

QStringList TFilesAfterCommit::Targets() const
{
    QStringList targets;
    targets.reserve(Count());
    for (const TCopy &copy : m_copies)
        targets.append(copy.target);
    for (const TFolder &folder : m_folders)
        targets.append(folder.folder + u'/');
    return targets;
}
