// An incremental package from a copy of the demo county into its superior, and the rules of its
// version counter and change log.
#include "tests/packages/increment/IncrementFixture.h"

#include "packages/format/archive/FileCompress.h"
#include "packages/format/recordset/RecordSet.h"
#include "packages/increment/IncrementExport.h"
#include "packages/increment/IncrementReceive.h"

#include <QDirIterator>

namespace {

// The branch below kOrg where every change is made, and the meeting whose rows and attachment
// folder change.
const QString kBranch = QStringLiteral("001.002.001");
const QString kMeeting = QStringLiteral("DL-20130115-001");
// Archive password shared by the export request and by UnpackArchive, so unpacking uses the same
// one.
const QString kPassword = QStringLiteral("Kq4#Tz8!Mw2&Rb6%");

// Every table a change below touches, restricted to the package organisation's subtree.
const QList<std::pair<QString, QString>> kCompared = {
    {QStringLiteral("D01"), QStringLiteral("SELECT * FROM D01 WHERE D0107 = :O OR D0107 LIKE :B")},
    {QStringLiteral("A01"), QStringLiteral("SELECT * FROM A01 WHERE A0160 = :O OR A0160 LIKE :B")},
    {QStringLiteral("A02"), QStringLiteral("SELECT * FROM A02 WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 LIKE :B)")},
    {QStringLiteral("A08"), QStringLiteral("SELECT * FROM A08 WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 LIKE :B)")},
    {QStringLiteral("C03"), QStringLiteral("SELECT * FROM C03 WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 LIKE :B)")},
    {QStringLiteral("C04"), QStringLiteral("SELECT * FROM C04 WHERE D0107 LIKE :B")},
    {QStringLiteral("DLIFE"), QStringLiteral("SELECT * FROM DLIFE WHERE D0107 LIKE :B")},
    {QStringLiteral("DLIFEACCESSORIES"), QStringLiteral("SELECT * FROM DLIFEACCESSORIES WHERE DLIFECODE IN (SELECT DLIFECODE FROM DLIFE WHERE D0107 LIKE :B)")},
    {QStringLiteral("FACTMEMBERS"), QStringLiteral("SELECT * FROM FACTMEMBERS WHERE DLIFECODE IN (SELECT DLIFECODE FROM DLIFE WHERE D0107 LIKE :B)")},
    {QStringLiteral("SHOULDMEMBERS"), QStringLiteral("SELECT * FROM SHOULDMEMBERS WHERE DLIFECODE IN (SELECT DLIFECODE FROM DLIFE WHERE D0107 LIKE :B)")},
};

class IncrementRoundTrip : public IncrementFixture
{
protected:
    // Binds :O to the organisation itself and :B to Sql::BelowPattern(kOrg) for its descendants,
    // as the kCompared statements expect.
    Sql::Params Subtree() const
    {
        return {{QStringLiteral("O"), kOrg}, {QStringLiteral("B"), Sql::BelowPattern(kOrg)}};
    }

    TIncrementExportRequest Request(int second) const
    {
        TIncrementExportRequest request;
        request.orgCode = kOrg;
        request.orgName = QStringLiteral("中共青石县教育局委员会");
        request.saveFolder = out;
        request.photoFolder = senderPhotos;
        request.archivePassword = kPassword;
        request.photos = true;
        request.orglife = true;
        // A fixed time, so the export does not depend on the clock. Each export in a test passes a
        // different second.
        request.now = QDateTime(QDate(2013, 3, 10), QTime(9, 30, second));
        return request;
    }

    // Exports, unpacks the package into a folder of its own and answers that folder.
    QString ExportAndUnpack(int second, int *version)
    {
        TIncrementExport exporter(prompter, progress);
        // EXPECT rather than ASSERT, so on failure the prompter's texts are shown and the version
        // and unpack steps are still attempted.
        EXPECT_TRUE(exporter.Run(Request(second), sender, *structure)) << prompter.texts().join(u'\n').toStdString();
        EXPECT_EQ(prompter.last().text, QStringLiteral("操作完成！"));
        *version = exporter.Version();
        // The folder is named after the second, so two exports in one test unpack into separate
        // folders.
        const QString folder = path(QStringLiteral("unpacked-%1").arg(second));
        EXPECT_TRUE(UnpackArchive(exporter.PackagePath(), folder, kPassword, prompter));
        return folder;
    }

