/*
 * Runs the built Ledgerhall program as a separate process and checks how it ends after a login
 * given on its command line. Each run uses a temporary install folder holding a copy of the
 * binary, settings written by TestSettings, and the Picture folder. The process is forced onto the
 * offscreen platform and told to write its prompts to standard error. The window's caption shows
 * up there only when the main window came up, and the exit code says whether the login was
 * accepted.
 */
#include "tests/common/DataModuleFixture.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

// The real program, logged in from its command line as the launcher starts it, comes up with
// the main window (unattended: it says so on standard error and closes it at once).
TEST(LedgerhallMainWindow, ComesUpAfterTheCommandLineLogin)
{
    // Skips the test when no test database is available, since the login needs one.
    REQUIRE_TEST_DATABASE();
    QTemporaryDir install;
    QTemporaryDir runtime;
    ASSERT_TRUE(install.isValid() && runtime.isValid());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    const QString program = install.filePath(QStringLiteral("Ledgerhall"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/Ledgerhall"), program));
    // An empty return from write is taken as failure to write the settings beside the copied
    // program.
    ASSERT_FALSE(TestSettings().write(install).isEmpty());
    const QDir pictures(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/Picture"));
    ASSERT_TRUE(QDir(install.path()).mkdir(QStringLiteral("Picture")));
    // Individual copy results are not checked; a missing picture only affects what the window
    // draws, not the caption checked below.
    for (const QString &name : pictures.entryList(QDir::Files))
        QFile::copy(pictures.filePath(name), install.filePath(QStringLiteral("Picture/") + name));

    // The caption of the main window, as the stderr prompter reports it, with the loopback server
    // address from the test settings.
    const QString shown = QStringLiteral("窗口: Marrowfield（系统工具）   (IP:127.0.0.1)");
    const struct
    {
        QStringList arguments;
        bool mainWindow;
    } cases[] = {
        {{QStringLiteral("admin"), QStringLiteral("admin")}, true},
        {{QStringLiteral("zhangsan"), QStringLiteral("123456")}, true}, // every user gets the window
        {{QStringLiteral("zhangsan"), QStringLiteral("wrong")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        QProcessEnvironment env = ProgramEnvironment(); // the statistics.ini beside it
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("MARROWFIELD_PROMPTER"), QStringLiteral("stderr"));
        process.setProcessEnvironment(env);
        process.start(program, c.arguments);
        // Waits up to two minutes. A hang stops the whole test here instead of reading partial
        // output.
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // A refused login ends with code 1 and never shows the window; stderr is printed to help
        // diagnose a failure.
        EXPECT_EQ(process.exitCode(), c.mainWindow ? 0 : 1) << err.toStdString();
        EXPECT_EQ(err.contains(shown), c.mainWindow) << err.toStdString();
    }
}
