// Files packed from memory on a thread of their own and joined into the archive at the places
// the same files on the disk would take.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/ArchiveFormat.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/archive/PackedEntries.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

QByteArray randomBytes(int size)
{
    QRandomGenerator random(20261214);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Whatever lies on the disk and whatever comes from memory (files in folders the disk has,
// folders only memory fills, names sorting before, between and after the disk's own in either
// case, an empty file, one of several blocks, one standing in for a disk file of its path),
// the archive holds exactly the payload packing the same tree from the disk gives, and
// unpacks to that tree; the scratch file goes with the object.
TEST(PackedEntries, JoinedRunsGiveThePayloadOfTheSameFilesOnTheDisk)
{
    const struct
    {
        const char *label;
        QMap<QString, QByteArray> disk;
        QMap<QString, QByteArray> memory;
    } cases[] = {
        {"an export with photos",
         {{QStringLiteral("info.xml"), "<root/>"},
          {QStringLiteral("001/002/org.jpg"), "\xff\xd8 bureau"},
          {QStringLiteral("001/002/001/MemberPic/QS@0007.jpg"), "\xff\xd8 member"}},
         {{QStringLiteral("001/data.xml"), QByteArray("<t n=\"A01\"/>").repeated(50)},
          {QStringLiteral("001/002/data.xml"), "bureau rows"},
          {QStringLiteral("001/002/001/data.xml"), randomBytes(200 * 1024)},
          {QStringLiteral("001/002/002/data.xml"), QByteArray()},
          {QStringLiteral("001/A/data.xml"), "a letter folder"},
          {QStringLiteral("001/zz/data.xml"), "after data.xml"},
          {QStringLiteral("001/Home/县委/data.xml"), "中文 folder"}}},
        {"only files from memory", {}, {{QStringLiteral("001/data.xml"), "x"}, {QStringLiteral("B.xml"), "y"}}},
        {"a memory file stands for the disk's",
         {{QStringLiteral("001/data.xml"), "stale"}, {QStringLiteral("001/Data.txt"), "beside"}},
         {{QStringLiteral("001/data.xml"), "fresh"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole"));
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(whole);
        QDir().mkpath(disk);
        QMap<QString, QByteArray> expected = c.disk;
        expected.insert(c.memory);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            ASSERT_TRUE(writeFile(whole + u'/' + it.key(), it.value()));
        for (auto it = c.disk.cbegin(); it != c.disk.cend(); ++it)
            ASSERT_TRUE(writeFile(disk + u'/' + it.key(), it.value()));
        const QMap<QString, QByteArray> diskBefore = tree(disk);

        RecordingPrompter prompter;
        ASSERT_TRUE(TFileCompress(prompter).CompressFolder(whole, dir.filePath(QStringLiteral("whole.sue")),
                                                           kPackArchiveLevel, true, kPassword));
        const QString scratch = dir.filePath(QStringLiteral("runs"));
        {
            TPackedEntries packed(scratch, kPackArchiveLevel);
            QString error;
            ASSERT_TRUE(packed.Start(&error)) << error.toStdString();
            for (auto it = c.memory.cbegin(); it != c.memory.cend(); ++it)
                ASSERT_TRUE(packed.Add(it.key().split(u'/'), it.value(), &error)) << error.toStdString();
            ASSERT_TRUE(TFileCompress(prompter).CompressFolder(disk, packed, dir.filePath(QStringLiteral("joined.sue")),
                                                               true, kPassword));
            EXPECT_TRUE(QFileInfo::exists(scratch));
        }
        EXPECT_FALSE(QFileInfo::exists(scratch));
        EXPECT_TRUE(prompter.isEmpty());

        const QByteArray joined = readFile(dir.filePath(QStringLiteral("joined.sue")));
        EXPECT_EQ(joined.left(2), QByteArray("\x78\x01", 2));
        const QByteArray joinedPayload = payload(joined);
        ASSERT_FALSE(joinedPayload.isEmpty()) << "a standard inflate reads the stream to its end";
        EXPECT_TRUE(joinedPayload == payload(readFile(dir.filePath(QStringLiteral("whole.sue")))));
        const QString out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(UnpackArchive(dir.filePath(QStringLiteral("joined.sue")), out, kPassword, prompter));
        EXPECT_EQ(tree(out), tree(whole));
        EXPECT_EQ(tree(disk), diskBefore) << "the packed folder is only read";
    }
}

// A path the archive cannot hold is refused when it is queued, with the packer's own message;
// so is a second file at a path already queued. Neither stops the files queued before.
TEST(PackedEntries, PathsTheArchiveCannotHoldAreRefusedWhenQueued)
{
    QTemporaryDir dir;
    TPackedEntries packed(dir.filePath(QStringLiteral("runs")), kPackArchiveLevel);
    QString error;
    ASSERT_TRUE(packed.Start(&error));
    ASSERT_TRUE(packed.Add({QStringLiteral("001"), QStringLiteral("data.xml")}, "rows", &error));
    const struct
    {
        const char *label;
        QStringList relative;
        QString message;
    } cases[] = {
        {"a control character", {QStringLiteral("001"), QStringLiteral("a\nb.xml")}, QStringLiteral("写文件头信息到目标文件错误！")},
        {"a character GBK lacks", {QStringLiteral("\u0e01"), QStringLiteral("data.xml")}, QStringLiteral("写文件头信息到目标文件错误！")},
        {"a path longer than the field", {QString(300, u'a')}, QStringLiteral("写文件头信息到目标文件错误！")},
        {"the same path again", {QStringLiteral("001"), QStringLiteral("data.xml")}, QStringLiteral("文件重复：001/data.xml")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        error.clear();
        EXPECT_FALSE(packed.Add(c.relative, "x", &error));
        EXPECT_EQ(error, c.message);
    }
    ASSERT_TRUE(packed.Wait(&error)) << error.toStdString();
    ASSERT_EQ(packed.Runs().size(), 1);
    EXPECT_EQ(packed.Runs().at(0).length, ArchiveFormat::kEntryHeaderSize + 4);
}

} // namespace