    int Receive(const QString &folder, int version, TIncrementReceiveOutcome *outcome = nullptr, bool checkOnly = false)
    {
        TIncrementReceiveRequest request;
        request.workFolder = folder;
        request.packageOrgCode = kOrg;
        // The version is sent as decimal text, e.g. 100 becomes "100". In these tests the result
        // is 1 for an accepted package and -1 for a refused one.
        request.packageVersion = QString::number(version);
        request.photoRoot = superiorPhotos;
        request.checkOnly = checkOnly;
        return ReceiveIncrementalPackage(request, superior, progress, prompter, outcome);
    }

    // The superior's compared tables, its version counter, and every file below its photo
    // folder with its bytes.
    QStringList SuperiorState()
    {
        // Each table name is followed by its subtree rows, then comes the version value, then
        // every entry below the photo folder as "path=bytes". Folders appear as "<folder>", so an
        // empty folder left behind also changes the state.
        QStringList state;
        for (const auto &[table, sql] : kCompared)
            state << table << Rows(superior, sql, Subtree());
        state << Value(superior, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}});
        QDirIterator files(superiorPhotos, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            state << file + u'=' + QString::fromUtf8(QFileInfo(file).isFile() ? ReadFile(file) : QByteArray("<folder>"));
        }
        return state;
    }

    void ExpectSameTables()
    {
        // Both sides are read with the same subtree statements, so the sorted rows must match
        // column for column.
        for (const auto &[table, sql] : kCompared)
            EXPECT_EQ(Rows(sender, sql, Subtree()), Rows(superior, sql, Subtree())) << table.toStdString();
    }

    // The changes an organisation makes between two packages, each noted in its change log.
    void ChangeSender()
    {
        // A member changed (name, a qualification gone, dues paid), a member added.
        Exec(sender, QStringLiteral("UPDATE A01 SET A0101 = '周文华（改）', A0193 = '50.00' WHERE A0000 = 'QS^0007'"));
        // All of QS^0007's A08 rows are deleted, so the receive must delete rows on the superior
        // that have no replacement.
        Exec(sender, QStringLiteral("DELETE FROM A08 WHERE A0000 = 'QS^0007'"));
        AddChange(QStringLiteral("member"), kBranch, QStringLiteral("QS^0007"));
        Exec(sender, QStringLiteral("INSERT INTO A01 (A0000, A0101, A0104, A0107, A0159, A0160, SORTID) VALUES ('QS^9001', '新党员', '1', '19950101', '1', :O, 9)"),
             {{QStringLiteral("O"), kBranch}});
        // The new member also gets an A02 row, which the superior must receive along with the A01
        // row.
        Exec(sender, QStringLiteral("INSERT INTO A02 (GUID, A0000) VALUES ('NEW-A02-9001', 'QS^9001')"));
        AddChange(QStringLiteral("member"), kBranch, QStringLiteral("QS^9001"));
        Exec(sender, QStringLiteral("INSERT INTO C04 (A0000, D0107, D0101, C0421, C0401, C0404, C0432, C0410) VALUES ('QS^0007', :O, '青石县第一中学党支部', '201303', 50.00, 50.00, '0', '20130310')"),
             {{QStringLiteral("O"), kBranch}});
        AddChange(QStringLiteral("fee"), kBranch, QStringLiteral("QS^0007"), {}, QStringLiteral("201303"));
        // An organisation changed, noted twice.
        Exec(sender, QStringLiteral("UPDATE D01 SET D0104 = '一中支部' WHERE D0107 = :O"), {{QStringLiteral("O"), kBranch}});
        AddChange(QStringLiteral("org"), kBranch);
        AddChange(QStringLiteral("org"), kBranch);
        // A meeting changed, noted twice: one attachment gone, the other rewritten.
        Exec(sender, QStringLiteral("UPDATE DLIFE SET DLIFE01 = '2013年1月支部党员大会（补记）' WHERE DLIFECODE = :L"), {{QStringLiteral("L"), kMeeting}});
        // ACC-20130115-002 loses its row, though its file stays in the sender's folder. After the
        // receive the superior must not hold that file, so the meeting's folder follows the rows.
        Exec(sender, QStringLiteral("DELETE FROM DLIFEACCESSORIES WHERE ACCCODE = 'ACC-20130115-002'"));
        AddChange(QStringLiteral("life"), kBranch, {}, kMeeting);
        AddChange(QStringLiteral("life"), kBranch, {}, kMeeting);
        // A new photo.
        AddChange(QStringLiteral("pic"), kBranch, QStringLiteral("QS^0007"));
        WriteFile(senderPhotos + QStringLiteral("/001/002/001/MemberPic/QS@0007.jpg"), "new photo of 0007");
        WriteFile(senderPhotos + QStringLiteral("/001/002/001/orglife/DL-20130115-001/ACC-20130115-001"), "minutes, corrected");
        WriteFile(senderPhotos + QStringLiteral("/001/002/001/orglife/DL-20130115-001/ACC-20130115-002"), "photo of the meeting");

        // What the superior holds from the last full package.
        WriteFile(superiorPhotos + QStringLiteral("/001/002/001/MemberPic/QS@0007.jpg"), "old photo of 0007");
        // QS@0008's photo and the other meeting's attachment are not part of any change and must
        // survive the receive untouched.
        WriteFile(superiorPhotos + QStringLiteral("/001/002/001/MemberPic/QS@0008.jpg"), "photo of 0008");
        WriteFile(superiorPhotos + QStringLiteral("/001/002/001/orglife/DL-20130115-001/ACC-20130115-001"), "minutes");
        WriteFile(superiorPhotos + QStringLiteral("/001/002/001/orglife/DL-20130115-001/ACC-20130115-002"), "photo of the meeting");
        WriteFile(superiorPhotos + QStringLiteral("/001/002/001/orglife/DL-OTHER/ACC-OTHER"), "another meeting's attachment");
    }
};

