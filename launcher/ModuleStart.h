#pragma once

#include "common/CommandLine.h"
#include "common/uSystemInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

class IPrompter;

// Starting the three modules in the user's name. None is waited for. A module that cannot be
// started is reported through the prompter ("…无法启动：" and the program) and answers nothing;
// otherwise the started program's process id.

// The system tools Ledgerhall from the program folder, with the user identifier as its one
// argument and the password as typed through the secret channel (common/SecretArgument.h),
// never on its command line. 'options' may name an environment (the channel's variable is
// added to it) and an output file.
std::optional<qint64> StartSystemTools(const QString &programFolder, const TUser &user, IPrompter &prompter,
                                       const DetachedStart &options = {});

// The browser for the address: the first entry of $BROWSER (a command whose "%s" stands for the
// address, else the address follows it), else xdg-open.
QStringList BrowserCommand(const QString &address);
std::optional<qint64> StartWebApplication(const QString &address, IPrompter &prompter);

// The statistics module of the installation with the user identifier as its argument, in its
// own folder. An installation without it says so.
std::optional<qint64> StartStatisticsModule(const QString &installFolder, const QString &userId, IPrompter &prompter);
