/*
 * Drives the fixkit window TfrmTools through its buttons, using a recording prompter and the
 * fixture's installation and carried files, and takes screenshots of it and of TfrmConnectHint.
 * The first test checks each repair's button and caption, the settings file written at
 * construction and removed at destruction, and what each button leaves in the lbl1 label. The
 * screenshot test runs only when a screenshot folder is configured.
 */
#include "tests/fixkit/FixkitFixture.h"

#include "fixkit/Repairs.h"
#include "fixkit/gui/TfrmConnectHint.h"
#include "fixkit/gui/TfrmTools.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace FixkitFixture;

TEST(FixkitWindow, ShowsTheSevenRepairsAndTheOutcomeOfTheLast)
{
    // Built from an empty string. With it, btn3 later reports that no install path was found.
    Installation none{QString()};
    Carried carried;
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("statistics.ini"));
    RecordingPrompter prompter;
    {
        // The inner block ends the window's life before the last check that the settings file is
        // gone.
        TfrmTools window(prompter, ini, carried.files());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("2013年党统报表错误处理工具"));
        EXPECT_TRUE(QFileInfo::exists(ini)) << "the carried settings file is written at once";
        for (const TRepair &repair : Repairs()) {
            auto &button = FindControl<QPushButton>(window, repair.buttonName.toLatin1().constData());
            // A button's text only has to match the caption after trimming. Every caption must
            // also appear in the mmoExplain text.
            EXPECT_EQ(button.text().trimmed(), repair.caption);
            EXPECT_TRUE(FindControl<QPlainTextEdit>(window, "mmoExplain").toPlainText().contains(repair.caption));
        }
        auto &outcome = FindControl<QLabel>(window, "lbl1");
        // btnBB has no database to work on, so lbl1 shows the missing-connection text.
        FindControl<QPushButton>(window, "btnBB").click();
        EXPECT_EQ(outcome.text(), QStringLiteral("数据库未链接，处理失败"));
        FindControl<QPushButton>(window, "btn3").click();
        // The same btn3 click also writes this text into lblInstallFolder.
        EXPECT_EQ(outcome.text(), QStringLiteral("未找到安装路径!"));
        EXPECT_EQ(FindControl<QLabel>(window, "lblInstallFolder").text(), QStringLiteral("未找到安装路径!"));

        // A failure told by message leaves the label as it was.
        Installation site;
        // Removing the carried statnew file makes btn2 fail. It reports through exactly one
        // prompter message.
        carried.remove("statnew");
        FindControl<QPushButton>(window, "btn2").click();
        EXPECT_EQ(outcome.text(), QStringLiteral("未找到安装路径!"));
        EXPECT_EQ(prompter.entries().size(), 1);
        FindControl<QPushButton>(window, "Button1").click();
        EXPECT_EQ(outcome.text(), QStringLiteral("操作成功！"));
    }
    EXPECT_FALSE(QFileInfo::exists(ini)) << "the window's end removes what it wrote";
}

TEST(FixkitWindow, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    Installation site;
    Carried carried;
    QTemporaryDir folder;
    RecordingPrompter prompter;
    TfrmTools window(prompter, folder.filePath(QStringLiteral("statistics.ini")), carried.files());
    Screenshots::Take(window, QStringLiteral("fixkit-window"));
    FindControl<QPushButton>(window, "btn3").click();
    // The repair 4 button is clicked between the two shots, so the second one shows its outcome.
    Screenshots::Take(window, QStringLiteral("fixkit-after-repair-4"));
    TfrmConnectHint hint;
    Screenshots::Take(hint, QStringLiteral("fixkit-connecting"));
}
