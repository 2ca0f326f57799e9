/*
 * Exercises the data module that the fixture starts from a settings file. A good start connects
 * through the ODBC driver, steps a progress gauge, and registers a shared pinyin query and a log
 * object, which destroying the module clears again. The code-set factory hook is set before a
 * start and reset to an empty function right after, so no later test inherits it. Every bad
 * setting, including a loopback listener that never replies, must end in exactly one prompt, a
 * gauge stopped at 60 and an error text without the password.
 */
#include "tests/common/DataModuleFixture.h"

#include "common/Session.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/uLogInsert.h"
#include "common/uPublic.h"

#include <QSqlDatabase>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server that takes connections (the kernel completes them) but never says a word: only the
// login time-out ends the wait for it.
class SilentServer
{
public:
    // The zero-initialised address leaves sin_port at 0, so bind lets the kernel pick a free
    // loopback port, which getsockname then reads back. If any step fails, m_port stays 0, and the
    // test checks for that before it uses the port.
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The && chain stops at the first failing call. The backlog of 8 bounds how many completed
        // connections may wait without ever being accepted.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closes only a descriptor that socket actually returned.
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that two objects never close the same descriptor.
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    // Returns 0 when setup failed.
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

using DataModule = DataModuleFixture;

// The fixture has already started the module with good settings, so the gauge shows 0 to 100 in
// steps of 20. Resetting the module must drop the named Qt connection and null both shared
// pointers.
TEST_F(DataModule, ConnectsThroughTheSettingsAndStepsTheGauge)
{
    REQUIRE_TEST_DATABASE();
    EXPECT_TRUE(m_prompter.isEmpty());
    EXPECT_EQ(m_progress.texts(), QStringList{QStringLiteral("程序正在启动...")});
    EXPECT_EQ(m_progress.maximum(), 100);
    EXPECT_EQ(m_progress.values(), (QList<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(m_dataModule->ADOConParty().connectionName(), QStringLiteral("ADOConParty"));
    EXPECT_EQ(m_dataModule->ADOConParty().driverName(), QStringLiteral("QODBC"));
    EXPECT_EQ(m_dataModule->qryPinYing().sql(), QStringLiteral("SELECT * FROM T_DICT_HZ"));
    EXPECT_EQ(SharedPinyinQuery(), &m_dataModule->qryPinYing());
    ASSERT_NE(m_dataModule->LogMuti(), nullptr);
    EXPECT_EQ(TLogMuti::instance(), m_dataModule->LogMuti());
    EXPECT_EQ(m_systemInfo.VersionType, vtSingle);
    EXPECT_EQ(Session().CurrentDatabase, TestDatabase::sharedName());
    EXPECT_TRUE(m_dataModule->Config().Password.isEmpty()); // not kept once connected

    m_dataModule.reset();
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("ADOConParty")));
    EXPECT_EQ(TLogMuti::instance(), nullptr);
    EXPECT_EQ(SharedPinyinQuery(), nullptr);
}

TEST_F(DataModule, MakesTheCodeSetCacheOnceThroughItsHookAndTheLauncherGaugeCountsTo150)
{
    REQUIRE_TEST_DATABASE();
    m_dataModule.reset();
    QStringList madeOn;
    // The lambda captures madeOn by reference. It is cleared right after start, so it never
    // outlives the list.
    TDMComPty::setCodeTreeFactory([&](const QString &connection) {
        madeOn << connection;
        return std::make_unique<QObject>();
    });
    // A fresh sink, so the values compared below come only from this start.
    m_progress = RecordingProgressSink();
    // The launcher profile runs the gauge to 150, with the values 0, 5, 145 and 148, and makes no
    // log object.
    m_dataModule = start(m_dir.filePath(QStringLiteral("statistics.ini")), TDMComPty::LauncherProfile());
    TDMComPty::setCodeTreeFactory({});
    ASSERT_TRUE(m_dataModule->connected());
    EXPECT_EQ(madeOn, QStringList{QStringLiteral("ADOConParty")});
    EXPECT_NE(m_dataModule->CodeTree(), nullptr);
    EXPECT_EQ(m_dataModule->LogMuti(), nullptr); // the launcher writes no log
    EXPECT_EQ(m_progress.maximum(), 150);
    EXPECT_EQ(m_progress.values(), (QList<int>{0, 5, 145, 148}));
}

TEST_F(DataModule, AFailingCodeSetCacheFailsTheStartUpLikeTheConnection)
{
    REQUIRE_TEST_DATABASE();
    m_dataModule.reset();
    m_prompter.clear();
    // A throwing factory makes start fail with the same prompt as a refused connection. The thrown
    // message ends up in ConnectError.
    TDMComPty::setCodeTreeFactory([](const QString &) -> std::unique_ptr<QObject> {
        throw DatabaseError(QStringLiteral("relation \"code_demand\" does not exist"));
    });
    m_dataModule = start(m_dir.filePath(QStringLiteral("statistics.ini")));
    TDMComPty::setCodeTreeFactory({});
    EXPECT_FALSE(m_dataModule->connected());
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("数据库未启动或连接设置错误")});
    EXPECT_TRUE(m_dataModule->ConnectError().contains(QStringLiteral("code_demand")));
}

