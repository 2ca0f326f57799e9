// The launcher's rules that need no database: the escaped login values, the web container's
// port, the install folder, the screen size, the browser command, the once-per-logon mark and
// the password channel.

#include "launcher/AutoBackup.h"
#include "launcher/InstallLayout.h"
#include "launcher/LauncherText.h"
#include "launcher/LogonMarker.h"
#include "launcher/ModuleStart.h"

#include "common/SecretArgument.h"
#include "common/SingleInstance.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(LauncherText, EveryUtf16UnitBecomesOneGroupOfFourUpperCaseDigits)
{
    struct Case { QString text; QString groups; QString escaped; };
    const Case cases[] = {
        {QStringLiteral("admin"), QStringLiteral("00610064006D0069006E"),
         QStringLiteral("\\u0061\\u0064\\u006D\\u0069\\u006E")},
        {QString(), QString(), QString()},
        {QStringLiteral("张三"), QStringLiteral("5F204E09"), QStringLiteral("\\u5F20\\u4E09")},
        // Outside the Basic Multilingual Plane: a surrogate pair, two groups.
        {QStringLiteral("𠀀"), QStringLiteral("D840DC00"), QStringLiteral("\\uD840\\uDC00")},
        {QStringLiteral("a&b="), QStringLiteral("006100260062003D"), QStringLiteral("\\u0061\\u0026\\u0062\\u003D")},
    };
    // An empty string gives empty results, and a character outside the BMP gives two groups, one
    // for each surrogate.
    for (const Case &c : cases) {
        EXPECT_EQ(StrtoUnicode(c.text), c.groups) << c.text.toStdString();
        EXPECT_EQ(UnicodeEscaped(c.text), c.escaped) << c.text.toStdString();
    }
    EXPECT_EQ(WebAddress(QStringLiteral("8080"), QStringLiteral("admin"), QStringLiteral("1")),
              QStringLiteral("http://127.0.0.1:8080/desklogin.jsp?lid=\\u0061\\u0064\\u006D\\u0069\\u006E&lpass=\\u0031"));
}

TEST(LauncherInstallLayout, TheWebPortComesFromTheLastEncodingLineAndNeedsCenter)
{
    // This line has port, center and URIEncoding together, which is what a line needs to yield a
    // port.
    const QString connector = QStringLiteral(R"(<Connector port="8080" center="x" URIEncoding="GBK"/>)");
    struct Case { const char *label; QStringList lines; QString port; };
    const Case cases[] = {
        {"one connector", {QStringLiteral("<Server>"), connector}, QStringLiteral("8080")},
        {"the last line wins", {connector, QStringLiteral(R"(<Connector port="9090" center URIEncoding="UTF-8"/>)")},
         QStringLiteral("9090")},
        {"a line without center has an empty port",
         {connector, QStringLiteral(R"(<Connector port="9090" URIEncoding="UTF-8"/>)")}, QString()},
        {"lines without URIEncoding are not read", {connector, QStringLiteral(R"(<Other port="1" center/>)")},
         QStringLiteral("8080")},
        {"every port= and quote goes", {QStringLiteral(R"(URIEncoding port=" port=7070 " center)")}, QStringLiteral("7070")},
        {"no lines", {}, QString()},
    };
    // As the cases show, only lines with URIEncoding count, and the last such line decides. If
    // that line has no center, the port is empty. Every port= and quote is stripped, leaving the
    // bare number.
    for (const Case &c : cases)
        EXPECT_EQ(WebPortFromLines(c.lines), c.port) << c.label;
}

