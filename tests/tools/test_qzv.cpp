// The archiver qzv.qzv, run as the system runs it.

#include "packages/format/archive/ArchiverCommandLine.h"
#include "packages/format/archive/FileCompress.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/file.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The archiver's path comes from the QZV_PROGRAM macro supplied to the build.
const QString kProgram = QStringLiteral(QZV_PROGRAM);

// Result of one archiver run. An exitCode of -1 marks a run that did not finish or did not exit
// normally, a value no test expects.
struct QzvRun
{
    int exitCode = -1;
    QByteArray errors;
};

// Starts the archiver and waits for it with no time limit. QZV_PASSWORD is always removed from the
// inherited environment and set only when a value is given, so a developer's own setting cannot
// change a test's outcome.
QzvRun qzv(const QStringList &arguments, const QByteArray &passwordVariable = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QZV_PASSWORD"));
    if (!passwordVariable.isEmpty())
        environment.insert(QStringLiteral("QZV_PASSWORD"), QString::fromUtf8(passwordVariable));
    process.setProcessEnvironment(environment);
    process.start(kProgram, arguments);
    // A failed start or a crash returns the default run, whose -1 fails every exit-code
    // comparison.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardError()};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so tests can write straight into nested paths such as
    // S/数据包/sub.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Maps every entry under the folder, recursively and including hidden and system ones, by its path
// relative to the folder. Links map to "<link>" and folders to "<dir>", whatever they point to,
// and files to their content. A missing folder gives an empty map, which the failure tests use to
// show that nothing was written.
QMap<QString, QByteArray> files(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Links are tested before folders, so a link to a folder is reported as a link.
        found.insert(QDir(folder).relativeFilePath(path),
                     info.isSymLink() ? QByteArray("<link>") : info.isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return found;
}

// Fixture giving each test its own temporary folder, removed together with the fixture, plus
// helpers that run the add and extract command lines the system uses.
class QzvTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // The system's own command lines, as argv.
    QzvRun add(const QString &archive, const QString &pattern, const QString &password = QStringLiteral("PW"))
    {
        // -df deletes the files that were added, -ep drops their paths, -hp carries the password
        // and -inul silences messages. The other switches are passed exactly as the system passes
        // them.
        return qzv({QStringLiteral("a"), QStringLiteral("-IBCK"), QStringLiteral("-o+"),
                    QStringLiteral("-df"), QStringLiteral("-ep"), QStringLiteral("-hp") + password,
                    QStringLiteral("-inul"), archive, pattern});
    }
    // overwrite chooses between -o+, which replaces existing files, and -o-, which keeps them.
    QzvRun extract(const QString &archive, const QString &folder, const QString &password = QStringLiteral("PW"),
                bool overwrite = true)
    {
        return qzv({QStringLiteral("e"), QStringLiteral("-IBCK"),
                    overwrite ? QStringLiteral("-o+") : QStringLiteral("-o-"), QStringLiteral("-ep"),
                    QStringLiteral("-hp") + password, QStringLiteral("-inul"), archive, folder});
    }

    QTemporaryDir m_dir;
};

TEST_F(QzvTest, AddsEncryptedDeletesAddedFilesAndExtractsWithoutPaths)
{
    // The secret is long enough that its first 20 bytes turning up in the archive would show data
    // stored in the clear.
    const QByteArray secret = "a table row nobody may read without the password";
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/表一.xml")), secret));
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/empty.xml")), ""));
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/UPPER.XML")), "upper"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/note.txt")), "not an xml file"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/sub/deep.xml")), "in a sub-folder"));

    // The system joins its paths with "\".
    const QzvRun added = add(QDir::toNativeSeparators(path(QStringLiteral("S"))) + QStringLiteral("\\R.rar"),
                          path(QStringLiteral("S")) + QStringLiteral("\\数据包\\*.xml"));
    // A successful run under -inul must leave stderr empty.
    EXPECT_EQ(added.exitCode, 0);
    EXPECT_TRUE(added.errors.isEmpty());
    // Only the .xml files directly in the folder match, in any letter case, UPPER.XML included.
    // The .txt file, the sub-folder and its deep.xml stay behind.
    const QMap<QString, QByteArray> left{{QStringLiteral("note.txt"), "not an xml file"},
                                         {QStringLiteral("sub"), "<dir>"},
                                         {QStringLiteral("sub/deep.xml"), "in a sub-folder"}};
    EXPECT_EQ(files(path(QStringLiteral("S/数据包"))), left) << "-df deletes exactly what was added";

    const QByteArray archive = readFile(path(QStringLiteral("S/R.rar")));
    // The archive is a ZIP by its local file header signature, whatever its .rar name.
    EXPECT_TRUE(archive.startsWith("PK\x03\x04"));
    EXPECT_FALSE(archive.contains(secret.left(20))) << "file data is enciphered";

    // The trailing backslash on the output folder matches how the system names it.
    const QzvRun extracted = extract(path(QStringLiteral("S/R.rar")), path(QStringLiteral("out")) + u'\\');
    EXPECT_EQ(extracted.exitCode, 0);
    // Extraction is flat: an empty file comes back empty, and names keep their case and non-ASCII
    // letters.
    const QMap<QString, QByteArray> expected{{QStringLiteral("UPPER.XML"), "upper"},
                                             {QStringLiteral("empty.xml"), ""},
                                             {QStringLiteral("表一.xml"), secret}};
    EXPECT_EQ(files(path(QStringLiteral("out"))), expected);
}

