/*
 * Copies and moves files and folder trees with std::filesystem. Any failure becomes a
 * std::filesystem::filesystem_error, except in CopyFolder, which answers false for most of them.
 * ShellTransfer cleans both paths and settles the final target. It refuses a copy onto itself and
 * a folder into itself, creates the target's parent, then hands the work to moveEntry or
 * copyEntry; CopyFolder calls copyTree directly. copyTree walks a folder recursively and makes
 * each write through makeRealFolder, placeFile or placeLink, which first clear a link standing
 * where the new entry goes. Errors from the walk travel back in a Failure and are thrown by raise.
 */
#include "common/DirectoryFile.h"

#include "common/NativePath.h"

namespace fs = std::filesystem;

namespace {

// How links inside a tree are treated: a copy takes the files they point to inside the tree; a
// move that has to copy across file systems keeps every link as a link.
enum class Links { FilesInsideTree, KeepAsLinks };

// An error with the path it concerns; the helpers set the path only when they fail, and raise
// turns both into an exception.
struct Failure
{
    std::error_code error;
    fs::path path;
};

// True when child is parent itself or lies below it; both absolute and normal.
bool isInside(const fs::path &child, const fs::path &parent)
{
    // Example: /a/b/c against /a/b gives "c" (inside), /a/b against itself gives "." (inside),
    // /a/x gives "../x" (outside); an empty result, as for paths with no common root, counts as
    // outside.
    const fs::path relative = child.lexically_relative(parent);
    return !relative.empty() && *relative.begin() != "..";
}

// An absolute, normal path without a trailing separator.
fs::path cleanPath(const QString &path)
{
    // Example: "/x/docs/" normalises with an empty filename, so its parent "/x/docs" is taken and
    // filename() later yields "docs"; the root keeps its separator.
    fs::path p = fs::absolute(toNativePath(path)).lexically_normal();
    if (p.filename().empty() && p != p.root_path())
        p = p.parent_path();
    return p;
}

// Removes a link (or, with files too, a non-folder) standing where something new goes, so that
// nothing is written through it.
bool clearPlace(const fs::path &place, bool filesToo, Failure &failure)
{
    std::error_code error;
    // The status is read without following links, so the link itself is seen; an unreadable status
    // counts as nothing there, and nothing is removed.
    const fs::file_status status = fs::symlink_status(place, error);
    if (fs::is_symlink(status) || (filesToo && fs::exists(status) && !fs::is_directory(status))) {
        if (!fs::remove(place, failure.error)) {
            failure.path = place;
            return false;
        }
    }
    return true;
}

// Leaves a real folder at 'folder': a link there is removed, an existing folder is kept, and
// otherwise one is created.
bool makeRealFolder(const fs::path &folder, Failure &failure)
{
    if (!clearPlace(folder, false, failure))
        return false;
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(folder, error)))
        return true;
    // False with a set error is a failure; false with no error means something already stands
    // there, which the next check sorts out.
    if (!fs::create_directory(folder, failure.error) && failure.error) {
        failure.path = folder;
        return false;
    }
    // create_directory answers false without an error when a file stands there.
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
        failure = {std::make_error_code(std::errc::not_a_directory), folder};
        return false;
    }
    return true;
}

// Clearing a link first makes copy_file write a new file at target instead of overwriting whatever
// the link points to.
bool placeFile(const fs::path &source, const fs::path &target, Failure &failure)
{
    if (!clearPlace(target, false, failure))
        return false;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, failure.error);
    if (failure.error) {
        failure.path = target;
        return false;
    }
    return true;
}

// Copies the link itself. Any non-folder at target is removed first because copy_symlink does not
// replace an existing entry; a folder there stays and makes the copy fail.
bool placeLink(const fs::path &link, const fs::path &target, Failure &failure)
{
    if (!clearPlace(target, true, failure))
        return false;
    fs::copy_symlink(link, target, failure.error);
    if (failure.error) {
        failure.path = target;
        return false;
    }
    return true;
}