TEST_F(IncrementRoundTrip, ChangedTablesArriveAndVersionsFollowEachOther)
{
    ChangeSender();
    int version = 0;
    const QString first = ExportAndUnpack(1, &version);
    // A first export without a version row carries 100 and moves the counter to 101.
    EXPECT_EQ(version, 100);
    EXPECT_EQ(Value(sender, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}}), QStringLiteral("101"));
    // The export empties the change log once the package is written.
    EXPECT_EQ(Value(sender, QStringLiteral("SELECT COUNT(*) FROM increment")), QStringLiteral("0"));
    // Rows changed twice travel once.
    for (const QString &table : {QStringLiteral("D01"), QStringLiteral("DLIFE")}) {
        RecordSet rows;
        ASSERT_TRUE(rows.loadXml(first + u'/' + table + QStringLiteral(".xml"))) << table.toStdString();
        EXPECT_EQ(rows.rowCount(), 1) << table.toStdString();
    }

    TIncrementReceiveOutcome outcome;
    // ASSERT, so the state checks below do not run after a failed receive.
    ASSERT_EQ(Receive(first, version, &outcome), 1) << outcome.error.toStdString();
    EXPECT_EQ(prompter.last().text, QStringLiteral("接收成功"));
    EXPECT_TRUE(outcome.filesNotWritten.isEmpty());
    ExpectSameTables();
    EXPECT_EQ(Value(superior, QStringLiteral("SELECT A0193 FROM A01 WHERE A0000 = 'QS^0007'")), QStringLiteral("50.00"));
    // Receiving version 100 moves the superior's counter from 100 to 101, matching the sender.
    EXPECT_EQ(Value(superior, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}}), QStringLiteral("101"));

    // The changed photo and the changed meeting's folder are replaced; the rest stays.
    const QString branch = superiorPhotos + QStringLiteral("/001/002/001");
    EXPECT_EQ(ReadFile(branch + QStringLiteral("/MemberPic/QS@0007.jpg")), QByteArray("new photo of 0007"));
    EXPECT_EQ(ReadFile(branch + QStringLiteral("/MemberPic/QS@0008.jpg")), QByteArray("photo of 0008"));
    EXPECT_EQ(ReadFile(branch + QStringLiteral("/orglife/DL-20130115-001/ACC-20130115-001")), QByteArray("minutes, corrected"));
    // Gone, because the meeting's folder is replaced as a whole from the package, and its row was
    // deleted on the sender.
    EXPECT_FALSE(QFileInfo::exists(branch + QStringLiteral("/orglife/DL-20130115-001/ACC-20130115-002")));
    EXPECT_EQ(ReadFile(branch + QStringLiteral("/orglife/DL-OTHER/ACC-OTHER")), QByteArray("another meeting's attachment"));
    // Hidden entries whose names start with '.' are searched for, such as temporary files a
    // replace may leave.
    QDirIterator leftovers(branch, {QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // gtest streams the message only on failure, so next() is called only when hasNext() has
    // already found an entry.
    EXPECT_FALSE(leftovers.hasNext()) << "temporary file left: " << leftovers.next().toStdString();

    // The same package again is one version behind: refused, nothing changes.
    prompter.clear();
    // The superior now holds 101, so the same version 100 package is refused.
    EXPECT_EQ(Receive(first, version, &outcome), -1);
    EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("接收失败")));
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("版本不一致")));
    EXPECT_EQ(CheckIncrementalVersion(superior, kOrg, QString::number(version), QStringLiteral("001")),
              QStringLiteral("上报增量数据包与库中数据版本不一致,请进行全库上报接收。"));

    // The next export carries the next version and is received.
    Exec(sender, QStringLiteral("UPDATE A01 SET A0101 = '郑凯（改）' WHERE A0000 = 'QS^0009'"));
    AddChange(QStringLiteral("member"), kBranch, QStringLiteral("QS^0009"));
    const QString second = ExportAndUnpack(2, &version);
    EXPECT_EQ(version, 101);
    EXPECT_EQ(CheckIncrementalVersion(superior, kOrg, QString::number(version), QStringLiteral("001")), QString());
    ASSERT_EQ(Receive(second, version, &outcome), 1) << outcome.error.toStdString();
    ExpectSameTables();
    // After version 101 is received, both counters stand at 102.
    EXPECT_EQ(Value(superior, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}}), QStringLiteral("102"));
    // No meeting changed this time, so its attachments stay as they were.
    EXPECT_EQ(ReadFile(branch + QStringLiteral("/orglife/DL-20130115-001/ACC-20130115-001")), QByteArray("minutes, corrected"));
}

