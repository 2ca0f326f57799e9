#pragma once

#include <QString>

class IPrompter;

// One running copy per user and program: an exclusive flock on "<mutexName>.lock" in
// InstanceLockFolder(), taken at start-up and held, never released, until the process ends.
// The descriptor is closed on exec, so programs started later do not inherit the lock.
//
// Answers true, after the message "Cressetholm维护程序已经运行", when another process holds
// the lock; the caller then ends. Answers false when this process now holds it, or when no lock
// of our own can be had: that private folder is a link, another user's or open to others, or
// the lock file is not a regular file of this user. Then nothing can be checked, and the start
// goes on (another user can neither hold our lock nor make us lock a file of theirs).
bool CheckRunningInstance(const QString &mutexName, IPrompter &prompter);

// Where the lock files are: $XDG_RUNTIME_DIR, else the private folder "marrowfield-<uid>" in
// the temporary folder ($TMPDIR, else /tmp), made with mode 0700 when missing.
QString InstanceLockFolder();

// Whether InstanceLockFolder() can be trusted with our files: $XDG_RUNTIME_DIR as the session
// made it, else the temporary folder's private folder, made when missing and refused when it is
// a link, another user's or open to others. The launcher's once-per-logon marker lives there too.
bool InstanceLockFolderReady();

// The path of the lock file for the name.
QString InstanceLockPath(const QString &mutexName);

inline constexpr char kLedgerhallMutex[] = "Ledgerhall2010";
inline constexpr char kLauncherMutex[] = "LedgerhallTool";
