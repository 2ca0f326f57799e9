// The full-package receive on the real server: upload into a superior, return into an empty
// database, the subtree it touches, and that cancel, failure and a second receive leave the
// database as it was.
#include "tests/packages/receive/ReceiveRun.h"
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/SqlQuery.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/receive/PackageReceivers.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Columns left out when comparing upload rows: the receive gives rows new GUIDs, so GUIDs differ
// between source and target.
const QStringList kRenewed = {u"GUID"_s};

// Relative paths of every file below root, each keeping its leading separator because mid cuts off
// only the root, sorted so that two trees compare as lists.
QStringList FilesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    files.sort();
    return files;
}

// Runs a query and answers the first column of its first row as an integer; used for count(*) and
// single-value selects.
int Count(const QSqlDatabase &db, const QString &sql)
{
    TAdoQuery query = Sql::Open(db, sql);
    query.first();
    return query.value(0).toInt();
}

// Each test gets two scratch databases of its own: 'source', which packages are built from, and
// 'target', which receives them. Edits made in one test never reach another.
class FullReceive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_source = std::make_unique<TestDatabase::Scratch>(u"receive-source"_s);
        m_target = std::make_unique<TestDatabase::Scratch>(u"receive-target"_s);
        ASSERT_TRUE(m_source->ok() && m_target->ok());
        source = OpenScratch(u"receive-source"_s, m_source->name());
        target = OpenScratch(u"receive-target"_s, m_target->name());
    }
    void TearDown() override
    {
        // The handles are dropped before removeDatabase, because Qt keeps a connection in use
        // while a QSqlDatabase still refers to it.
        source = target = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"receive-source"_s);
        QSqlDatabase::removeDatabase(u"receive-target"_s);
    }

    // Numbers each archive (p1.sue, p2.sue, ...) so that one test can build several in the same
    // temporary folder. A failed build is recorded, but the path is still returned and the receive
    // that follows then fails.
    QString Build(TestPackage shape)
    {
        const QString archive = m_out.filePath(u"p%1.sue"_s.arg(++m_packages));
        EXPECT_TRUE(BuildPackage(source, shape, archive));
        return archive;
    }
    // An upload of the organisation's subtree with the TestPackage defaults: type 0, version 7,
    // and all the A, C and D tables.
    static TestPackage Upload(const QString &org)
    {
        TestPackage shape;
        shape.OrgCode = org;
        return shape;
    }
    // Counts the receive's log rows with the given status; the tests expect 0 after a success and
    // 1 after a cancel or a failure.
    int LogRows(int status)
    {
        return Count(target, u"SELECT count(*) FROM LOGINFO WHERE LOGACTION = '信息接收' AND LOGSTATUS = %1"_s.arg(status));
    }

    QSqlDatabase source;
    QSqlDatabase target;
    QTemporaryDir m_out;

private:
    std::unique_ptr<TestDatabase::Scratch> m_source;
    std::unique_ptr<TestDatabase::Scratch> m_target;
    int m_packages = 0;
};

