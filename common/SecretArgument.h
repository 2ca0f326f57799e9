#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// A secret given on the command line (the launcher passes the password as an argument) can be
// read by every local user in /proc/<pid>/cmdline for as long as the argument's bytes hold it.
// TakeSecretArgument copies argv[index] and overwrites its bytes with NULs in place, so from
// then on the process list shows an empty argument. Call it first thing in main, before the
// application object reads the arguments, and use the copy instead of the argument.
//
// Answers the argument decoded as the program decodes its arguments (the locale's encoding);
// an empty text when there is no such argument.
QString TakeSecretArgument(int argc, char *argv[], int index);

// The launcher's way to hand Ledgerhall the password without any command line: a pipe whose
// read end the started program inherits, its descriptor number named by this environment
// variable. The started program reads it to the end once, closes it and removes the variable,
// so programs it starts in turn neither inherit the descriptor nor see the name.
inline constexpr char kSecretChannelVariable[] = "MARROWFIELD_SECRET_FD";

// The secret sent through the channel, decoded as UTF-8; nothing when the variable is not set
// or names no readable pipe or file of ours. Reads at most 64 KiB.
std::optional<QString> TakeSecretFromChannel();

// The sending side: a pipe filled with the secret before the program starts. The write end is
// closed at once (the pipe holds the bytes), the read end stays open, inheritable, until
// Release() after the start. Both ends close with the object.
class TSecretChannel
{
public:
    TSecretChannel() = default;
    ~TSecretChannel();
    TSecretChannel(const TSecretChannel &) = delete;
    TSecretChannel &operator=(const TSecretChannel &) = delete;

    // False when no pipe could be made or the secret does not fit into it.
    bool Open(const QString &secret);
    // The descriptor the started program reads, -1 when not open.
    int ReadDescriptor() const { return m_readFd; }
    // The variable and its value for the started program's environment.
    void AddTo(QProcessEnvironment &environment) const;
    // Closes our copy of the read end once the program has its own.
    void Release();

private:
    int m_readFd = -1;
};