// Each bad setting is written to its own temporary ini and started afresh. Every case checks one
// prompt, no log object, a non-empty error, and no trace of the password in either the error or
// the closed connection's database name.
TEST_F(DataModule, BadSettingsGiveTheOneMessageAndNoConnection)
{
    REQUIRE_TEST_DATABASE();
    m_dataModule.reset();
    struct Case
    {
        const char *what;
        TestSettings settings;
    };
    TestSettings wrongPassword;
    wrongPassword.password = QStringLiteral("Wrong-Pass-4711");
    TestSettings serverDown;
    serverDown.port = QStringLiteral("1"); // nothing listens on port 1
    TestSettings unknownHost;
    unknownHost.server = QStringLiteral("no-such-host.invalid");
    TestSettings unknownDatabase;
    unknownDatabase.database = QStringLiteral("NO_SUCH_DATABASE");
    // Kept alive through the whole loop, so its port stays bound while the silent-server case
    // connects.
    const SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    TestSettings silentServer; // ends through the login time-out, not by waiting for ever
    silentServer.port = QString::number(silent.port());
    const Case cases[] = {{"wrong password", wrongPassword},
                          {"server down", serverDown},
                          {"unknown host", unknownHost},
                          {"unknown database", unknownDatabase},
                          {"silent server", silentServer}};
    for (const Case &c : cases) {
        // A new directory per case, so one case's ini never feeds the next.
        QTemporaryDir dir;
        const QString ini = c.settings.write(dir);
        ASSERT_FALSE(ini.isEmpty()) << c.what;
        m_prompter.clear();
        m_progress = RecordingProgressSink();
        auto dataModule = start(ini);
        EXPECT_FALSE(dataModule->connected()) << c.what;
        ASSERT_EQ(m_prompter.entries().size(), 1) << c.what;
        EXPECT_EQ(m_prompter.last().text, QStringLiteral("数据库未启动或连接设置错误")) << c.what;
        EXPECT_EQ(m_prompter.last().caption, QStringLiteral("提示"));
        // The gauge stops at 60, short of the 80 and 100 that a good start reaches.
        EXPECT_EQ(m_progress.values(), (QList<int>{0, 20, 40, 60})) << c.what;
        EXPECT_EQ(dataModule->LogMuti(), nullptr);
        EXPECT_FALSE(dataModule->ConnectError().isEmpty()) << c.what;
        EXPECT_FALSE(dataModule->ConnectError().contains(c.settings.password)) << c.what;
        // The closed connection does not keep the connection string with the password.
        EXPECT_FALSE(dataModule->ADOConParty().databaseName().contains(c.settings.password));
    }
}
