/*
 * Runs the built desktop program and its command-line tool as child processes and checks their
 * exit codes and what they print. Installation copies the program into a temporary folder, writes
 * a TestSettings file beside it, gives it a private runtime folder and starts it offscreen; finish
 * waits for the process and collects its output. holdsLock reads /proc/locks to tell when a
 * started copy has taken its single-instance flock; the tests poll it before they start a second
 * copy or read /proc/<pid>/cmdline. Tests that need a reachable database begin with
 * REQUIRE_TEST_DATABASE.
 */
#include "tests/common/DataModuleFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

namespace {

QString binary(const char *name)
{
    // MARROWFIELD_BINARY_DIR must expand to a string literal, since it is joined with "/bin/" by
    // literal concatenation at compile time.
    return QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/") + QLatin1String(name);
}

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};

Outcome finish(QProcess &process)
{
    Outcome o;
    // Waits up to 120000 ms; a timeout fails only this expectation, and whatever output there is
    // is still collected.
    EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
    // A crash or a kill is mapped to -1 so that it can never match the exit codes 0, 1 or 2 the
    // tests expect.
    o.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    return o;
}

// An installation of its own: the program copied into a temporary folder with its
// statistics.ini beside it, and a private runtime folder for the single-instance lock.
class Installation
{
public:
    explicit Installation(const TestSettings &settings)
    {
        m_program = m_dir.filePath(QStringLiteral("Ledgerhall"));
        // Ready only if the copy succeeded, the settings file was written and the runtime folder
        // exists; && stops at the first failure, so no settings are written when the copy fails.
        m_ready = QFile::copy(binary("Ledgerhall"), m_program) && !settings.write(m_dir).isEmpty()
            && m_runtime.isValid();
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    }

    bool ready() const { return m_ready; }
    // Pointing XDG_RUNTIME_DIR at a private folder in start means that each Installation's lock
    // lives apart from every other run's.
    QString lockPath() const { return m_runtime.filePath(QStringLiteral("Ledgerhall2010.lock")); }

    // printing: messages go to stderr instead of message boxes. iniPath: the settings file
    // named by MARROWFIELD_INI; empty for the one beside the program.
    void start(QProcess &process, bool printing, const QString &iniPath = QString(),
               const QStringList &arguments = {}) const
    {
        QProcessEnvironment env = ProgramEnvironment(iniPath);
        // The offscreen platform lets the GUI program start with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // When not printing, an inherited MARROWFIELD_PROMPTER is removed so that messages go to
        // message boxes; offscreen nobody answers them, which keeps the process waiting.
        if (printing)
            env.insert(QStringLiteral("MARROWFIELD_PROMPTER"), QStringLiteral("stderr"));
        else
            env.remove(QStringLiteral("MARROWFIELD_PROMPTER"));
        process.setProcessEnvironment(env);
        // The working directory is the installation folder, where the settings file is written.
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, arguments);
        EXPECT_TRUE(process.waitForStarted());
    }

    Outcome run(const QString &iniPath = QString()) const
    {
        QProcess process;
        start(process, true, iniPath);
        return finish(process);
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QString m_program;
    bool m_ready = false;
};

// Whether the process holds a flock on the file, as the kernel lists it in /proc/locks.
bool holdsLock(qint64 pid, const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // /proc/locks shows the inode in decimal, so the file's inode is turned into the same text for
    // comparison.
    const QString inode = QString::number(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        if (f.size() >= 6 && f.at(1) == QLatin1String("FLOCK") && f.at(4) == QString::number(pid)
            && f.at(5).section(QLatin1Char(':'), 2) == inode)
            return true;
    }
    return false;
}

} // namespace

TEST(LedgerhallProgram, ASecondStartIsRefusedWhileTheFirstKeepsRunning)
{
    TestSettings down; // the first copy stops at the unanswered message box and stays
    // Port 1 makes the connection fail, so the first copy waits at its message box and keeps
    // running.
    down.port = QStringLiteral("1");
    if (!TestDatabase::available())
        down.password = QStringLiteral("unused-password");
    Installation installation(down);
    ASSERT_TRUE(installation.ready());

    QProcess first;
    installation.start(first, false);
    const QDeadlineTimer patience(60000);
    // Polls every 20 ms for up to 60 s, and stops at once if the first copy has ended.
    while (!holdsLock(first.processId(), installation.lockPath())) {
        ASSERT_EQ(first.state(), QProcess::Running) << "the first copy ended";
        ASSERT_FALSE(patience.hasExpired()) << "the first copy never took the lock";
        QThread::msleep(20);
    }

    // The second copy exits 0 with the already-running message and never shows the connection
    // failure, so it is refused before it tries to connect.
    const Outcome second = installation.run();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("提示: Cressetholm维护程序已经运行"))) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QStringLiteral("数据库未启动或连接设置错误"))); // never connected
    EXPECT_EQ(first.state(), QProcess::Running);

    // The lock dies with its holder, however it ends.
    first.kill();
    first.waitForFinished();
    const Outcome third = installation.run();
    EXPECT_FALSE(third.err.contains(QStringLiteral("已经运行")));
    EXPECT_TRUE(third.err.contains(QStringLiteral("提示: 数据库未启动或连接设置错误")));
}