TEST_F(IncrementRoundTrip, CheckOnlyForetellsTheReceiveAndChangesNothing)
{
    ChangeSender();
    int version = 0;
    const QString package = ExportAndUnpack(1, &version);
    prompter.clear();
    // Taken after the export, so only the dry run can change it.
    const QStringList before = SuperiorState();

    TIncrementReceiveOutcome dryRun;
    ASSERT_EQ(Receive(package, version, &dryRun, true), 1) << dryRun.error.toStdString();
    // A successful dry run shows no prompt at all.
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(SuperiorState(), before);
    // What it would do: QS^0007 replaced and QS^9001 added, the branch row replaced, QS^0007's
    // qualifications gone, the changed photo and meeting folder written.
    EXPECT_EQ(dryRun.rowsDeleted.value(QStringLiteral("A01")), 1);
    EXPECT_EQ(dryRun.rowsInserted.value(QStringLiteral("A01")), 2);
    EXPECT_EQ(dryRun.rowsDeleted.value(QStringLiteral("D01")), 1);
    EXPECT_EQ(dryRun.rowsInserted.value(QStringLiteral("D01")), 1);
    EXPECT_GT(dryRun.rowsDeleted.value(QStringLiteral("A08")), 0);
    EXPECT_EQ(dryRun.rowsInserted.value(QStringLiteral("A08")), 0);
    const QString branch = superiorPhotos + QStringLiteral("/001/002/001");
    EXPECT_TRUE(dryRun.filesWritten.contains(branch + QStringLiteral("/MemberPic/QS@0007.jpg"))) << dryRun.filesWritten.join(u' ').toStdString();
    // A meeting's folder is listed as one entry ending in '/', rather than file by file.
    EXPECT_TRUE(dryRun.filesWritten.contains(branch + QStringLiteral("/orglife/DL-20130115-001/"))) << dryRun.filesWritten.join(u' ').toStdString();
    // QS^0007 is taken out and put back in the same branch, which is no move; QS^9001 comes in.
    ASSERT_EQ(dryRun.membersMoved.size(), 1);
    EXPECT_EQ(dryRun.membersMoved[0].MemberId, QStringLiteral("QS^9001"));
    EXPECT_EQ(dryRun.membersMoved[0].Name, QStringLiteral("新党员"));
    // An empty From means the member was not on the superior before.
    EXPECT_TRUE(dryRun.membersMoved[0].From.isEmpty());
    EXPECT_EQ(dryRun.membersMoved[0].To, kBranch);

    // The receive itself then does just that.
    TIncrementReceiveOutcome received;
    ASSERT_EQ(Receive(package, version, &received), 1) << received.error.toStdString();
    // The real receive must do exactly what the dry run reported: the same counts per table and
    // the same written paths.
    EXPECT_EQ(received.rowsDeleted, dryRun.rowsDeleted);
    EXPECT_EQ(received.rowsInserted, dryRun.rowsInserted);
    EXPECT_EQ(received.filesWritten, dryRun.filesWritten);
    EXPECT_TRUE(received.membersMoved.isEmpty()) << "only a dry run looks for moves";
    ExpectSameTables();

    // A dry run of the same package again is refused as the receive is: one version behind.
    prompter.clear();
    const QStringList after = SuperiorState();
    // The same outcome object is reused. The superior is now at 102, so the version 101 package is
    // one behind.
    EXPECT_EQ(Receive(package, version, &dryRun, true), -1);
    // A single prompt: the failure prefix, a newline, then the version message.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("接收失败\n上报增量数据包与库中数据版本不一致,请进行全库上报接收。")});
    EXPECT_EQ(SuperiorState(), after);
}

