#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A private folder that an unpack fills before anything reaches the destination, and the move
// that brings its files in.
//
// The folder lies beside the destination (".<name>.unpack-XXXXXX"), so that moving is renaming;
// when the destination's parent cannot be written, inside the destination (".unpack-XXXXXX").
// It is locked (flock) while its run lives, so a folder that nobody holds is what a killed run
// left behind; making a new one removes those.
//
// The move:
// - a destination that does not exist yet receives the whole tree in one rename;
// - otherwise, first, with nothing changed yet: every folder the tree goes into must be a real
//   folder (no file, no link where a folder goes, no folder where a file goes) that can be
//   written, and a file bound for another file system is copied there under a temporary name;
// - then each file or missing sub-folder is exchanged (or, where nothing is in its way, renamed)
//   into place, relative to folder handles opened without following links, so a sub-folder
//   swapped for a link meanwhile stops the move instead of redirecting it;
// - a step that fails undoes the steps before it, so the destination holds what it held before;
//   an old file is never removed before its replacement is complete.
class StagedTree
{
public:
    // Empty when no private folder could be made (message-worthy: the destination's place
    // cannot be written).
    static std::unique_ptr<StagedTree> create(const QString &destination);
    ~StagedTree();
    StagedTree(const StagedTree &) = delete;
    StagedTree &operator=(const StagedTree &) = delete;

    // The private folder, to be filled.
    const QString &path() const { return m_path; }

    // Moves the tree in. Empty on success; otherwise the relative path (with '/') of what stood
    // in the way or failed, and the destination is as it was.
    std::optional<QString> moveInto();

    // For tests: called before each change of a move (numbered from 0); an answer of false
    // makes that change fail as a full disk would. The hook may also change the destination
    // (swap a folder for a link) to stand for another writer. Cleared with an empty function.
    using StepHook = std::function<bool(int step)>;
    static void setStepHook(StepHook hook);

private:
    StagedTree(QString destination, QString path, int lockFd);

    QString m_destination;
    QString m_path;
    int m_lockFd = -1;
    bool m_moved = false;
};
