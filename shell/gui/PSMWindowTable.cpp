/*
 * Fills the window registry with the windows and operations of the system tools that this build
 * contains. Two helper lambdas register a target only while its name is still free, so calling the
 * function again changes nothing, as happens each time a main window is constructed, and entries
 * placed earlier keep precedence. Window factories run anew at each open, so they read the shared
 * connection, the login structures and the session values as they are at that moment. Actions do
 * the whole work themselves, each with a program prompter made for that run and freed when it
 * returns.
 */
#include "shell/gui/PSMWindowRegistry.h"

#include "backup/gui/frm_DBBackup.h"
#include "backup/gui/frm_DBResume.h"
#include "codes/gui/TfrmCodeOpen.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/gui/ProgramPrompter.h"
#include "metadata/gui/TfrmOpenStructure.h"
#include "packages/gui/frm_Import.h"
#include "packages/gui/TfrmImportArchitect.h"
#include "packages/gui/TfrmSendArchitect.h"
#include "packages/gui/TfrmExportUpdata.h"
#include "packages/gui/TfrmImportCollect.h"
#include "packages/gui/TfrmIncrement.h"
#include "packages/gui/TfrmImportUpdata.h"
#include "sysmaint/gui/TfrmFeeSet.h"
#include "sysmaint/gui/TfrmReportInfo.h"
#include "upkeep/gui/UpkeepActions.h"
#include "users/LoginStructure.h"
#include "users/gui/frm_ModifyPassword.h"
#include "users/gui/frm_RoleUser.h"
#include "users/gui/frm_UserRightNew.h"

#include <QWidget>

// One line per window of the system tools that exists in this build, for example
//     window(QStringLiteral("TfrmDBBackup"),
//            [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
// with its header included above and its window library linked in shell/gui/CMakeLists.txt.
// The buttons of windows not listed here stay hidden.
void RegisterSystemToolWindows(TPSMWindowRegistry &registry)
{
    // A target already registered (a stand-in of the tests) is left as it is.
    const auto window = [&registry](const QString &target, TPSMWindowRegistry::WindowFactory factory) {
        if (!registry.Has(target))
            registry.RegisterWindow(target, std::move(factory));
    };
    // Same rule for actions, which take over the whole work instead of returning a dialog.
    const auto action = [&registry](const QString &target, TPSMWindowRegistry::Action work) {
        if (!registry.Has(target))
            registry.RegisterAction(target, std::move(work));
    };
    // These factories ignore the request, so its mode and user do not reach backup or restore.
    window(QStringLiteral("TfrmDBBackup"), [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
    window(QStringLiteral("TfrmDBResume"), [](QWidget *owner, const TPSMRequest &) { return new TfrmDBResume(owner); });
    // Both operations get the logged-in user's stored identifier from the request, and their
    // messages go through a prompter that lives only for the call.
    action(QString::fromLatin1(kInfoTidyOperation), [](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter(owner);
        RunInfoTidy(owner, request.userLog, *prompter);
    });
    action(QString::fromLatin1(kInitDBOperation), [](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter(owner);
        RunInitDB(owner, request.userLog, *prompter);
    });
    window(QStringLiteral("TfrmUserRightNew"),
           [](QWidget *owner, const TPSMRequest &) { return new TfrmUserRightNew(owner); });
    window(QStringLiteral("TfrmModifyPassword"),
           [](QWidget *owner, const TPSMRequest &) { return new TfrmModifyPassword(owner); });
    window(QStringLiteral("TfrmRoleUser"), [](QWidget *owner, const TPSMRequest &) { return new TfrmRoleUser(owner); });
    window(QStringLiteral("TfrmOpenStructure"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmOpenStructure(owner, SharedConnection(), LoginOpenStructure(), LoginCustomStructure());
    });
    window(QStringLiteral("TfrmCodeOpen"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmCodeOpen(owner, SharedConnection(), LoginOpenStructure());
    });
    window(QStringLiteral("TfrmSendArchitect"), [](QWidget *owner, const TPSMRequest &) {
        // The organisation code and name come from the session, not from the request.
        return new TfrmSendArchitect(owner, LoginCustomStructure(), Session().LoginOrgCode, Session().LoginOrgName);
    });
    window(QStringLiteral("TfrmImportArchitect"),
           [](QWidget *owner, const TPSMRequest &) { return new TfrmImportArchitect(owner); });
    window(QStringLiteral("TfrmFeeSet"),
           [](QWidget *owner, const TPSMRequest &) { return new TfrmFeeSet(owner, SharedConnection()); });
    window(QStringLiteral("TfrmImport"), [](QWidget *owner, const TPSMRequest &) { return new TfrmImport(owner); });
    // "信息上报" (mode 0), "信息返还" (1) and "整建制转出" (2): Execute asks for the organisation
    // (or refuses) before the window shows, so the target is an action.
    action(QStringLiteral("TfrmExportUpdata"), [](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter(owner);
        // The form lives on the stack for this call only; Execute decides whether it shows at all.
        TfrmExportUpdata form(owner, prompter.get());
        // Only the first character of the mode is passed on: "2" becomes '2', and an empty mode
        // becomes a null QChar.
        form.Execute(request.mode.isEmpty() ? QChar() : request.mode.at(0));
    });
    window(QStringLiteral("TfrmReportInfo"),
           [](QWidget *owner, const TPSMRequest &) { return new TfrmReportInfo(owner, SharedConnection()); });
    window(QStringLiteral("TfrmIncrement"), [](QWidget *owner, const TPSMRequest &) { return new TfrmIncrement(owner); });
    window(QStringLiteral("TfrmImportCollect"), [](QWidget *owner, const TPSMRequest &) { return new TfrmImportCollect(owner); });
    window(QStringLiteral("TfrmImportUpdata"), [](QWidget *owner, const TPSMRequest &) { return new TfrmImportUpdata(owner); });
}
