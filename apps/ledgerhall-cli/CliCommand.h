#pragma once

#include <QStringList>

#include <functional>

// One sub-command of ledgerhall-cli. 'run' gets the arguments after the command name and
// answers the process exit code.
struct CliCommand
{
    const char *name;
    const char *usage;
    std::function<int(const QStringList &args)> run;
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

// One line of standard input without its line end (UTF-8), for texts such as passwords that
// must not appear on a command line.
QString readInputLine();
// Whether GBK holds every character of the text; the others would silently become '?'.
bool fitsGbk(const QString &text);
