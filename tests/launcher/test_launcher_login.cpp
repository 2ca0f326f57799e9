// The launcher's login and the check before every module start, on a private copy of the demo
// database (its users: admin/admin; zhangsan of 001.002 and the disabled qianjin of the
// dissolved 001.003, both 123456).

#include "launcher/LauncherLogin.h"

#include "common/Session.h"
#include "common/SqlQuery.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QSqlDatabase>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Each test gets its own scratch database under the connection name launcher-login, and reaches
// db, user and prompter directly.
class LauncherLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips the test when no test database is available.
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("launcher"));
        ASSERT_TRUE(m_scratch->ok());
        db = TestDatabase::open(QStringLiteral("launcher-login"), m_scratch->name());
    }
    void TearDown() override
    {
        // The handle is cleared before removeDatabase so the connection is no longer in use, and
        // only then is the scratch copy dropped.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("launcher-login"));
        m_scratch.reset();
    }
    bool Login(const QString &userId, const QString &password)
    {
        // A new TLauncherLogin for each call fills the fixture's shared user and reports through
        // the shared prompter.
        return TLauncherLogin(db, user, prompter).Login(userId, password);
    }

    QSqlDatabase db;
    TUser user;
    RecordingPrompter prompter;

private:
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
};

} // namespace

TEST_F(LauncherLoginTest, AnAcceptedUserKeepsTheTypedPasswordAndLeavesTheLoginValues)
{
    // Counts LOGINFO rows so the test can compare the count before and after a login.
    const auto logRows = [this] {
        return Sql::Open(db, QStringLiteral("SELECT COUNT(*) FROM LOGINFO")).value(0).toLongLong();
    };
    const qint64 rowsBefore = logRows();
    // The id is typed as ZhangSan, but UserLog and the session hold zhangsan, so the id match
    // ignores case.
    ASSERT_TRUE(Login(QStringLiteral("ZhangSan"), QStringLiteral("123456")));
    EXPECT_TRUE(prompter.isEmpty());
    EXPECT_EQ(user.UserLog, QStringLiteral("zhangsan"));
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001.002"));
    // LoginPassword keeps the typed text, while Password holds a different stored value.
    EXPECT_EQ(user.LoginPassword, QStringLiteral("123456"));
    EXPECT_EQ(user.Password, QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));
    // Session() is global state that the login sets alongside the user struct.
    EXPECT_EQ(Session().LoginUserId, QStringLiteral("zhangsan"));
    EXPECT_EQ(Session().LoginOrgCode, QStringLiteral("001.002"));
    // No operation-log row: the launcher writes none.
    EXPECT_EQ(logRows(), rowsBefore);
}

TEST_F(LauncherLoginTest, RefusedLoginsSayWhyAndLeaveNoUser)
{
    struct Case { const char *label; const char *userId; const char *password; };
    const Case cases[] = {
        {"wrong password", "admin", "Admin"},
        {"unknown user", "nobody", "123456"},
        {"disabled user", "qianjin", "123456"},
        {"password with a blank", "zhangsan", "123456 "},
    };
    // Every case gives the one same message. The last case shows a trailing blank is not trimmed
    // away.
    for (const Case &c : cases) {
        prompter.clear();
        EXPECT_FALSE(Login(QString::fromUtf8(c.userId), QString::fromUtf8(c.password))) << c.label;
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("用户名或密码不正确")}) << c.label;
        // The user is shared across the cases, so these checks show that no refused login fills
        // it.
        EXPECT_TRUE(user.LoginPassword.isEmpty()) << c.label;
        EXPECT_TRUE(user.UserLog.isEmpty()) << c.label;
    }
}

TEST_F(LauncherLoginTest, TheAdministratorNeedsNoRootOrganisationButOthersNeedTheirs)
{
    // The launcher does not ask whether the organisation is in use: a user of the dissolved
    // 001.003 gets in once his own row is in use again.
    Sql::Exec(db, QStringLiteral("UPDATE PLATUSER SET USEFUL = '0' WHERE USERID = 'qianjin'"));
    // Setting USEFUL to '0' enables the row, since the check test below uses '1' to disable a
    // user. The dissolved organisation itself is not checked.
    ASSERT_TRUE(Login(QStringLiteral("qianjin"), QStringLiteral("123456")));
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001.003"));

    // Removing zhangsan's organisation from D01 makes his login fail.
    Sql::Exec(db, QStringLiteral("DELETE FROM D01 WHERE D0107 = '001.002'"));
    EXPECT_FALSE(Login(QStringLiteral("zhangsan"), QStringLiteral("123456")));

    // All rows with an empty D0127 are deleted, yet admin still gets in, with no organisation id
    // or name.
    Sql::Exec(db, QStringLiteral("DELETE FROM D01 WHERE D0127 = ''"));
    ASSERT_TRUE(Login(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_TRUE(user.PartyOrgID.isEmpty());
    EXPECT_TRUE(user.OrgName.isEmpty());
}

TEST_F(LauncherLoginTest, AUserDisabledOrChangedAfterTheLoginFailsTheCheck)
{
    ASSERT_TRUE(Login(QStringLiteral("zhangsan"), QStringLiteral("123456")));
    // CheckLogin reads the user's row again, so a change made after login is caught by the next
    // check.
    EXPECT_TRUE(CheckLogin(db, user, prompter));
    EXPECT_TRUE(prompter.isEmpty());

    Sql::Exec(db, QStringLiteral("UPDATE PLATUSER SET USEFUL = '1' WHERE USERID = 'zhangsan'"));
    EXPECT_FALSE(CheckLogin(db, user, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("用户名密码不正确，请重新登录")});

    // Re-enabling the user while changing USERPWD still fails, so the check compares the stored
    // password as well.
    Sql::Exec(db, QStringLiteral("UPDATE PLATUSER SET USEFUL = '0', USERPWD = 'other' WHERE USERID = 'zhangsan'"));
    prompter.clear();
    EXPECT_FALSE(CheckLogin(db, user, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("用户名密码不正确，请重新登录")});

    // The database gone: the connection message, nothing rises.
    db.close();
    prompter.clear();
    EXPECT_FALSE(CheckLogin(db, user, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("数据库未启动或连接设置错误")});
}
