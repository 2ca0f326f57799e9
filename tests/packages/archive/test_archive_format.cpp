// The archive's bytes and the packing and unpacking of whole trees.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/FileCompress.h"
#include "common/IniFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "common/Scrambler.h"
#include "tests/support/ScopedEnvironment.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace ArchiveTest;

namespace {

const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

// Each test gets its own temporary folder, so relative names given to path() never collide between
// tests; the prompter records every message so a test can demand either none or an exact list.
class ArchiveFormatTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
};

// Packs two files at level 2 with encryption on and checks the bytes. After zlib comes the
// payload, then the settings text, then a 4-byte little-endian length of that text.
TEST_F(ArchiveFormatTest, PackedArchiveHasTheExactLayout)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/数据/表.txt")), "abc"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/b.txt")), ""));

    ASSERT_TRUE(TFileCompress(m_prompter).CompressFolder(path(QStringLiteral("src")),
                                                         path(QStringLiteral("a.sue")), 2, true,
                                                         kPassword));
    const QByteArray archive = readFile(path(QStringLiteral("a.sue")));
    ASSERT_GE(archive.size(), 2);
    EXPECT_EQ(archive.left(2), QByteArray("\x78\x01", 2)) << "zlib wrapper at its fastest level";
    const QByteArray image = decompress(archive);

    // Entries in name order: "b.txt" (empty), then "数据\表.txt" with its GBK path.
    const QByteArray gbkPath("\xca\xfd\xbe\xdd\x5c\xb1\xed.txt");
    // Each entry is one length byte, the name padded with zeros to a 255-byte field, an 8-byte
    // little-endian size, then the data. For "b.txt": 1 + 5 + 250 = 256 bytes before its size.
    // Entries are sorted by name, so the empty "b.txt" comes before the folder.
    QByteArray expectedPayload = QByteArray(1, char(5)) + "b.txt" + QByteArray(250, '\0')
        + le64(0) + QByteArray(1, char(gbkPath.size())) + gbkPath
        + QByteArray(255 - gbkPath.size(), '\0') + le64(3) + "abc";
    ASSERT_GE(image.size(), expectedPayload.size() + 4);
    EXPECT_EQ(image.left(expectedPayload.size()), expectedPayload);

    // The text's length is read from the image's final four bytes rather than found by searching,
    // which is how an unpacker must locate it too.
    const quint32 length = qFromLittleEndian<quint32>(image.constData() + image.size() - 4);
    // Proves the image holds nothing beyond payload, text and length word. For example, a payload
    // of P bytes and a text of L bytes gives an image of exactly P + L + 4 bytes.
    ASSERT_EQ(qint64(expectedPayload.size()) + length + 4, image.size());
    const QByteArray text = image.mid(expectedPayload.size(), length);
    // FileSize must equal the payload's byte count, filled in through arg(). Filename is an
    // uppercase hex identifier with a .sur suffix, and FileDate only has to be non-empty, since
    // both change on every run.
    const QRegularExpression layout(QStringLiteral(
        "^\\[KPWFile\\]\r\nFilename=[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.sur\r\n"
        "Password=Kq4#Tz8!Mw2&Rb6%\r\nFileSize=%1\r\nFileDate=[^\r\n]+\r\nIsEncrypt=1\r\n$")
                                        .arg(expectedPayload.size()));
    // Latin-1 maps each byte to one character, so the regex sees the stored bytes unchanged.
    EXPECT_TRUE(layout.match(QString::fromLatin1(text)).hasMatch()) << text.toStdString();
}

// Checks that the unpacker accepts key names in any letter case. It also accepts a missing
// FileDate, zlib level 9, and both "\\" and "/" as separators inside one archive.
TEST_F(ArchiveFormatTest, ArchiveWrittenByHandUnpacks)
{
    // As another writer could lay it out: keys in other case, a nested path with "/" too.
    const QByteArray payload = entry("info.xml", "<x/>")
        + entry("001\\002\\MemberPic\\X.jpg", QByteArray("\xff\xd8\x00\x01", 4))
        + entry("\xca\xfd\xbe\xdd/\xb1\xed.txt", "GBK");
    const QByteArray text = "[kpwfile]\r\nFILENAME=x.sur\r\npassword=pw\r\nfilesize="
        + QByteArray::number(payload.size()) + "\r\nisencrypt=1\r\n";
    ASSERT_TRUE(writeFile(path(QStringLiteral("a.sue")), compress(image(payload, text), 9)));

    ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")),
                              QStringLiteral("pw"), m_prompter));
    // tree() lists each folder as a key ending in "/" with empty contents, so this map also proves
    // that intermediate folders were created and that GBK names became the expected Unicode names
    // on disk.
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("001/"), {}},
        {QStringLiteral("001/002/"), {}},
        {QStringLiteral("001/002/MemberPic/"), {}},
        {QStringLiteral("001/002/MemberPic/X.jpg"), QByteArray("\xff\xd8\x00\x01", 4)},
        {QStringLiteral("info.xml"), "<x/>"},
        {QStringLiteral("数据/"), {}},
        {QStringLiteral("数据/表.txt"), "GBK"},
    };
    EXPECT_EQ(tree(path(QStringLiteral("out"))), expected);
    EXPECT_TRUE(m_prompter.isEmpty());
}