TEST_F(QzvTest, AddingToAnExistingArchiveKeepsAndReplacesEntries)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/a.xml")), "first a"));
    // The first add stores a.xml with "first a" and, through -df, deletes it from in.
    ASSERT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/a.xml"))).exitCode, 0);
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/a.xml")), "second a"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/b.xml")), "b"));
    // Adding again replaces a.xml with its new content and adds b.xml, and -df again removes both
    // source files.
    ASSERT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/*.xml"))).exitCode, 0);
    // The previous add deleted both sources, so this pattern matches no file.
    EXPECT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/*.xml")), QStringLiteral("other")).exitCode, 10)
        << "nothing left to add";
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/c.xml")), "c"));
    EXPECT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/c.xml")), QStringLiteral("other")).exitCode, 11)
        << "the existing entries cannot be read under another password";
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("in/c.xml")))) << "a failed add deletes nothing";

    // Reading back under PW yields the replaced a.xml and b.xml, and no c.xml.
    ASSERT_EQ(extract(path(QStringLiteral("x.rar")), path(QStringLiteral("out"))).exitCode, 0);
    const QMap<QString, QByteArray> expected{{QStringLiteral("a.xml"), "second a"},
                                             {QStringLiteral("b.xml"), "b"}};
    EXPECT_EQ(files(path(QStringLiteral("out"))), expected);
}

TEST_F(QzvTest, OverwriteSwitchDecidesAboutExistingFiles)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/a.xml")), "from the archive"));
    ASSERT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/a.xml"))).exitCode, 0);
    ASSERT_TRUE(writeFile(path(QStringLiteral("out/a.xml")), "already there"));
    // With -o- the existing file stays untouched, and the run still exits 0.
    EXPECT_EQ(extract(path(QStringLiteral("x.rar")), path(QStringLiteral("out")), QStringLiteral("PW"), false).exitCode, 0);
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.xml"))), "already there");
    EXPECT_EQ(extract(path(QStringLiteral("x.rar")), path(QStringLiteral("out"))).exitCode, 0);
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.xml"))), "from the archive");
}

// One failing command line with the exit code it must end with. A non-empty passwordVariable
// becomes QZV_PASSWORD, while "" leaves it unset.
struct FailureCase
{
    const char *name;
    QStringList arguments; // %A = the sound archive, %D = a folder, %F = a file
    const char *passwordVariable;
    int exitCode;
};

// Printing only the name makes GoogleTest reports name the case instead of dumping the struct's
// bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Shares QzvTest's fixture, so each case gets its own folder and the same add helper.
class QzvFailureTest : public QzvTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(QzvFailureTest, ExitsNonZeroAndWritesNothing)
{
    // A sound x.rar holding a.xml under PW, and a file b.xml that no failing run may delete.
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/a.xml")), "a"));
    ASSERT_EQ(add(path(QStringLiteral("x.rar")), path(QStringLiteral("in/a.xml"))).exitCode, 0);
    ASSERT_TRUE(writeFile(path(QStringLiteral("in/b.xml")), "b"));
    QStringList arguments;
    for (QString argument : GetParam().arguments) {
        argument.replace(QStringLiteral("%A"), path(QStringLiteral("x.rar")));
        argument.replace(QStringLiteral("%D"), path(QStringLiteral("out")));
        argument.replace(QStringLiteral("%F"), path(QStringLiteral("in/b.xml")));
        arguments << argument;
    }
    const QzvRun run = qzv(arguments, GetParam().passwordVariable);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // Failures print to stderr unless -inul is among the arguments, and with -inul stderr must
    // stay empty even on failure.
    EXPECT_EQ(run.errors.isEmpty(), arguments.contains(QStringLiteral("-inul"))) << run.errors.toStdString();
    // The output folder must stay absent or empty and b.xml must remain: a failing run writes
    // nothing and deletes nothing.
    EXPECT_TRUE(files(path(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("in/b.xml"))));
}

// Expected codes: 11 for a wrong or missing password, 7 for a malformed command line, 6 for a
// missing archive, 2 for a file that is no archive, and 10 when nothing matches. The two bare -hp
// cases differ only in QZV_PASSWORD (11 against 7), which shows that a bare -hp takes the password
// from that variable. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, QzvFailureTest,
    ::testing::Values(
        FailureCase{"wrong_password", {u"e"_s, u"-o+"_s, u"-ep"_s, u"-hpWRONG"_s, u"%A"_s, u"%D"_s}, "", 11},
        FailureCase{"wrong_password_silent", {u"e"_s, u"-o+"_s, u"-ep"_s, u"-hpWRONG"_s, u"-inul"_s, u"%A"_s, u"%D"_s}, "", 11},
        FailureCase{"no_password", {u"e"_s, u"-o+"_s, u"-ep"_s, u"%A"_s, u"%D"_s}, "", 11},
        FailureCase{"password_from_environment_wrong", {u"e"_s, u"-hp"_s, u"%A"_s, u"%D"_s}, "WRONG", 11},
        FailureCase{"bare_hp_without_environment", {u"e"_s, u"-hp"_s, u"%A"_s, u"%D"_s}, "", 7},
        FailureCase{"missing_archive", {u"e"_s, u"-hpPW"_s, u"%A.none"_s, u"%D"_s}, "", 6},
        FailureCase{"not_an_archive", {u"e"_s, u"-hpPW"_s, u"%F"_s, u"%D"_s}, "", 2},
        FailureCase{"unexpected_switch", {u"e"_s, u"-hpPW"_s, u"-r"_s, u"%A"_s, u"%D"_s}, "", 7},
        FailureCase{"unexpected_switch_silent", {u"a"_s, u"-hpPW"_s, u"-m5"_s, u"-inul"_s, u"%A"_s, u"%F"_s}, "", 7},
        FailureCase{"delete_switch_when_extracting", {u"e"_s, u"-df"_s, u"-hpPW"_s, u"%A"_s, u"%D"_s}, "", 7},
        FailureCase{"unknown_command", {u"x"_s, u"-hpPW"_s, u"%A"_s, u"%D"_s}, "", 7},
        FailureCase{"one_name_only", {u"e"_s, u"-hpPW"_s, u"%A"_s}, "", 7},
        FailureCase{"three_names", {u"a"_s, u"-hpPW"_s, u"%A"_s, u"%F"_s, u"%F"_s}, "", 7},
        FailureCase{"nothing_matched", {u"a"_s, u"-df"_s, u"-hpPW"_s, u"%A"_s, u"%D/*.xml"_s}, "", 10}),
    [](const ::testing::TestParamInfo<FailureCase> &testCase) { return std::string(testCase.param.name); });

// A ZIP made by someone else, with names that try to leave the folder and a link.
void writeHostileZip(const QString &file)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(file).constData());
    // Adds one entry with the given type, permissions and data; a link entry also carries its
    // target.
    const auto add = [a](const char *name, const QByteArray &data, int type = AE_IFREG,
                         const char *link = nullptr) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, unsigned(type));
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        if (link != nullptr)
            archive_entry_set_symlink(e, link);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    };
    // Each name tries a different way out: a parent step, parent steps hidden behind a sub-folder,
    // an absolute path, a bare "..", and a link pointing outside.
    add("../evil.txt", "climbs");
    add("sub/../../../deeper.txt", "climbs further");
    add("/etc/absolute.txt", "rooted");
    add("..", "dots");
    add("outside.txt", "", AE_IFLNK, "/etc/passwd");
    add("sub/", "", AE_IFDIR);
    archive_write_close(a);
    archive_write_free(a);
}

TEST_F(QzvTest, ExtractionKeepsEveryEntryInsideTheFolder)
{
    writeHostileZip(path(QStringLiteral("hostile.zip")));
    // A link already in the folder is replaced, never written through.
    ASSERT_TRUE(writeFile(path(QStringLiteral("target.txt")), "must stay"));
    // out sits inside sandbox, so anything climbing one level out of out would land in sandbox and
    // show up in the listing below.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sandbox/out"))));
    // The link is named evil.txt, the same name the first hostile entry is reduced to, and points
    // at target.txt outside the sandbox.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("sandbox/out/evil.txt"))));

    const QzvRun run = qzv({QStringLiteral("e"), QStringLiteral("-o+"), QStringLiteral("-ep"),
                         path(QStringLiteral("hostile.zip")), path(QStringLiteral("sandbox/out"))});
    EXPECT_EQ(run.exitCode, 2) << "the entry named \"..\" is refused";
    // Each escaping name is reduced to its last part inside out: ../evil.txt becomes evil.txt, a
    // plain file replacing the link, sub/../../../deeper.txt becomes deeper.txt, and
    // /etc/absolute.txt becomes absolute.txt. The link entry outside.txt and the sub/ folder are
    // not created.
    const QMap<QString, QByteArray> expected{{QStringLiteral("out"), "<dir>"},
                                             {QStringLiteral("out/absolute.txt"), "rooted"},
                                             {QStringLiteral("out/deeper.txt"), "climbs further"},
                                             {QStringLiteral("out/evil.txt"), "climbs"}};
    EXPECT_EQ(files(path(QStringLiteral("sandbox"))), expected);
    EXPECT_EQ(readFile(path(QStringLiteral("target.txt"))), "must stay");
}

// Names with control characters are refused, and what is printed about them carries no raw
// control character to the terminal.
TEST_F(QzvTest, ControlCharactersInNamesAreRefusedAndNeverPrintedRaw)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path(QStringLiteral("names.zip"))).constData());
    // Four names hold control characters of different kinds, among them ESC sequences, a BEL, a
    // newline and a two-byte UTF-8 character in the C1 range; plain.txt holds none.
    for (const char *name : {"clear\x1b[2J\x1b[Hok.txt", "title\x1b]0;x\x07.txt", "c1\xc2\x9b" "2J.txt",
                             "line\nbreak.txt", "plain.txt"}) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, 4);
        archive_write_header(a, e);
        archive_write_data(a, "data", 4);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);

    // Run without -inul, so the refusals are printed to stderr where they can be checked.
    const QzvRun run = qzv({QStringLiteral("e"), QStringLiteral("-o+"), QStringLiteral("-ep"),
                            path(QStringLiteral("names.zip")), path(QStringLiteral("out"))});
    // Refusing any entry ends the run with 2, although the clean entry is still extracted.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(files(path(QStringLiteral("out"))), (QMap<QString, QByteArray>{{QStringLiteral("plain.txt"), "data"}}));
    EXPECT_EQ(run.errors.count("refused entry"), 4) << run.errors.constData();
    // Every printed byte must be a newline or at least 0x20, which keeps C0 controls off the
    // terminal. The UTF-8 C1 pair has bytes above 0x20, so it is checked separately below.
    for (const char c : run.errors) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    }
    EXPECT_FALSE(run.errors.contains("\xc2\x9b"));
    // The ESC is expected written out as a backslash followed by x1b, so the refused name stays
    // recognisable.
    EXPECT_TRUE(run.errors.contains("clear\\x1b[2J")) << run.errors.constData();
}

// A temporary file beside the target that no run holds is what a killed run left: the next run
// that writes there removes it; one a live run holds stays.
TEST_F(QzvTest, TemporaryFilesOfAKilledRunGoWithTheNextRun)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.xml")), "a"));
    ASSERT_EQ(add(path(QStringLiteral("p.rar")), path(QStringLiteral("src/*.xml"))).exitCode, 0);
    // One pass leaves the leftover unlocked, as a killed run leaves it; the other holds an
    // exclusive flock, as a live run holds it.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "left behind");
        // The name is made to look like one of the archiver's temporary files in the target
        // folder.
        const QString leftover = path(QStringLiteral("out/.qzv-Ab12Cd"));
        ASSERT_TRUE(writeFile(leftover, "half a file"));
        QFile lock(leftover);
        // Opened only to get a descriptor for flock; in the unheld pass the file stays open but
        // unlocked.
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        if (held) {
            ASSERT_EQ(::flock(lock.handle(), LOCK_EX), 0);
        }
        EXPECT_EQ(extract(path(QStringLiteral("p.rar")), path(QStringLiteral("out"))).exitCode, 0);
        // The extraction removes the unlocked leftover and leaves the locked one.
        EXPECT_EQ(QFileInfo::exists(leftover), held);
        lock.close();
        // Removing it here lets the listing show only the extracted file, and the next pass starts
        // clean.
        QFile::remove(leftover);
        EXPECT_EQ(files(path(QStringLiteral("out"))), (QMap<QString, QByteArray>{{QStringLiteral("a.xml"), "a"}}));
    }
}

TEST_F(QzvTest, RunArchiverDrivesTheArchiverWithTheSystemsCommandLines)
{
    const QString password = QString::fromLatin1(kDefaultArchivePassword);
    ASSERT_TRUE(writeFile(path(QStringLiteral("S/数据包/OS_TABLE.xml")), "<rows/>"));
    // RunArchiver takes the whole command line as one string, built the way the system builds it,
    // with the program and paths quoted and the default password.
    EXPECT_TRUE(RunArchiver(u'"' + kProgram + QStringLiteral("\" a -IBCK -o+ -df -ep -hp") + password
                            + QStringLiteral(" -inul \"") + path(QStringLiteral("S/R.rar"))
                            + QStringLiteral("\" \"") + path(QStringLiteral("S/数据包/*.xml")) + u'"')
                    .succeeded());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("S/数据包/OS_TABLE.xml"))));
    // The output folder holds a space and ends with a backslash inside the quotes, and it must
    // still arrive as one argument.
    EXPECT_TRUE(RunArchiver(u'"' + kProgram + QStringLiteral("\" e -IBCK -o+ -ep -hp") + password
                            + QStringLiteral(" -inul \"") + path(QStringLiteral("S/R.rar"))
                            + QStringLiteral("\" \"") + path(QStringLiteral("接收 信息")) + QStringLiteral("\\\""))
                    .succeeded());
    EXPECT_EQ(readFile(path(QStringLiteral("接收 信息/OS_TABLE.xml"))), "<rows/>");

    // A wrong password is the archiver's exit code 11, which the caller now sees.
    const ProgramOutcome wrong = RunArchiver(
        u'"' + kProgram + QStringLiteral("\" e -IBCK -o+ -ep -hpWrong -inul \"")
        + path(QStringLiteral("S/R.rar")) + QStringLiteral("\" \"") + path(QStringLiteral("again"))
        + QStringLiteral("\\\""));
    // Exit code 11 comes back from a normal exit, and succeeded() still counts it as failure.
    EXPECT_EQ(wrong.ending, ProgramOutcome::Ending::Exited);
    EXPECT_EQ(wrong.exitCode, 11);
    EXPECT_FALSE(wrong.succeeded());
}

} // namespace
