// Damaged, cut-off and hostile archives: the damage message, false, and nothing written.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/FileCompress.h"
#include "tests/support/CaseName.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ArchiveTest;

namespace {

// The one message every damaged or missing archive must produce, exactly once.
const QString kDamaged = QStringLiteral("数据包已损坏！");
// The same password that archive() uses by default, so only the damage can make these unpacks
// fail.
const QByteArray kPassword = "Kq4#Tz8!Mw2&Rb6%";

// A sound payload of two entries, the second in a subfolder with the backslash separator.
QByteArray sound()
{
    return entry("a.txt", "first") + entry("dir\\b.txt", "second");
}

// Lets a case supply its own settings text, such as a wrong FileSize, around a sound payload.
QByteArray withSettings(const QByteArray &payload, const QByteArray &text)
{
    return compress(image(payload, text));
}

// XOR with 0x55 always changes the byte; in the middle it damages the deflate data, at the end it
// damages zlib's Adler-32 trailer.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x55);
    return bytes;
}

// The archive is built by a function, so each case makes its bytes only when it runs.
struct DamageCase
{
    const char *name;
    std::function<QByteArray()> archive;
};

// Makes gtest print the case name instead of the function object.
void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class ArchiveDamageTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(ArchiveDamageTest, IsReportedAndWritesNothing)
{
    QTemporaryDir sandbox;
    const QString base = sandbox.filePath(QStringLiteral("work"));
    ASSERT_TRUE(writeFile(base + QStringLiteral("/a.sue"), GetParam().archive()));
    // A snapshot of the whole sandbox, archive included, to compare with afterwards.
    const QMap<QString, QByteArray> before = tree(sandbox.path());

    RecordingPrompter prompter;
    // The destination lies two levels below work, so the unpack may have to make work/dest first.
    EXPECT_FALSE(UnpackArchive(base + QStringLiteral("/a.sue"), base + QStringLiteral("/dest/out"),
                               QString::fromLatin1(kPassword), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{kDamaged});
    // Guards last(), which must not be called on an empty record.
    if (!prompter.isEmpty()) {
        EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
    }
    // Whatever the outcome, the archive must be left as it was and no file may appear anywhere in
    // the sandbox.
    QMap<QString, QByteArray> after = tree(sandbox.path());
    // The destination's parent may have been made on the way; nothing else may appear.
    after.remove(QStringLiteral("work/dest/"));
    EXPECT_EQ(after, before);
}

// Cases cover a broken zlib stream, the settings-length trailer, the settings' FileSize, an
// entry's length field and the rules for entry paths. For example, "settings length past the
// start" ends the image with le32(100000), claiming far more settings text than the image holds,
// and "payload size past the settings" claims one byte more payload than sound() has. Names go
// through CaseName to become test names.
INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveDamageTest,
    ::testing::Values(
        DamageCase{"empty file", [] { return QByteArray(); }},
        DamageCase{"not zlib", [] { return QByteArray("PK\x03\x04 this is no archive"); }},
        DamageCase{"cut in half", [] { const QByteArray a = archive(sound()); return a.left(a.size() / 2); }},
        DamageCase{"last byte missing", [] { return archive(sound()).chopped(1); }},
        DamageCase{"corrupted data", [] { const QByteArray a = archive(sound()); return flipped(a, a.size() / 2); }},
        DamageCase{"wrong check value", [] { const QByteArray a = archive(sound()); return flipped(a, a.size() - 1); }},
        DamageCase{"image shorter than its length", [] { return compress("ab"); }},
        DamageCase{"settings length past the start", [] { return compress(sound() + le32(100000)); }},
        DamageCase{"settings length 4 GB", [] { return compress(sound() + le32(0xffffffffu)); }},
        DamageCase{"payload size past the settings",
                   [] { return withSettings(sound(), settings(kPassword, sound().size() + 1)); }},
        DamageCase{"payload size negative", [] { return withSettings(sound(), settings(kPassword, -5)); }},
        DamageCase{"payload size not a number",
                   [] { return withSettings(sound(), QByteArray(settings(kPassword, 0)).replace("FileSize=0", "FileSize=12ab")); }},
        DamageCase{"entry length negative", [] { const QByteArray p = entry("a.txt", "x", -1); return archive(p); }},
        DamageCase{"entry length huge", [] { const QByteArray p = entry("a.txt", "x", qint64(1) << 62); return archive(p); }},
        DamageCase{"entry past the payload", [] { const QByteArray p = entry("a.txt", "abc", 4); return archive(p); }},
        DamageCase{"header cut short", [] { return archive(entry("a.txt", "x") + QByteArray(100, '\0')); }},
        DamageCase{"empty path", [] { return archive(sound() + entry("", "x")); }},
        DamageCase{"NUL in the path", [] { return archive(sound() + entry(QByteArray("a\0b", 3), "x")); }},
        DamageCase{"parent folder", [] { return archive(sound() + entry("..\\evil.txt", "x")); }},
        DamageCase{"parent folder deeper", [] { return archive(sound() + entry("dir\\..\\..\\evil.txt", "x")); }},
        DamageCase{"parent folder with slashes", [] { return archive(sound() + entry("dir/../../evil.txt", "x")); }},
        DamageCase{"leading backslash", [] { return archive(sound() + entry("\\evil.txt", "x")); }},
        DamageCase{"absolute path", [] { return archive(sound() + entry("/tmp/evil.txt", "x")); }},
        DamageCase{"drive letter", [] { return archive(sound() + entry("C:\\evil.txt", "x")); }},
        DamageCase{"drive-relative", [] { return archive(sound() + entry("C:evil.txt", "x")); }},
        DamageCase{"stream name", [] { return archive(sound() + entry("a.txt:stream", "x")); }},
        DamageCase{"folder only", [] { return archive(sound() + entry("dir\\", "x")); }},
        DamageCase{"current folder", [] { return archive(sound() + entry(".", "x")); }},
        DamageCase{"escape sequence in a name", [] { return archive(sound() + entry("a\x1b[2J\x1b[Hok.txt", "x")); }},
        DamageCase{"line break in a folder name", [] { return archive(sound() + entry("dir\nfake\\b.txt", "x")); }},
        DamageCase{"bell and delete", [] { return archive(sound() + entry("a\x07\x7f.txt", "x")); }},
        DamageCase{"C1 control spelled in GB18030", [] { return archive(sound() + entry("a\x81\x30\x81\x30.txt", "x")); }}),
    [](const ::testing::TestParamInfo<DamageCase> &testCase) { return CaseName(testCase.param.name); });

