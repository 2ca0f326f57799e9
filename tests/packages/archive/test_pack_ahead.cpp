// Packing in two halves: the grafted folders on a thread of their own while the packed folder's
// files are still being made, then the rest, with compressed-already files in stored blocks.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

class PackAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Photos: small files that share bytes, one larger than a read block, an empty one.
        QRandomGenerator random(20261213);
        QByteArray large(200 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
        ASSERT_TRUE(writeFile(photos() + QStringLiteral("/001/org.jpg"), "\xff\xd8 organisation"));
        ASSERT_TRUE(writeFile(photos() + QStringLiteral("/001/MemberPic/QS@0001.jpg"), "\xff\xd8 member"));
        ASSERT_TRUE(writeFile(photos() + QStringLiteral("/001/home/1.jpg"), large));
        ASSERT_TRUE(writeFile(photos() + QStringLiteral("/001/001/org.jpg"), QByteArray()));
        m_photoTree = tree(photos());
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString photos() const { return path(QStringLiteral("photos")); }
    QList<TGraftedFolder> grafts() const { return {{QStringLiteral("photo"), photos()}}; }

    // A working folder as a backup fills it: the dump (compressible, so that storing it shows)
    // and a small text beside it.
    QMap<QString, QByteArray> makeFolder(const QString &folder, const QString &dumpName)
    {
        EXPECT_TRUE(writeFile(folder + u'/' + dumpName, QByteArray("PGDMP row text ").repeated(20000)));
        EXPECT_TRUE(writeFile(folder + QStringLiteral("/tablecounts.txt"), "A01 3\n"));
        return tree(folder);
    }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
    QMap<QString, QByteArray> m_photoTree;
};

// Whatever name the dump has, before, beside or after the grafted folder in name order, the two
// halves give the payload packing in one go gives, the dump is stored as it is (its bytes stand
// in the archive), a standard inflate reads the stream, and the archive unpacks to the folder
// with the photos below "photo".
TEST_F(PackAheadTest, TwoHalvesGiveThePayloadOfOnePackWithTheDumpStored)
{
    for (const QString &dumpName : {QStringLiteral("a.bf"), QStringLiteral("photo.bf"),
                                    QStringLiteral("Photo"), QStringLiteral("县级备份.bf")}) {
        SCOPED_TRACE(dumpName.toStdString());
        const QString once = path(QStringLiteral("once"));
        const QString halves = path(QStringLiteral("halves"));
        makeFolder(once, dumpName);
        QMap<QString, QByteArray> expected = makeFolder(halves, dumpName);
        for (auto it = m_photoTree.cbegin(); it != m_photoTree.cend(); ++it)
            expected.insert(QStringLiteral("photo/") + it.key(), it.value());
        expected.insert(QStringLiteral("photo/"), {});
        const QByteArray dump = readFile(halves + u'/' + dumpName);

        ASSERT_TRUE(PackArchive(once, grafts(), path(QStringLiteral("once.dwbf")), kPassword, m_prompter));
        TPackAhead ahead(m_prompter);
        ASSERT_TRUE(ahead.Start(grafts(), path(QStringLiteral("photo.run"))));
        ASSERT_TRUE(ahead.Finish(halves, path(QStringLiteral("halves.dwbf")), kPassword, {dumpName}));

        const QByteArray archive = readFile(path(QStringLiteral("halves.dwbf")));
        EXPECT_EQ(archive.left(2), QByteArray("\x78\x01", 2)) << "zlib wrapper at its fastest level";
        const QByteArray packed = payload(archive);
        ASSERT_FALSE(packed.isEmpty()) << "a standard inflate reads the stream to its end";
        EXPECT_EQ(packed, payload(readFile(path(QStringLiteral("once.dwbf")))));
        EXPECT_TRUE(archive.contains(dump.left(65535))) << "the dump is in stored blocks";
        EXPECT_GT(archive.size(), dump.size());

        const QString out = path(QStringLiteral("out"));
        ASSERT_TRUE(UnpackArchive(path(QStringLiteral("halves.dwbf")), out, kPassword, m_prompter));
        EXPECT_EQ(tree(out), expected);
        EXPECT_EQ(tree(photos()), m_photoTree) << "the grafted folder stays as it was";
        EXPECT_FALSE(QFileInfo::exists(halves));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("photo.run"))));
        EXPECT_TRUE(m_prompter.isEmpty());
        QDir(out).removeRecursively();
    }
}

// A fault on the thread (a photo whose name the archive cannot hold) and a cancel while the
// thread runs each end with false and no archive (an older one at the path is gone, as with
// PackArchive); the thread's fault is told on the caller's prompter, the cancel is not; the
// working folder and the scratch file go.
TEST_F(PackAheadTest, AFaultOnTheThreadOrACancelLeavesNoArchive)
{
    const struct
    {
        const char *label;
        bool badPhotoName;
        bool cancel;
        QStringList messages;
    } cases[] = {
        {"a photo name the archive cannot hold", true, false, {QStringLiteral("写文件头信息到目标文件错误！")}},
        {"cancelled while the photos are packed", false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString bad = photos() + QStringLiteral("/001/a\nb.jpg");
        if (c.badPhotoName) {
            ASSERT_TRUE(writeFile(bad, "x"));
        }
        const QString folder = path(QStringLiteral("pack"));
        makeFolder(folder, QStringLiteral("county.bf"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("a.dwbf")), "an older archive"));
        RecordingProgressSink progress;
        RecordingPrompter prompter;
        if (c.cancel)
            progress.cancel();

        TPackAhead ahead(prompter, &progress);
        ASSERT_TRUE(ahead.Start(grafts(), path(QStringLiteral("photo.run"))));
        EXPECT_FALSE(ahead.Finish(folder, path(QStringLiteral("a.dwbf")), kPassword, {QStringLiteral("county.bf")}));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.dwbf"))));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("photo.run"))));
        EXPECT_EQ(prompter.texts(), c.messages);
        QFile::remove(bad);
    }
}

} // namespace
