#include "shell/gui/frm_PSMMain.h"
#include "shell/gui/PSMWindowRegistry.h"

#include "common/HintLabel.h"
#include "common/MachineFunctions.h"
#include "tests/support/FindControl.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "common/Session.h"
#include "common/uSystemInfo.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Windows that close as soon as they are shown, standing in for the windows of other modules;
// each records that it was opened and what it was given.
class StandInWindows
{
public:
    // Registers one factory per target. The destructor removes the same targets, so registrations
    // do not leak into later tests.
    explicit StandInWindows(const QStringList &targets) : m_targets(targets)
    {
        for (const QString &target : targets) {
            // The factory captures this, which is why copying is deleted below: a copy would leave
            // factories pointing at the original.
            TPSMWindowRegistry::instance().RegisterWindow(target, [this](QWidget *owner, const TPSMRequest &request) {
                opened << request.target + QLatin1Char('/') + request.mode;
                auto *window = new QDialog(owner);
                owners << owner;
                // Accepting on a zero-delay timer closes the dialog on the next turn of the event
                // loop, after the main window has shown it.
                QTimer::singleShot(0, window, &QDialog::accept);
                return window;
            });
        }
    }
    ~StandInWindows()
    {
        for (const QString &target : m_targets)
            TPSMWindowRegistry::instance().Unregister(target);
    }
    StandInWindows(const StandInWindows &) = delete;
    StandInWindows &operator=(const StandInWindows &) = delete;

    QStringList opened;
    QList<QWidget *> owners;

private:
    QStringList m_targets;
};

QLabel &Label(const TfrmPSMMain &window, const char *name)
{
    return FindControl<QLabel>(window, name);
}

// A click on a module picture, as the user makes it.
void ClickModule(const TfrmPSMMain &window, const char *imageName)
{
    QTest::mouseClick(&Label(window, imageName), Qt::LeftButton);
}

QPushButton &Button(const TfrmPSMMain &window, const char *name)
{
    return FindControl<QPushButton>(window, name);
}

// Unique, non-empty targets in the order the command table lists them. Menu buttons, whose target
// is empty, are left out.
QStringList EveryTarget()
{
    QStringList targets;
    for (const TPSMCommand &command : PSMCommands()) {
        const QString target = QString::fromUtf8(command.target);
        if (!target.isEmpty() && !targets.contains(target))
            targets << target;
    }
    return targets;
}

class PSMMainWindow : public ::testing::Test
{
protected:
    // The session starts empty for every test.
    void SetUp() override
    {
        // The trailing slash matters: the window reads its pictures from AppPath, and the build's
        // bin folder holds the Picture folder.
        Session().AppPath = QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/");
        Session().CurrentServer = QStringLiteral("127.0.0.1");
        Session().LocalIP = GetLocalIP();
        user.UserLog = QStringLiteral("admin");
        user.UserName = QStringLiteral("系统管理员");
    }

    // Goes through the command table in its order, so the result lists visible buttons in command
    // order.
    static QStringList visibleButtons(const TfrmPSMMain &window)
    {
        QStringList names;
        for (const TPSMCommand &command : PSMCommands()) {
            // The items of the menu are actions, not buttons.
            const auto *b = window.findChild<QPushButton *>(QString::fromLatin1(command.name));
            // Commands that are menu actions have no QPushButton and give a null pointer here.
            if (b && b->isVisible())
                names << b->objectName();
        }
        return names;
    }

