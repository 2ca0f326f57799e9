#pragma once

#include <QString>

// The mark that the automatic backup was offered in this logon: a file named
// "kingbase_autobackup" in the folder of the single-instance locks (InstanceLockFolder():
// $XDG_RUNTIME_DIR, which the login session empties at logout, else the user's private folder
// in the temporary folder, which lives until the machine restarts).
inline constexpr char kLogonMarkerName[] = "kingbase_autobackup";

QString LogonMarkerPath();

// Makes the mark. True when this call made it (the first time in this logon), false when it
// was already there. The file is made new (O_EXCL, never through a link); when the folder
// cannot be trusted or the file cannot be made for another reason, the answer is true: the
// user is asked once more rather than never.
bool TakeLogonMarker();
