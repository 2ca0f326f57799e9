// Unpacking meets faults and hostile shapes: a move that fails part-way, a folder swapped for a
// link, a folder that cannot be written, archives that would unpack to too much, leftovers of
// killed runs, and names that cannot make the round trip. In every failure the destination
// keeps exactly what it held.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/FileCompress.h"
#include "packages/format/archive/StagedTree.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace ArchiveTest;

namespace {

const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);
const QString kWriteFailed = QStringLiteral("解压文件失败：");

// Clears the move's hook whatever the test's outcome.
struct HookGuard
{
    explicit HookGuard(StagedTree::StepHook hook) { StagedTree::setStepHook(std::move(hook)); }
    ~HookGuard() { StagedTree::setStepHook({}); }
};

class ArchiveFaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeFile(dest(QStringLiteral("a.txt")), "old a"));
        ASSERT_TRUE(writeFile(dest(QStringLiteral("dir/b.txt")), "old b"));
        ASSERT_TRUE(writeFile(dest(QStringLiteral("keep.txt")), "mine"));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        // Two replacements, a new file in an existing folder and a new folder: four changes.
        ASSERT_TRUE(writeFile(path(QStringLiteral("a.sue")),
                              archive(entry("a.txt", "new a") + entry("dir\\b.txt", "new b")
                                      + entry("dir\\c.txt", "new c") + entry("new\\d.txt", "new d"))));
        m_before = tree(dest(QString()));
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString dest(const QString &relative) const { return m_dir.filePath(QStringLiteral("out/") + relative); }

    TUnpackOutcome unpack()
    {
        return UnpackArchiveWithOutcome(path(QStringLiteral("a.sue")), dest(QString()), kPassword,
                                        m_prompter, nullptr, TUnpackLimits());
    }

    // Nothing but the archive, the destination and the folder a link may point to: no private
    // folder and no temporary name stays behind.
    void expectNoLeftovers()
    {
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({QStringLiteral("a.sue"), QStringLiteral("elsewhere"), QStringLiteral("out")}));
        EXPECT_TRUE(tree(path(QStringLiteral("elsewhere"))).isEmpty()) << "nothing outside the destination";
    }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
    QMap<QString, QByteArray> m_before;
};

// A full disk or a vanished folder at any change of the move: the changes before it are taken
// back, so the destination holds its old files only.
TEST_F(ArchiveFaultTest, AFailureAtAnyChangeOfTheMoveLeavesTheDestinationAsItWas)
{
    for (int failAt = 0; failAt < 4; ++failAt) {
        SCOPED_TRACE(failAt);
        m_prompter.clear();
        const HookGuard hook([failAt](int step) { return step != failAt; });
        EXPECT_EQ(unpack(), TUnpackOutcome::WriteFailed);
        ASSERT_EQ(m_prompter.texts().size(), 1);
        EXPECT_TRUE(m_prompter.last().text.startsWith(kWriteFailed)) << m_prompter.last().text.toStdString();
        EXPECT_EQ(tree(dest(QString())), m_before);
        expectNoLeftovers();
    }
    m_prompter.clear();
    int steps = 0;
    const HookGuard counting([&steps](int) { ++steps; return true; });
    EXPECT_EQ(unpack(), TUnpackOutcome::Done);
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(m_prompter.isEmpty());
    EXPECT_EQ(tree(dest(QString())),
              (QMap<QString, QByteArray>{{QStringLiteral("a.txt"), "new a"},
                                         {QStringLiteral("dir/"), {}},
                                         {QStringLiteral("dir/b.txt"), "new b"},
                                         {QStringLiteral("dir/c.txt"), "new c"},
                                         {QStringLiteral("keep.txt"), "mine"},
                                         {QStringLiteral("new/"), {}},
                                         {QStringLiteral("new/d.txt"), "new d"}}));
    expectNoLeftovers();
}

// Another writer in the destination swaps a checked sub-folder for a link while the files move
// in: the move stops at the link instead of following it, and takes back what it did.
TEST_F(ArchiveFaultTest, AFolderSwappedForALinkDuringTheMoveLeadsNowhere)
{
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    const HookGuard hook([&](int step) {
        if (step == 0) {
            QDir().rename(dest(QStringLiteral("dir")), path(QStringLiteral("moved-dir")));
            QFile::link(elsewhere, dest(QStringLiteral("dir")));
        }
        return true;
    });
    EXPECT_EQ(unpack(), TUnpackOutcome::WriteFailed);
    EXPECT_TRUE(tree(elsewhere).isEmpty());
    EXPECT_EQ(readFile(dest(QStringLiteral("a.txt"))), "old a");
    EXPECT_FALSE(QFileInfo::exists(dest(QStringLiteral("new"))));
    EXPECT_EQ(readFile(path(QStringLiteral("moved-dir/b.txt"))), "old b");
}

