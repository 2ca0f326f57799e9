// The system tools: refuse a second copy, connect to the database, log in, run the main window.

#include "common/GlobalSettings.h"
#include "common/MachineFunctions.h"
#include "common/Session.h"
#include "users/LoginStructure.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/DesktopWindows.h"
#include "common/gui/ProgramStart.h"
#include "common/QueryHelpers.h"
#include "common/SecretArgument.h"
#include "common/SingleInstance.h"
#include "codes/TOpenCodeTree.h"
#include "users/gui/frm_Login.h"
#include "shell/gui/frm_PSMMain.h"
#include "common/uDMMain.h"
#include "common/uSystemInfo.h"

#include <QApplication>
#include <QStringList>

#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    // The launcher passes the password through the secret channel ("Ledgerhall user" and a pipe
    // named in the environment), so no command line ever holds it. The older form, the password
    // as the second argument, still works: it is copied and blanked before anything else runs,
    // so the process list shows it no longer than the program takes to reach this line.
    QString passwordArgument = TakeSecretArgument(argc, argv, 2);
    if (const std::optional<QString> sent = TakeSecretFromChannel())
        passwordArgument = *sent;
    QApplication app(argc, argv);
    StartDesktopProgram(QStringLiteral("Ledgerhall"), QStringLiteral("Marrowfield系统工具"));
    const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter();

    // The lock stays held until the process ends, however it ends.
    if (CheckRunningInstance(QLatin1String(kLedgerhallMutex), *prompter))
        return 0;

    auto systemInfo = std::make_unique<TSystemInfo>();
    // The code-set cache is made on the shared connection as soon as it opens; each user's
    // organisation tree follows the login.
    InstallCodeTreeFactory([] {
        return TCodeTreeLogin{Session().LoginUserId, Session().LoginOrgCode};
    });
    auto dataModule = std::make_unique<TDMComPty>(*prompter, ShowStartUpProgress);
    int exitCode = 0;
    if (dataModule->connected()) {
        InitGlobalSettings();
        // The server-machine rule, the log rows and the main window want the machine's address.
        Session().LocalIP = GetLocalIP();
        // Without arguments the login window is shown; with them (user name, password as
        // typed, the launcher's way) the login runs unseen and is not offered again.
        TfrmLogin login(SharedConnection(), systemInfo->User, *prompter);
        const QStringList arguments = QApplication::arguments().mid(1);
        if (arguments.isEmpty()) {
            CloseWhenIdleIfUnattended(login);
            login.exec();
        } else {
            if (!login.LoginSilently(arguments.at(0), passwordArgument))
                exitCode = 1;
        }
        if (login.result() == QDialog::Accepted) {
            // The main window runs until its close box ends the program.
            TfrmPSMMain mainWindow(systemInfo->User, prompter.get());
            mainWindow.show();
            CloseWhenIdleIfUnattended(mainWindow);
            QApplication::exec();
        }
    } else {
        // The data module has told the user; the program ends without a login.
        exitCode = 1;
    }

    ResetLoginStructure();
    systemInfo.reset();
    dataModule.reset();
    return exitCode;
}
