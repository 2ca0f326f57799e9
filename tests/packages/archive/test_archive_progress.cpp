// The gauge of packing and unpacking, and a cancel at any point of either.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ArchiveTest;

namespace {

// The one password every pack and unpack in this file uses; an unpack succeeds only when it gets
// the same password the pack was given.
const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

class ArchiveProgressTest : public ::testing::Test
{
protected:
    // The generator has a fixed seed, so every run packs the same three files of 512 KiB each, 1.5
    // MiB in all.
    void SetUp() override
    {
        // Bytes that do not compress, in several files, so that each pass takes many blocks.
        QRandomGenerator random(20240506);
        for (const char *name : {"info.xml", "001/data.xml", "001/002/MemberPic/X.jpg"}) {
            // The size is a multiple of 4, so filling size / 4 quint32 words (131072 here) covers
            // every byte. Leaving the buffer uninitialised is harmless because the fill overwrites
            // all of it.
            QByteArray bytes(512 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            ASSERT_TRUE(writeFile(path(QStringLiteral("src/") + QString::fromLatin1(name)), bytes));
        }
        // This is a snapshot of the source tree. The full round trip compares the unpacked folder
        // against it.
        m_tree = tree(path(QStringLiteral("src")));
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // The sink may be null, as in the first pack of the cancel test, which only needs an archive
    // to unpack. The result is CompressFolder's own.
    bool pack(IProgressSink *progress)
    {
        return TFileCompress(m_prompter, progress)
            .CompressFolder(path(QStringLiteral("src")), path(QStringLiteral("a.sue")), 2, true,
                            kPassword);
    }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
    QMap<QString, QByteArray> m_tree;
};

// A full run must report its range as 0..100, start at 0 and end at 100. It must never move
// backwards, although repeated values pass is_sorted. More than 10 reports show that it moved in
// steps rather than jumping from start to end.
void expectAFullGauge(const RecordingProgressSink &progress)
{
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 100);
    ASSERT_FALSE(progress.values().isEmpty());
    EXPECT_EQ(progress.values().first(), 0);
    EXPECT_EQ(progress.values().last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.values().begin(), progress.values().end()));
    EXPECT_GT(progress.values().size(), 10) << "the gauge moves while the work runs";
}

TEST_F(ArchiveProgressTest, BothDirectionsRunTheGaugeFromNothingToFull)
{
    RecordingProgressSink packing;
    ASSERT_TRUE(pack(&packing));
    expectAFullGauge(packing);

    RecordingProgressSink unpacking;
    ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")), kPassword,
                              m_prompter, &unpacking));
    expectAFullGauge(unpacking);
    EXPECT_EQ(tree(path(QStringLiteral("out"))), m_tree);
}

// Wherever the cancel comes, the work stops with false and no message, and leaves what was there
// before: no new archive (an older one stays), nothing unpacked into the destination.
TEST_F(ArchiveProgressTest, ACancelAnywhereLeavesThingsAsTheyWere)
{
    const struct
    {
        const char *label;
        bool unpacking;
        int cancelAt; // the gauge value at which the user cancels; -1: before the work starts
    } cases[] = {
        {"packing, before it starts", false, -1},
        {"packing, half-way", false, 50},
        {"packing, at the very end", false, 100},
        {"unpacking, before it starts", true, -1},
        {"unpacking, in the pass that checks the archive", true, 20},
        {"unpacking, in the pass that writes the files", true, 70},
        {"unpacking, when every file is written", true, 100},
    };
    // The unpack cases all read this archive, and it must survive every case: the listing at the
    // end of the loop expects a.sue to be there.
    ASSERT_TRUE(pack(nullptr));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Both files are rewritten at the start of each case, so every case begins with the same
        // older archive and the same destination content, whatever the case before did.
        ASSERT_TRUE(writeFile(path(QStringLiteral("older.sue")), "an older archive"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("out/mine.txt")), "already here"));
        RecordingProgressSink progress;
        // With -1 the sink is already cancelled before the call, so the first check sees it.
        // Otherwise the sink cancels once a reported value reaches cancelAt; with 100 it cancels
        // only when the last value is reported.
        if (c.cancelAt < 0)
            progress.cancel();
        else
            progress.cancelWhenValueReaches(c.cancelAt);

        // The packing cases write over older.sue, the path that already holds an archive, so a
        // cancelled pack can be shown to leave the old bytes in place.
        const bool done = c.unpacking
            ? UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")), kPassword,
                            m_prompter, &progress)
            : TFileCompress(m_prompter, &progress)
                  .CompressFolder(path(QStringLiteral("src")), path(QStringLiteral("older.sue")),
                                  2, true, kPassword);
        EXPECT_FALSE(done);
        // A cancel is silent. If a message does appear, the joined texts are printed with the
        // failure.
        EXPECT_TRUE(m_prompter.isEmpty()) << m_prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(readFile(path(QStringLiteral("older.sue"))), "an older archive");
        EXPECT_EQ(tree(path(QStringLiteral("out"))),
                  (QMap<QString, QByteArray>{{QStringLiteral("mine.txt"), "already here"}}));
        // The listing includes hidden entries, so a dot-named temporary file or folder left behind
        // would show up here.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({QStringLiteral("a.sue"), QStringLiteral("older.sue"),
                               QStringLiteral("out"), QStringLiteral("src")}))
            << "no temporary file or folder is left";
    }
}

} // namespace
