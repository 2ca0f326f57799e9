#include "shell/gui/PSMWindowRegistry.h"

#include "codes/gui/TfrmCodeOpen.h"
#include "metadata/gui/TfrmOpenStructure.h"
#include "sysmaint/gui/TfrmFeeSet.h"
#include "sysmaint/gui/TfrmReportInfo.h"
#include "users/LoginStructure.h"

#include "common/QueryHelpers.h"

// One line per window of the system tools that exists in this build, for example
//     registry.RegisterWindow(QStringLiteral("TfrmDBBackup"),
//                             [](QWidget *owner, const TPSMRequest &) { return new TfrmDBBackup(owner); });
// with its header included above and its window library linked in shell/gui/CMakeLists.txt.
// The buttons of windows not listed here stay hidden.
void RegisterSystemToolWindows(TPSMWindowRegistry &registry)
{
    registry.RegisterWindow(QStringLiteral("TfrmOpenStructure"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmOpenStructure(owner, SharedConnection(), LoginOpenStructure(), LoginCustomStructure());
    });
    registry.RegisterWindow(QStringLiteral("TfrmCodeOpen"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmCodeOpen(owner, SharedConnection(), LoginOpenStructure());
    });
    registry.RegisterWindow(QStringLiteral("TfrmFeeSet"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmFeeSet(owner, SharedConnection());
    });
    registry.RegisterWindow(QStringLiteral("TfrmReportInfo"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmReportInfo(owner, SharedConnection());
    });
}
