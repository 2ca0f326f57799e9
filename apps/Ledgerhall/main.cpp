// The system tools: refuse a second copy, connect to the database, log in, run the main window.

#include "GlobalSettings.h"
#include "ProgramPrompter.h"
#include "SingleInstance.h"
#include "uDMMain.h"
#include "uProgressBar.h"
#include "uSystemInfo.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<IProgressSink> showStartUpProgress()
{
    auto window = std::make_unique<TFmProgressBar>();
    window->show();
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter();

    // The lock stays held until the process ends, however it ends.
    if (CheckRunningInstance(QLatin1String(kLedgerhallMutex), *prompter))
        return 0;

    QApplication::setApplicationName(QStringLiteral("Ledgerhall"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marrowfield系统工具"));

    auto systemInfo = std::make_unique<TSystemInfo>();
    auto dataModule = std::make_unique<TDMComPty>(*prompter, showStartUpProgress);
    int exitCode = 0;
    if (dataModule->connected()) {
        InitGlobalSettings();
        // The login window (TfrmLogin) and, after a login, the main window run here: without
        // arguments the login window is shown modally, with them (user name, password) the
        // login runs unseen. Until they are part of the program, start-up ends once connected.
    } else {
        // The data module has told the user; the program ends without a login.
        exitCode = 1;
    }

    systemInfo.reset();
    dataModule.reset();
    return exitCode;
}