// Makes a folder unwritable for this process: immutable for root (whom permissions do not
// stop), read-only for anyone else. False when neither is possible here.
bool makeUnwritable(const QString &folder, bool unwritable)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, unwritable ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = unwritable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

TEST_F(ArchiveFaultTest, AnUnwritableSubFolderStopsTheUnpackBeforeAnythingChanges)
{
    if (!makeUnwritable(dest(QStringLiteral("dir")), true))
        GTEST_SKIP() << "this file system or process cannot make a folder unwritable";
    const TUnpackOutcome outcome = unpack();
    makeUnwritable(dest(QStringLiteral("dir")), false);
    EXPECT_EQ(outcome, TUnpackOutcome::WriteFailed);
    ASSERT_EQ(m_prompter.texts().size(), 1);
    EXPECT_EQ(m_prompter.last().text, kWriteFailed + dest(QStringLiteral("dir")));
    EXPECT_EQ(tree(dest(QString())), m_before);
    expectNoLeftovers();
}

// A destination that does not exist arrives whole or not at all.
TEST_F(ArchiveFaultTest, ANewDestinationArrivesInOneRename)
{
    ASSERT_TRUE(QDir(dest(QString())).removeRecursively());
    {
        const HookGuard failing([](int) { return false; });
        EXPECT_EQ(unpack(), TUnpackOutcome::WriteFailed);
        EXPECT_FALSE(QFileInfo::exists(dest(QString())));
    }
    int steps = 0;
    const HookGuard counting([&steps](int) { ++steps; return true; });
    EXPECT_EQ(unpack(), TUnpackOutcome::Done);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(tree(dest(QString())).size(), 6);
    // An ordinary folder as mkdir makes it, not the private folder's owner-only mode.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("probe"))));
    EXPECT_EQ(QFileInfo(dest(QString())).permissions(), QFileInfo(path(QStringLiteral("probe"))).permissions());
    QDir().rmdir(path(QStringLiteral("probe")));
    expectNoLeftovers();
}

// A private folder beside the destination that no run holds is what a killed run left: the next
// unpack removes it. One that a live run holds stays.
TEST_F(ArchiveFaultTest, LeftoversOfAKilledRunGoWithTheNextUnpack)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "left behind");
        const QString leftover = path(QStringLiteral(".out.unpack-Ab12Cd"));
        ASSERT_TRUE(writeFile(leftover + QStringLiteral("/dir/half.txt"), "half"));
        const int fd = ::open(QFile::encodeName(leftover).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        if (held) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        EXPECT_EQ(unpack(), TUnpackOutcome::Done);
        ::close(fd);
        EXPECT_EQ(QFileInfo::exists(leftover), held);
        QDir(leftover).removeRecursively();
        expectNoLeftovers();
    }
}