// A full pack-then-unpack cycle: PackArchive deletes the source folder once the archive is
// written, hidden files travel like any other, and the same progress sink serves both directions.
TEST_F(ArchiveFormatTest, TreeRoundTripsAndTheSourceFolderGoes)
{
    const QString src = path(QStringLiteral("src"));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/info.xml"), "<info/>"));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/001/data.xml"), QByteArray(100000, 'x')));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/001/002/MemberPic/张三.jpg"), QByteArray(40000, '\x7f')));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/001/空文件.txt"), ""));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/.hidden"), "h"));
    ASSERT_TRUE(QDir().mkpath(src + QStringLiteral("/empty/inner")));
    // The expectation is taken from the source before packing, because the source is gone
    // afterwards. The two empty folders are dropped because the payload stores only files.
    QMap<QString, QByteArray> expected = tree(src);
    expected.remove(QStringLiteral("empty/"));
    expected.remove(QStringLiteral("empty/inner/"));

    RecordingProgressSink progress;
    ASSERT_TRUE(PackArchive(src, src + QStringLiteral(".sue"), kPassword, m_prompter, &progress));
    EXPECT_FALSE(QFileInfo::exists(src));
    // At least one round of progress events must arrive; the exact count is not fixed.
    EXPECT_GT(progress.eventRounds(), 0);

    ASSERT_TRUE(UnpackArchive(src + QStringLiteral(".sue"), path(QStringLiteral("out")), kPassword,
                              m_prompter, &progress));
    EXPECT_EQ(tree(path(QStringLiteral("out"))), expected) << "empty folders are not kept";
    EXPECT_TRUE(m_prompter.isEmpty());
    // Nothing temporary is left beside the archive or the destination.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("out"), QStringLiteral("src.sue")}));
}

struct LevelCase
{
    int level;
    char zlibFlags; // the second byte of the zlib header tells the level class
};

// Lets gtest print a failing parameter as its level instead of raw bytes.
void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << "level " << c.level;
}

class ArchiveLevelTest : public ArchiveFormatTest, public ::testing::WithParamInterface<LevelCase>
{
};

// The level argument picks the zlib level class in header byte 1. Levels 0, 1, 2 and 7 all give
// 0x01; 3 gives 0x9c and 4 gives 0xda. Only level 1 stores, so out-of-range 0 and 7 still
// compress.
TEST_P(ArchiveLevelTest, LevelChoosesTheZlibLevelAndUnpacks)
{
    // 18 bytes repeated 2000 times is 36000 bytes, so every compressing level must come under
    // 3600.
    const QByteArray data = QByteArray("compressible text ").repeated(2000);
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.txt")), data));
    ASSERT_TRUE(TFileCompress(m_prompter).CompressFolder(path(QStringLiteral("src")),
                                                         path(QStringLiteral("a.sue")),
                                                         GetParam().level, true, kPassword));
    const QByteArray archive = readFile(path(QStringLiteral("a.sue")));
    ASSERT_GE(archive.size(), 2);
    EXPECT_EQ(archive.at(1), GetParam().zlibFlags);
    if (GetParam().level == 1)
        EXPECT_GT(archive.size(), data.size()) << "level 1 stores without compressing";
    else
        EXPECT_LT(archive.size(), data.size() / 10);
    ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")),
                              kPassword, m_prompter));
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.txt"))), data);
}

// The name generator turns each case into "level1", "level2" and so on, so test names stay unique
// and readable.
INSTANTIATE_TEST_SUITE_P(Levels, ArchiveLevelTest,
                         ::testing::Values(LevelCase{1, '\x01'}, LevelCase{2, '\x01'},
                                           LevelCase{3, '\x9c'}, LevelCase{4, '\xda'},
                                           LevelCase{0, '\x01'}, LevelCase{7, '\x01'}),
                         [](const ::testing::TestParamInfo<LevelCase> &testCase) {
                             return "level" + std::to_string(testCase.param.level);
                         });