// The launcher passes the password as an argument, and /proc/<pid>/cmdline is readable by every
// local user. The argument is blanked before the program does anything else: here it is
// checked while the program still waits at its start-up message (the server is down), long
// after it took its lock.
TEST(LedgerhallProgram, ThePasswordArgumentIsBlankedFirstThing)
{
    TestSettings down;
    down.port = QStringLiteral("1");
    if (!TestDatabase::available())
        down.password = QStringLiteral("unused-password");
    Installation installation(down);
    ASSERT_TRUE(installation.ready());
    const QByteArray secret = "Zq9-launcher-secret";

    QProcess program;
    installation.start(program, false, QString(),
                       {QStringLiteral("zhangsan"), QString::fromLatin1(secret)});
    const QDeadlineTimer patience(60000);
    // Waits for the lock so that the program is known to be past its start before its arguments
    // are read.
    while (!holdsLock(program.processId(), installation.lockPath())) {
        ASSERT_EQ(program.state(), QProcess::Running) << "the program ended";
        ASSERT_FALSE(patience.hasExpired()) << "the program never took the lock";
        QThread::msleep(20);
    }
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    // cmdline separates arguments with NUL bytes, and the final NUL leaves an empty last element.
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    // The program is killed before any assertion so that a failure cannot leave it running.
    program.kill();
    program.waitForFinished();
    ASSERT_GE(arguments.size(), 3);
    EXPECT_EQ(arguments.at(1), "zhangsan"); // the user name is no secret
    // Only the first six bytes of the secret are searched for, so a partly blanked argument also
    // fails.
    for (const QByteArray &argument : arguments)
        EXPECT_FALSE(argument.contains(secret.left(6))) << argument.toStdString();
}
TEST(LedgerhallProgram, ConnectsOrEndsWithTheSettingsMessageAndNeverShowsThePassword)
{
    REQUIRE_TEST_DATABASE();
    TestSettings good;
    TestSettings wrongPassword;
    wrongPassword.password = QStringLiteral("Wrong-Pass-4711");
    TestSettings serverDown;
    serverDown.port = QStringLiteral("1");
    TestSettings unknownHost;
    unknownHost.server = QStringLiteral("no-such-host.invalid");
    const struct
    {
        const char *what;
        TestSettings settings;
        bool connects;
    } cases[] = {{"good settings", good, true},
                 {"wrong password", wrongPassword, false},
                 {"server down", serverDown, false},
                 {"unknown host", unknownHost, false}};
    for (const auto &c : cases) {
        Installation installation(c.settings);
        ASSERT_TRUE(installation.ready()) << c.what;
        const Outcome o = installation.run();
        // Exit 0 when it connects and 1 otherwise, with the settings message shown exactly when
        // the connection fails.
        EXPECT_EQ(o.exitCode, c.connects ? 0 : 1) << c.what;
        EXPECT_EQ(o.err.contains(QStringLiteral("提示: 数据库未启动或连接设置错误")), !c.connects)
            << c.what << ": " << o.err.toStdString();
        // Neither the case's password nor the real database password may appear in stdout or
        // stderr.
        EXPECT_FALSE(o.all().contains(c.settings.password)) << c.what;
        EXPECT_FALSE(o.all().contains(TestDatabase::password())) << c.what;
    }
}

TEST(LedgerhallProgram, ReadsTheSettingsFileThatTheEnvironmentNames)
{
    REQUIRE_TEST_DATABASE();
    // The file beside the program points at port 1, so a successful run can only come from the
    // file named through the environment.
    TestSettings down; // beside the program: a server that is not there
    down.port = QStringLiteral("1");
    Installation installation(down);
    ASSERT_TRUE(installation.ready());
    QTemporaryDir elsewhere;
    const QString good = TestSettings().write(elsewhere);
    ASSERT_FALSE(good.isEmpty());

    const Outcome named = installation.run(good);
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_FALSE(named.err.contains(QStringLiteral("数据库未启动或连接设置错误")));
    // Without a named file, the file beside the program is used and the connection fails with exit
    // 1.
    const Outcome beside = installation.run();
    EXPECT_EQ(beside.exitCode, 1);
    EXPECT_TRUE(beside.err.contains(QStringLiteral("提示: 数据库未启动或连接设置错误")));
}

TEST(LedgerhallCli, CheckConnectionTellsTheServerAndNeverThePassword)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir dir;
    TestSettings good;
    const QString goodIni = good.write(dir);
    ASSERT_FALSE(goodIni.isEmpty());
    QTemporaryDir badDir;
    TestSettings wrongPassword;
    wrongPassword.password = QStringLiteral("Wrong-Pass-4711");
    const QString badIni = wrongPassword.write(badDir);

    // Runs the tool's check-connection command with the given extra arguments; iniPath is passed
    // to ProgramEnvironment as the settings file to name.
    const auto cli = [](const QStringList &args, const QString &iniPath = QString()) {
        QProcess process;
        process.setProcessEnvironment(ProgramEnvironment(iniPath));
        process.start(binary("ledgerhall-cli"), QStringList{QStringLiteral("check-connection")} + args);
        EXPECT_TRUE(process.waitForStarted());
        return finish(process);
    };
    // With a good file the tool exits 0 and prints the server version and the shared database
    // name, but never the password.
    const Outcome ok = cli({QStringLiteral("--ini"), goodIni});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("server version: PostgreSQL"))) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("database: ") + TestDatabase::sharedName()));
    EXPECT_FALSE(ok.all().contains(TestDatabase::password()));

    const Outcome refused = cli({QStringLiteral("--ini"), badIni});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("数据库未启动或连接设置错误")));
    EXPECT_FALSE(refused.all().contains(QStringLiteral("Wrong-Pass-4711"))) << refused.err.toStdString();

    // Without --ini the file the environment names counts, as in the desktop programs.
    EXPECT_EQ(cli({}, badIni).exitCode, 1);
    EXPECT_EQ(cli({}, goodIni).exitCode, 0);

    // An unknown option gives exit code 2, apart from the 1 for a failed connection.
    EXPECT_EQ(cli({QStringLiteral("--bogus")}).exitCode, 2);
}
