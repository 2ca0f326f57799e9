/*
 * Deletes and lists folders. FolderToDelete vets a path and DeleteFolder removes only what it
 * accepts. ListSubFolders walks real folders depth first through QDir.
 */
#include "common/FolderFunctions.h"

#include "common/NativePath.h"

#include <QDir>

namespace fs = std::filesystem;

QString FolderToDelete(const QString &path)
{
    QString folder = path;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        return {};
    const fs::path target = toNativePath(folder);
    // A name of "." or ".." stands for the folder itself or its parent, so "a/.." would reach
    // beyond what was named.
    if (target.filename() == "." || target.filename() == "..")
        return {};
    std::error_code error;
    // Read without following links, so a link to a folder is refused rather than deleted through.
    if (!fs::is_directory(fs::symlink_status(target, error)))
        return {};
    const fs::path resolved = fs::canonical(target, error);
    // The resolved path catches names that come down to the root folder.
    if (error || resolved == resolved.root_path())
        return {};
    return folder;
}

void DeleteFolder(const QString &path)
{
    const QString folder = FolderToDelete(path);
    if (folder.isEmpty())
        return;
    // remove_all removes symbolic links themselves and never descends through them.
    std::error_code error;
    fs::remove_all(toNativePath(folder), error);
}

namespace {

// 'prefix' always ends in '/', so appending a name gives the full path; each folder is added and
// then entered at once, which yields the depth-first order. Hidden folders are included, links
// excluded.
void collect(const QString &prefix, QStringList &out)
{
    const QDir dir(prefix);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                                | QDir::NoSymLinks,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QString sub = prefix + name;
        out << sub;
        collect(sub + QLatin1Char('/'), out);
    }
}

} // namespace

QStringList ListSubFolders(const QString &path)
{
    QStringList out;
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return out;
    collect(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'), out);
    return out;
}
