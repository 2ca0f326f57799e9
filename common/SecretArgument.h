#pragma once

#include <QString>

// A secret given on the command line (the launcher passes the password as an argument) can be
// read by every local user in /proc/<pid>/cmdline for as long as the argument's bytes hold it.
// TakeSecretArgument copies argv[index] and overwrites its bytes with NULs in place, so from
// then on the process list shows an empty argument. Call it first thing in main, before the
// application object reads the arguments, and use the copy instead of the argument.
//
// Answers the argument decoded as the program decodes its arguments (the locale's encoding);
// an empty text when there is no such argument.
QString TakeSecretArgument(int argc, char *argv[], int index);