// An upload replaces the subtree of 001.002 in the superior with the source's rows, compared table
// by table without GUIDs, while 001.001 keeps every row. It stores the package's version for
// 001.002 and logs one success. The row of the smallest organisation code keeps an empty D0127,
// and the final-processing text is shown.
TEST_F(FullReceive, UploadBringsTheSubtreeRowByRowAndLeavesTheRestAlone)
{
    // The subordinate's own changes since the superior last heard from it.
    Sql::Exec(source, u"UPDATE A01 SET A0101 = A0101 || '改' WHERE A0160 LIKE '001.002.%'"_s);
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('NEW^0001', '新党员', '10', '001.002.001')"_s);
    Sql::Exec(source, u"UPDATE D01 SET D0101 = D0101 || '改' WHERE D0107 = '001.002.002'"_s);
    // The whole target before the receive, used below to show that something did change.
    const auto before = AllRows(target);
    // The sibling subtree, which the upload must leave exactly as it was.
    const auto elsewhere = SubtreeRows(target, u"001.001"_s);

    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(prompter.texts().last(), u"操作成功,请您重新启动本系统！"_s);

    const auto sent = SubtreeRows(source, u"001.002"_s, kRenewed);
    const auto received = SubtreeRows(target, u"001.002"_s, kRenewed);
    // Every table sent must appear in the target's map; at() throws when a table is absent, and
    // that fails the test.
    for (const auto &[table, rows] : sent)
        EXPECT_EQ(received.at(table), rows) << table.toStdString();
    EXPECT_EQ(SubtreeRows(target, u"001.001"_s), elsewhere);
    EXPECT_NE(AllRows(target), before);
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM INCREMENTVERSION WHERE D0107 = '001.002' AND IVERSION = 7"_s), 1);
    EXPECT_EQ(LogRows(0), 1);
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM D01 WHERE D0127 = '' AND D0107 = (SELECT MIN(D0107) FROM D01)"_s), 1);
    EXPECT_EQ(progress.maximum(), 2 + 15 + 1); // three organisations: 001.002 and its two branches
    EXPECT_TRUE(progress.texts().contains(u"正在进行最后的数据处理..."_s));

    // Received again: the same rows, one version row.
    RecordingPrompter again;
    // A second receive over rows already present replaces them rather than adding to them, and it
    // keeps one version row for 001.002 instead of inserting another.
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), again, progress),
              TReceiveOutcome::Done);
    EXPECT_EQ(SubtreeRows(target, u"001.002"_s, kRenewed), received);
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s), 1);
}

// When the index has no version, an upload stores IVERSION 10 for its organisation.
TEST_F(FullReceive, UploadWithoutVersionRecordsTen)
{
    TestPackage shape = Upload(u"001.002"_s);
    shape.Version.clear();
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Done);
    EXPECT_EQ(Count(target, u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s), 10);
}

TEST_F(FullReceive, AnUploadTouchesItsSubtreeOnlyNotACodeThatMerelyContainsIt)
{
    // '%001.002.001%' would also match 001.001.002.001, a branch of another town.
    for (const QSqlDatabase &db : {source, target}) {
        Sql::Exec(db, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('OTHER^0001', '别处党员', '10', '001.001.002.001')"_s);
        Sql::Exec(db, u"INSERT INTO A02 (GUID, A0000, A0201A) VALUES ('G-OTHER', 'OTHER^0001', '别处单位')"_s);
    }
    // A snapshot of the other town's branch, checked to hold both an A02 row and a D01 row, so the
    // comparison at the end has something that could be lost.
    const auto other = SubtreeRows(target, u"001.001.002.001"_s);
    ASSERT_FALSE(other.at(u"A02"_s).isEmpty());
    ASSERT_FALSE(other.at(u"D01"_s).isEmpty());
    // These members' A02 rows are removed in the source, so the receive must delete A02 rows in
    // the target for 001.002.001. The other town's A02 row has to survive that delete.
    Sql::Exec(source, u"DELETE FROM A02 WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 = '001.002.001')"_s);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002.001"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(SubtreeRows(target, u"001.001.002.001"_s), other);
}

// PRO_CLEARINFO empties the target so that a return is allowed, and an empty login goes with it.
// The rows of 001.001 arrive and are compared without GUID and D0127, since the returned
// organisation becomes the root with an empty D0127, as the count after the comparison shows.
TEST_F(FullReceive, ReturnFillsAnEmptyDatabase)
{
    Sql::Exec(target, u"SELECT PRO_CLEARINFO()"_s);
    ASSERT_EQ(Count(target, u"SELECT count(*) FROM A01"_s), 0);
    TestPackage shape = Upload(u"001.001"_s);
    shape.Type = u"1"_s;
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(QString()), prompter, progress), TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    const QStringList leaveOut = {u"GUID"_s, u"D0127"_s};
    const auto sent = SubtreeRows(source, u"001.001"_s, leaveOut);
    const auto received = SubtreeRows(target, u"001.001"_s, leaveOut);
    for (const auto &[table, rows] : sent)
        EXPECT_EQ(received.at(table), rows) << table.toStdString();
    // The returned organisation is the root of the new database.
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM D01 WHERE D0107 = '001.001' AND D0127 = ''"_s), 1);
    // The package's version 7 is stored for the returned organisation.
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM INCREMENTVERSION WHERE D0107 = '001.001' AND IVERSION = 7"_s), 1);
}

