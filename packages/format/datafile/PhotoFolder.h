#pragma once

#include <QString>

// The photo folder of the local web application: its installation folder, as its installer
// recorded it under one of two uninstall keys, followed by qrlService/applications/qrlWeb.war/
// photo. Empty when no installation is recorded; the exports then use DefaultPhotoFolder(),
// the receiving windows do not.
QString PhotoFolder();

// The installation's default place ("C:\Program Files\…" of the Windows build, below /opt).
QString DefaultPhotoFolder();

// The look-up itself. A 32-bit process on 64-bit Windows reads through the 64-bit view (plain
// strings only, the first key winning); every other process reads both keys in the ordinary
// way, a value under the second key replacing one under the first. A Linux process is never
// the former; the flag is here so both orders stay exercised.
QString PhotoFolderLookup(bool wow64Process);
