#pragma once

#include "apps/ledgerhall-cli/CliCommand.h"

#include <QString>
#include <QStringList>

#include <memory>

class CliPrinter;
class TDMComPty;
class TSystemInfo;

// The options that go in front of the command name.
struct CliGlobalOptions
{
    QString user;    // --user NAME: who logs in
    QString iniPath; // --ini PATH: the settings; empty for $MARROWFIELD_INI, else statistics.ini beside the program
};

// Takes the global options off the front of the arguments ("--user NAME" or "--user=NAME",
// the same for --ini), up to the command's name or a --help. Answers false, with the reason,
// for an option without its value, a repeated or unknown one.
bool TakeGlobalOptions(QStringList &args, CliGlobalOptions &options, QString &error);

// Whether the settings file the command connects with exists (iniPath, else SettingsFilePath());
// when it does not, says so ("the settings file PATH is missing"): without it the data module
// would go on with the built-in settings and fail on a server nobody configured.
bool SettingsFileFound(const QString &iniPath, CliPrinter &printer);

// The password of the login: MARROWFIELD_PASSWORD when it is set (then removed from the
// environment, so programs we start do not inherit it), otherwise one line from standard
// input, read without echo when the input is a terminal (after a prompt on standard error).
// Never from the command line.
QString ReadLoginPassword(const QString &user, CliPrinter &printer);

// One secret line: after the prompt and without echo when the input is a terminal, otherwise
// the next line of standard input.
QString ReadSecretLine(const QString &prompt, CliPrinter &printer);

// What a command that logs in runs inside: connected as the system tools connect, logged in
// as they log in, with the rules of the main window applied. Open() answers the exit code:
// CliExit::Ok once everything holds; otherwise the reason has been printed.
class CliSession
{
public:
    explicit CliSession(CliPrinter &printer);
    ~CliSession();
    CliSession(const CliSession &) = delete;
    CliSession &operator=(const CliSession &) = delete;

    int Open(CliGate gate, const CliGlobalOptions &options);

private:
    CliPrinter &m_printer;
    std::unique_ptr<TSystemInfo> m_systemInfo;
    std::unique_ptr<TDMComPty> m_dataModule;
};
