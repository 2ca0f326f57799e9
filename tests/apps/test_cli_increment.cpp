/*
 * Runs the command-line binary as a child process against a private scratch copy of the demo
 * database, and judges export-increment, receive-collect and receive-package by exit code, output
 * text and database rows. SetUp makes the scratch copy and writes a settings file that points at
 * it. It also builds an environment that sends the settings, registry and cache lookups into the
 * temporary directory. Run copies that environment and adds the password for the chosen user on
 * each call. CollectionArchive lays out a package folder and packs it. Database opens a connection
 * to the same scratch copy on first use, so tests can prepare rows and compare them before and
 * after each run.
 */
#include "tests/apps/CliProcess.h"

#include "common/GbkText.h"
#include "common/SqlQuery.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/packages/receive/ReceiveTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// export-increment, receive-collect and receive-package of incremental and collection packages
// on a private copy of the demo database.
class CliIncrement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("cli_increment"));
        ASSERT_TRUE(m_scratch->ok());
        TestSettings settings;
        // Pointing the settings at the scratch name makes every child process work on this test's
        // own copy, not on the demo database.
        settings.database = m_scratch->name();
        const QString ini = settings.write(m_dir);
        ASSERT_FALSE(ini.isEmpty());
        // The registry file named here need not exist; the dry-run test writes it to give the
        // receive an install location.
        m_env = CliEnvironment();
        m_env.insert(QStringLiteral("MARROWFIELD_INI"), ini);
        m_env.insert(QStringLiteral("MARROWFIELD_REGISTRY"), m_dir.filePath(QStringLiteral("registry.reg")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    }

    void TearDown() override
    {
        // The handle must be dropped before removeDatabase, or Qt reports the connection as still
        // in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("cli-increment"));
    }

    // The scratch copy itself, for preparing and comparing.
    QSqlDatabase Database()
    {
        // Opened once and kept, so every call in a test shares the connection named cli-increment
        // that TearDown removes.
        if (!m_db.isValid())
            m_db = OpenScratch(QStringLiteral("cli-increment"), m_scratch->name());
        return m_db;
    }

    // A collection package of branch 001.001.001 with one new member of memberOrg, and with
    // a photo of him when photo is set; written to name.
    QString CollectionArchive(const QString &memberOrg = QStringLiteral("001.001.001"), bool photo = false,
                              const QString &name = QStringLiteral("branch.cj"))
    {
        // The package is first laid out as the folder name plus .folder; the first test reuses its
        // info.txt as a file that is not an archive.
        const QString package = path(name + QStringLiteral(".folder"));
        if (photo) {
            // The photo is named after the member id CJ^CLI1 with ^ written as @, the same file
            // name the dry-run test expects under the install folder.
            EXPECT_TRUE(WriteFile(package + QStringLiteral("/picture/CJ@CLI1.jpg"), "photo of CJ^CLI1"));
        }
        // info.txt is GBK-encoded with CRLF line ends and carries a branch name, the code
        // 001.001.001, a date and a 1.
        EXPECT_TRUE(WriteFile(package + QStringLiteral("/info.txt"),
                              GbkText::encode(QStringLiteral("城关镇机关党支部\r\n001.001.001\r\n2013-03-10\r\n1\r\n"))));
        // A01.xml is a rowset with one row: id CJ^CLI1 in A0000 and memberOrg in A0160. With the
        // default he belongs to the package's own branch; 001.002.001 makes the receive refuse
        // him.
        EXPECT_TRUE(WriteFile(package + QStringLiteral("/A01.xml"),
                              "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                              " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
                              "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                              "<s:AttributeType name='A0000'><s:datatype dt:type='string' dt:maxLength='50'/></s:AttributeType>"
                              "<s:AttributeType name='A0160'><s:datatype dt:type='string' dt:maxLength='70'/></s:AttributeType>"
                              "</s:ElementType></s:Schema><rs:data><z:row A0000='CJ^CLI1' A0160='"
                                  + memberOrg.toUtf8() + "'/></rs:data></xml>"));
        RecordingPrompter prompter;
        const QString archive = path(name);
        // Failures are reported through EXPECT, so the test goes on, and the returned path may
        // then name no file.
        EXPECT_TRUE(PackArchive(package, archive, QStringLiteral("Kq4#Tz8!Mw2&Rb6%"), prompter));
        return archive;
    }

    // Each call gets a fresh copy of the environment, so a password set for one user never leaks
    // into the next run.
    CliOutcome Run(const QString &user, const QStringList &arguments)
    {
        QProcessEnvironment env = m_env;
        // admin gets the password admin and any other user 123456.
        env.insert(QStringLiteral("MARROWFIELD_PASSWORD"), user == QLatin1String("admin") ? QStringLiteral("admin") : QStringLiteral("123456"));
        // --user and the name go in front of the command's own arguments.
        return RunCli(QStringList{QStringLiteral("--user"), user} + arguments, {}, env);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Holds the settings file, registry, cache, packages and export folder; QTemporaryDir deletes
    // them with the fixture.
    QTemporaryDir m_dir;

private:
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QProcessEnvironment m_env;
    QSqlDatabase m_db;
};

// Steps run in order on one scratch copy: the collection dry run must come before the real
// receive-collect, which then reports received 1.
TEST_F(CliIncrement, ExportsIncrementsAndReceivesACollectionPackage)
{
    const QString archive = CollectionArchive();
    const QString package = path(QStringLiteral("branch.cj.folder"));

    const QString out = path(QStringLiteral("out"));
    struct Step
    {
        const char *label;
        const char *user;
        QStringList arguments;
        int exitCode;
        const char *outContains;
    };
    // 2 is expected when --out is missing, 1 for a refused user or a non-archive input, and 0 on
    // success. An empty outContains matches any output.
    const Step steps[] = {
        {"export without a folder", "admin", {QStringLiteral("export-increment")}, 2, ""},
        {"export by another user", "zhangsan", {QStringLiteral("export-increment"), QStringLiteral("--out"), out}, 1, ""},
        {"export", "admin", {QStringLiteral("export-increment"), QStringLiteral("--out"), out, QStringLiteral("--photos"), QStringLiteral("--orglife")}, 0, ".sue"},
        {"collection package, dry run", "admin", {QStringLiteral("receive-collect"), archive, QStringLiteral("--check-only")}, 0, ""},
        {"collection package", "admin", {QStringLiteral("receive-collect"), archive}, 0, "received 1"},
        {"not an archive", "admin", {QStringLiteral("receive-collect"), package + QStringLiteral("/info.txt")}, 1, ""},
    };
    for (const Step &step : steps) {
        // All steps share one loop, so each failure is tagged with its step's label.
        SCOPED_TRACE(step.label);
        const CliOutcome outcome = Run(QString::fromUtf8(step.user), step.arguments);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(step.arguments, outcome);
        EXPECT_TRUE(outcome.out.contains(QString::fromUtf8(step.outContains))) << Describe(step.arguments, outcome);
    }
    // Only the admin export with --out writes there, so exactly one .sue file is left.
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.sue")}, QDir::Files).size(), 1);
}

// The line of standard error that carries the prompter's failure message.
QString FailureLine(const CliOutcome &outcome)
{
    // Returns the first standard error line holding the failure text, or an empty string when no
    // line does.
    for (const QString &line : outcome.err.split(u'\n')) {
        if (line.contains(QStringLiteral("接收失败")))
            return line;
    }
    return {};
}

// receive-collect --check-only runs the separate window's whole receive and rolls it back: it
// prints what the receive would insert and write, and leaves the tables, the photo folder and
// the log as they were; it refuses what the receive refuses, with the same message.
TEST_F(CliIncrement, ReceiveCollectDryRunForetellsTheReceiveAndChangesNothing)
{
    // The trailing slash lets the photo path below be built by plain concatenation.
    const QString install = path(QStringLiteral("web/"));
    // The registry file that MARROWFIELD_REGISTRY names gets an uninstall entry whose
    // InstallLocation is the web folder; the expected photo path lies under it.
    ASSERT_TRUE(WriteFile(path(QStringLiteral("registry.reg")),
                          "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                          "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1]\r\n\"InstallLocation\"=\""
                              + install.toUtf8() + "\"\r\n"));
    // The branch code 001.001.001 becomes the folders 001/001/001, followed by MemberPic and the
    // file name CollectionArchive uses.
    const QString photo = install + QStringLiteral("qrlService/applications/qrlWeb.war/photo/001/001/001/MemberPic/CJ@CLI1.jpg");
    const QString good = CollectionArchive(QStringLiteral("001.001.001"), true, QStringLiteral("good.cj"));
    // A member of another organisation fails the receive inside its transaction.
    const QString foreign = CollectionArchive(QStringLiteral("001.002.001"), true, QStringLiteral("foreign.cj"));
    const QSqlDatabase db = Database();
    // Counts the receive's log rows; it is read before and after each step to get the rows that
    // step added.
    const auto logRows = [&db] { return Sql::Open(db, QStringLiteral("SELECT COUNT(*) FROM LOGINFO WHERE LOGACTION = '信息接收'")).value(0).toInt(); };

    // Both foreign steps and the dry run must leave the copy untouched, so the final good receive
    // still inserts its one member.
    const struct
    {
        const char *label;
        QString archive;
        bool checkOnly;
        int exitCode;
        QStringList outContains;
        bool changes;
    } steps[] = {
        {"foreign member, dry run", foreign, true, 1, {}, false},
        {"foreign member", foreign, false, 1, {}, false},
        {"dry run", good, true, 0,
         {QStringLiteral("would receive 1, already known 0\n"), QStringLiteral("\nA01\t1\t0\t0\n"), QStringLiteral("\nmoves\tCJ^CLI1\t\t-\t001.001.001\n"),
          QStringLiteral("\nwould write\t") + photo + u'\n', QStringLiteral("checked only: nothing was changed")},
         false},
        {"receive", good, false, 0, {QStringLiteral("received 1, already known 0")}, true},
    };
    QStringList failures;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        QStringList arguments{QStringLiteral("receive-collect"), step.archive};
        if (step.checkOnly)
            arguments << QStringLiteral("--check-only");
        // The AllRows snapshot is compared after the run; any difference means the step changed
        // the database.
        const auto before = AllRows(db);
        const int logBefore = logRows();
        const CliOutcome outcome = Run(QStringLiteral("admin"), arguments);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(arguments, outcome);
        for (const QString &text : step.outContains)
            EXPECT_TRUE(outcome.out.contains(text)) << text.toStdString() << Describe(arguments, outcome);
        EXPECT_EQ(AllRows(db) != before, step.changes);
        // A dry run writes no log row; a real receive logs its success or its failure.
        EXPECT_EQ(logRows() - logBefore, step.checkOnly ? 0 : 1);
        // The photo file exists only after the real good receive; the dry run must not write it.
        EXPECT_EQ(QFileInfo::exists(photo), step.changes);
        // Only the two foreign steps fail, so failures gets their lines in order: dry run first,
        // then the real receive.
        if (step.exitCode != 0)
            failures << FailureLine(outcome);
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_FALSE(failures[0].isEmpty());
    // The dry run must report the refusal with exactly the same line as the real receive.
    EXPECT_EQ(failures[0], failures[1]);
}