    TUser user;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(PSMMainWindow, OpensWithItsCaptionAndNothingSelected)
{
    // The caption ends with the configured server, shown in brackets after "IP:".
    Session().CurrentServer = QStringLiteral("192.0.2.7");
    {
        TfrmPSMMain window(user, &prompter);
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowfield（系统工具）   (IP:192.0.2.7)"));
        EXPECT_EQ(window.size(), QSize(810, 589));
        // Equal minimum and maximum fix the window at 810 by 589.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()); // no resizing
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

        const QLabel &hint = Label(window, "lblHint");
        EXPECT_FALSE(window.selection().Selected().has_value());
        EXPECT_FALSE(Label(window, "img3").isVisible());
        EXPECT_TRUE(visibleButtons(window).isEmpty());
        EXPECT_FALSE(hint.isVisible());
        // Centred across the window, below the module pictures (whose captions it would cover).
        EXPECT_EQ(hint.geometry().center().x(), window.rect().center().x());
        EXPECT_GT(hint.geometry().top(), Label(window, "img4").geometry().bottom());
        EXPECT_EQ(hint.palette().color(QPalette::WindowText), QColor(Qt::blue));

        // Every module shows its picture from the program folder, none of them selected.
        for (const TPSMModuleInfo &info : PSMModules()) {
            // A null pixmap means the module's normal picture was not found under AppPath.
            EXPECT_FALSE(Label(window, info.imageName).pixmap().isNull())
                << info.normalPicture << " is missing in " << MARROWFIELD_BINARY_DIR;
        }

        // Long operations find the window's hint label, and its text shows there.
        ASSERT_NE(HintLabel(), nullptr);
        HintLabel()->ShowHint(QStringLiteral("正在进行快速信息整理..."));
        EXPECT_TRUE(hint.isVisible());
        EXPECT_EQ(hint.text(), QStringLiteral("正在进行快速信息整理..."));
        HintLabel()->ClearHint();
        EXPECT_FALSE(hint.isVisible());
    }
    // Destroying the window at the end of the block unregisters its label.
    EXPECT_EQ(HintLabel(), nullptr);
}

TEST_F(PSMMainWindow, WithoutItsPicturesEachModuleStillShowsItsCaption)
{
    QTemporaryDir emptyInstallation;
    // An existing but empty folder, so every picture load fails.
    Session().AppPath = emptyInstallation.path() + QLatin1Char('/');
    TfrmPSMMain window(user, &prompter);
    window.show();
    // A click still selects the module although no picture was loaded for it.
    ClickModule(window, "Image15");
    for (const TPSMModuleInfo &info : PSMModules()) {
        const QLabel &picture = Label(window, info.imageName);
        // With no picture, each label falls back to the module's caption as text.
        EXPECT_EQ(picture.text(), QString::fromUtf8(info.caption));
        EXPECT_TRUE(picture.pixmap().isNull());
    }
    EXPECT_TRUE(window.selection().IsSelected(TPSMModule::SystemMaintenance));
}

TEST_F(PSMMainWindow, AnOrdinaryUserIsRefusedTheAdministratorsModules)
{
    // Windows for every target, so any button hidden below is hidden by the refusal, not by a
    // missing window.
    const StandInWindows windows(EveryTarget());
    user.UserLog = QStringLiteral("zhangsan");
    TfrmPSMMain window(user, &prompter);
    window.show();
    ClickModule(window, "Image12");
    const QStringList userButtons{QStringLiteral("btnUserManage"), QStringLiteral("btnModifyPassword"),
                                  QStringLiteral("btnRoleUser")};
    ASSERT_EQ(visibleButtons(window), userButtons);
    // The button strip's geometry while user management is selected; a refused click must not move
    // it.
    const QRect strip = Label(window, "img3").geometry();

    for (const char *picture : {"img4", "Image15"}) {
        const int loads = window.pictureLoadCount();
        ClickModule(window, picture);
        // value(0) gives an empty string instead of failing when no prompt was recorded.
        EXPECT_EQ(prompter.texts().value(0), QStringLiteral("当前模块只有管理员可以进行维护"));
        EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
        prompter.clear();
        EXPECT_EQ(visibleButtons(window), userButtons);
        EXPECT_EQ(Label(window, "img3").geometry(), strip);
        // A refused click loads no pictures: the count is unchanged.
        EXPECT_EQ(window.pictureLoadCount(), loads);
        EXPECT_TRUE(window.selection().IsSelected(TPSMModule::UserManagement));
    }
}

TEST_F(PSMMainWindow, ClickingTheSelectedModuleAgainReloadsNothing)
{
    TfrmPSMMain window(user, &prompter);
    window.show();
    const int atStart = window.pictureLoadCount();
    // At start each of the four modules loads its normal picture once, and none is selected.
    EXPECT_EQ(atStart, 4); // every module's normal picture

    ClickModule(window, "Image14");
    // Selecting a module loads its selected picture: one more load.
    EXPECT_EQ(window.pictureLoadCount(), atStart + 1);
    ClickModule(window, "Image14");
    // Clicking the selected module again loads nothing.
    EXPECT_EQ(window.pictureLoadCount(), atStart + 1);

    ClickModule(window, "img4"); // the new one selected, the old one normal
    // Two loads: the new module's selected picture and the old module's normal one, so the count
    // is 4 + 1 + 2 = 7.
    EXPECT_EQ(window.pictureLoadCount(), atStart + 3);
    EXPECT_TRUE(prompter.isEmpty());
}

TEST_F(PSMMainWindow, ServerCommandsOpenOnlyOnTheServerMachine)
{
    const struct
    {
        QString server;
        bool allowed;
    } servers[] = {
        {QStringLiteral("127.0.0.1"), true},
        {GetLocalIP(), true},
        {QStringLiteral("(local)"), false},
    };
    for (const auto &s : servers) {
        SCOPED_TRACE(s.server.toStdString());
        const StandInWindows windows(EveryTarget());
        Session().CurrentServer = s.server;
        prompter.clear();
        TfrmPSMMain window(user, &prompter);
        window.show();

        ClickModule(window, "img4");
        // Both database commands are server-only; under "(local)" each is refused with one prompt
        // and opens nothing.
        QTest::mouseClick(&Button(window, "btnDBBackup"), Qt::LeftButton);
        QTest::mouseClick(&Button(window, "btnDBResume"), Qt::LeftButton);
        ClickModule(window, "Image14");
        QTest::mouseClick(&Button(window, "btnReceiveAshgrove"), Qt::LeftButton);
        ClickModule(window, "Image15");
        ASSERT_TRUE(Button(window, "btnInfoSet").isVisible());
        // Menu items are QActions and are run by triggering them, not by clicking a button.
        for (const char *item : {"mniCodeOpen", "mniOpenStructure", "mniSendArchitect", "mniImportArchitect"})
            FindControl<QAction>(window, item).trigger();

        // Commands that run on any machine, in the order they were clicked or triggered.
        QStringList expected{QStringLiteral("TfrmImport/6"), QStringLiteral("TfrmCodeOpen/"),
                             QStringLiteral("TfrmOpenStructure/"), QStringLiteral("TfrmSendArchitect/"),
                             QStringLiteral("TfrmImportArchitect/8")};
        if (s.allowed) {
            // Prepending resume first and then backup puts backup at the front, matching click
            // order.
            expected.prepend(QStringLiteral("TfrmDBResume/"));
            expected.prepend(QStringLiteral("TfrmDBBackup/"));
            EXPECT_TRUE(prompter.isEmpty());
        } else {
            EXPECT_EQ(prompter.texts(), QStringList(2, QStringLiteral("当前操作必须在服务器端操作")));
        }
        EXPECT_EQ(windows.opened, expected);
        for (QWidget *owner : windows.owners)
            EXPECT_EQ(owner, &window); // owned by the main window
    }
}

TEST_F(PSMMainWindow, OnlyCommandsWhoseWindowExistsAreShown)
{
    const StandInWindows windows({QStringLiteral("TfrmDBBackup"), QStringLiteral("InfoTidy")});
    TfrmPSMMain window(user, &prompter);
    // This build has the other two database commands too; without them they are not shown.
    TPSMWindowRegistry::instance().Unregister(QStringLiteral("TfrmDBResume"));
    TPSMWindowRegistry::instance().Unregister(QStringLiteral("InitDB"));
    window.show();

    ClickModule(window, "img4");
    // InfoTidy is the target of btnInfoTidy, so these two buttons are the only ones whose window
    // exists.
    EXPECT_EQ(visibleButtons(window), (QStringList{QStringLiteral("btnDBBackup"), QStringLiteral("btnInfoTidy")}));
    EXPECT_TRUE(Label(window, "img3").isVisible());
    // The strip lies under the clicked picture and inside the window, the buttons on it.
    const QRect strip = Label(window, "img3").geometry();
    // The strip starts below the clicked picture and fits inside the window.
    EXPECT_GT(strip.top(), Label(window, "img4").geometry().bottom());
    EXPECT_TRUE(window.rect().contains(strip));
    for (const QString &name : visibleButtons(window))
        EXPECT_TRUE(strip.contains(Button(window, qPrintable(name)).geometry())) << name.toStdString();

    // A module none of whose windows exist shows no empty strip.
    ClickModule(window, "Image12");
    EXPECT_TRUE(visibleButtons(window).isEmpty());
    EXPECT_FALSE(Label(window, "img3").isVisible());
}

// Not a check: with MARROWFIELD_SHELL_SCREENSHOTS set to a folder, the window is photographed
// with each module selected, for a person to look at.
TEST_F(PSMMainWindow, Screenshots)
{
    // Without the variable the test is skipped, so normal runs write no files.
    const QString folder = qEnvironmentVariable("MARROWFIELD_SHELL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set MARROWFIELD_SHELL_SCREENSHOTS to a folder to photograph the window";
    const StandInWindows windows(EveryTarget());
    TfrmPSMMain window(user, &prompter);
    window.show();
    QDir().mkpath(folder);
    // Waits until the window is exposed, so the first grab shows a painted window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab().save(QDir(folder).filePath(QStringLiteral("none.png")));
    for (const TPSMModuleInfo &info : PSMModules()) {
        ClickModule(window, info.imageName);
        // Lets the click's repaint and layout finish before the grab.
        QCoreApplication::processEvents();
        window.grab().save(QDir(folder).filePath(QString::fromLatin1(info.imageName) + QStringLiteral(".png")));
    }
    ClickModule(window, "Image15");
    const QPushButton *infoSet = &Button(window, "btnInfoSet");
    QMenu &menu = FindControl<QMenu>(window, "pmInfoSet");
    // Opens the menu just below the btnInfoSet button, where a click would open it.
    menu.popup(infoSet->mapToGlobal(QPoint(0, infoSet->height())));
    QCoreApplication::processEvents();
    menu.grab().save(QDir(folder).filePath(QStringLiteral("menu.png")));
    menu.close();
    // The hint is shown directly on the label, bypassing the registry, just for the picture.
    Label(window, "lblHint").setText(QStringLiteral("正在进行快速信息整理....."));
    Label(window, "lblHint").show();
    window.grab().save(QDir(folder).filePath(QStringLiteral("hint.png")));
}
