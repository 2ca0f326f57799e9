#pragma once

#include <QString>

class IPrompter;

// One running copy per user and program: an exclusive flock on "<mutexName>.lock" in
// $XDG_RUNTIME_DIR (else "/tmp/<mutexName>-<uid>.lock"), taken at start-up and held, never
// released, until the process ends. The descriptor is closed on exec, so programs started
// later do not inherit the lock.
//
// Answers true, after the message "Cressetholm维护程序已经运行", when another process holds
// the lock; the caller then ends. Answers false when this process now holds it (or when no lock
// file can be made at all: then nothing can be checked, and the start goes on).
bool CheckRunningInstance(const QString &mutexName, IPrompter &prompter);

// The path of the lock file for the name.
QString InstanceLockPath(const QString &mutexName);

inline constexpr char kLedgerhallMutex[] = "Ledgerhall2010";
inline constexpr char kLauncherMutex[] = "LedgerhallTool";