// isEncrypt is passed to packing; unpacks is whether unpacking with unpackedWith must succeed.
struct PasswordCase
{
    const char *name;
    const char *packedWith;
    bool isEncrypt;
    const char *unpackedWith;
    bool unpacks;
};

void PrintTo(const PasswordCase &c, std::ostream *os)
{
    *os << c.name;
}

class ArchivePasswordTest : public ArchiveFormatTest,
                            public ::testing::WithParamInterface<PasswordCase>
{
};

// A wrong password makes UnpackArchive return false. It shows no message and does not even create
// the destination folder.
TEST_P(ArchivePasswordTest, PasswordDecidesWithoutAMessage)
{
    const PasswordCase &c = GetParam();
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.txt")), "a"));
    ASSERT_TRUE(TFileCompress(m_prompter).CompressFolder(
        path(QStringLiteral("src")), path(QStringLiteral("a.sue")), 2, c.isEncrypt,
        QString::fromUtf8(c.packedWith)));
    const QString out = path(QStringLiteral("out"));
    EXPECT_EQ(UnpackArchive(path(QStringLiteral("a.sue")), out, QString::fromUtf8(c.unpackedWith),
                            m_prompter),
              c.unpacks);
    EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("/a.txt")), c.unpacks);
    if (!c.unpacks) {
        EXPECT_FALSE(QFileInfo::exists(out)) << "a refused archive writes nothing";
    }
    EXPECT_TRUE(m_prompter.isEmpty());
}

// 40 characters: only the first 32 are stored and compared.
#define LONG32 "0123456789abcdefghijklmnopqrstuv"
// Together these cases pin the comparison. Blanks around the given password are trimmed, letter
// case counts, and an empty password fails. Only the first 32 characters are compared, so a
// 32-character prefix unpacks but a 10-character one does not. An unencrypted archive accepts any
// password.
INSTANTIATE_TEST_SUITE_P(
    Passwords, ArchivePasswordTest,
    ::testing::Values(PasswordCase{"the same", "secret", true, "secret", true},
                      PasswordCase{"blanks around it", "secret", true, "  secret\t ", true},
                      PasswordCase{"other letter case", "secret", true, "Secret", false},
                      PasswordCase{"none given", "secret", true, "", false},
                      PasswordCase{"Chinese", "口令", true, "口令", true},
                      PasswordCase{"long, its first 32", LONG32 "wxyz0123", true, LONG32, true},
                      PasswordCase{"long, other tail", LONG32 "wxyz0123", true, LONG32 "other", true},
                      PasswordCase{"a shorter start", LONG32, true, "0123456789", false},
                      PasswordCase{"not encrypted", "secret", false, "anything", true}),
    [](const ::testing::TestParamInfo<PasswordCase> &testCase) { return CaseName(testCase.param.name); });

// A 36-character password is truncated to its first 32 in the stored Password line, which is why
// unpacking with LONG32 alone matches.
TEST_F(ArchiveFormatTest, LongPasswordIsStoredByItsFirst32Characters)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.txt")), "a"));
    ASSERT_TRUE(TFileCompress(m_prompter).CompressFolder(path(QStringLiteral("src")),
                                                         path(QStringLiteral("a.sue")), 2, true,
                                                         QStringLiteral(LONG32 "wxyz")));
    EXPECT_TRUE(decompress(readFile(path(QStringLiteral("a.sue"))))
                    .contains("\r\nPassword=" LONG32 "\r\n"));
}

// Unpacking into an existing folder merges into it. A longer old file is replaced whole, with no
// leftover tail, and unrelated files stay. A trailing "/" or "\\" on the destination changes
// nothing.
TEST_F(ArchiveFormatTest, UnpackingOverwritesAndIgnoresATrailingSeparator)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("a.sue")),
                          archive(entry("d\\a.txt", "new") + entry("b.txt", "B"))));
    for (const QString &suffix : {QString(), QStringLiteral("/"), QStringLiteral("\\")}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString out = path(QStringLiteral("out"));
        ASSERT_TRUE(writeFile(out + QStringLiteral("/d/a.txt"), "old and longer"));
        ASSERT_TRUE(writeFile(out + QStringLiteral("/keep.txt"), "kept"));
        ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), out + suffix, kPassword, m_prompter));
        const QMap<QString, QByteArray> expected{{QStringLiteral("b.txt"), "B"},
                                                 {QStringLiteral("d/"), {}},
                                                 {QStringLiteral("d/a.txt"), "new"},
                                                 {QStringLiteral("keep.txt"), "kept"}};
        EXPECT_EQ(tree(out), expected);
        // Removing the output after each pass makes every suffix start from the same old contents.
        QDir(out).removeRecursively();
    }
    EXPECT_TRUE(m_prompter.isEmpty());
}