// A return over a database that has the organisations already: their old rows go (also rows
// the package no longer has), the package's rows come, and every other organisation keeps its
// rows.
TEST_F(FullReceive, ReturnReplacesItsOrganisationsRowsAndLeavesTheRestAlone)
{
    // The source's subtree changes in four ways before the return: renamed members, a renamed
    // organisation, one member's A02 rows removed, and a new member. Each change, the removal
    // included, must show in the target afterwards.
    Sql::Exec(source, u"UPDATE A01 SET A0101 = A0101 || '改' WHERE A0160 LIKE '001.001.%'"_s);
    Sql::Exec(source, u"UPDATE D01 SET D0101 = D0101 || '改' WHERE D0107 = '001.001.001'"_s);
    Sql::Exec(source, u"DELETE FROM A02 WHERE A0000 IN (SELECT min(A0000) FROM A01 WHERE A0160 LIKE '001.001.%')"_s);
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('NEW^0001', '新党员', '10', '001.001.001')"_s);
    const auto elsewhere = SubtreeRows(target, u"001.002"_s);
    // The organisations in the returned subtree, counted in the source. The progress maximum is
    // this count plus 4, so three organisations would give 7.
    const int orgs = Count(source, u"SELECT count(*) FROM D01 WHERE D0107 = '001.001' OR D0107 LIKE '001.001.%'"_s);

    TestPackage shape = Upload(u"001.001"_s);
    shape.Type = u"1"_s;
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(QString()), prompter, progress), TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    const QStringList leaveOut = {u"GUID"_s, u"D0127"_s};
    const auto sent = SubtreeRows(source, u"001.001"_s, leaveOut);
    const auto received = SubtreeRows(target, u"001.001"_s, leaveOut);
    for (const auto &[table, rows] : sent)
        EXPECT_EQ(received.at(table), rows) << table.toStdString();
    EXPECT_EQ(SubtreeRows(target, u"001.002"_s), elsewhere);
    EXPECT_EQ(progress.maximum(), orgs + 4);
}

// Cancel is asked for when progress reaches 3. The outcome is Cancelled with a single prompt,
// every row is as before, and one log row with status 1 is still written.
TEST_F(FullReceive, CancelLeavesTheDatabaseAsItWas)
{
    const auto before = AllRows(target);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    progress.cancelWhenValueReaches(3);
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Cancelled);
    EXPECT_EQ(prompter.texts(), QStringList{u"操作已取消！"_s});
    EXPECT_EQ(AllRows(target), before);
    EXPECT_EQ(LogRows(1), 1);
}

TEST_F(FullReceive, AFailingStatementLeavesTheDatabaseAsItWas)
{
    // A member of another town moved into the package's subtree meets its old row at the merge.
    Sql::Exec(source, u"UPDATE A01 SET A0160 = '001.002.001' WHERE A0000 = (SELECT MIN(A0000) FROM A01 WHERE A0160 = '001.001.001')"_s);
    // The failure comes after the checks have passed, so this shows that the whole write is
    // undone: the rows are as before, there is one status-1 log row and no success row, and the
    // last prompt begins with the failure text.
    const auto before = AllRows(target);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Failed);
    ASSERT_FALSE(prompter.isEmpty());
    EXPECT_TRUE(prompter.texts().last().startsWith(u"操作失败！"_s)) << prompter.texts().last().toStdString();
    EXPECT_EQ(AllRows(target), before);
    EXPECT_EQ(LogRows(1), 1);
    EXPECT_EQ(LogRows(0), 0);
}

