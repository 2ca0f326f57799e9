#pragma once

#include <QString>

// Whether a running process executes this very file: a process whose executable (the target
// of /proc/<pid>/exe) is the same file (device and inode), or, where another user's process
// does not let us read that, whose first command-line word names the file. A program that was
// replaced while it ran executes the old file, not the one now at the path, and does not count.
// Linux lets a running program's file be replaced, so this, not a failed write, tells that the
// program is in use.
bool ProgramFileIsRunning(const QString &path);
