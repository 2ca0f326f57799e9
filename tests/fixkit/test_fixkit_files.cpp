/*
 * Tests the fix-up tool's lookup of the installation folder and its file repairs, run in-process.
 * Each test builds an Installation, whose registry file is named by MARROWFIELD_REGISTRY, and a
 * Carried folder of source files. It then runs a numbered repair through TFixkitTool with a
 * RecordingPrompter and checks the result, the label text, the prompts and the files on disk.
 * Repair 4 writes systemmanager/Ledgerhall and repair 3 writes the report libraries into
 * reportmanager. Repair 7 writes another program in systemmanager.
 */
#include "tests/fixkit/FixkitFixture.h"

#include "fixkit/FixkitTool.h"
#include "fixkit/InstallFolder.h"
#include "fixkit/RunningProgram.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QProcess>
#include <QStandardPaths>

using namespace FixkitFixture;

namespace {

// A fresh tool is built on each call, so nothing carries over between repairs except the files on
// disk. The repairs run here (3, 4 and 7) complete with a default, unopened database.
TRepairOutcome run(int number, const Carried &carried, RecordingPrompter &prompter)
{
    TFixkitTool tool(prompter, carried.files());
    return tool.Run(*RepairNumber(number), QSqlDatabase());
}

// Keeps the permission bits plus setuid, setgid and sticky and drops the file-type bits, so a
// regular file with st_mode 0100755 gives 0755.
int modeOf(const QString &path)
{
    return static_cast<int>(statOf(path).st_mode & 07777);
}

// A process that runs the given file, standing in for the installed program.
struct RunningCopy
{
    explicit RunningCopy(const QString &program)
    {
        // QFile::copy does not overwrite, so any file already at the path is removed first.
        QFile::remove(program);
        // A copy of sleep at exactly this path makes a process whose executable is this file; with
        // the argument below it lives for 600 seconds.
        EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        process.start(program, {QStringLiteral("600")});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~RunningCopy()
    {
        // Killing and waiting here ensures the path no longer counts as running once the object is
        // gone, which the tests check right after the scope ends.
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
};

} // namespace

TEST(FixkitInstallFolder, ReadsTheFirstUninstallKeyThenTheSecond)
{
    // With an empty key, the registry holds only the header line, so no folder is recorded.
    Installation none{QString()};
    EXPECT_TRUE(InstallFolder().isEmpty());

    const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Only a plain string counts; an expandable one under the first key lets the second speak.
    const QByteArray firstExpandable = "[" + kFirstKey.toUtf8() + "]\r\n\"InstallLocation\"=hex(2):2f,00,61,00,2f,00,00,00\r\n";
    const QByteArray first = "[" + kFirstKey.toUtf8() + "]\r\n\"InstallLocation\"=\"/first/\"\r\n";
    const QByteArray second = "[" + kSecondKey.toUtf8() + "]\r\n\"InstallLocation\"=\"/second/\"\r\n";
    const QByteArray firstWithoutValue = "[" + kFirstKey.toUtf8() + "]\r\n\"DisplayName\"=\"x\"\r\n";
    // The first key wins only with a plain string InstallLocation. A value that is missing or
    // expandable falls through to the second key, and the expandable value on its own yields an
    // empty folder.
    const struct
    {
        QByteArray keys;
        QString expected;
    } cases[] = {
        {second, QStringLiteral("/second/")},
        {first + second, QStringLiteral("/first/")},
        {firstWithoutValue + second, QStringLiteral("/second/")},
        {firstExpandable + second, QStringLiteral("/second/")},
        {firstExpandable, QString()},
    };
    for (const auto &c : cases) {
        // The same file is rewritten for each case, and InstallFolder must read it again on every
        // call for the expectations to differ.
        none.writeRegistry(head + c.keys);
        EXPECT_EQ(InstallFolder(), c.expected) << c.keys.constData();
    }
}

TEST(FixkitInstallFolder, AnInstallationRegisteredOnlyUnderTheSecondKeyIsRepaired)
{
    // Only the second uninstall key records the folder, yet repair 4 still finds it and copies the
    // carried program byte for byte.
    Installation site(kSecondKey);
    Carried carried;
    RecordingPrompter prompter;
    const TRepairOutcome outcome = run(4, carried, prompter);
    EXPECT_EQ(outcome.result, TRepairResult::Done);
    EXPECT_EQ(outcome.labelText, QStringLiteral("操作成功，请下级单位重新生成上报数据包，上级单位重新接收！"));
    EXPECT_EQ(readFile(site.folder() + QStringLiteral("systemmanager/Ledgerhall")), Carried::bytesOf(QStringLiteral("Ledgerhall")));
}

TEST(FixkitInstallFolder, TheProgramFolderIsFoundWhateverItsSpelling)
{
    // An installation copied from Windows keeps the installer's upper-case folder names.
    Installation site(kFirstKey, {QStringLiteral("SYSTEMMANAGER"), QStringLiteral("ReportManager")});
    // The lookup matches the folder name regardless of letter case and returns the spelling found
    // on disk, with a trailing slash.
    EXPECT_EQ(InstallSubfolder(site.folder(), QStringLiteral("systemmanager")),
              site.folder() + QStringLiteral("SYSTEMMANAGER/"));
    Carried carried;
    RecordingPrompter prompter;
    EXPECT_EQ(run(7, carried, prompter).result, TRepairResult::Done);
    EXPECT_EQ(run(3, carried, prompter).result, TRepairResult::Done);
    EXPECT_EQ(readFile(site.folder() + QStringLiteral("SYSTEMMANAGER/LedgerhallTool")),
              Carried::bytesOf(QStringLiteral("LedgerhallTool")));
    EXPECT_EQ(readFile(site.folder() + QStringLiteral("ReportManager/statnew.pbd")),
              Carried::bytesOf(QStringLiteral("statnew")));
    // No second, lower-case folder appears beside the installer's.
    EXPECT_FALSE(QFileInfo::exists(site.folder() + QStringLiteral("systemmanager")));
    EXPECT_FALSE(QFileInfo::exists(site.folder() + QStringLiteral("reportmanager")));
}

TEST(FixkitFileRepairs, WithoutAnInstallationNothingIsWritten)
{
    Carried carried;
    RecordingPrompter prompter;
    {
        Installation none{QString()};
        // With no folder recorded, the repair only sets the label text.
        EXPECT_EQ(run(4, carried, prompter).labelText, QStringLiteral("未找到安装路径!"));
    }
    {
        // Recorded, but the folder is gone.
        Installation site;
        // The registry still names the folder, but a folder that no longer exists counts as no
        // installation.
        QDir(site.folder()).removeRecursively();
        EXPECT_EQ(run(3, carried, prompter).labelText, QStringLiteral("未找到安装路径!"));
        // The repair does not recreate the removed folder.
        EXPECT_FALSE(QFileInfo::exists(site.folder()));
    }
    // Neither case raises a prompt; the message reaches the user only through the label.
    EXPECT_TRUE(prompter.entries().isEmpty());
}

TEST(FixkitFileRepairs, TheReportLibrariesAreWrittenOnlyWhenAllThreeAreCarried)
{
    Installation site;
    Carried carried;
    // With one of the three libraries gone, repair 3 must refuse before writing any of them.
    carried.remove("statmanager");
    RecordingPrompter prompter;
    const TRepairOutcome outcome = run(3, carried, prompter);
    EXPECT_EQ(outcome.result, TRepairResult::MissingFiles);
    EXPECT_TRUE(outcome.labelText.isEmpty()) << "the label keeps its text";
    ASSERT_EQ(prompter.entries().size(), 1);
    // The single prompt names the missing file, and the label is left as it was.
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("statmanager")));
    EXPECT_TRUE(QDir(site.folder() + QStringLiteral("reportmanager")).isEmpty())
        << "statcore and statnew were written although the repair could not be finished";
}