// A missing archive gets the same damage message, not a separate file error.
TEST(ArchiveDamage, MissingArchiveIsReportedAsDamaged)
{
    QTemporaryDir sandbox;
    RecordingPrompter prompter;
    EXPECT_FALSE(UnpackArchive(sandbox.filePath(QStringLiteral("none.sue")),
                               sandbox.filePath(QStringLiteral("out")),
                               QString::fromLatin1(kPassword), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{kDamaged});
}

// A sound archive meets a destination that holds something in its way: a link that would carry
// a file out of the destination, or a folder where a file goes. Nothing moves in.
TEST(ArchiveDamage, DestinationObstaclesStopTheUnpackBeforeAnythingMovesIn)
{
    QTemporaryDir sandbox;
    const QString dest = sandbox.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(sandbox.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QDir().mkpath(dest));
    // dest/dir is a link to elsewhere, and the archive's dir\b.txt would be written through it.
    ASSERT_TRUE(QFile::link(sandbox.filePath(QStringLiteral("elsewhere")), dest + QStringLiteral("/dir")));
    ASSERT_TRUE(writeFile(sandbox.filePath(QStringLiteral("a.sue")), archive(sound())));

    RecordingPrompter prompter;
    EXPECT_FALSE(UnpackArchive(sandbox.filePath(QStringLiteral("a.sue")), dest,
                               QString::fromLatin1(kPassword), prompter));
    // One message, the unpack-failed text rather than the damage message.
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("解压文件失败："))) << prompter.last().text.toStdString();
    EXPECT_TRUE(tree(sandbox.filePath(QStringLiteral("elsewhere"))).isEmpty());
    // a.txt comes before dir\b.txt in the archive and is still not written, so obstacles are found
    // before any file moves in.
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/a.txt"))) << "no half-done unpack";

    QFile::remove(dest + QStringLiteral("/dir"));
    // Second obstacle: a folder stands where the file a.txt goes.
    ASSERT_TRUE(QDir().mkpath(dest + QStringLiteral("/a.txt")));
    prompter.clear();
    EXPECT_FALSE(UnpackArchive(sandbox.filePath(QStringLiteral("a.sue")), dest,
                               QString::fromLatin1(kPassword), prompter));
    EXPECT_EQ(prompter.entries().size(), 1);
    // dir, which causes no trouble now, is not created either.
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/dir")));
}

} // namespace
