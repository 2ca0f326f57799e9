#include "shell/gui/PSMWindowRegistry.h"

#include "backup/gui/frm_DBBackup.h"
#include "backup/gui/frm_DBResume.h"
#include "common/gui/ProgramPrompter.h"
#include "upkeep/gui/UpkeepActions.h"

#include <QWidget>

// One line per window of the system tools that exists in this build, for example
//     registry.RegisterWindow(QStringLiteral("TfrmDBBackup"),
//                             [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
// with its header included above and its window library linked in shell/gui/CMakeLists.txt.
// The buttons of windows not listed here stay hidden.
void RegisterSystemToolWindows(TPSMWindowRegistry &registry)
{
    registry.RegisterWindow(QStringLiteral("TfrmDBBackup"),
                            [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
    registry.RegisterWindow(QStringLiteral("TfrmDBResume"),
                            [](QWidget *owner, const TPSMRequest &) { return new TfrmDBResume(owner); });
    registry.RegisterAction(QString::fromLatin1(kInfoTidyOperation), [](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter(owner);
        RunInfoTidy(owner, request.userLog, *prompter);
    });
    registry.RegisterAction(QString::fromLatin1(kInitDBOperation), [](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter(owner);
        RunInitDB(owner, request.userLog, *prompter);
    });
}