TEST(LauncherInstallLayout, TheInstallFolderDropsTheFirstSystemManagerFolderInAnyCase)
{
    // The first path segment named SYSTEMMANAGER, in any case, is removed. A later segment of that
    // name stays, as in the third call. Each result here ends in a slash.
    EXPECT_EQ(InstallFolder(QStringLiteral("/opt/X/SYSTEMMANAGER")), QStringLiteral("/opt/X/"));
    EXPECT_EQ(InstallFolder(QStringLiteral("/opt/X/SystemManager/")), QStringLiteral("/opt/X/"));
    EXPECT_EQ(InstallFolder(QStringLiteral("/opt/systemmanager/a/systemmanager")), QStringLiteral("/opt/a/systemmanager/"));
    // Without such a segment the path is kept, and only a trailing slash is added.
    EXPECT_EQ(InstallFolder(QStringLiteral("/opt/X/bin")), QStringLiteral("/opt/X/bin/"));
    const QString install = InstallFolder(QStringLiteral("/opt/X/SYSTEMMANAGER"));
    EXPECT_EQ(StatisticsModulePath(install), QStringLiteral("/opt/X/reportmanager/statdesk"));
    EXPECT_EQ(WebContainerSettingsFile(install), QStringLiteral("/opt/X/qrlService/conf/webcontainer-mbeans.xml"));

    // Read from the installation's file; a missing file gives an empty port.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.filePath(QStringLiteral("SYSTEMMANAGER"));
    // The settings file does not exist yet, so the port is empty.
    EXPECT_EQ(WebContainerPort(InstallFolder(programFolder)), QString());
    QDir().mkpath(dir.filePath(QStringLiteral("qrlService/conf")));
    QFile file(dir.filePath(QStringLiteral("qrlService/conf/webcontainer-mbeans.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file uses CRLF line endings, and the port is still read from the connector line.
    file.write("<Server>\r\n  <Connector port=\"8089\" center=\"1\" URIEncoding=\"GBK\" />\r\n</Server>\r\n");
    file.close();
    EXPECT_EQ(WebContainerPort(InstallFolder(programFolder)), QStringLiteral("8089"));
}

TEST(LauncherInstallLayout, TheBrowserNeedsAScreenOfAtLeast1024By768)
{
    // Both dimensions must reach the minimum. 1024x600 fails on height and 800x1200 fails on
    // width, while exactly 1024x768 passes.
    EXPECT_FALSE(ScreenLargeEnough(QSize(1024, 600)));
    EXPECT_FALSE(ScreenLargeEnough(QSize(800, 1200)));
    EXPECT_TRUE(ScreenLargeEnough(QSize(1024, 768)));
    EXPECT_TRUE(ScreenLargeEnough(QSize(1920, 1080)));
}

TEST(LauncherModules, TheBrowserIsXdgOpenUnlessBrowserNamesOne)
{
    const QString address = QStringLiteral("http://127.0.0.1:1/x?lid=\\u0061");
    {
        // With BROWSER empty, the command falls back to xdg-open with the address.
        ScopedEnvironment none("BROWSER", QByteArray());
        EXPECT_EQ(BrowserCommand(address), (QStringList{QStringLiteral("xdg-open"), address}));
    }
    {
        // Only the first colon-separated entry is used. It is split on blanks, and the address is
        // appended.
        ScopedEnvironment list("BROWSER", "firefox --new-window:chromium");
        EXPECT_EQ(BrowserCommand(address), (QStringList{QStringLiteral("firefox"), QStringLiteral("--new-window"), address}));
    }
    {
        // The %s placeholder is replaced by the address instead of the address being added again.
        ScopedEnvironment placed("BROWSER", "lynx -dump %s");
        EXPECT_EQ(BrowserCommand(address), (QStringList{QStringLiteral("lynx"), QStringLiteral("-dump"), address}));
    }
}

TEST(LauncherModules, AMissingModuleIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingPrompter prompter;
    // The empty folder has no module, so the call returns false with exactly one message starting
    // with the not-installed text.
    EXPECT_FALSE(StartStatisticsModule(dir.path() + QLatin1Char('/'), QStringLiteral("admin"), prompter));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).startsWith(QStringLiteral("统计报表模块未安装"))) << prompter.texts().at(0).toStdString();

    TUser user;
    user.UserLog = QStringLiteral("admin");
    user.LoginPassword = QStringLiteral("admin");
    prompter.clear();
    // StartSystemTools fails in the same way, with one message, when its program is missing from
    // the folder.
    EXPECT_FALSE(StartSystemTools(dir.path(), user, prompter));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).startsWith(QStringLiteral("系统工具无法启动"))) << prompter.texts().at(0).toStdString();
}

