/*
 * Runs the built fixkit program as a separate process, from a copy in an empty temporary folder.
 * The environment sends prompts to standard error and points MARROWFIELD_REGISTRY at an
 * Installation's registry file. The tests check exit codes, printed output and the settings file
 * beside the program. They also check that repair 4 is refused while the installed program runs,
 * and what an interrupted or failed write leaves behind.
 */
#include "tests/fixkit/FixkitFixture.h"

#include "tests/support/TestSettings.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

using namespace FixkitFixture;

namespace {

QString builtProgram(const char *name)
{
    // MARROWFIELD_BINARY_DIR must be a string literal so that it joins the path prefix at compile
    // time.
    return QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/") + QLatin1String(name);
}

// crashed is set when the process did not exit normally, for example when a signal ended it;
// exitCode is only meaningful otherwise.
struct Outcome
{
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// A copy of the built fix-up tool in a folder of its own, run with the given registry file and
// with messages printed to standard error (no message box waits for an answer).
class ToolCopy
{
public:
    // The copy sits in a folder of its own, so any statistics.ini found beside it was put there by
    // the tool or the test. Tests assert ready() before running.
    ToolCopy() { m_ready = QFile::copy(builtProgram("fixkit"), program()); }
    bool ready() const { return m_ready; }
    QString folder() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(QStringLiteral("fixkit")); }

    Outcome run(const QStringList &arguments, const QString &registry,
                const std::function<void()> &inChild = {}) const
    {
        QProcess process;
        QProcessEnvironment env = ProgramEnvironment();
        // The offscreen platform lets the window open without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MARROWFIELD_PROMPTER"), QStringLiteral("stderr"));
        env.insert(QStringLiteral("MARROWFIELD_REGISTRY"), registry);
        process.setProcessEnvironment(env);
        // The working directory is the copy's folder, so files with relative paths land where the
        // tests look.
        process.setWorkingDirectory(m_dir.path());
        // The modifier runs in the child after fork and before exec, so resource limits and signal
        // settings it makes apply only to fixkit.
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(program(), arguments);
        Outcome o;
        // The process is given up to two minutes before the test reports that it did not end.
        EXPECT_TRUE(process.waitForFinished(120000)) << "fixkit did not end";
        o.crashed = process.exitStatus() != QProcess::NormalExit;
        o.exitCode = process.exitCode();
        o.out = QString::fromUtf8(process.readAllStandardOutput());
        o.err = QString::fromUtf8(process.readAllStandardError());
        return o;
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

QStringList hiddenLeftovers(const QString &folder)
{
    // Names starting with a dot, which is where temporary files beside a target would show up.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(FixkitProgram, LeavesNoSettingsFileItWrote)
{
    ToolCopy tool;
    ASSERT_TRUE(tool.ready());
    Installation site;
    const QString ini = QDir(tool.folder()).filePath(QStringLiteral("statistics.ini"));
    // The window, then a repair without one: neither leaves the carried file behind.
    const Outcome window = tool.run({}, site.registryPath());
    EXPECT_EQ(window.exitCode, 0) << window.err.toStdString();
    EXPECT_TRUE(window.err.contains(QStringLiteral("窗口: 2013年党统报表错误处理工具"))) << window.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ini));
    const Outcome repair = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath());
    EXPECT_EQ(repair.exitCode, 0) << repair.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ini));
    // After both runs, the program is the only file left in its folder.
    EXPECT_EQ(QDir(tool.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fixkit")});
}

TEST(FixkitProgram, UsesAndKeepsTheSettingsFileBesideIt)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(QStringLiteral("fixkit-cli"));
    ASSERT_TRUE(scratch.ok());
    ToolCopy tool;
    ASSERT_TRUE(tool.ready());
    TestSettings settings;
    settings.database = scratch.name();
    // A settings file the test writes itself must survive both runs byte for byte, unlike one the
    // tool writes.
    const QString ini = settings.writeTo(QDir(tool.folder()).filePath(QStringLiteral("statistics.ini")));
    ASSERT_FALSE(ini.isEmpty());
    const QByteArray bytes = readFile(ini);
    Installation site;
    for (int run = 0; run < 2; ++run) {
        // Run twice to show the repair succeeds again on the same database.
        const Outcome o = tool.run({QStringLiteral("--repair"), QStringLiteral("2")}, site.registryPath());
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_EQ(o.out.trimmed(), QStringLiteral("操作成功，请重新直统24表"));
    }
    EXPECT_EQ(readFile(ini), bytes);
}

