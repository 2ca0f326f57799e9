/*
 * Copies an organisation's "org.jpg" and its three photo subtrees with std::filesystem, using
 * std::error_code overloads throughout so that no error stops the copy. CopyOrgPhotos calls
 * copyFileOver for the single file and copyTree for each subtree. Both helpers test
 * symlink_status, so a link is never followed.
 */
#include "packages/format/datafile/PhotoCopy.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
    // The narrow std::filesystem constructor is given the name in the local 8-bit file name
    // encoding produced by QFile::encodeName.
    return fs::path(QFile::encodeName(path).toStdString());
}

void copyFileOver(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    // A missing source or a symbolic link fails this test and nothing is copied; otherwise
    // overwrite_existing replaces any target that is already there.
    if (!fs::is_regular_file(fs::symlink_status(source, ec)))
        return;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
}

// Every file of every level lands at the same relative place; missing folders are created.
void copyTree(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    // An iteration error ends the whole walk silently, while a failed status read for one entry
    // matches neither branch and only skips that entry.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        const fs::file_status status = it->symlink_status(entryError);
        const fs::path relative = it->path().lexically_relative(source);
        if (fs::is_directory(status))
            fs::create_directories(target / relative, entryError);
        else if (fs::is_regular_file(status))
            copyFileOver(it->path(), target / relative);
    }
}

} // namespace

void CopyOrgPhotos(const QString &sourceFolder, const QString &targetFolder)
{
    const fs::path source = toPath(sourceFolder);
    const fs::path target = toPath(targetFolder);
    copyFileOver(source / "org.jpg", target / "org.jpg");
    for (const char *name : {"MemberPic", "home", "orglife"}) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(source / name, ec)))
            copyTree(source / name, target / name);
    }
}
