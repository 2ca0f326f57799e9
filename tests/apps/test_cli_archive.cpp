/*
 * Runs the command-line program as a child process to check that archive-pack and archive-unpack
 * agree on the archive password and that a failed unpack says why. A helper writes a settings file
 * whose archive password, if given, is stored scrambled from its GBK bytes. The first test packs a
 * folder under one such file and unpacks it under each of four settings and --ini positions. The
 * second damages the archive or blocks the destination. Every run is judged by exit code, standard
 * output and standard error, and standard error must never carry the password or a raw escape
 * byte.
 */
#include "tests/apps/CliProcess.h"

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/Scrambler.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

namespace {

// A settings file; with a password, it sets the installation's own archive password.
QString writeSettings(const QString &path, const QString &archivePassword)
{
    IniFile ini;
    // Written in every case, so the two settings files the tests make differ only in whether
    // ArchivePassword is present.
    ini.setValue("ValidDataBase", "Provider", "MSDASQL.1");
    // An empty password writes no ArchivePassword key at all. The cases below treat such a file as
    // holding the shared password, which cannot open an archive packed under an own one.
    if (!archivePassword.isEmpty())
        ini.setValue("ValidDataBase", "ArchivePassword", ScrambleText(GbkText::encode(archivePassword)));
    // The file gets owner-only permissions. A failed save returns an empty path, which the first
    // test asserts against.
    return ini.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ? path : QString();
}

} // namespace

TEST(CliArchive, ThePasswordComesFromTheSettingsFileTheCommandIsGiven)
{
    QTemporaryDir dir;
    const QString own = writeSettings(dir.filePath(QStringLiteral("own.ini")), QStringLiteral("本县口令-7"));
    const QString plain = writeSettings(dir.filePath(QStringLiteral("plain.ini")), {});
    ASSERT_FALSE(own.isEmpty() || plain.isEmpty());
    const QString folder = dir.filePath(QStringLiteral("package"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/info.xml"), "<info/>"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/001/002/data.xml"), "rows"));
    const QString archive = dir.filePath(QStringLiteral("package.sue"));

    // Packed under own.ini, so the archive opens only with that same password.
    const QStringList pack = {QStringLiteral("--ini"), own, QStringLiteral("archive-pack"), folder, archive};
    const CliOutcome packed = RunCli(pack);
    ASSERT_EQ(packed.exitCode, 0) << Describe(pack, packed);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/info.xml"))) << "the folder stays";

    const struct
    {
        const char *label;
        bool globalIni; // --ini before the command, else after it
        QString ini;
        int exitCode;
    } cases[] = {
        {"the same settings, before the command", true, own, 0},
        {"the same settings, after the command", false, own, 0},
        {"settings with the shared password", false, plain, 1},
        {"settings with the shared password, before the command", true, plain, 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // ++n gives each case its own folder (out1, out2, ...), so a refused unpack cannot find
        // files left by an earlier successful one.
        const QString target = dir.filePath(QStringLiteral("out%1").arg(++n));
        QStringList arguments = {QStringLiteral("archive-unpack"), archive, target};
        arguments = c.globalIni ? QStringList{QStringLiteral("--ini"), c.ini} + arguments
                                : arguments + QStringList{QStringLiteral("--ini"), c.ini};
        const CliOutcome o = RunCli(arguments);
        EXPECT_EQ(o.exitCode, c.exitCode) << Describe(arguments, o);
        // Standard output stays empty whether the unpack works or not, because every message goes
        // to standard error.
        EXPECT_TRUE(o.out.isEmpty()) << Describe(arguments, o);
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadFile(target + QStringLiteral("/info.xml")), "<info/>");
            EXPECT_EQ(ReadFile(target + QStringLiteral("/001/002/data.xml")), "rows");
        } else {
            EXPECT_TRUE(o.err.contains(QStringLiteral("was not unpacked: it was packed with another archive password")))
                << Describe(arguments, o);
            // A refused unpack writes nothing into the destination.
            EXPECT_FALSE(QFile::exists(target + QStringLiteral("/info.xml")));
        }
        EXPECT_FALSE(o.err.contains(QStringLiteral("本县口令"))) << "the password is never printed";
    }
}

// A failed unpack names its own cause, and a name from outside is printed escaped.
TEST(CliArchive, AFailedUnpackNamesItsCause)
{
    QTemporaryDir dir;
    const QString plain = writeSettings(dir.filePath(QStringLiteral("plain.ini")), {});
    const QString folder = dir.filePath(QStringLiteral("package"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/info.xml"), "<info/>"));
    const QString archive = dir.filePath(QStringLiteral("package.sue"));
    ASSERT_EQ(RunCli({QStringLiteral("--ini"), plain, QStringLiteral("archive-pack"), folder, archive}).exitCode, 0);
    // The name holds an escape byte (0x1b), which the program must print escaped; the last check
    // in the loop tests this.
    const QString damaged = dir.filePath(QStringLiteral("cut\x1b[2J.sue"));
    ASSERT_TRUE(WriteFile(damaged, ReadFile(archive).left(20)));
    // A file where the destination folder would be: the archive is sound, the writing fails.
    const QString occupied = dir.filePath(QStringLiteral("occupied"));
    ASSERT_TRUE(WriteFile(occupied, "a file"));

    const struct
    {
        const char *label;
        QString archive;
        QString folder;
        QString cause;
    } cases[] = {
        {"damaged", damaged, dir.filePath(QStringLiteral("out1")), QStringLiteral("it is damaged")},
        {"not writable", archive, occupied, QStringLiteral("its files could not be written into the folder")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList arguments = {QStringLiteral("--ini"), plain, QStringLiteral("archive-unpack"), c.archive, c.folder};
        const CliOutcome o = RunCli(arguments);
        EXPECT_EQ(o.exitCode, 1) << Describe(arguments, o);
        EXPECT_TRUE(o.err.contains(QStringLiteral("was not unpacked: ") + c.cause)) << Describe(arguments, o);
        EXPECT_FALSE(o.err.contains(QChar(0x1b))) << "no raw escape reaches the terminal";
    }
}