// receive-package takes incremental ("5") and collection ("9") packages; with --check-only it
// runs the whole receive, prints what it would change, and changes nothing; a dry run refuses
// what the receive refuses.
TEST_F(CliIncrement, ReceivePackageDryRunsAndReceivesIncrementalAndCollectionPackages)
{
    const QSqlDatabase db = Database();
    // With both tables emptied, the export carries only the one member entry inserted below.
    Sql::Exec(db, QStringLiteral("DELETE FROM increment"));
    Sql::Exec(db, QStringLiteral("DELETE FROM INCREMENTVERSION"));
    // This entry makes the dry run report A01 as 0 inserted, 1 replaced, 0 deleted, which is the
    // line A01 0 1 0.
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107, A0000, DELTAG) VALUES ('member', '001.002.001', 'QS^0007', '0')"));
    const QString out = path(QStringLiteral("out"));
    const CliOutcome exported = Run(QStringLiteral("admin"), {QStringLiteral("export-increment"), QStringLiteral("--out"), out});
    ASSERT_EQ(exported.exitCode, 0) << Describe({}, exported);
    const QStringList written = QDir(out).entryList({QStringLiteral("*.sue")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // The export picks its own file name, so the test takes the single .sue file it finds.
    const QString increment = out + u'/' + written.first();
    // The receiving side knows the sender at the package's version.
    Sql::Exec(db, QStringLiteral("UPDATE INCREMENTVERSION SET IVERSION = 100"));
    const QString collection = CollectionArchive();

    // The incremental receive moves the stored version from 100 to 101. A second dry run of the
    // same package then meets 101, is one version behind, and must exit 1.
    const struct
    {
        const char *label;
        QString archive;
        bool checkOnly;
        int exitCode;
        QStringList outContains;
        bool changes;
    } steps[] = {
        {"incremental, dry run", increment, true, 0, {QStringLiteral("\nA01\t0\t1\t0\n"), QStringLiteral("checked only: nothing was changed")}, false},
        {"incremental", increment, false, 0, {}, true},
        {"incremental again, dry run: one version behind", increment, true, 1, {}, false},
        {"collection, dry run", collection, true, 0, {QStringLiteral("\nA01\t1\t0\t0\n"), QStringLiteral("\nmoves\tCJ^CLI1\t\t-\t001.001.001\n"), QStringLiteral("checked only: nothing was changed")}, false},
        {"collection", collection, false, 0, {}, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        QStringList arguments{QStringLiteral("receive-package"), step.archive};
        if (step.checkOnly)
            arguments << QStringLiteral("--check-only");
        const auto before = AllRows(db);
        const CliOutcome outcome = Run(QStringLiteral("admin"), arguments);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(arguments, outcome);
        for (const QString &text : step.outContains)
            EXPECT_TRUE(outcome.out.contains(text)) << text.toStdString() << Describe(arguments, outcome);
        EXPECT_EQ(AllRows(db) != before, step.changes);
    }
    // Exactly one version row must hold 101 after the incremental receive.
    EXPECT_EQ(Sql::Open(db, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE IVERSION = 101")).recordCount(), 1);
    // The collection receive has inserted its member.
    EXPECT_TRUE(Sql::AnyRow(db, QStringLiteral("SELECT 1 FROM A01 WHERE A0000 = 'CJ^CLI1'")));
}

} // namespace