// Here the organisation code inside a data file is broken, not the one in the index. A branch's
// data file lies at its parent's folder plus the last segment, here 001.002/002 for 001.002.002.
// The receive fails, names the bad code and changes no row.
TEST_F(FullReceive, MalformedOrganisationRowsAreRefusedAndChangeNothing)
{
    TestPackage shape = Upload(u"001.002"_s);
    shape.Edit = [](const QString &folder) {
        EditFile(folder + u"001.002/002/data.xml"_s, "<f>001.002.002</f>", "<f>001.002.0/2</f>");
    };
    const auto before = AllRows(target);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Failed);
    EXPECT_TRUE(prompter.texts().last().contains(u"001.002.0/2"_s)) << prompter.texts().last().toStdString();
    EXPECT_EQ(AllRows(target), before);
}

TEST_F(FullReceive, RowsTheReaderRefusesChangeNothingInEitherDirection)
{
    // The data files are read on a thread of their own, ahead of the writing; a refusal found
    // there, after earlier organisations' rows were written, still leaves nothing behind.
    // A return reads its members without walking the rest of each file; of a package with
    // several faults, a malformed data file is still the one reported.
    struct Edit
    {
        QString file;
        QByteArray from, to;
    };
    struct Case
    {
        const char *name;
        QString type;
        QList<Edit> edits;
        QString message;
    };
    const QString branch = u"001.002/002/data.xml"_s;
    const QString top = u"001.002/data.xml"_s;    // no members of its own
    const QString middle = u"001.002/001/data.xml"_s;
    // Eighty characters, more than character varying(70) holds, so the server refuses the row that
    // takes this value.
    const QByteArray longCode = "<f>" + QByteArray(80, '9') + "</f>";
    // The last three return cases weigh faults against each other. A data file broken past its
    // members is reported over an earlier malformed organisation code, and over a member the
    // server refuses, whether that member comes before the broken file or after it.
    const Case cases[] = {
        {"upload, organisation code", u"0"_s, {{branch, "<f>001.002.002</f>", "<f>001.002.0/2</f>"}}, u"001.002.0/2"_s},
        {"upload, broken data file", u"0"_s, {{branch, "</r>", "</x>"}}, u"数据文件格式不正确：001.002.002"_s},
        {"return, organisation code", u"1"_s, {{branch, "<f>001.002.002</f>", "<f>001.002.0/2</f>"}}, u"001.002.0/2"_s},
        {"return, broken data file", u"1"_s, {{branch, "</r>", "</x>"}}, u"数据文件格式不正确：001.002.002"_s},
        {"return, broken past the members and an earlier organisation code", u"1"_s,
         {{top, "<f>001.002</f>", "<f>001.0/2</f>"}, {branch, "</root>", "</rot>"}},
         u"数据文件格式不正确：001.002.002"_s},
        {"return, a member the server refuses", u"1"_s, {{middle, "<f>001.002.001</f>", longCode}},
         u"character varying(70)"_s},
        {"return, broken past the members and a later member the server refuses", u"1"_s,
         {{middle, "</root>", "</rot>"}, {branch, "<f>001.002.002</f>", longCode}}, u"数据文件格式不正确：001.002.001"_s},
        {"return, a member the server refuses and a later file broken past its members", u"1"_s,
         {{middle, "<f>001.002.001</f>", longCode}, {branch, "</root>", "</rot>"}}, u"数据文件格式不正确：001.002.002"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool upload = c.type == u"0"_s;
        // A return needs an empty target, so each return case clears it first and takes its
        // snapshot afterwards.
        if (!upload)
            Sql::Exec(target, u"SELECT PRO_CLEARINFO()"_s);
        TestPackage shape = Upload(u"001.002"_s);
        shape.Type = c.type;
        // Captures the case by reference; that holds because Build runs the edits before this
        // iteration ends.
        shape.Edit = [&c](const QString &folder) {
            for (const Edit &edit : c.edits)
                EditFile(folder + edit.file, edit.from, edit.to);
        };
        const auto before = AllRows(target);
        RecordingPrompter prompter;
        RecordingProgressSink progress;
        ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(upload ? u"001"_s : QString()), prompter, progress),
                  TReceiveOutcome::Failed);
        ASSERT_FALSE(prompter.isEmpty());
        EXPECT_TRUE(prompter.texts().last().contains(c.message)) << prompter.texts().last().toStdString();
        // Whether the refusal comes from the reading thread or from the server, and even after
        // earlier organisations' rows were written, the target ends as it started.
        EXPECT_EQ(AllRows(target), before);
    }
}