TEST(LauncherLogonMarker, TheQuestionIsAskedOncePerLogonWhateverTheAnswer)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Pointing the runtime folder at a temporary directory keeps the marker out of the real
    // session and lets it be inspected.
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    // The prompter answers false to the question.
    RecordingPrompter prompter(false); // No, the first time
    EXPECT_FALSE(AutoBackupWanted(prompter));
    EXPECT_EQ(prompter.texts(), QStringList{kAutoBackupQuestion});
    prompter.clear();
    prompter.setDefaultAnswer(true);
    // The marker left by the first call stops a second question even though the answer would now
    // be yes. So the marker records that the user was asked, not what they answered.
    EXPECT_FALSE(AutoBackupWanted(prompter));
    EXPECT_TRUE(prompter.isEmpty()) << "asked a second time in the same logon";
    EXPECT_TRUE(QFileInfo::exists(runtime.filePath(QLatin1String(kLogonMarkerName))));

    // A new logon (the session emptied its runtime folder) asks again.
    QFile::remove(LogonMarkerPath());
    // With the marker removed, the question is asked again and the yes answer is returned.
    EXPECT_TRUE(AutoBackupWanted(prompter));
    EXPECT_EQ(prompter.texts(), QStringList{kAutoBackupQuestion});
}

TEST(LauncherLogonMarker, WithoutARuntimeFolderTheMarkLivesInThePrivateFolderOfTheLocks)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // With XDG_RUNTIME_DIR emptied, TMPDIR decides where the lock folder is placed.
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
    ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temp.path()));
    const QString folder = InstanceLockFolder();
    EXPECT_TRUE(folder.startsWith(temp.path())) << folder.toStdString();
    // TakeLogonMarker returns true only for the call that creates the marker, so the second call
    // returns false.
    EXPECT_TRUE(TakeLogonMarker());
    EXPECT_FALSE(TakeLogonMarker());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The lock folder is created with mode 0700, and the marker file belongs to the current user.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(LogonMarkerPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());

    // A folder open to others is not trusted: the mark is not made there, and the user is
    // asked rather than never.
    QFile::remove(LogonMarkerPath());
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_TRUE(TakeLogonMarker());
    EXPECT_TRUE(TakeLogonMarker());
    EXPECT_FALSE(QFileInfo::exists(LogonMarkerPath()));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST(LauncherLogonMarker, APlantedLinkIsNeverWrittenThrough)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString target = runtime.filePath(QStringLiteral("victim"));
    // A symbolic link is placed where the marker would go, pointing at a file that does not exist
    // yet.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(LogonMarkerPath()).constData()), 0);
    // The call returns false instead of following the link, and the link's target is never
    // created.
    EXPECT_FALSE(TakeLogonMarker());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(SecretChannel, TheSecretArrivesOnceAndTheVariableIsGone)
{
    struct Case { const char *label; QString secret; };
    const Case cases[] = {
        {"plain", QStringLiteral("admin")},
        {"empty", QString()},
        {"Chinese and blanks", QStringLiteral(" 密码 with\tblanks ")},
    };
    for (const Case &c : cases) {
        // A fresh channel is used for each case. AddTo publishes the read descriptor's number
        // under kSecretChannelVariable, and an empty secret must work as well as any other.
        TSecretChannel channel;
        ASSERT_TRUE(channel.Open(c.secret)) << c.label;
        QProcessEnvironment environment;
        channel.AddTo(environment);
        EXPECT_EQ(environment.value(QString::fromLatin1(kSecretChannelVariable)), QString::number(channel.ReadDescriptor()));
        // The receiver gets a copy of the read end, as a started program inherits one.
        const int inherited = ::dup(channel.ReadDescriptor());
        // The variable now names the duplicate, as it would in a started program.
        ScopedEnvironment named(kSecretChannelVariable, QByteArray::number(inherited));
        const std::optional<QString> got = TakeSecretFromChannel();
        ASSERT_TRUE(got.has_value()) << c.label;
        EXPECT_EQ(*got, c.secret) << c.label;
        // After the secret is taken, the variable is unset and the descriptor it named is closed,
        // so F_GETFD on it returns -1.
        EXPECT_FALSE(qEnvironmentVariableIsSet(kSecretChannelVariable)) << c.label;
        EXPECT_EQ(::fcntl(inherited, F_GETFD), -1) << "the receiver keeps the channel open";
        // The read end is inheritable until released, and closed then.
        EXPECT_EQ(::fcntl(channel.ReadDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
        channel.Release();
        // After Release the channel reports -1 as its descriptor.
        EXPECT_EQ(channel.ReadDescriptor(), -1);
    }
    ScopedEnvironment none(kSecretChannelVariable, QByteArray());
    // An unset or non-numeric variable gives no value.
    EXPECT_FALSE(TakeSecretFromChannel().has_value());
    ScopedEnvironment bad(kSecretChannelVariable, "not-a-number");
    EXPECT_FALSE(TakeSecretFromChannel().has_value());
}