// Copies the entries of sourceFolder into the existing targetFolder. 'root' is the canonical
// source tree, 'skip' a folder (the target tree) that must not be copied into itself.
bool copyTree(const fs::path &sourceFolder, const fs::path &targetFolder, const fs::path &root,
              const fs::path &skip, Links links, Failure &failure)
{
    fs::directory_iterator it(sourceFolder, failure.error);
    if (failure.error) {
        failure.path = sourceFolder;
        return false;
    }
    // An error from increment is checked at the top of the next round and again after the loop,
    // since a failed step can end the loop.
    for (; it != fs::directory_iterator(); it.increment(failure.error)) {
        if (failure.error) {
            failure.path = sourceFolder;
            return false;
        }
        const fs::path &source = it->path();
        const fs::path target = targetFolder / source.filename();
        // Not following links keeps a link to a folder from being taken as a folder and entered.
        const fs::file_status status = it->symlink_status(failure.error);
        if (failure.error) {
            failure.path = source;
            return false;
        }
        std::error_code ignored;
        if (fs::is_directory(status)) {
            // When the target tree lies inside the source, its folder is passed over so the copy
            // does not descend into its own output; an error from equivalent counts as a different
            // folder.
            if (!skip.empty() && fs::equivalent(source, skip, ignored))
                continue;
            if (!makeRealFolder(target, failure)
                || !copyTree(source, target, root, skip, links, failure))
                return false;
        } else if (fs::is_regular_file(status)) {
            if (!placeFile(source, target, failure))
                return false;
        } else if (fs::is_symlink(status)) {
            if (links == Links::KeepAsLinks) {
                if (!placeLink(source, target, failure))
                    return false;
                continue;
            }
            // Example: with root /src, a link /src/a to /src/b/f.txt becomes a copy of f.txt named
            // a, while a link to /etc/x, to a folder, or to nothing is passed over.
            const fs::path real = fs::canonical(source, ignored);
            if (ignored || !isInside(real, root) || !fs::is_regular_file(fs::status(real, ignored)))
                continue;
            if (!placeFile(real, target, failure))
                return false;
        }
        // Pipes, sockets and devices are no files to copy.
    }
    if (failure.error) {
        failure.path = sourceFolder;
        return false;
    }
    return true;
}

[[noreturn]] void raise(const char *what, const fs::path &path, std::error_code error)
{
    throw fs::filesystem_error(what, path, error);
}

[[noreturn]] void raise(const char *what, const Failure &failure)
{
    raise(what, failure.path, failure.error);
}

// The Links mode decides whether a link given as source is copied as a link or followed; when it
// is followed, fs::status makes a link to a folder copy the folder.
void copyEntry(const fs::path &source, const fs::path &target, Links links)
{
    Failure failure;
    std::error_code error;
    if (links == Links::KeepAsLinks && fs::is_symlink(fs::symlink_status(source, error))) {
        if (!placeLink(source, target, failure))
            raise("cannot copy the link", failure);
        return;
    }
    const fs::file_status status = fs::status(source, error);
    if (fs::is_directory(status)) {
        // The canonical source is the root against which links in the tree are judged.
        const fs::path root = fs::canonical(source, error);
        if (error)
            raise("cannot read the folder", source, error);
        if (!makeRealFolder(target, failure) || !copyTree(source, target, root, {}, links, failure))
            raise("cannot copy", failure);
    } else if (fs::is_regular_file(status)) {
        if (!placeFile(source, target, failure))
            raise("cannot copy", failure);
    } else {
        raise("not a file or folder", source, std::make_error_code(std::errc::invalid_argument));
    }
}

// Tries a rename first. Across file systems it copies with links kept and then removes the source;
// a folder that meets a non-empty folder is merged entry by entry.
void moveEntry(const fs::path &source, const fs::path &target)
{
    std::error_code error;
    fs::rename(source, target, error);
    if (!error)
        return;
    if (error == std::errc::cross_device_link) {
        copyEntry(source, target, Links::KeepAsLinks);
        // The source is removed only after copyEntry returned, since a failed copy throws before
        // this and leaves the source in place.
        fs::remove_all(source, error);
        if (error)
            raise("copied, but cannot remove the source", source, error);
        return;
    }
    std::error_code ignored;
    // Depending on the system, renaming a folder onto a non-empty folder fails with either code;
    // only folder onto folder is merged, and anything else falls through to the throw.
    if ((error == std::errc::directory_not_empty || error == std::errc::file_exists)
        && fs::is_directory(fs::symlink_status(source, ignored))
        && fs::is_directory(fs::symlink_status(target, ignored))) {
        // A folder meeting a folder is merged into it.
        for (fs::directory_iterator it(source, error); !error && it != fs::directory_iterator();
             it.increment(error))
            moveEntry(it->path(), target / it->path().filename());
        if (error)
            raise("cannot read the folder", source, error);
        // Each entry has been moved out by now, so only the empty folder is left to remove.
        fs::remove(source, error);
        if (error)
            raise("moved, but cannot remove the source folder", source, error);
        return;
    }
    throw fs::filesystem_error("cannot move", source, target, error);
}

} // namespace

