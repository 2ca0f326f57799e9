// The launcher: refuse a second copy, connect to the database, log in, offer the backup once per
// logon, run the main window with its three module buttons.

#include "launcher/gui/AutoBackupOffer.h"
#include "launcher/gui/frm_LoginTool.h"
#include "launcher/gui/frm_ToolMain.h"

#include "common/GlobalSettings.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SingleInstance.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/DesktopWindows.h"
#include "common/gui/ProgramStart.h"
#include "common/uDMMain.h"
#include "common/uPublic.h"
#include "common/uSystemInfo.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartDesktopProgram(QStringLiteral("LedgerhallTool"), QStringLiteral("Marrowfield"));
    const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter();

    // The lock stays held until the process ends, however it ends.
    if (CheckRunningInstance(QLatin1String(kLauncherMutex), *prompter))
        return 0;

    auto systemInfo = std::make_unique<TSystemInfo>();
    // The launcher's data module counts to 150 and writes no operation log.
    auto dataModule = std::make_unique<TDMComPty>(*prompter, ShowStartUpProgress, TDMComPty::LauncherProfile());
    if (!dataModule->connected())
        return 1; // the data module has told the user

    InitGlobalSettings();
    const QString programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
    int exitCode = 0;
    {
        TfrmLoginTool login(SharedConnection(), systemInfo->User, *prompter, programFolder);
        CloseWhenIdleIfUnattended(login);
        login.exec();
        if (login.tag() == 1) {
            OfferAutoBackup(nullptr, *prompter, programFolder);
            TfrmToolMain mainWindow(SharedConnection(), systemInfo->User, *prompter, programFolder);
            mainWindow.show();
            CloseWhenIdleIfUnattended(mainWindow);
            exitCode = QApplication::exec();
        }
    }
    // The typed password lives no longer than the run needs it.
    systemInfo->User.LoginPassword.fill(QLatin1Char('\0'));
    systemInfo.reset();
    dataModule.reset();
    return exitCode;
}
