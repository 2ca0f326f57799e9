// The launcher's windows: the login window's keys and outcome, the main window's highlighting
// and its checks before a start; pictures of them on demand.

#include "launcher/AutoBackup.h"
#include "launcher/InstallLayout.h"
#include "launcher/LauncherLogin.h"
#include "launcher/gui/PictureButton.h"
#include "launcher/gui/frm_LoginTool.h"
#include "launcher/gui/frm_ToolMain.h"

#include "common/SqlQuery.h"
#include "common/gui/uProgressBar.h"
#include "tests/support/FindControl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own scratch database under the connection name launcher-windows. The windows
// share the fixture's db, user and prompter.
class LauncherWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(u"launcherwin"_s);
        ASSERT_TRUE(m_scratch->ok());
        db = TestDatabase::open(u"launcher-windows"_s, m_scratch->name());
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"launcher-windows"_s);
        m_scratch.reset();
    }

    QSqlDatabase db;
    TUser user;
    RecordingPrompter prompter;

private:
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
};

// An enter event at (5,5) inside the control makes a picture button react as if the pointer had
// arrived.
void Hover(QWidget *control)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(control, &enter);
}

// A mouse move at (400,560) on the window itself, a point on the face and not over any button.
void MoveOverFace(QWidget &window)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 560), window.mapToGlobal(QPointF(400, 560)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
}

// Sends only a key press with no release; the login window acts on the press.
void PressReturn(QWidget *control)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
}

// Reads a picture button's highlighted state.
bool Lit(QWidget &window, const char *name)
{
    return FindControl<TPictureButton>(window, name).highlighted();
}

// The img8 to img10 labels are shown while their module button is highlighted.
bool Shown(QWidget &window, const char *name)
{
    return FindControl<QLabel>(window, name).isVisible();
}

} // namespace

TEST_F(LauncherWindows, TheLoginWindowMovesOnWithEnterAndClosesWithTagOneOnlyWhenAccepted)
{
    TfrmLoginTool login(db, user, prompter);
    login.show();
    auto *userId = &FindControl<QLineEdit>(login, "LEdtUserID");
    auto *password = &FindControl<QLineEdit>(login, "LEdtPass");
    EXPECT_EQ(login.windowTitle(), u"系统登录"_s);
    // The user id starts filled in as admin, and the password field hides what is typed.
    EXPECT_EQ(userId->text(), u"admin"_s);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login.windowFlags() & Qt::FramelessWindowHint);

    userId->setFocus();
    // Return in the user id field moves focus to the password field instead of logging in.
    PressReturn(userId);
    EXPECT_EQ(login.focusWidget(), password);

    password->setText(u"wrong"_s);
    // Return in the password field attempts the login. A wrong password gives the message, keeps
    // the window open and leaves tag at 0.
    PressReturn(password);
    EXPECT_EQ(prompter.texts(), QStringList{u"用户名或密码不正确"_s});
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.tag(), 0);

    password->setText(u"admin"_s);
    // A correct password through imgLogin hides the window with tag 1 and stores the typed
    // password in user.
    FindControl<TPictureButton>(login, "imgLogin").click();
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.tag(), 1);
    EXPECT_EQ(user.LoginPassword, u"admin"_s);

    TfrmLoginTool again(db, user, prompter);
    again.show();
    // Cancel also hides the window but leaves tag at 0, so only tag tells an accepted login from a
    // cancelled one.
    FindControl<TPictureButton>(again, "imgCancel").click();
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.tag(), 0);
}

