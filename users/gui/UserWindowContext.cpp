/*
 * Fills the user-management context from the shared connection, the logged-in user of the system
 * info and a program prompter.
 */
#include "users/gui/UserWindowContext.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/gui/ProgramPrompter.h"
#include "common/uSystemInfo.h"

TUserWindowContext TUserWindowContext::ForProgram(QWidget *owner)
{
    TUserWindowContext context;
    // Passing false fetches the connection without opening it.
    context.db = QSqlDatabase::database(QLatin1String(kSharedConnectionName), false);
    if (const TSystemInfo *info = TSystemInfo::instance())
        context.viewer = {info->User.UserLog, info->User.PartyOrgID};
    context.ownPrompter = MakeProgramPrompter(owner);
    return context;
}
