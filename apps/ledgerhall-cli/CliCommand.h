#pragma once

#include <QStringList>

#include <functional>

// What a command needs before it runs. Every command that acts on the database needs a login
// (global option --user NAME; the password from MARROWFIELD_PASSWORD or a prompt without
// echo); the main window's two rules may be added on top: the administrator only, and the
// database server on this machine only. By then the data module, TSystemInfo's user and the
// login values exist (the session's Login* members), as they do behind the main window.
enum class CliGate : unsigned {
    None = 0,          // no database, or only checking the settings (check-connection)
    Login = 1,
    Administrator = 3, // a login as "admin"
    ServerMachine = 5, // a login on the database server's machine
    AdministratorOnServer = 7,
};

// One sub-command of ledgerhall-cli. 'run' gets the arguments after the command name and
// answers the process exit code.
struct CliCommand
{
    const char *name;
    const char *usage;
    std::function<int(const QStringList &args)> run;
    CliGate gate = CliGate::None;
};

// Exit codes shared by every command.
namespace CliExit {
inline constexpr int Ok = 0;
inline constexpr int Failed = 1;
inline constexpr int Usage = 2;
} // namespace CliExit

// Each file of commands contributes its list; main() joins them.
QList<CliCommand> settingsCommands();
QList<CliCommand> connectionCommands();
QList<CliCommand> digestCommands();
QList<CliCommand> archiveCommands();
QList<CliCommand> recordSetCommands();
QList<CliCommand> loginCommands();

// One line of standard input without its line end (UTF-8), for texts such as passwords that
// must not appear on a command line.
QString readInputLine();
// Whether GBK holds every character of the text; the others would silently become '?'.
bool fitsGbk(const QString &text);
