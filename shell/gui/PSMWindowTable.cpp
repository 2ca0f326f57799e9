#include "shell/gui/PSMWindowRegistry.h"

#include "users/gui/frm_ModifyPassword.h"
#include "users/gui/frm_RoleUser.h"
#include "users/gui/frm_UserRightNew.h"

// One line per window of the system tools that exists in this build, for example
//     registry.RegisterWindow(QStringLiteral("TfrmDBBackup"),
//                             [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
// with its header included above and its window library linked in shell/gui/CMakeLists.txt.
// The buttons of windows not listed here stay hidden.
void RegisterSystemToolWindows(TPSMWindowRegistry &registry)
{
    (void)registry;
    registry.RegisterWindow(QStringLiteral("TfrmUserRightNew"),
                            [](QWidget *owner, const TPSMRequest &) { return new TfrmUserRightNew(owner); });
    registry.RegisterWindow(QStringLiteral("TfrmModifyPassword"),
                            [](QWidget *owner, const TPSMRequest &) { return new TfrmModifyPassword(owner); });
    registry.RegisterWindow(QStringLiteral("TfrmRoleUser"),
                            [](QWidget *owner, const TPSMRequest &) { return new TfrmRoleUser(owner); });
}