// A version that is SQL is refused before the receive writes anything or reports progress. The
// single prompt names the version, no row changes, and the progress sink never sees a value.
TEST_F(FullReceive, HostileIndexIsRefusedBeforeAnythingChanges)
{
    TestPackage shape = Upload(u"001.002"_s);
    shape.Version = u"1); DELETE FROM A01; --"_s;
    const auto before = AllRows(target);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    EXPECT_EQ(ReceiveArchive(Build(shape), target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Failed);
    EXPECT_EQ(prompter.texts(), QStringList{u"数据包的版本号【1); DELETE FROM A01; --】不是数字，不能接收。"_s});
    EXPECT_EQ(AllRows(target), before);
    EXPECT_TRUE(progress.values().isEmpty());
}

TEST_F(FullReceive, ASecondReceiveWhileOneRunsIsRefused)
{
    // The first receive holds its lock for its whole transaction; a second session stands for it.
    QSqlDatabase first = QSqlDatabase::cloneDatabase(target, u"receive-first"_s);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.transaction());
    // The receive meets an exclusive lock on INCREMENTVERSION held by another session. It answers
    // Failed with one prompt and leaves every row as it was.
    Sql::Exec(first, u"LOCK TABLE INCREMENTVERSION IN EXCLUSIVE MODE"_s);
    const auto before = AllRows(target);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    EXPECT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Failed);
    EXPECT_EQ(prompter.texts(), QStringList{u"另一个数据包正在接收，请等它结束后再试。"_s});
    // The rollback releases the lock, and the handle is dropped before removeDatabase, as in
    // TearDown.
    first.rollback();
    first.close();
    first = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"receive-first"_s);
    EXPECT_EQ(AllRows(target), before);
}

// Needs the demo photos for 001/002. The photo root starts with a stale photo under 001/002/001.
// After the receive, the files below 001/002 match the demo photos exactly, the stale file is
// gone, and the root holds nothing but 001, hidden entries included.
TEST_F(FullReceive, PhotosGoUnderThePhotoRootAfterTheCommit)
{
    const QString photos = PhotoFolder();
    if (photos.isEmpty() || !QFileInfo(photos + u"/001/002"_s).isDir())
        GTEST_SKIP() << "the demo photos are not installed";
    TestPackage shape = Upload(u"001.002"_s);
    shape.PhotoFolder = photos;
    QTemporaryDir root;
    QDir().mkpath(root.filePath(u"001/002/001/MemberPic"_s));
    QFile stale(root.filePath(u"001/002/001/MemberPic/stale.jpg"_s));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(shape), target, Request(u"001"_s, root.path()), prompter, progress),
              TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(FilesBelow(root.path() + u"/001/002"_s), FilesBelow(photos + u"/001/002"_s));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(u"001/002/001/MemberPic/stale.jpg"_s)));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{u"001"_s});
}

