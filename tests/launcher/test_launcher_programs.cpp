// The programs as a user meets them: the launcher refuses a second copy, and the system tools it
// starts log in without the password ever being on a command line.

#include "launcher/ModuleStart.h"

#include "common/SecretArgument.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString Binary(const char *name)
{
    return QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/") + QLatin1String(name);
}

QByteArray ReadAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A program folder of its own with a copy of the program and the settings beside it, and a
// private runtime folder for its locks.
struct Installation
{
    explicit Installation(const char *program, const TestSettings &settings = {})
    {
        ready = dir.isValid() && runtime.isValid() && QFile::copy(Binary(program), dir.filePath(QLatin1String(program)))
            && !settings.write(dir).isEmpty();
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("MARROWFIELD_PROMPTER"), QStringLiteral("stderr"));
        return env;
    }
    QTemporaryDir dir;
    QTemporaryDir runtime;
    bool ready = false;
};

// Whether the process has ended: gone, or a zombie nobody reaps (a container without init).
bool Ended(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return true;
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(LauncherProgram, ASecondStartIsRefusedBeforeAnyWindow)
{
    Installation installation("LedgerhallTool");
    ASSERT_TRUE(installation.ready);
    // The first copy's lock, held here as a running launcher holds it.
    const QByteArray lock = QFile::encodeName(installation.runtime.filePath(QStringLiteral("LedgerhallTool.lock")));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    QProcess second;
    second.setProcessEnvironment(installation.Environment());
    second.start(installation.dir.filePath(QStringLiteral("LedgerhallTool")), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("Cressetholm维护程序已经运行"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("窗口: "))) << said.toStdString();
    ::close(fd);

    // Without the other copy the same installation starts and shows its login window.
    QProcess first;
    first.setProcessEnvironment(installation.Environment());
    first.start(installation.dir.filePath(QStringLiteral("LedgerhallTool")), {});
    ASSERT_TRUE(first.waitForFinished(60000));
    const QString shown = QString::fromUtf8(first.readAllStandardError());
    if (TestDatabase::available()) {
        EXPECT_TRUE(shown.contains(QStringLiteral("窗口: 系统登录"))) << shown.toStdString();
    }
    EXPECT_FALSE(shown.contains(QStringLiteral("已经运行"))) << shown.toStdString();
}

TEST(LauncherProgram, TheSystemToolsLogInThroughTheChannelWithThePasswordOnNoCommandLine)
{
    REQUIRE_TEST_DATABASE();
    Installation installation("Ledgerhall");
    ASSERT_TRUE(installation.ready);
    const QString password = QStringLiteral("123456");
    TUser user;
    user.UserLog = QStringLiteral("zhangsan");
    user.LoginPassword = password;

    RecordingPrompter prompter;
    DetachedStart options;
    options.environment = installation.Environment();
    options.outputFile = installation.dir.filePath(QStringLiteral("said.txt"));
    const std::optional<qint64> pid = StartSystemTools(installation.dir.path(), user, prompter, options);
    ASSERT_TRUE(pid.has_value()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(prompter.isEmpty());

    // Watch the process list for as long as the program runs.
    int seen = 0;
    const QDeadlineTimer patience(120000);
    while (!Ended(*pid)) {
        ASSERT_FALSE(patience.hasExpired()) << "the system tools did not end";
        const QByteArray cmdline = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(*pid));
        const QByteArray environment = ReadAll(QStringLiteral("/proc/%1/environ").arg(*pid));
        EXPECT_FALSE(cmdline.contains(password.toUtf8())) << QByteArray(cmdline).replace('\0', ' ').constData();
        EXPECT_FALSE(environment.contains(password.toUtf8()));
        if (cmdline.contains("Ledgerhall")) {
            ++seen;
            EXPECT_TRUE(cmdline.contains("zhangsan"));
        }
        QThread::msleep(5);
    }
    EXPECT_GT(seen, 0) << "the program was never seen running";

    // It logged in: its main window came up (and was closed, nobody being at the screen).
    const QString said = QString::fromUtf8(ReadAll(options.outputFile));
    EXPECT_TRUE(said.contains(QStringLiteral("窗口: Marrowfield（系统工具）"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("用户名或密码不正确"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("窗口: 系统登录"))) << said.toStdString();
}
