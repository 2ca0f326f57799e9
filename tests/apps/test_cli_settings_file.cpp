#include "tests/apps/CliProcess.h"

#include "tests/common/DataModuleFixture.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

// The commands that connect read the settings file --ini names, before or after the command.
TEST(CliSettingsFile, TheCommandsThatConnectUseTheIniGivenBeforeOrAfterThem)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir goodDir;
    const QString good = TestSettings().write(goodDir);
    QTemporaryDir badDir;
    TestSettings wrongPassword;
    wrongPassword.password = QStringLiteral("Wrong-Pass-4711");
    const QString bad = wrongPassword.write(badDir);
    ASSERT_FALSE(good.isEmpty() || bad.isEmpty());
    const QByteArray goodPath = good.toUtf8();
    const QByteArray badPath = bad.toUtf8();
    const QString refused = QStringLiteral("数据库未启动或连接设置错误");
    const QString database = QStringLiteral("database: ") + TestDatabase::sharedName();

    const struct
    {
        const char *label;
        QStringList arguments;
        int exitCode;
        QString out; // a line standard output holds
    } cases[] = {
        {"check-connection, --ini before", Args({"--ini", goodPath.constData(), "check-connection"}), 0, database},
        {"check-connection, --ini after", Args({"check-connection", "--ini", goodPath.constData()}), 0, database},
        {"check-connection, refused settings", Args({"--ini", badPath.constData(), "check-connection"}), 1, {}},
        {"whoami, --ini before", Args({"--user", "admin", "--ini", goodPath.constData(), "whoami"}), 0,
         QStringLiteral("LoginUserId=admin")},
        {"whoami, --ini after", Args({"--user", "admin", "whoami", "--ini", goodPath.constData()}), 0,
         QStringLiteral("LoginUserId=admin")},
        {"whoami, refused settings", Args({"--user", "admin", "whoami", "--ini", badPath.constData()}), 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QProcessEnvironment env = CliEnvironment();
        env.insert(QStringLiteral("MARROWFIELD_PASSWORD"), QStringLiteral("admin"));
        const CliOutcome o = RunCli(c.arguments, {}, env);
        EXPECT_EQ(o.exitCode, c.exitCode) << Describe(c.arguments, o);
        if (c.exitCode == 0) {
            EXPECT_TRUE(o.out.split(QLatin1Char('\n')).contains(c.out)) << Describe(c.arguments, o);
        } else {
            EXPECT_TRUE(o.out.isEmpty()) << Describe(c.arguments, o);
            EXPECT_TRUE(o.err.contains(refused)) << Describe(c.arguments, o);
        }
        EXPECT_FALSE(QString(o.out + o.err).contains(TestDatabase::password()));
        EXPECT_FALSE(QString(o.out + o.err).contains(QStringLiteral("Wrong-Pass-4711")));
    }
}

// A settings file that is not there is named as missing, by every command that connects,
// whether --ini or MARROWFIELD_INI names it; nothing tries to reach a server.
TEST(CliSettingsFile, AMissingSettingsFileIsNamedAsMissing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("MISSING.ini"));
    const QByteArray missingPath = missing.toUtf8();
    const struct
    {
        const char *label;
        QStringList arguments;
        bool byEnvironment;
    } cases[] = {
        {"check-connection, --ini before", Args({"--ini", missingPath.constData(), "check-connection"}), false},
        {"check-connection, --ini after", Args({"check-connection", "--ini", missingPath.constData()}), false},
        {"check-connection, MARROWFIELD_INI", Args({"check-connection"}), true},
        {"whoami, --ini", Args({"--user", "admin", "whoami", "--ini", missingPath.constData()}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QProcessEnvironment env = CliEnvironment();
        env.insert(QStringLiteral("MARROWFIELD_PASSWORD"), QStringLiteral("admin"));
        if (c.byEnvironment)
            env.insert(QStringLiteral("MARROWFIELD_INI"), missing);
        const CliOutcome o = RunCli(c.arguments, {}, env);
        EXPECT_EQ(o.exitCode, 1) << Describe(c.arguments, o);
        EXPECT_TRUE(o.out.isEmpty()) << Describe(c.arguments, o);
        EXPECT_TRUE(o.err.contains(QStringLiteral("the settings file %1 is missing").arg(missing)))
            << Describe(c.arguments, o);
        EXPECT_FALSE(o.err.contains(QStringLiteral("(local)"))) << Describe(c.arguments, o);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

// The driver keeps no log of the programs' connections: a psqlodbc_*.log in the shared /tmp
// (the distribution's default CommLog=1) would show every statement to whoever plants the name
// as a link. scripts/setup.sh switches the logging off. psqlODBC names the file after the
// program, the user and the process id, and writes it out by the time the process ends.
TEST(CliSettingsFile, TheDriverKeepsNoLogOfTheConnection)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir dir;
    const QString ini = TestSettings().write(dir);
    ASSERT_FALSE(ini.isEmpty());
    QProcess process;
    process.setProcessEnvironment(CliEnvironment());
    process.start(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/ledgerhall-cli"),
                  {QStringLiteral("check-connection"), QStringLiteral("--ini"), ini});
    ASSERT_TRUE(process.waitForStarted());
    const qint64 pid = process.processId();
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const passwd *user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString name = QStringLiteral("psqlodbc_ledgerhall-cli_") + QString::fromLocal8Bit(user->pw_name)
        + QString::number(pid) + QStringLiteral(".log");
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + name))
        << name.toStdString() << " (run scripts/setup.sh to switch the driver's logging off)";
}