TEST(FixkitFileRepairs, AMissingTargetFolderIsReportedAndNothingElseChanges)
{
    // Only systemmanager exists, so repair 3 has no reportmanager folder to write into.
    Installation site(kFirstKey, {QStringLiteral("systemmanager")});
    Carried carried;
    RecordingPrompter prompter;
    const TRepairOutcome outcome = run(3, carried, prompter);
    EXPECT_EQ(outcome.result, TRepairResult::WriteFailed);
    EXPECT_TRUE(outcome.labelText.isEmpty());
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("写入文件失败：")));
    // The failed write must not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(site.folder() + QStringLiteral("reportmanager")));
}

TEST(FixkitFileRepairs, ARepairTwiceChangesNothingTheSecondTimeAndKeepsTheMode)
{
    Installation site;
    const QString program = site.folder() + QStringLiteral("systemmanager/Ledgerhall");
    const QString library = site.folder() + QStringLiteral("reportmanager/statcore.pbd");
    // The program already exists with mode 0750; a repair that only replaced its contents would
    // still need to keep that mode.
    ASSERT_TRUE(writeFile(program, "the old program"));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    Carried carried;
    RecordingPrompter prompter;
    for (int number : {3, 4, 7}) {
        ASSERT_EQ(run(number, carried, prompter).result, TRepairResult::Done) << number;
    }
    EXPECT_EQ(modeOf(program), 0750) << "the installed program's mode is kept";
    // Files the repairs create get 0644 for a library and 0755 for a program.
    EXPECT_EQ(modeOf(library), 0644);
    EXPECT_EQ(modeOf(site.folder() + QStringLiteral("systemmanager/LedgerhallTool")), 0755);

    // This listing is taken after the first round, to compare with the listing after the second
    // round.
    const QStringList files = QDir(site.folder() + QStringLiteral("systemmanager")).entryList(QDir::Files | QDir::Hidden)
        + QDir(site.folder() + QStringLiteral("reportmanager")).entryList(QDir::Files | QDir::Hidden);
    // The inode shows whether a file was replaced, and the nanosecond mtime shows whether it was
    // rewritten in place. When the contents already match, neither may change.
    QList<struct stat> before;
    for (const QString &name : {program, library})
        before.append(statOf(name));
    for (int number : {3, 4, 7}) {
        EXPECT_EQ(run(number, carried, prompter).result, TRepairResult::Done) << number;
    }
    const QList<QString> paths{program, library};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const struct stat after = statOf(paths.at(i));
        EXPECT_EQ(after.st_ino, before.at(i).st_ino) << paths.at(i).toStdString();
        EXPECT_EQ(after.st_mtim.tv_nsec, before.at(i).st_mtim.tv_nsec) << paths.at(i).toStdString();
    }
    // No temporary file is left beside the targets.
    EXPECT_EQ(QDir(site.folder() + QStringLiteral("systemmanager")).entryList(QDir::Files | QDir::Hidden)
                  + QDir(site.folder() + QStringLiteral("reportmanager")).entryList(QDir::Files | QDir::Hidden),
              files);
    // Six successful repairs in a row raise no prompt.
    EXPECT_TRUE(prompter.entries().isEmpty());
}

