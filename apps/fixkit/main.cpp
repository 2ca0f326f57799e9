// The fix-up tool: one window with seven repairs, or `fixkit --repair N` without a window.

#include "common/ConsolePrompter.h"
#include "common/SettingsFile.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/ProgramStart.h"
#include "common/uDMMain.h"
#include "fixkit/FixkitTool.h"
#include "fixkit/gui/TfrmConnectHint.h"
#include "fixkit/gui/TfrmTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Exit codes of `fixkit --repair N`.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: fixkit [--repair N]\n"
    "  without arguments: the window with the seven repairs\n"
    "  --repair N: runs repair N (1-7) without a window and prints its outcome\n";

// The tool connects with what the settings file says and makes no log writer: it writes no
// rows of its own.
TDMComPty::Profile ToolProfile()
{
    TDMComPty::Profile profile;
    profile.createLogWriter = false;
    return profile;
}

// The number after --repair; 0 when the arguments name none, -1 when they are wrong.
int RequestedRepair(int argc, char *argv[])
{
    if (argc == 1)
        return 0;
    if (argc != 3 || std::strcmp(argv[1], "--repair") != 0)
        return -1;
    bool ok = false;
    const int number = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    return ok && RepairNumber(number) ? number : -1;
}

int RunWithoutWindow(int argc, char *argv[], int number)
{
    QCoreApplication app(argc, argv);
    ConsolePrompter prompter;
    const TRepair &repair = *RepairNumber(number);
    TDefaultSettingsFile defaultSettings(SettingsFilePath(), TCarriedFiles());
    std::unique_ptr<TDMComPty> dataModule;
    // A file repair needs no database, and works where none runs.
    if (repair.kind == TRepairKind::Sql)
        dataModule = std::make_unique<TDMComPty>(prompter, TDMComPty::ProgressFactory(), ToolProfile());
    TFixkitTool tool(prompter);
    const TRepairOutcome outcome =
        tool.Run(repair, dataModule ? dataModule->ADOConParty() : QSqlDatabase());
    if (!outcome.labelText.isEmpty()) {
        std::fprintf(outcome.result == TRepairResult::Done ? stdout : stderr, "%s\n",
                     outcome.labelText.toUtf8().constData());
    }
    return outcome.result == TRepairResult::Done ? kExitDone : kExitFailed;
}

// With messages going to standard error nobody sits at the screen (the process tests): the
// window says on standard error that it is up and is closed as soon as the program is idle.
void CloseWhenIdleIfUnattended(QWidget &window)
{
    if (qEnvironmentVariable("MARROWFIELD_PROMPTER") != QLatin1String("stderr"))
        return;
    QTimer::singleShot(0, &window, [&window] {
        std::fprintf(stderr, "窗口: %s\n", window.windowTitle().toUtf8().constData());
        std::fflush(stderr);
        window.close();
    });
}

int RunWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartDesktopProgram(QStringLiteral("fixkit"), TfrmTools::kCaption);
    const std::unique_ptr<IPrompter> prompter = MakeProgramPrompter();

    TfrmTools window(*prompter, SettingsFilePath());
    const auto showHint = []() -> std::unique_ptr<IProgressSink> {
        auto hint = std::make_unique<TfrmConnectHint>();
        hint->ShowAndPaint();
        return hint;
    };
    // A failed connection is told ("数据库未启动或连接设置错误") and the tool stays open: its
    // file repairs need no database.
    TDMComPty dataModule(*prompter, showHint, ToolProfile());
    window.show();
    CloseWhenIdleIfUnattended(window);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(fixkit_carried);
    const int number = RequestedRepair(argc, argv);
    if (number < 0) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    return number == 0 ? RunWindow(argc, argv) : RunWithoutWindow(argc, argv, number);
}
