#pragma once

#include "apps/ledgerhall-cli/CliCommand.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CliPrinter;
class CliRegistry;

using CliCommandList = std::vector<std::unique_ptr<CliCommand>>;

// Each file of commands adds its commands to the list.
void addHelpCommand(CliCommandList &commands, const CliRegistry &registry);
void addConnectionCommands(CliCommandList &commands);
void addLoginCommands(CliCommandList &commands);
void addSettingsCommands(CliCommandList &commands);
void addDigestCommands(CliCommandList &commands);
void addArchiveCommands(CliCommandList &commands);
void addRecordSetCommands(CliCommandList &commands);
void addManifestCommands(CliCommandList &commands);
void addUserCommands(CliCommandList &commands);
void addBackupCommand(CliCommandList &commands);
void addRestoreCommand(CliCommandList &commands);
void addVerifyBackupCommand(CliCommandList &commands);
void addTidyCommand(CliCommandList &commands);
void addInitialiseCommand(CliCommandList &commands);
void addInfoSetCommands(CliCommandList &commands);
void addCodeSetCommands(CliCommandList &commands);
void addSysMaintCommands(CliCommandList &commands);
void addReceivePredecessorCommand(CliCommandList &commands);
void addDistributionCommands(CliCommandList &commands);
void addExportPackageCommand(CliCommandList &commands);
void addInspectPackageCommand(CliCommandList &commands);
void addIncrementCommands(CliCommandList &commands);
void addReceivePackageCommand(CliCommandList &commands);

// Every command of ledgerhall-cli, and the dispatch of a command line to one of them.
class CliRegistry
{
public:
    CliRegistry();
    CliRegistry(const CliRegistry &) = delete;
    CliRegistry &operator=(const CliRegistry &) = delete;

    const CliCommandList &commands() const { return m_commands; }
    // Null when there is no command of that name.
    CliCommand *find(const QString &name) const;

    // The program's help: usage, global options, the commands and the exit codes.
    QString generalHelp() const;

    // Runs a command line (the arguments after the program's name); answers the exit code.
    int run(QStringList arguments, CliPrinter &printer) const;

private:
    CliCommandList m_commands;
};
