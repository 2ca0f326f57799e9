/*
 * Decides whether a main-window command is shown by asking the targets interface about its target,
 * and runs it by passing its check and then asking the targets to open the target with the user
 * from the context.
 */
#include "shell/PSMDispatcher.h"

#include "users/AccessRules.h"
#include "common/Prompter.h"

bool TPSMDispatcher::IsOffered(const TPSMCommand &command) const
{
    if (command.kind != TPSMCommandKind::MenuButton)
        return m_targets.HasTarget(QString::fromUtf8(command.target));
    // A menu button has no target of its own: for example, with only TfrmCodeOpen registered,
    // btnInfoSet is still shown.
    for (const TPSMCommand &item : PSMCommands()) {
        if (item.kind == TPSMCommandKind::MenuItem && item.module == command.module
            && m_targets.HasTarget(QString::fromUtf8(item.target)))
            return true;
    }
    return false;
}

bool TPSMDispatcher::Run(const TPSMCommand &command, const TPSMContext &context)
{
    // Offered is checked again, so a command that is hidden but triggered anyway opens nothing.
    if (command.kind == TPSMCommandKind::MenuButton || !IsOffered(command))
        return false;
    if (!Passes(command.check, context))
        return false;
    m_targets.OpenTarget({QString::fromUtf8(command.target), QString::fromUtf8(command.mode),
                          context.userLog, context.userName});
    return true;
}

bool TPSMDispatcher::Passes(TPSMCheck check, const TPSMContext &context)
{
    switch (check) {
    case TPSMCheck::None:
        return true;
    case TPSMCheck::ServerMachine:
        // The server check reports its own refusal through the prompter it is given.
        return TAccessRules::CheckServerMachine(context.currentServer, context.localIp, m_prompter);
    case TPSMCheck::Administrator:
        if (TAccessRules::IsAdministrator(context.userLog))
            return true;
        m_prompter.ShowInfo(kOperationAdministratorOnlyMessage);
        return false;
    }
    return false;
}
