/*
 * Drives the login dialog through Qt's test helpers against the shared test database. The fixture
 * opens a named connection, builds a TfrmLogin over it with the fixture's user and prompter, and
 * shows it modelessly so key and button clicks reach it. Tests then read the dialog's result and
 * visibility, the TUser fields and the session to see what a login did. Child controls are found
 * by object name, so renaming one breaks these lookups. SetUp builds no window when no test
 * database is available, so each test must skip before touching the window.
 */
#include "tests/users/UsersFixture.h"

#include "users/gui/frm_Login.h"

#include "common/gui/MessageBox.h"
#include "common/gui/MessageBoxPrompter.h"
#include "tests/support/FindControl.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The login window on the loaded database, shown as the start-up shows it (modeless here, so
// the test can drive it).
class LoginWindowTest : public UsersTest
{
protected:
    void SetUp() override
    {
        UsersTest::SetUp();
        // Without a test database SetUp stops here and leaves m_window null, which is why
        // REQUIRE_TEST_DATABASE must come first in every test.
        if (!TestDatabase::available())
            return;
        m_db = TestDatabase::open(QStringLiteral("login-window"), TestDatabase::sharedName());
        // The window writes a login into m_info.User, and the tests read it back from there.
        m_window = std::make_unique<TfrmLogin>(m_db, m_info.User, m_prompter);
    }

    void TearDown() override
    {
        // The queued message-box answer is cleared so that one test's answer cannot reach the next
        // test.
        MessageBox::clearNextAnswer();
        // The window goes before its connection is closed, so nothing in it still holds the
        // database while the connection is torn down.
        m_window.reset();
        m_db.close();
        // Dropping the fixture's own handle before removeDatabase leaves no copy of the named
        // connection alive when it is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("login-window"));
        UsersTest::TearDown();
    }

    TfrmLogin &ShowWindow()
    {
        m_window->show();
        m_window->activateWindow();
        // This check fails the test without stopping it; the keyboard tests rely on the window
        // having focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }

    // Each accessor looks the child up by object name on every call, so it also finds the children
    // of a window rebuilt inside a test.
    QLineEdit &UserName() const { return FindControl<QLineEdit>(*m_window, "LEdtUserID"); }
    QLineEdit &Password() const { return FindControl<QLineEdit>(*m_window, "LEdtPass"); }
    QPushButton &LoginButton() const { return FindControl<QPushButton>(*m_window, "btnLogin"); }
    QPushButton &CancelButton() const { return FindControl<QPushButton>(*m_window, "btnCancel"); }

    TSystemInfo m_info;
    MessageBoxPrompter m_prompter;
    QSqlDatabase m_db;
    std::unique_ptr<TfrmLogin> m_window;
};

} // namespace

TEST_F(LoginWindowTest, FaceAndFirstValues)
{
    REQUIRE_TEST_DATABASE();
    // This is set before the window is shown because the show event rewrites VersionType; the
    // check below sees server turned into client.
    m_info.VersionType = vtNetWorkServer;
    TfrmLogin &window = ShowWindow();
    EXPECT_EQ(window.size(), QSize(617, 475));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(UserName().text(), QStringLiteral("admin"));
    EXPECT_EQ(Password().echoMode(), QLineEdit::Password);
    Password().setText(QStringLiteral("secret"));
    // Six typed characters give six mask characters, so the echo mode really hides the text.
    EXPECT_EQ(Password().displayText(), QStringLiteral("******"));
    // Showing the window alone leaves its result at Rejected.
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(m_info.VersionType, vtNetWorkClient); // the show event's rule
    // Every control lies wholly inside the face and none covers another.
    const QList<QWidget *> controls = window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Every ordered pair of direct children is compared, so one overlap is reported twice, once
    // from each side.
    for (QWidget *a : controls) {
        EXPECT_TRUE(window.rect().contains(a->geometry())) << a->objectName().toStdString();
        for (QWidget *b : controls) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " / " << b->objectName().toStdString();
            }
        }
    }
    // An optional look at the face: MARROWFIELD_LOGIN_SCREENSHOT names the PNG to write.
    const QString shot = qEnvironmentVariable("MARROWFIELD_LOGIN_SCREENSHOT");
    if (!shot.isEmpty()) {
        EXPECT_TRUE(window.grab().save(shot));
    }
}