TEST(FixkitFileRepairs, TheSystemToolsRunningRefuseRepairFourAndLeaveTheProgram)
{
    Installation site;
    const QString program = site.folder() + QStringLiteral("systemmanager/Ledgerhall");
    Carried carried;
    RecordingPrompter prompter;
    {
        // Replaces the installed program with a running sleep, so the installed path belongs to a
        // live process.
        RunningCopy running(program);
        const QByteArray installed = readFile(program);
        EXPECT_TRUE(ProgramFileIsRunning(program));
        const TRepairOutcome outcome = run(4, carried, prompter);
        EXPECT_EQ(outcome.result, TRepairResult::ProgramRunning);
        EXPECT_EQ(outcome.labelText, QStringLiteral("系统正在运行, 请关闭后重试!"));
        // The refusal leaves the installed bytes untouched.
        EXPECT_EQ(readFile(program), installed);
        // Repair 7 writes another program and is not held up.
        EXPECT_EQ(run(7, carried, prompter).result, TRepairResult::Done);
    }
    // The copy was killed when the scope ended, so repair 4 now goes ahead.
    EXPECT_FALSE(ProgramFileIsRunning(program));
    EXPECT_EQ(run(4, carried, prompter).result, TRepairResult::Done);
}

TEST(FixkitFileRepairs, AProgramOfTheSameNameElsewhereDoesNotCount)
{
    Installation site;
    const QString program = site.folder() + QStringLiteral("systemmanager/Ledgerhall");
    ASSERT_TRUE(writeFile(program, "installed"));
    QTemporaryDir elsewhere;
    // A process running from a file of the same name in another folder; matching is by full path,
    // not by file name.
    RunningCopy other(elsewhere.filePath(QStringLiteral("Ledgerhall")));
    EXPECT_FALSE(ProgramFileIsRunning(program));
    Carried carried;
    RecordingPrompter prompter;
    EXPECT_EQ(run(4, carried, prompter).result, TRepairResult::Done);
}

TEST(FixkitDefaultSettings, WrittenWhenMissingAndRemovedAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("statistics.ini"));
    Carried carried;
    {
        // Nothing exists at the path, so the carried statistics content is written there with
        // owner-only mode 0600.
        TDefaultSettingsFile settings(path, carried.files());
        EXPECT_TRUE(settings.wroteIt());
        EXPECT_EQ(readFile(path), QByteArray("[ValidDataBase]\r\nDATABASE=TARNBROOK\r\n"));
        EXPECT_EQ(modeOf(path), 0600);
    }
    // A file the object wrote is removed when the object is destroyed.
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(writeFile(path, "[ValidDataBase]\r\nPORT=5432\r\n"));
    const struct stat before = statOf(path);
    {
        // An existing file is neither overwritten nor removed, and its mtime shows it was not
        // rewritten.
        TDefaultSettingsFile settings(path, carried.files());
        EXPECT_FALSE(settings.wroteIt());
    }
    EXPECT_EQ(readFile(path), QByteArray("[ValidDataBase]\r\nPORT=5432\r\n"));
    EXPECT_EQ(statOf(path).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
