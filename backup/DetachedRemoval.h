#pragma once

#include <QString>
#include <QStringList>

// Removes folder trees in a process of its own, so that whoever asked need not wait for it.
//
// Removing a large photo tree is bound by the disk (tens of seconds for 50 000 photos on a
// busy machine) and nobody needs to wait for it once its replacement is in place. The
// removing process is detached (it outlives the program, which usually ends right after a
// restore), holds none of the program's files or connections, runs at a low CPU and disk
// priority, and never follows a symbolic link out of the tree: a link is removed, not its
// target.
//
// The object keeps one end of a pipe that the removing process holds open until it is done, so
// a test or a benchmark can wait for it; letting the object go does not stop the removal.
class TDetachedRemoval
{
public:
    TDetachedRemoval() = default;
    ~TDetachedRemoval();
    TDetachedRemoval(const TDetachedRemoval &) = delete;
    TDetachedRemoval &operator=(const TDetachedRemoval &) = delete;

    // Starts removing the sub-folders 'names' (plain names, no '/', no "."/"..") of 'parent'.
    // False when nothing could be started (a name refused, 'parent' not a folder, no process):
    // then nothing was removed and the caller may remove the trees itself. An earlier removal
    // of this object is no longer waited for.
    bool start(const QString &parent, const QStringList &names);

    // Blocks until the last started removal has ended (at once when none runs).
    void wait();

private:
    int m_doneFd = -1;
};