TEST_F(LoginWindowTest, EnterMovesOnInTheNameAndLogsInFromThePassword)
{
    REQUIRE_TEST_DATABASE();
    TfrmLogin &window = ShowWindow();
    UserName().setFocus();
    UserName().setText(QStringLiteral("ZhangSan"));
    QTest::keyClick(&UserName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &Password());
    EXPECT_TRUE(window.isVisible()); // Enter in the name is no login

    // The keypad Enter key is used here and Return above, so each key is exercised once.
    QTest::keyClicks(&Password(), QStringLiteral("123456"));
    QTest::keyClick(&Password(), Qt::Key_Enter);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    // The name was typed in mixed case, but UserLog holds the stored identifier; LoginPassword
    // keeps the password as typed.
    EXPECT_EQ(m_info.User.UserLog, QStringLiteral("zhangsan"));
    EXPECT_EQ(m_info.User.LoginPassword, QStringLiteral("123456"));
    EXPECT_EQ(Session().LoginOrgCode, QStringLiteral("001.002"));
}

// Tab walks the name, the password and the two buttons; Enter on a focused button presses it.
TEST_F(LoginWindowTest, EnterOnAFocusedButtonPressesIt)
{
    REQUIRE_TEST_DATABASE();
    const struct
    {
        const char *name;
        int tabs; // from the password field
        QDialog::DialogCode result;
    } cases[] = {
        {"login", 1, QDialog::Accepted},
        {"cancel", 2, QDialog::Rejected},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window replaces the fixture's window in each case, because the previous case
        // closed it.
        m_window = std::make_unique<TfrmLogin>(m_db, m_info.User, m_prompter);
        TfrmLogin &window = ShowWindow();
        Password().setFocus();
        Password().setText(QStringLiteral("admin"));
        // One Tab from the password reaches the login button and two reach cancel, as the table
        // gives.
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QPushButton &expected = c.tabs == 1 ? LoginButton() : CancelButton();
        // ASSERT ends the case if the focus order differs, so Return cannot press the wrong
        // widget.
        ASSERT_EQ(QApplication::focusWidget(), &expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(window.result(), c.result);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(LoginWindowTest, ARefusedLoginSaysSoAndKeepsTheWindowOpen)
{
    REQUIRE_TEST_DATABASE();
    TfrmLogin &window = ShowWindow();
    Password().setText(QStringLiteral("wrong"));
    // The OK answer is queued for the refusal box, so the click returns instead of waiting on a
    // modal box.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    LoginButton().click();
    EXPECT_EQ(MessageBox::lastText(), QStringLiteral("用户名或密码不正确"));
    EXPECT_EQ(MessageBox::lastCaption(), QStringLiteral("提示"));
    EXPECT_EQ(MessageBox::lastIcon(), QMessageBox::Information);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor is gone

    // The second try in the same window succeeds.
    Password().setText(QStringLiteral("admin"));
    LoginButton().click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LoginWindowTest, CancelEndsWithoutALogin)
{
    REQUIRE_TEST_DATABASE();
    TfrmLogin &window = ShowWindow();
    Password().setText(QStringLiteral("admin"));
    CancelButton().click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
    // An empty session user id shows that cancel logged nobody in, even though a valid password
    // was typed.
    EXPECT_TRUE(Session().LoginUserId.isEmpty());
}

// The start-up's way with the two command-line parameters: the window is never shown, and its
// result says whether the user is in.
TEST_F(LoginWindowTest, SilentLoginAnswersThroughTheResult)
{
    REQUIRE_TEST_DATABASE();
    const struct
    {
        const char *userId;
        const char *password;
        bool loggedIn;
    } cases[] = {
        {"ADMIN", "admin", true},
        {"admin", "admin ", false}, // typed as given: the blank counts
        {"nobody", "admin", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.userId);
        // Each case gets a new, never-shown window, so the results of different cases do not mix.
        m_window = std::make_unique<TfrmLogin>(m_db, m_info.User, m_prompter);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // LoginSilently's return value and the dialog's result must agree.
        EXPECT_EQ(m_window->LoginSilently(QString::fromLatin1(c.userId), QString::fromLatin1(c.password)),
                  c.loggedIn);
        EXPECT_EQ(m_window->result(), c.loggedIn ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(m_window->isVisible());
        if (c.loggedIn) {
            // The typed name ADMIN ends up as the stored identifier admin.
            EXPECT_EQ(m_info.User.UserLog, QStringLiteral("admin"));
        } else {
            EXPECT_EQ(MessageBox::lastText(), QStringLiteral("用户名或密码不正确"));
        }
        // The answer is cleared between cases, so each refused case needs its own queued answer.
        MessageBox::clearNextAnswer();
    }
}