// Passing true as Request's third argument makes the receive only report. There is no prompt and
// no change to any row or to the log, while the report lists the effect on each table and the
// member moves.
TEST_F(FullReceive, CheckOnlyReportsAndChangesNothing)
{
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('NEW^0001', '新党员', '10', '001.002.001')"_s);
    // One member is added and another removed in the source, so the report must hold two moves.
    Sql::Exec(source, u"DELETE FROM A01 WHERE A0000 = (SELECT MIN(A0000) FROM A01 WHERE A0160 = '001.002.002')"_s);
    const auto before = AllRows(target);
    const int logRows = Count(target, u"SELECT count(*) FROM LOGINFO"_s);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    TReceiveReport report;
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s, QString(), true), prompter,
                             progress, &report),
              TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(prompter.isEmpty());
    EXPECT_EQ(AllRows(target), before);
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM LOGINFO"_s), logRows);
    const auto a01 = std::find_if(report.Tables.begin(), report.Tables.end(),
                                  [](const TTableEffect &e) { return e.Table == u"A01"_s; });
    ASSERT_NE(a01, report.Tables.end());
    EXPECT_EQ(a01->Inserted, 0);
    EXPECT_EQ(a01->Deleted, 0);
    // One member left and one came: as many rows as the subtree had are replaced.
    EXPECT_EQ(a01->Replaced, Count(target, u"SELECT count(*) FROM A01 WHERE A0160 LIKE '001.002%'"_s));
    QStringList moves;
    // Each move reads id:from>to; the new member's From is empty.
    for (const TMemberMove &move : report.Moves)
        moves << move.MemberId + u":"_s + move.From + u">"_s + move.To;
    ASSERT_EQ(moves.size(), 2) << moves.join(u" "_s).toStdString();
    EXPECT_TRUE(moves.contains(u"NEW^0001:>001.002.001"_s));
}

// Ten thousand members of 001.002.001 must all arrive, each with an A02 row whose GUID repeats its
// A0000 and whose A0201A is empty.
TEST_F(FullReceive, TenThousandMembersArriveWhole)
{
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) SELECT 'BULK^' || lpad(g::text, 5, '0'), "
                      u"'成员' || g::text, '10', '001.002.001' FROM generate_series(1, 10000) g"_s);
    Sql::Exec(source, u"INSERT INTO A02 (A0000, GUID, A0201A) SELECT A0000, A0000, '' FROM A01 WHERE A0000 LIKE 'BULK^%'"_s);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(Build(Upload(u"001.002"_s)), target, Request(u"001"_s), prompter, progress),
              TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM A01 WHERE A0000 LIKE 'BULK^%'"_s), 10000);
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM A02 WHERE A0000 LIKE 'BULK^%'"_s), 10000);
    // Empty character values stay empty texts; the package cannot tell them from NULL.
    EXPECT_EQ(Count(target, u"SELECT count(*) FROM A02 WHERE A0000 LIKE 'BULK^%' AND A0201A = ''"_s), 10000);
}

// A type 5 package goes to the incremental receiver, first the real one and then one put in its
// slot.
TEST_F(FullReceive, IncrementalAndCollectionPackagesGoToTheirReceivers)
{
    // The stored version matches the package's 7, so the incremental checks pass.
    Sql::Exec(target, u"INSERT INTO INCREMENTVERSION VALUES ('001.002', 7)"_s);
    TestPackage shape = Upload(u"001.002"_s);
    shape.Type = u"5"_s;
    shape.Tables = {u"D01"_s};
    const QString archive = Build(shape);
    {
        // The incremental receiver finds no change lists in this package: nothing to change, but
        // the package follows the stored version, so the version moves on and success is logged.
        RecordingPrompter prompter;
        RecordingProgressSink progress;
        EXPECT_EQ(ReceiveArchive(archive, target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Done)
            << prompter.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(Count(target, u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s), 8);
        EXPECT_EQ(LogRows(0), 1);
    }
    Sql::Exec(target, u"UPDATE INCREMENTVERSION SET IVERSION = 7 WHERE D0107 = '001.002'"_s);
    // The receivers are one shared instance. A copy is kept and put back straight after the
    // receive, so later tests get the real incremental receiver.
    PackageReceivers &slots = PackageReceivers::instance();
    const PackageReceivers saved = slots;
    QString seen;
    // The replacement records the organisation and version it was handed and answers Done without
    // touching the database.
    slots.ReceiveIncrementalPackage = [&seen](const TPackageReceiveContext &context) {
        seen = context.packageOrgCode + u"@"_s + context.packageVersion;
        return TReceiverResult::Done;
    };
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    EXPECT_EQ(ReceiveArchive(archive, target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Done);
    slots = saved;
    EXPECT_EQ(seen, u"001.002@7"_s);
    // The receiver owns its transaction and the version; the caller only logs.
    EXPECT_EQ(Count(target, u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s), 7);
    EXPECT_EQ(LogRows(0), 2);
}

} // namespace