// With no files the payload is empty, so the decompressed image starts directly with the settings
// header, and unpacking writes no entries.
TEST_F(ArchiveFormatTest, EmptyFolderPacksToAnEmptyPayload)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("src/sub"))));
    ASSERT_TRUE(TFileCompress(m_prompter).CompressFolder(path(QStringLiteral("src")),
                                                         path(QStringLiteral("a.sue")), 2, true,
                                                         kPassword));
    EXPECT_TRUE(decompress(readFile(path(QStringLiteral("a.sue")))).startsWith("[KPWFile]\r\n"));
    ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")),
                              kPassword, m_prompter));
    EXPECT_TRUE(tree(path(QStringLiteral("out"))).isEmpty());
}

// The relative path is 200 + 1 + 60 = 261 bytes, more than the 255-byte name field holds.
TEST_F(ArchiveFormatTest, FailedPackingLeavesNoArchiveAndStillRemovesTheFolder)
{
    // A path beyond the header's 255 bytes cannot be stored under its true name.
    const QString src = path(QStringLiteral("src"));
    ASSERT_TRUE(writeFile(src + u'/' + QString(200, u'd') + u'/' + QString(60, u'f'), "x"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("src.sue")), "an older archive"));

    // Packing fails with the header message under the caption 提示. The source folder is still
    // removed, and the older src.sue is gone too, so the temporary folder ends empty.
    EXPECT_FALSE(PackArchive(src, src + QStringLiteral(".sue"), kPassword, m_prompter));
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("写文件头信息到目标文件错误！")});
    EXPECT_EQ(m_prompter.last().caption, QStringLiteral("提示"));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList()) << "no archive, no leftovers";
}

// Neither a linked file nor a linked folder is packed, so content outside the source cannot enter
// the archive through a link, and only a.txt comes back.
TEST_F(ArchiveFormatTest, SymbolicLinksAreNotPacked)
{
    const QString src = path(QStringLiteral("src"));
    ASSERT_TRUE(writeFile(src + QStringLiteral("/a.txt"), "a"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/secret.txt")), "secret"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/secret.txt")), src + QStringLiteral("/link.txt")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), src + QStringLiteral("/linkdir")));
    ASSERT_TRUE(PackArchive(src, path(QStringLiteral("a.sue")), kPassword, m_prompter));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("outside/secret.txt")))) << "links go, not targets";
    ASSERT_TRUE(UnpackArchive(path(QStringLiteral("a.sue")), path(QStringLiteral("out")), kPassword, m_prompter));
    EXPECT_EQ(tree(path(QStringLiteral("out"))).keys(), QStringList{QStringLiteral("a.txt")});
}

// ArchivePassword falls back to the shared default when there is no file, no ArchivePassword key,
// or an empty value. A stored value is the GBK bytes passed through ScrambleText, and reading it
// gives back the original text.
TEST_F(ArchiveFormatTest, PasswordComesFromTheSettingsWithTheSharedDefault)
{
    const QString ini = path(QStringLiteral("statistics.ini"));
    EXPECT_EQ(ArchivePassword(ini), kPassword) << "no settings file";
    IniFile settings;
    settings.setValue("ValidDataBase", "ServerName", "127.0.0.1");
    ASSERT_TRUE(settings.save(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ArchivePassword(ini), kPassword) << "no key";
    settings.setValue("ValidDataBase", "ArchivePassword", "");
    ASSERT_TRUE(settings.save(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ArchivePassword(ini), kPassword) << "an empty value";
    settings.setValue("ValidDataBase", "ArchivePassword", ScrambleText(GbkText::encode(QStringLiteral("新口令"))));
    ASSERT_TRUE(settings.save(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ArchivePassword(ini), QStringLiteral("新口令"));

    // Without a path the run's settings file counts: the one $MARROWFIELD_INI names.
    const ScopedEnvironment chosen("MARROWFIELD_INI", QFile::encodeName(ini));
    EXPECT_EQ(ArchivePassword(), QStringLiteral("新口令"));
}

} // namespace
