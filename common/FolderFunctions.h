#pragma once

#include <QString>
#include <QStringList>

// Removing and listing folders. Neither reports failure: callers check what is left.

// Deletes the folder with its whole content, for good. One trailing '/' is removed first. Does
// nothing for an empty path, the root folder, a path ending in "." or "..", or a path that is
// not an existing folder (a symbolic link to a folder included). Symbolic links inside the
// folder are removed as links; what they point to is never touched. Errors are ignored.
void DeleteFolder(const QString &path);

// The folder DeleteFolder(path) would remove, or an empty text when it refuses the path.
QString FolderToDelete(const QString &path);

// Every folder below path, as path + "/" + name (no separator doubled when path ends in one),
// depth first: each folder is followed at once by the folders below it. Names are sorted
// without regard to case, as the Windows listing gave them. Only real folders count: symbolic
// links, even to folders, are neither listed nor entered. Empty for an empty path or a path
// that is no folder.
QStringList ListSubFolders(const QString &path);