TEST(FixkitProgram, RefusesUnknownArguments)
{
    ToolCopy tool;
    ASSERT_TRUE(tool.ready());
    Installation site;
    // An out-of-range repair number, a missing number and an unknown option must each exit with
    // code 2 and print the usage text.
    for (const QStringList &arguments : {QStringList{QStringLiteral("--repair"), QStringLiteral("8")},
                                          QStringList{QStringLiteral("--repair")},
                                          QStringList{QStringLiteral("--fix"), QStringLiteral("1")}}) {
        const Outcome o = tool.run(arguments, site.registryPath());
        EXPECT_EQ(o.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("usage: fixkit")));
    }
}

TEST(FixkitProgram, RepairFourIsRefusedWhileTheInstalledSystemToolsRun)
{
    ToolCopy tool;
    ASSERT_TRUE(tool.ready());
    Installation site;
    const QString installed = site.folder() + QStringLiteral("systemmanager/Ledgerhall");
    // Repair 4 first installs the program so that there is something to start.
    const Outcome install = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath());
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();

    // The installed system tools, started beside a settings file that names no server: they
    // stay at their unanswered connection message.
    TestSettings nowhere;
    // Port 1 leaves the started program waiting at its connection message, so it keeps running.
    nowhere.port = QStringLiteral("1");
    nowhere.password = QStringLiteral("unused-password");
    ASSERT_FALSE(nowhere.writeTo(site.folder() + QStringLiteral("systemmanager/statistics.ini")).isEmpty());
    QTemporaryDir runtime;
    QProcess systemTools;
    QProcessEnvironment env = ProgramEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A private runtime folder, and no standard-error prompter, so the program shows its message
    // and waits instead of printing it and moving on.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("MARROWFIELD_PROMPTER"));
    systemTools.setProcessEnvironment(env);
    systemTools.start(installed, {});
    ASSERT_TRUE(systemTools.waitForStarted());
    const struct stat before = statOf(installed);

    // While the installed program runs, repair 4 exits with code 1 and does not replace the file,
    // as the unchanged inode shows.
    const Outcome refused = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath());
    EXPECT_EQ(systemTools.state(), QProcess::Running);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("系统正在运行, 请关闭后重试!"))) << refused.err.toStdString();
    EXPECT_EQ(statOf(installed).st_ino, before.st_ino);

    systemTools.kill();
    systemTools.waitForFinished();
    const Outcome after = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath());
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

TEST(FixkitProgram, AnInterruptedRepairNeverLeavesATruncatedProgram)
{
    ToolCopy tool;
    ASSERT_TRUE(tool.ready());
    Installation site;
    const QString folder = site.folder() + QStringLiteral("systemmanager");
    const QString installed = folder + QStringLiteral("/Ledgerhall");
    ASSERT_TRUE(writeFile(installed, "the installed program"));
    // The file-size limit stops the write of the carried program after 256 KiB: first the way
    // it ends a program that does not expect it (killed by SIGXFSZ, mid-write), then as a
    // failed write the tool sees.
    const auto limitWrites = [] {
        // Writes beyond 256 KiB fail; the tests rely on the carried program being larger than
        // that.
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // No core file, so the killed run leaves nothing but its own leftovers in the folder.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    };
    const Outcome killed = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath(), limitWrites);
    EXPECT_TRUE(killed.crashed);
    // Even when the process dies mid-write, the installed file keeps its old contents.
    EXPECT_EQ(readFile(installed), QByteArray("the installed program"));
    // What the killed run left is a hidden temporary file, never the program's name.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(folder).filePath(name));
    ASSERT_TRUE(writeFile(installed, "the installed program"));

    // With SIGXFSZ ignored, the over-limit write returns an error instead of killing the process,
    // so the tool must report the failure itself.
    const Outcome failed = tool.run({QStringLiteral("--repair"), QStringLiteral("4")}, site.registryPath(), [&] {
        limitWrites();
        std::signal(SIGXFSZ, SIG_IGN);
    });
    EXPECT_FALSE(failed.crashed);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("写入文件失败"))) << failed.err.toStdString();
    // After the failed write, the installed program is unchanged and the tool has removed its
    // hidden temporary file.
    EXPECT_EQ(readFile(installed), QByteArray("the installed program"));
    EXPECT_TRUE(hiddenLeftovers(folder).isEmpty()) << hiddenLeftovers(folder).join(QLatin1Char(' ')).toStdString();
}