TEST_F(LauncherWindows, TheFirstHighlightStaysUntilAButtonHasBeenUnderTheMouse)
{
    TfrmToolMain window(db, user, prompter, QString());
    window.show();
    EXPECT_EQ(window.size(), QSize(823, 583));
    EXPECT_EQ(window.windowTitle(), u"Marrowfield(基层版)"_s);
    // On show, img2 is highlighted with its label img8 shown, and img5 is hidden.
    EXPECT_TRUE(Lit(window, "img2"));
    EXPECT_TRUE(Shown(window, "img8"));
    EXPECT_FALSE(FindControl<TPictureButton>(window, "img5").isVisible());

    MoveOverFace(window);
    EXPECT_TRUE(Lit(window, "img2")) << "the highlight made at show went with the first move over the face";
    Hover(&FindControl<QWidget>(window, "img2")); // already highlighted: nothing changes
    MoveOverFace(window);
    EXPECT_TRUE(Lit(window, "img2"));

    // Hovering another module button moves the highlight and swaps the label: img3 goes with img9
    // and img4 with img10.
    Hover(&FindControl<QWidget>(window, "img3"));
    EXPECT_FALSE(Lit(window, "img2"));
    EXPECT_TRUE(Lit(window, "img3"));
    EXPECT_FALSE(Shown(window, "img8"));
    EXPECT_TRUE(Shown(window, "img9"));
    Hover(&FindControl<QWidget>(window, "img4"));
    EXPECT_TRUE(Lit(window, "img4"));
    EXPECT_FALSE(Lit(window, "img3"));
    EXPECT_TRUE(Shown(window, "img10"));
    EXPECT_FALSE(Shown(window, "img9"));

    // The small button img7 lights up without taking img4's highlight.
    Hover(&FindControl<QWidget>(window, "img7"));
    EXPECT_TRUE(Lit(window, "img7"));
    EXPECT_TRUE(Lit(window, "img4")) << "a small button takes no module's highlight";

    // Once a button has been hovered, a move over the face clears every highlight and hides every
    // label.
    MoveOverFace(window);
    for (const char *name : {"img2", "img3", "img4", "img6", "img7"})
        EXPECT_FALSE(Lit(window, name)) << name;
    for (const char *name : {"img8", "img9", "img10"})
        EXPECT_FALSE(Shown(window, name)) << name;
}

TEST_F(LauncherWindows, ADisabledUserStartsNothingAndASmallScreenNoBrowser)
{
    // zhangsan logs in first, so the main window's checks have a valid user.
    ASSERT_TRUE(TLauncherLogin(db, user, prompter).Login(u"zhangsan"_s, u"123456"_s));
    QTemporaryDir folder; // no modules installed here
    ASSERT_TRUE(folder.isValid());
    TfrmToolMain window(db, user, prompter, folder.path());
    window.show();

    // A browser that does nothing stands in for the real one.
    ScopedEnvironment browser("BROWSER", "true");
    // setScreenSize stands in for the real screen. At 1024x600 the browser click gives the
    // too-small message; at 1024x768 it starts the browser without a message.
    window.setScreenSize(QSize(1024, 600));
    prompter.clear();
    window.btnBrowserClick();
    EXPECT_EQ(prompter.texts(), QStringList{kScreenTooSmallMessage});
    window.setScreenSize(QSize(1024, 768));
    prompter.clear();
    window.btnBrowserClick();
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u'\n').toStdString();

    // Disabling zhangsan after the login makes all three start buttons refuse with the re-login
    // message, so each one checks the login before starting.
    Sql::Exec(db, u"UPDATE PLATUSER SET USEFUL = '1' WHERE USERID = 'zhangsan'"_s);
    const QString refused = u"用户名密码不正确，请重新登录"_s;
    for (auto click : {&TfrmToolMain::btnBrowserClick, &TfrmToolMain::btnToolsClick, &TfrmToolMain::btnStatClick}) {
        prompter.clear();
        (window.*click)();
        EXPECT_EQ(prompter.texts(), QStringList{refused});
    }
}

TEST_F(LauncherWindows, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    TfrmLoginTool login(db, user, prompter);
    FindControl<QLineEdit>(login, "LEdtPass").setText(u"admin"_s);
    Screenshots::Take(login, u"TfrmLoginTool"_s);

    TfrmToolMain window(db, user, prompter, QString());
    window.show();
    Screenshots::Take(window, u"TfrmToolMain-img2"_s);
    // Each shot shows the button hovered just before it, starting from a move over the face.
    for (const char *name : {"img3", "img4", "img6", "img7"}) {
        MoveOverFace(window);
        Hover(&FindControl<QWidget>(window, name));
        Screenshots::Take(window, u"TfrmToolMain-"_s + QLatin1String(name));
    }

    // The question box is built here only so it can be pictured with the real question text.
    QMessageBox question(QMessageBox::Question, u"提示"_s, kAutoBackupQuestion, QMessageBox::Yes | QMessageBox::No);
    Screenshots::Take(question, u"AutoBackupQuestion"_s);

    // The progress window is shown at 40 of 100 with the compressing text, as a backup would show
    // it.
    TFmProgressBar progress;
    progress.setText(u"正在压缩数据......."_s);
    progress.setRange(0, 100);
    progress.setValue(40);
    Screenshots::Take(progress, u"AutoBackupProgress"_s);
}