// What an archive may unpack to, with limits made small: the declared sizes and the number of
// files are refused before the excess is written.
TEST(ArchiveLimits, ArchivesBeyondTheLimitsAreRefusedAndWriteNothing)
{
    const QByteArray k400(400, 'x');
    const struct
    {
        const char *label;
        QByteArray payload;
        TUnpackLimits limits;
        TUnpackOutcome outcome;
        QString message;
    } cases[] = {
        {"one file over the byte limit", entry("a.txt", QByteArray(1001, 'x')), {1000, 10},
         TUnpackOutcome::TooLarge, QStringLiteral("数据包解压后超过允许的大小或磁盘剩余空间，未解压！")},
        {"files that add up to more", entry("a", k400) + entry("b", k400) + entry("c", k400), {1000, 10},
         TUnpackOutcome::TooLarge, QStringLiteral("数据包解压后超过允许的大小或磁盘剩余空间，未解压！")},
        {"more files than allowed", entry("a", "") + entry("b", "") + entry("c", ""), {1000, 2},
         TUnpackOutcome::TooManyFiles, QStringLiteral("数据包中的文件过多，未解压！")},
        {"exactly at both limits", entry("a", QByteArray(600, 'x')) + entry("b", k400), {1000, 2},
         TUnpackOutcome::Done, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir sandbox;
        ASSERT_TRUE(writeFile(sandbox.filePath(QStringLiteral("a.sue")), archive(c.payload)));
        RecordingPrompter prompter;
        EXPECT_EQ(UnpackArchiveWithOutcome(sandbox.filePath(QStringLiteral("a.sue")),
                                           sandbox.filePath(QStringLiteral("out")), kPassword,
                                           prompter, nullptr, c.limits),
                  c.outcome);
        EXPECT_EQ(prompter.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QStringList left = QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(left, c.outcome == TUnpackOutcome::Done
                            ? QStringList({QStringLiteral("a.sue"), QStringLiteral("out")})
                            : QStringList{QStringLiteral("a.sue")});
    }
}

TEST(ArchiveLimits, TheByteLimitComesFromTheSettingsFile)
{
    const struct
    {
        QByteArray stored; // empty: no key
        qint64 bytes;
    } cases[] = {
        {"", qint64(32768) * 1024 * 1024},
        {"2", 2 * 1024 * 1024},
        {" 512 ", qint64(512) * 1024 * 1024},
        {"0", qint64(32768) * 1024 * 1024},
        {"-5", qint64(32768) * 1024 * 1024},
        {"lots", qint64(32768) * 1024 * 1024},
    };
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("statistics.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.constData());
        ASSERT_TRUE(writeFile(ini, c.stored.isEmpty() ? QByteArray("[ValidDataBase]\r\n")
                                                      : "[ValidDataBase]\r\nArchiveUnpackLimitMB=" + c.stored + "\r\n"));
        EXPECT_EQ(TUnpackLimits::FromSettings(ini).maxBytes, c.bytes);
        EXPECT_EQ(TUnpackLimits::FromSettings(ini).maxEntries, 1000000);
    }
}

// The cause of a failure is the one that happened: an archive for another password is refused
// silently whatever else is wrong with it; a sound archive whose file cannot be written says so.
TEST(ArchiveOutcome, EachFailureNamesItsOwnCause)
{
    const struct
    {
        const char *label;
        QByteArray archive;
        TUnpackOutcome outcome;
        QString message;
    } cases[] = {
        {"another password", archive(entry("a.txt", "x"), "other"), TUnpackOutcome::WrongPassword, {}},
        {"another password and a hostile name", archive(entry("..\\a.txt", "x"), "other"),
         TUnpackOutcome::WrongPassword, {}},
        {"a hostile name", archive(entry("..\\a.txt", "x")), TUnpackOutcome::Damaged,
         QStringLiteral("数据包已损坏！")},
        {"a file where the archive later wants a folder", archive(entry("a", "x") + entry("a\\b", "y")),
         TUnpackOutcome::WriteFailed, QStringLiteral("解压文件失败：%1/a/b")},
        {"a few bytes between the payload and the settings",
         compress(image(entry("a.txt", "x") + "gap", settings("Kq4#Tz8!Mw2&Rb6%", 265))),
         TUnpackOutcome::Done, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir sandbox;
        ASSERT_TRUE(writeFile(sandbox.filePath(QStringLiteral("a.sue")), c.archive));
        RecordingPrompter prompter;
        const QString out = sandbox.filePath(QStringLiteral("out"));
        EXPECT_EQ(UnpackArchiveWithOutcome(sandbox.filePath(QStringLiteral("a.sue")), out, kPassword,
                                           prompter, nullptr, TUnpackLimits()),
                  c.outcome);
        EXPECT_EQ(prompter.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message.arg(out)});
        EXPECT_EQ(QFileInfo::exists(out), c.outcome == TUnpackOutcome::Done);
    }
}

// Names the archive cannot give back as they are stop the packing with the header message, and
// no archive is written; the euro sign, which GBK holds as one byte, makes the round trip.
TEST(ArchiveNames, NamesThatWouldNotComeBackAreRefusedWhenPacking)
{
    const struct
    {
        const char *label;
        QString name;
        bool packs;
    } cases[] = {
        {"a character GBK lacks", QStringLiteral("a😀.txt"), false},
        {"Korean", QStringLiteral("한.txt"), false},
        {"an escape sequence", QStringLiteral("a\x1b[2J.txt"), false},
        {"a line break", QStringLiteral("a\nb.txt"), false},
        {"a backslash", QStringLiteral("a\\b.txt"), false},
        {"a colon", QStringLiteral("a:b.txt"), false},
        {"the euro sign", QStringLiteral("价格€.txt"), true},
        {"a question mark", QStringLiteral("why?.txt"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir sandbox;
        ASSERT_TRUE(writeFile(sandbox.filePath(QStringLiteral("src/sub/") + c.name), "data"));
        ASSERT_TRUE(writeFile(sandbox.filePath(QStringLiteral("src/plain.txt")), "plain"));
        RecordingPrompter prompter;
        const QString archivePath = sandbox.filePath(QStringLiteral("a.sue"));
        EXPECT_EQ(TFileCompress(prompter).CompressFolder(sandbox.filePath(QStringLiteral("src")),
                                                         archivePath, 2, true, kPassword),
                  c.packs);
        if (!c.packs) {
            EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("写文件头信息到目标文件错误！")});
            EXPECT_FALSE(QFileInfo::exists(archivePath));
            continue;
        }
        ASSERT_TRUE(UnpackArchive(archivePath, sandbox.filePath(QStringLiteral("out")), kPassword, prompter));
        EXPECT_EQ(readFile(sandbox.filePath(QStringLiteral("out/sub/")) + c.name), "data");
    }
}

} // namespace
