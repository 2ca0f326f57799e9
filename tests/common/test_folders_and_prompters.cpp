/*
 * Tests the folder helpers, the GUID and number text helpers, and the prompter and progress-sink
 * doubles against real files in a scratch folder. Each folder test lays out a tree through
 * FolderTest's helpers, calls one helper, and then checks the tree by reading the contents back.
 * Symbolic links that point outside the tree check that deleting, listing and copying never follow
 * them out of it. ConsolePrompter is driven through temporary stdio streams that stand in for the
 * console, and what it printed is read back afterwards.
 */
#include "common/CommonFunctions.h"
#include "common/ConsolePrompter.h"
#include "common/DirectoryFile.h"
#include "common/FolderFunctions.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// A scratch folder with helpers to lay out trees.
class FolderTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed mkpath marks the
    // test failed but the test body goes on.
    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void writeFile(const QString &relative, const QByteArray &content)
    {
        // Parent folders are made first so that a nested name such as "work/a/b/file" can be
        // written in one call; the result is unchecked, and a failure shows up as the open below
        // failing.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        // A missing or unreadable file reads as "<missing>" rather than an empty array, so it can
        // never compare equal to expected content, an empty file included.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void link(const QString &target, const QString &relative)
    {
        // The target is used exactly as given (the tests pass absolute paths), while the link's
        // own name is placed under the scratch folder.
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }
    bool exists(const QString &relative) const
    {
        // QFileInfo::exists follows links, so a link whose target is gone would read as absent;
        // the isSymLink check counts the link itself as present.
        return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink();
    }

    // Scratch folder for one test; QTemporaryDir removes it and everything in it when the fixture
    // is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

using DeleteFolderTest = FolderTest;

TEST_F(DeleteFolderTest, RefusesWhatIsNoOrdinaryFolder)
{
    writeFile(QStringLiteral("keep/file"), "x");
    writeFile(QStringLiteral("plain"), "x");
    link(path(QStringLiteral("keep")), QStringLiteral("keeplink"));
    // The root is only ever asked about, never handed to DeleteFolder: a fault there must not
    // cost the machine.
    for (const QString &target : {QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/./"),
                                  QStringLiteral("/tmp/..")})
        EXPECT_TRUE(FolderToDelete(target).isEmpty()) << target.toStdString();
    // A trailing separator is stripped: "keep/" yields the folder path without the final slash.
    EXPECT_EQ(FolderToDelete(path(QStringLiteral("keep/"))), path(QStringLiteral("keep")));
    // Refused here: the empty string, a plain file, a link to a folder with or without a trailing
    // slash, a missing path, and names ending in ".." or ".", even though "keep/.." resolves to
    // the scratch folder itself.
    for (const QString &target :
         {QString(), path(QStringLiteral("plain")), path(QStringLiteral("keeplink")),
          path(QStringLiteral("keeplink/")), path(QStringLiteral("missing")),
          path(QStringLiteral("keep/..")), path(QStringLiteral("keep/."))}) {
        EXPECT_TRUE(FolderToDelete(target).isEmpty()) << target.toStdString();
        // DeleteFolder is still called on each refused target; the checks after the loop prove
        // that none of these calls removed anything.
        DeleteFolder(target);
    }
    EXPECT_EQ(read(QStringLiteral("keep/file")), QByteArray("x"));
    EXPECT_EQ(read(QStringLiteral("plain")), QByteArray("x"));
    // The link itself must survive, not only the folder it points to.
    EXPECT_TRUE(exists(QStringLiteral("keeplink")));
}

TEST_F(DeleteFolderTest, RemovesTheFolderNamedWithoutItsTrailingSeparatorButNotWhatLinksReach)
{
    writeFile(QStringLiteral("outside/precious"), "x");
    writeFile(QStringLiteral("work/a/b/file"), "y");
    // One link reaches a folder outside the tree and one reaches a file outside it; deleting
    // "work" must remove the links without following them.
    link(path(QStringLiteral("outside")), QStringLiteral("work/a/toOutside"));
    link(path(QStringLiteral("outside/precious")), QStringLiteral("work/toFile"));
    DeleteFolder(path(QStringLiteral("work/")));
    EXPECT_FALSE(exists(QStringLiteral("work")));
    EXPECT_EQ(read(QStringLiteral("outside/precious")), QByteArray("x"));
}

using ListSubFoldersTest = FolderTest;

TEST_F(ListSubFoldersTest, ListsRealFoldersDepthFirst)
{
    makeFolder(QStringLiteral("empty"));
    // An empty folder, a missing one and an empty path all give an empty list rather than an
    // error.
    EXPECT_TRUE(ListSubFolders(path(QStringLiteral("empty"))).isEmpty());
    EXPECT_TRUE(ListSubFolders(path(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(ListSubFolders(QString()).isEmpty());

    for (const char *folder : {"t/b/d", "t/b/C", "t/A", "t/.hidden"})
        makeFolder(QLatin1String(folder));
    writeFile(QStringLiteral("t/file"), "x");
    writeFile(QStringLiteral("outside/x"), "x");
    // Neither link is listed: "linked" reaches outside the tree and "loop" points back at t, which
    // would make the walk recurse forever if it were followed.
    link(path(QStringLiteral("outside")), QStringLiteral("t/linked"));
    link(path(QStringLiteral("t")), QStringLiteral("t/b/loop"));

    const QString t = path(QStringLiteral("t"));
    // Expected order: each folder's subfolders follow it directly, so "b/C" and "b/d" come right
    // after "b"; the hidden folder is included.
    const QStringList expected = {t + QLatin1String("/.hidden"), t + QLatin1String("/A"),
                                  t + QLatin1String("/b"), t + QLatin1String("/b/C"),
                                  t + QLatin1String("/b/d")};
    EXPECT_EQ(ListSubFolders(t), expected);
    // A trailing slash on the root gives the same strings, with no doubled separator.
    EXPECT_EQ(ListSubFolders(t + QLatin1Char('/')), expected);
}

using DirectoryFileTest = FolderTest;

TEST_F(DirectoryFileTest, CopyFolderOfAnEmptyFolderCreatesTheTarget)
{
    makeFolder(QStringLiteral("src"));
    // The missing parents "a/b" of the target are created on the way.
    EXPECT_TRUE(TDirectoryFile::CopyFolder(path(QStringLiteral("src")), path(QStringLiteral("a/b/dst"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/dst"))).isDir());
    // A missing source and a source that is a plain file both throw std::runtime_error instead of
    // returning false.
    EXPECT_THROW(TDirectoryFile::CopyFolder(path(QStringLiteral("missing")), path(QStringLiteral("x"))),
                 std::runtime_error);
    writeFile(QStringLiteral("plain"), "x");
    EXPECT_THROW(TDirectoryFile::CopyFolder(path(QStringLiteral("plain")), path(QStringLiteral("x"))),
                 std::runtime_error);
}

TEST_F(DirectoryFileTest, CopyFolderOverwritesAndNeverLeavesTheTrees)
{
    writeFile(QStringLiteral("src/top"), "new");
    writeFile(QStringLiteral("src/deep/er/file"), "deep");
    writeFile(QStringLiteral("outside/secret"), "secret");
    writeFile(QStringLiteral("victim/file"), "untouched");
    // innerLink reaches a file inside src, outerLink a file outside it, and folderLink a folder
    // outside it.
    link(path(QStringLiteral("src/top")), QStringLiteral("src/innerLink"));
    link(path(QStringLiteral("outside/secret")), QStringLiteral("src/outerLink"));
    link(path(QStringLiteral("outside")), QStringLiteral("src/folderLink"));
    writeFile(QStringLiteral("dst/top"), "old");
    // A link in the target where a folder goes must be replaced, not written through.
    link(path(QStringLiteral("victim")), QStringLiteral("dst/deep"));

    EXPECT_TRUE(TDirectoryFile::CopyFolder(path(QStringLiteral("src/")), path(QStringLiteral("dst/"))));
    EXPECT_EQ(read(QStringLiteral("dst/top")), QByteArray("new"));
    EXPECT_EQ(read(QStringLiteral("dst/deep/er/file")), QByteArray("deep"));
    // The inner link is copied as a regular file holding its target's content, not as a link.
    EXPECT_EQ(read(QStringLiteral("dst/innerLink")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dst/innerLink"))).isSymLink());
    EXPECT_FALSE(exists(QStringLiteral("dst/outerLink")));
    EXPECT_FALSE(exists(QStringLiteral("dst/folderLink")));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("dst/deep"))).isSymLink());
    // Had the copy written through the "dst/deep" link, "victim" would now hold an "er" folder.
    EXPECT_FALSE(exists(QStringLiteral("victim/er")));
}

TEST_F(DirectoryFileTest, CopyFolderIntoItsOwnSubfolderStops)
{
    writeFile(QStringLiteral("src/a/file"), "x");
    // The target lies inside the source; the copy must not pick up the copy it is making.
    EXPECT_TRUE(TDirectoryFile::CopyFolder(path(QStringLiteral("src")), path(QStringLiteral("src/a/copy"))));
    EXPECT_EQ(read(QStringLiteral("src/a/copy/a/file")), QByteArray("x"));
    // One level is copied, but the copy holds no copy of itself.
    EXPECT_FALSE(exists(QStringLiteral("src/a/copy/a/copy")));
}

TEST_F(DirectoryFileTest, ShellTransferRaisesOnFailure)
{
    writeFile(QStringLiteral("tree/sub/file"), "x");
    // Each case must throw: an empty source or target, a missing source, a folder moved or copied
    // into its own subfolder, a file copied onto itself, and a target that lies beneath a file.
    const struct
    {
        QString from;
        QString to;
        int mode;
    } cases[] = {
        {QString(), path(QStringLiteral("x")), TDirectoryFile::Copy},
        {path(QStringLiteral("tree")), QString(), TDirectoryFile::Move},
        {path(QStringLiteral("missing")), path(QStringLiteral("x")), TDirectoryFile::Move},
        {path(QStringLiteral("tree")), path(QStringLiteral("tree/sub")), TDirectoryFile::Move},
        {path(QStringLiteral("tree")), path(QStringLiteral("tree/sub")), TDirectoryFile::Copy},
        {path(QStringLiteral("tree/sub/file")), path(QStringLiteral("tree/sub/file")), TDirectoryFile::Copy},
        {path(QStringLiteral("tree/sub")), path(QStringLiteral("tree/sub/file/x")), TDirectoryFile::Copy},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(TDirectoryFile::ShellTransfer(c.from, c.to, c.mode), std::runtime_error)
            << c.from.toStdString() << " -> " << c.to.toStdString();
    }
    // ShellCopy reports the same kind of failure by returning false instead of throwing.
    EXPECT_FALSE(TDirectoryFile::ShellCopy(path(QStringLiteral("missing")), path(QStringLiteral("x"))));
    // After every failed call the source tree is left as it was.
    EXPECT_EQ(read(QStringLiteral("tree/sub/file")), QByteArray("x"));
}

TEST_F(DirectoryFileTest, ShellTransferMovesAndCopiesFilesAndFolders)
{
    // A finished backup replaces the previous one.
    writeFile(QStringLiteral("work.dwbf"), "new backup");
    writeFile(QStringLiteral("backups/b.dwbf"), "old backup");
    // Moving a file onto an existing file replaces it.
    TDirectoryFile::ShellTransfer(path(QStringLiteral("work.dwbf")), path(QStringLiteral("backups/b.dwbf")),
                                  TDirectoryFile::Move);
    EXPECT_EQ(read(QStringLiteral("backups/b.dwbf")), QByteArray("new backup"));
    EXPECT_FALSE(exists(QStringLiteral("work.dwbf")));

    // Into an existing folder under its own name; to a new name with new parents.
    writeFile(QStringLiteral("pkg/a/file"), "a");
    // Copying a folder into an existing folder puts it under its own name, here "backups/pkg".
    TDirectoryFile::ShellTransfer(path(QStringLiteral("pkg")), path(QStringLiteral("backups")),
                                  TDirectoryFile::Copy);
    EXPECT_EQ(read(QStringLiteral("backups/pkg/a/file")), QByteArray("a"));
    EXPECT_TRUE(TDirectoryFile::ShellCopy(path(QStringLiteral("pkg/a/file")), path(QStringLiteral("n/e/w.txt"))));
    EXPECT_EQ(read(QStringLiteral("n/e/w.txt")), QByteArray("a"));

    // A folder moved onto a folder of the same name merges into it.
    writeFile(QStringLiteral("pkg/a/file"), "changed");
    writeFile(QStringLiteral("pkg/b"), "b");
    // "backups/pkg" already exists from the copy above, so the move merges: "a/file" is
    // overwritten with the new content, "b" is added, and the source folder is gone.
    TDirectoryFile::ShellTransfer(path(QStringLiteral("pkg")), path(QStringLiteral("backups/")),
                                  TDirectoryFile::Move);
    EXPECT_FALSE(exists(QStringLiteral("pkg")));
    EXPECT_EQ(read(QStringLiteral("backups/pkg/a/file")), QByteArray("changed"));
    EXPECT_EQ(read(QStringLiteral("backups/pkg/b")), QByteArray("b"));
}

TEST_F(DirectoryFileTest, ShellTransferMovesAcrossFileSystemsKeepingLinks)
{
    // /dev/shm is a memory file system on Linux; where it is the temp folder's, rename works
    // and this test has nothing to show.
    QTemporaryDir other(QStringLiteral("/dev/shm/mf-move-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no /dev/shm";
    struct stat a {}, b {};
    // Equal st_dev values mean both folders sit on one file system, where a plain rename would
    // succeed and the cross-device copy path would never run.
    if (::stat(QFile::encodeName(other.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(path(QString())).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm and the temp folder share a file system";

    writeFile(QStringLiteral("outside/precious"), "x");
    const QString source = other.filePath(QStringLiteral("pkg"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
    QFile file(source + QStringLiteral("/sub/data"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    // After the move the link must still be a link with the same absolute target, and the file it
    // reaches must be unchanged.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/precious")), source + QStringLiteral("/link")));

    TDirectoryFile::ShellTransfer(source, path(QStringLiteral("moved")), TDirectoryFile::Move);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(read(QStringLiteral("moved/sub/data")), QByteArray("data"));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("moved/link"))).symLinkTarget(), path(QStringLiteral("outside/precious")));
    EXPECT_EQ(read(QStringLiteral("outside/precious")), QByteArray("x"));
}

// Expected shape is 8-4-4-4-12 uppercase hex digits, with dashes at offsets 8, 13, 18 and 23 for a
// length of 36; a second call must give a different value.
TEST(CommonFunctions, NewGuidTextHasTheWindowsShape)
{
    const QString guid = NewGuidText();
    ASSERT_EQ(guid.size(), 36);
    for (int i = 0; i < guid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(guid[i], QLatin1Char('-'));
        else
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(guid[i])) << guid.toStdString();
    }
    EXPECT_NE(NewGuidText(), guid);
}

TEST(CommonFunctions, IsNumberTakesWholeDecimalNumbersOnly)
{
    const struct
    {
        const char *text;
        bool number;
    } cases[] = {
        {"0", true},       {"12", true},     {"-3.5", true},  {"+7", true},
        {".5", true},      {"5.", true},     {"1e5", true},   {"2.5E-3", true},
        {" 42 ", true},    {"1e-400", true}, {"", false},     {" ", false},
        {".", false},      {"-", false},     {"1e", false},   {"e5", false},
        {"1.2.3", false},  {"1,000", false}, {"12abc", false}, {"0x1A", false},
        {"\t1", false},    {"1 2", false},   {"inf", false},  {"NaN", false},
        {"Infinity", false}, {"1e400", false}, {"--1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNumber(QString::fromLatin1(c.text)), c.number) << '"' << c.text << '"';
    EXPECT_FALSE(IsNumber(QStringLiteral("１２"))); // full-width digits
}

TEST(Prompters, RecordingPrompterAnswersFromItsQueueThenTheDefault)
{
    // The constructor argument is the default answer given once the queue of answers set by
    // setNextAnswer is empty.
    RecordingPrompter prompter(true);
    prompter.setNextAnswer(false);
    prompter.ShowInfo(QStringLiteral("保存成功"));
    // This call takes the queued false; the next call finds the queue empty and gets the default
    // true.
    EXPECT_FALSE(prompter.AskConfirm(QStringLiteral("确定删除吗？")));
    EXPECT_TRUE(prompter.AskConfirm(QStringLiteral("继续？"), false, QStringLiteral("警告")));
    prompter.ShowText(QStringLiteral("done"));
    // ShowInfo, both AskConfirm calls and ShowText each add one entry; AskConfirm without a yesNo
    // argument is recorded as yes/no, and an explicit caption is kept.
    ASSERT_EQ(prompter.entries().size(), 4);
    EXPECT_EQ(prompter.entries()[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompter.entries()[1].yesNo);
    EXPECT_EQ(prompter.entries()[2].caption, QStringLiteral("警告"));
    EXPECT_FALSE(prompter.entries()[2].yesNo);
    EXPECT_EQ(prompter.last().kind, RecordingPrompter::Kind::Text);
    EXPECT_EQ(prompter.texts(), QStringList({QStringLiteral("保存成功"), QStringLiteral("确定删除吗？"),
                                             QStringLiteral("继续？"), QStringLiteral("done")}));
}

namespace {

// Rewinds first because the stream was left at its end by the writes, then reads each byte until
// EOF.
QByteArray contents(std::FILE *file)
{
    std::rewind(file);
    QByteArray out;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        out.append(static_cast<char>(c));
    return out;
}

} // namespace

// With yes/no set, the cases accept "y", "YES" and a CJK word, and refuse "n", an empty line and
// end of input; without it, "ok" and another CJK word are accepted while "y" is refused.
TEST(Prompters, ConsolePrompterPrintsAndReadsAnswers)
{
    const struct
    {
        const char *input;
        bool yesNo;
        bool answer;
    } cases[] = {
        {"y\n", true, true},  {"YES\n", true, true}, {"是\n", true, true},
        {"n\n", true, false}, {"\n", true, false},  {"", true, false},
        {"ok\n", false, true}, {"y\n", false, false}, {"确定\n", false, true},
    };
    for (const auto &c : cases) {
        std::FILE *out = std::tmpfile();
        std::FILE *in = std::tmpfile();
        // The answer is written and the stream rewound so that the prompter reads it from the
        // start.
        std::fputs(c.input, in);
        std::rewind(in);
        ConsolePrompter prompter(true, out, in, 1);
        EXPECT_EQ(prompter.AskConfirm(QStringLiteral("删除？"), c.yesNo), c.answer) << c.input;
        std::fclose(in);
        std::fclose(out);
    }

    std::FILE *out = std::tmpfile();
    // Built with false and no input stream: it prints each message with its caption and, for a
    // question, prints the "[y/N]" hint followed by "no" and returns false without reading.
    ConsolePrompter scripted(false, out, nullptr, 0);
    scripted.ShowInfo(QStringLiteral("完成"));
    EXPECT_FALSE(scripted.AskConfirm(QStringLiteral("覆盖？")));
    EXPECT_EQ(QString::fromUtf8(contents(out)), QStringLiteral("提示: 完成\n提示: 覆盖？ [y/N] no\n"));
    std::fclose(out);
}

TEST(Prompters, RecordingProgressSinkPlaysTheCancellingUser)
{
    RecordingProgressSink sink;
    sink.setRange(0, 100);
    // The sink reports cancellation once a value reaches 40: 20 leaves it uncancelled, 40 sets it,
    // and every value is recorded in order.
    sink.cancelWhenValueReaches(40);
    sink.setText(QStringLiteral("正在备份"));
    sink.setValue(20);
    EXPECT_FALSE(sink.cancelled());
    sink.setValue(40);
    EXPECT_TRUE(sink.cancelled());
    EXPECT_EQ(sink.values(), QList<int>({20, 40}));
    EXPECT_EQ(sink.maximum(), 100);
}
