#pragma once

#include <QString>

// Copying and moving files and folder trees. The paths given are taken as they are (a symbolic
// link given as source or target is followed); inside a tree no symbolic link is followed out of
// it: a link to a file inside the source tree is copied as that file, every other link (to a
// folder, to anything outside the tree, or dangling) is left out, and a link met in the target
// where a file or folder goes is replaced, never written through. Pipes, sockets and devices
// are left out. Files in the target are overwritten without asking.
class TDirectoryFile
{
public:
    TDirectoryFile() = delete;

    // ShellTransfer modes: 1 moves, any other value copies.
    static constexpr int Move = 1;
    static constexpr int Copy = 0;

    // Copies the tree below source into target, creating target with its parents when missing.
    // Throws std::filesystem::filesystem_error (a std::runtime_error) when source is not an
    // existing folder. Answers false when source cannot be listed or a file or folder cannot be
    // copied (the copy then stops there), true otherwise. When target lies inside source it is
    // not copied into itself.
    static bool CopyFolder(const QString &source, const QString &target);

    // ShellTransfer in copy mode with every failure swallowed; answers whether it worked.
    static bool ShellCopy(const QString &from, const QString &to) noexcept;

    // Moves (mode Move) or copies a file or a folder with its tree. When 'to' is an existing
    // folder, 'from' goes into it under its own name; otherwise 'to' is the new name, and its
    // missing parent folders are created. A folder that meets an existing folder is merged into
    // it. A move within one file system is a rename; across file systems a copy (which keeps
    // links as links, since nothing is read through them) followed by the removal of the source.
    // Throws std::filesystem::filesystem_error (a std::runtime_error, with the system's error
    // code and both paths) on failure: an empty path, a missing source, a folder moved or
    // copied into itself, or any file that cannot be written.
    static void ShellTransfer(const QString &from, const QString &to, int mode);
};
