#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// Places of the user's own that the programs fall back to or work in, so that an installation
// the user cannot write to still works and nothing private lands in a shared folder.

// The output folder 'relative' (e.g. "信息输出/备份信息") below the program folder, created when
// missing; when the program folder cannot take it, the same folders below the user's own data
// folder. Empty when neither can be made.
QString OutputFolder(const QString &programFolder, const QString &relative);

// A fresh private working folder (mode 0700) below the user's own cache folder, removed with
// everything in it when the object goes. Null when none can be made.
std::unique_ptr<QTemporaryDir> PrivateWorkFolder();
