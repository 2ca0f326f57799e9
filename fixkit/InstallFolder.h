#pragma once

#include <QString>

// The installation the fix-up tool repairs: the plain string value "InstallLocation" of the
// first uninstall key, else of the second one, as the installer recorded it (a folder with a
// trailing separator). Empty when neither key has it.
QString InstallFolder();

// The folder below the installation that holds one part of it ("systemmanager",
// "reportmanager"). Installations copied from Windows may spell it in any case
// ("SYSTEMMANAGER"), so an existing subfolder of that name in any case is the one; otherwise
// the name as given. The answer ends with a separator.
QString InstallSubfolder(const QString &installFolder, const QString &name);
