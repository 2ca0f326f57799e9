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
    // A target someone registered already (a stand-in of a test) keeps its window.
    const auto add = [&registry](const QString &target, TPSMWindowRegistry::WindowFactory factory) {
        if (!registry.Has(target))
            registry.RegisterWindow(target, std::move(factory));
    };
    add(QStringLiteral("TfrmOpenStructure"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmOpenStructure(owner, SharedConnection(), LoginOpenStructure(), LoginCustomStructure());
    });
    add(QStringLiteral("TfrmCodeOpen"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmCodeOpen(owner, SharedConnection(), LoginOpenStructure());
    });
    add(QStringLiteral("TfrmFeeSet"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmFeeSet(owner, SharedConnection());
    });
    add(QStringLiteral("TfrmReportInfo"), [](QWidget *owner, const TPSMRequest &) {
        return new TfrmReportInfo(owner, SharedConnection());
    });
}
