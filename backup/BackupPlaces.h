#pragma once

#include "common/UserPlaces.h" // PrivateWorkFolder, which backups work in

#include <QDateTime>
#include <QString>

// Names and places of backups.

inline constexpr char kBackupExtension[] = ".dwbf";

// The proposed name: organisation + "_" + time as yyyyMMddhhmmss + "信息备份V10".
QString DefaultBackupName(const QString &orgName, const QDateTime &when);

// The backup file for what the user chose: a trailing ".dwbf" (any case) is removed and
// ".dwbf" added, so "x" and "x.dwbf" name the same file and "a.dwbf.old" stays a part of the
// name.
QString BackupFilePath(const QString &chosenPath);
// The name of the backup as the window shows it: the file name without a trailing ".dwbf".
QString BackupNameOf(const QString &chosenPath);

// Where backups go unless the user chooses: program folder + "信息输出/备份信息", created when
// missing; when the program folder cannot take it (an installation that is not writable), the
// same folders below the user's own data folder. Empty when neither can be made.
QString BackupOutputFolder(const QString &programFolder);

// Where the launcher's automatic backups go: program folder + "信息输出/自动备份信息", with the
// same fallback as BackupOutputFolder.
QString AutoBackupOutputFolder(const QString &programFolder);