TEST_F(IncrementRoundTrip, AFailedPackingChangesNeitherCounterNorChangeLog)
{
    AddChange(QStringLiteral("member"), kBranch, QStringLiteral("QS^0007"));
    // The user cancels while the archive is being packed: the archive is not written.
    class CancelWhilePacking final : public IProgressSink
    {
    public:
        void setText(const QString &text) override { m_packing = m_packing || text == QStringLiteral("正在压缩数据包..."); }
        void setRange(int, int) override {}
        void setValue(int) override {}
        bool cancelled() const override { return m_packing; }

    private:
        bool m_packing = false;
    } sink;
    TIncrementExport exporter(prompter, sink);
    EXPECT_FALSE(exporter.Run(Request(3), sender, *structure));
    EXPECT_FALSE(prompter.texts().contains(QStringLiteral("操作完成！")));
    // No version row was created, so the next export still starts at 100.
    EXPECT_EQ(Value(sender, QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}}), QStringLiteral("0"));
    EXPECT_EQ(Value(sender, QStringLiteral("SELECT COUNT(*) FROM increment")), QStringLiteral("1"));
    // Nothing is left in the output folder, not even a partial archive.
    EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(IncrementRoundTrip, EntriesAddedDuringTheExportStayForTheNextOne)
{
    AddChange(QStringLiteral("member"), kBranch, QStringLiteral("QS^0007"));
    TIncrementExport exporter(prompter, progress);
    // The web application notes a change while the package is being written.
    exporter.SetBeforeCommitHook([this] {
        QSqlDatabase web = QSqlDatabase::cloneDatabase(sender, QStringLiteral("incr-web"));
        ASSERT_TRUE(web.open());
        Exec(web, QStringLiteral("INSERT INTO increment (INCTYPE, D0107, A0000, DELTAG) VALUES ('member', :O, 'QS^0008', '0')"), {{QStringLiteral("O"), kBranch}});
        web.close();
    });
    ASSERT_TRUE(exporter.Run(Request(4), sender, *structure));
    // Removed only after the cloned handle inside the hook has gone out of scope.
    QSqlDatabase::removeDatabase(QStringLiteral("incr-web"));
    // Only the entry added during the run remains: QS^0007's entry, which went into the package,
    // was removed, and QS^0008's waits for the next export.
    EXPECT_EQ(Rows(sender, QStringLiteral("SELECT A0000 FROM increment")), QStringList{QStringLiteral("QS^0008")});
}

} // namespace