// A source that is a link to a folder is accepted, since fs::status follows it; a missing or
// non-folder source throws, while later failures answer false.
bool TDirectoryFile::CopyFolder(const QString &source, const QString &target)
{
    const fs::path from = toNativePath(source);
    std::error_code error;
    const fs::file_status status = fs::status(from, error);
    if (!fs::is_directory(status))
        raise("CopyFolder: the source is not a folder", from,
              fs::exists(status) ? std::make_error_code(std::errc::not_a_directory)
                                 : std::make_error_code(std::errc::no_such_file_or_directory));
    // Opening an iterator checks that the source can be listed before anything is created at the
    // target.
    fs::directory_iterator probe(from, error);
    if (error)
        return false;
    const fs::path to = toNativePath(target);
    fs::create_directories(to, error);
    // A target that exists as something other than a folder answers false here.
    if (error || !fs::is_directory(fs::status(to, error)))
        return false;
    const fs::path root = fs::canonical(from, error);
    const fs::path skip = fs::canonical(to, error);
    if (error)
        return false;
    // Copying a folder onto itself leaves nothing to do.
    if (root == skip)
        return true;
    Failure failure;
    // Example: CopyFolder("/a", "/a/b") walks /a, meets /a/b, finds it equivalent to skip and
    // passes it over.
    return copyTree(from, to, root, skip, Links::FilesInsideTree, failure);
}

bool TDirectoryFile::ShellCopy(const QString &from, const QString &to) noexcept
{
    try {
        ShellTransfer(from, to, Copy);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TDirectoryFile::ShellTransfer(const QString &from, const QString &to, int mode)
{
    if (from.isEmpty() || to.isEmpty())
        raise("ShellTransfer: empty path", {}, std::make_error_code(std::errc::invalid_argument));
    const fs::path source = cleanPath(from);
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    // A dangling link still passes this check, since the link itself exists.
    if (!fs::exists(status) && !fs::is_symlink(fs::symlink_status(source, error)))
        raise("ShellTransfer: no such file or folder", source,
              std::make_error_code(std::errc::no_such_file_or_directory));
    // Example: "/" cleans to itself and equals its root path, so it is refused.
    if (source == source.root_path())
        raise("ShellTransfer: the root folder cannot be moved or copied", source,
              std::make_error_code(std::errc::invalid_argument));
    fs::path target = cleanPath(to);
    // Example: from "/x/docs" and to "/y", an existing folder, give the target "/y/docs".
    if (fs::is_directory(fs::status(target, error)))
        target /= source.filename();

    // Moving an entry onto itself does nothing, while copying it onto itself throws.
    if (fs::exists(target, error) && fs::equivalent(source, target, error)) {
        if (mode == Move)
            return;
        throw fs::filesystem_error("ShellTransfer: source and target are the same", source,
                                   target, std::make_error_code(std::errc::file_exists));
    }
    if (fs::is_directory(status)) {
        const fs::path realSource = fs::canonical(source, error);
        // weakly_canonical because the target may not exist yet. Example: source /a with target
        // /a/b/a is inside and throws.
        const fs::path realTarget = fs::weakly_canonical(target, error);
        if (isInside(realTarget, realSource))
            throw fs::filesystem_error("ShellTransfer: a folder cannot go into itself", source,
                                       target, std::make_error_code(std::errc::invalid_argument));
    }
    // Parents of the final target, such as /y for /y/docs, are made before the move or copy.
    fs::create_directories(target.parent_path(), error);
    if (error)
        raise("ShellTransfer: cannot create the target folder", target.parent_path(), error);
    if (mode == Move)
        moveEntry(source, target);
    else
        copyEntry(source, target, Links::FilesInsideTree);
}
