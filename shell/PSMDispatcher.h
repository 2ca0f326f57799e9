#pragma once

#include "shell/PSMCommands.h"

#include <QString>

class IPrompter;

// What an opened window is given: its mode and the logged-in user (the windows that need him,
// the information-set distribution above all, take him from here).
struct TPSMRequest
{
    QString target;
    QString mode;
    QString userLog;
    QString userName;
};

// Who is asking and where the database is, read when the command runs.
struct TPSMContext
{
    QString userLog;
    QString userName;
    QString currentServer; // "ServerName" of the settings
    QString localIp;       // this machine's address
};

// The windows and operations the program holds: the main window's registry of factories in
// the programs, a recorder in the tests.
class IPSMTargets
{
public:
    virtual ~IPSMTargets() = default;
    virtual bool HasTarget(const QString &target) const = 0;
    // Opens the window modally (or runs the operation) and returns when it is closed.
    virtual void OpenTarget(const TPSMRequest &request) = 0;
};

// Runs the main window's commands: a command is offered only when its window exists in this
// build, and it opens only after its check passed; a refusal is said through the prompter.
class TPSMDispatcher
{
public:
    static inline const QString kOperationAdministratorOnlyMessage =
        QStringLiteral("你没有该操作权限，只有管理员可以进行该操作");

    TPSMDispatcher(IPSMTargets &targets, IPrompter &prompter) : m_targets(targets), m_prompter(prompter) {}

    // Whether the command is shown: its target is registered; for the menu button, when at
    // least one item of its menu is.
    bool IsOffered(const TPSMCommand &command) const;

    // The checks, then the target. False when the command is not offered, is a menu button
    // (the window drops its menu down) or a check refused it.
    bool Run(const TPSMCommand &command, const TPSMContext &context);

private:
    bool Passes(TPSMCheck check, const TPSMContext &context);

    IPSMTargets &m_targets;
    IPrompter &m_prompter;
};
