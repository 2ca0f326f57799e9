#pragma once

#include <QString>

// Questions about this machine and about other programs. None of them shows a message; each
// reports failure through its result.

// The machine's IPv4 address in dotted form: the host name is resolved and the last IPv4
// address the resolver lists wins. Empty when the name does not resolve. On a Debian machine
// whose /etc/hosts maps the host name to 127.0.1.1 that is the answer.
QString GetLocalIP();
// The last IPv4 address that hostName resolves to, in dotted form; empty when it does not.
QString LastIPv4Address(const QString &hostName);

// True when a 32-bit program runs under the emulation of a 64-bit Windows: never on Linux, so
// callers take their plain registry path.
bool Is64BitWindows();

// A plain string value (REG_SZ) of the machine registry (Registry.h); empty for a missing key
// or value and for every other type, an expandable string included.
QString ReadRegistryString64(const QString &rootKey, const QString &keyPath,
                             const QString &valueName);

// Whether a running process has this executable name. The name of a process is the file name of
// its executable (else of its first command-line word, else the kernel's short name). Both
// names are trimmed and compared with case; a trailing ".exe" of the asked name may be left off
// on this system, where programs have no extension. Zombies do not count.
bool ProcessExists(const QString &exeName);

// Ends (SIGKILL) every running process whose executable file name or whole executable path
// equals exeName without regard to case (".exe" handled as above). Our own process and the
// init process are never ended. Answers the result of the last attempt; false when nothing
// matched.
bool EndProcesses(const QString &exeName);

// Runs a command line, split into program and arguments the way Windows programs split theirs
// (CommandLine.h, no shell involved), and waits without a time limit for it to end. Answers its
// exit code (128 + the signal number when a signal ended it) and 0 when it cannot be started.
// showMode is the Windows show-window code of the caller; programs here get no window hint.
int RunAndWait(const QString &commandLine, int showMode);
