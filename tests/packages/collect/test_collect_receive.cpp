// Collection packages written by our own writer from a small fixture, received into a copy of
// the demo county.
#include "common/GbkText.h"
#include "common/SqlQuery.h"
#include "packages/collect/CollectInfo.h"
#include "packages/collect/CollectReceive.h"
#include "packages/collect/ImportCollect.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/recordset/RecordSet.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The dotted code maps to the photo folders 001/001/001 under the photo root.
const QString kBranch = QStringLiteral("001.001.001");      // 631, members QS^0001..4
const QString kGroup = QStringLiteral("001.001.002.001");   // 711 below the joint branch 001.001.002
const QString kGroupParent = QStringLiteral("001.001.002");
// PackCj packs with this password and TImportCollect::Choose opens with it, so the two must match.
const QString kPassword = QStringLiteral("Kq4#Tz8!Mw2&Rb6%");

// A failed ASSERT here only returns from this helper; the test goes on and fails later on missing
// data.
void WriteFile(const QString &file, const QByteArray &bytes)
{
    // Parent folders are made first, because open would fail on a path whose folders do not exist.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// One table file; the columns stand in the order given, whatever the live table's order.
void WriteTable(const QString &folder, const QString &table, const QList<RecordSetField> &fields,
                const QList<QList<QVariant>> &rows)
{
    RecordSet set;
    set.setFields(fields);
    for (const auto &row : rows)
        ASSERT_TRUE(set.appendRow(row));
    // The file is named after the table and overwrites any earlier one, which is how the tests
    // replace A01 in a package or work folder.
    ASSERT_TRUE(set.saveXml(folder + u'/' + table + QStringLiteral(".xml")));
}

RecordSetField Text(const char *name)
{
    // Every text column in the fixture is a VarWChar of length 100.
    return RecordSetField::make(QString::fromLatin1(name), FieldType::VarWChar, 100);
}

class CollectReceive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        ASSERT_TRUE(m_dir.isValid());
        // The cache location is moved into the temporary folder, so the receive's working folders
        // land where WorkFolders searches. It is restored when the pointer goes.
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        // Each test gets its own scratch database, so inserts in one test are not seen by another.
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("collect"));
        ASSERT_TRUE(m_scratch->ok());
        db = TestDatabase::open(QStringLiteral("collect-test"), m_scratch->name());
        // The photo root is only named, not created; the dry-run tests rely on it not existing
        // afterwards.
        photos = path(QStringLiteral("photo"));
    }
    void TearDown() override
    {
        // The handle is dropped first because removeDatabase expects no copy of the connection to
        // remain in use. The scratch database is released only after its connection is gone.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("collect-test"));
        m_scratch.reset();
    }

    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

    QString Value(const QString &sql, const Sql::Params &params = {})
    {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const auto &[name, value] : params)
            query.bindValue(u':' + name, value);
        EXPECT_TRUE(query.exec()) << sql.toStdString();
        QStringList values;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            values << row.join(u'|');
        }
        return values.isEmpty() ? QStringLiteral("<none>") : values.join(u';');
    }

    // The package of a branch: two new members and one the database knows (李建国, born
    // 19680305, male, as QS^0001), with a photo, a position row each and a party record.
    QString WritePackage(const QString &orgCode, const QByteArray &infoText = {})
    {
        const QString folder = path(QStringLiteral("package"));
        QDir().mkpath(folder);
        // The default info text is GBK-encoded with CRLF line ends: name, organisation code, time
        // and a person count of 3. A null argument selects this default; any non-null bytes, even
        // empty ones, are written as given.
        WriteFile(folder + QStringLiteral("/info.txt"),
                  infoText.isNull() ? GbkText::encode(QStringLiteral("采集支部\r\n") + orgCode + QStringLiteral("\r\n2013-03-10 09:30:00\r\n3\r\n")) : infoText);
        // The columns come in a different order from the live table, and COLLECTOR_ONLY is extra.
        // The third row matches an existing member by name, birth date and sex, so it is skipped.
        WriteTable(folder, QStringLiteral("A01"),
                   {RecordSetField::make(QStringLiteral("SORTID"), FieldType::Integer), Text("A0160"), Text("A0107"), Text("A0104"),
                    Text("A0101"), Text("COLLECTOR_ONLY"), Text("A0000")},
                   {{1, orgCode, QStringLiteral("19900101"), QStringLiteral("1"), QStringLiteral("新人甲"), QStringLiteral("x"), QStringLiteral("CJ^0001")},
                    {2, orgCode, QStringLiteral("19920202"), QStringLiteral("2"), QStringLiteral("新人乙"), QStringLiteral("y"), QStringLiteral("CJ^0002")},
                    {3, orgCode, QStringLiteral("19680305"), QStringLiteral("1"), QStringLiteral("李建国"), QStringLiteral("z"), QStringLiteral("CJ^0003")}});
        // The A02 row for CJ^0003 belongs to the skipped member, so only CJ^0001's row is
        // inserted.
        WriteTable(folder, QStringLiteral("A02"), {Text("A0000"), Text("GUID")},
                   {{QStringLiteral("CJ^0001"), QStringLiteral("G1")}, {QStringLiteral("CJ^0003"), QStringLiteral("G3")}});
        WriteTable(folder, QStringLiteral("C02"), {Text("C0257"), Text("A0000"), Text("C0201")},
                   {{orgCode, QStringLiteral("CJ^0001"), QStringLiteral("20120701")}});
        // The photo file name writes '@' where the member id has '^'.
        WriteFile(folder + QStringLiteral("/picture/CJ@0001.jpg"), "photo of CJ^0001");
        return folder;
    }

    int Receive(const QString &folder, const QString &orgCode, TCollectVariant variant, TCollectReceiveOutcome *outcome,
                bool checkOnly = false)
    {
        TCollectReceiveRequest request;
        request.workFolder = folder;
        request.orgCode = orgCode;
        request.photoRoot = photos;
        request.variant = variant;
        request.checkOnly = checkOnly;
        // The result is the receive's own; these tests expect 1 on success and -1 on refusal.
        // checkOnly asks for a dry run.
        return ReceiveCollectionPackage(request, db, progress, prompter, outcome);
    }

    QString PackCj(const QString &folder)
    {
        const QString archive = path(QStringLiteral("branch.cj"));
        EXPECT_TRUE(PackArchive(folder, archive, kPassword, prompter));
        return archive;
    }

    QStringList WorkFolders() const
    {
        // work-* folders are searched at any depth under the cache, hidden ones included.
        QDirIterator it(path(QStringLiteral("cache")), {QStringLiteral("work-*")}, QDir::Dirs | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QSqlDatabase db;
    QString photos;
    // The prompter and the sink live for the whole test, so loops clear the prompter between
    // cases.
    RecordingPrompter prompter;
    RecordingProgressSink progress;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnvironment> m_cache;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
};

TEST_F(CollectReceive, BranchMembersArriveByColumnNameAfterTheExistingOnes)
{
    // New members are numbered after the highest SORTID already in the branch; if it is 4, the two
    // new members get 5 and 6, in file order.
    const QString highest = Value(QStringLiteral("SELECT MAX(SORTID) FROM A01 WHERE A0160 = :O"), {{QStringLiteral("O"), kBranch}});
    const QString folder = WritePackage(kBranch);
    TCollectReceiveOutcome outcome;
    ASSERT_EQ(Receive(folder, kBranch, TCollectVariant::ReceiveWindow, &outcome), 1) << outcome.error.toStdString();
    EXPECT_EQ(prompter.last().text, QStringLiteral("接收完成！"));
    EXPECT_EQ(outcome.membersReceived, 2);
    EXPECT_EQ(outcome.membersSkipped, 1);
    // Columns landed by name although the file has them in another order (and one more).
    EXPECT_EQ(Value(QStringLiteral("SELECT A0101, A0104, A0107, A0160, SORTID FROM A01 WHERE A0000 LIKE 'CJ^%' ORDER BY A0000")),
              QStringLiteral("新人甲|1|19900101|%1|%2;新人乙|2|19920202|%1|%3")
                  .arg(kBranch).arg(highest.toInt() + 1).arg(highest.toInt() + 2));
    // The known member came with none of his rows.
    EXPECT_EQ(Value(QStringLiteral("SELECT A0000 FROM A02 WHERE A0000 LIKE 'CJ^%'")), QStringLiteral("CJ^0001"));
    // The known member was matched and skipped, so no A01 row carries his package id.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 = 'CJ^0003'")), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("SELECT C0257 FROM C02 WHERE A0000 = 'CJ^0001'")), kBranch);
    // Code 001.001.001 becomes the folders 001/001/001 below the photo root, with MemberPic
    // beneath them.
    QFile photo(photos + QStringLiteral("/001/001/001/MemberPic/CJ@0001.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("photo of CJ^0001"));
}

TEST_F(CollectReceive, CheckOnlyForetellsTheReceiveAndChangesNothing)
{
    const QString folder = WritePackage(kBranch);
    // Row counts of the three tables are taken before the dry run, to check afterwards that it
    // leaves them unchanged.
    const QString rowsBefore = Value(QStringLiteral("SELECT (SELECT COUNT(*) FROM A01), (SELECT COUNT(*) FROM A02), (SELECT COUNT(*) FROM C02)"));
    TCollectReceiveOutcome dryRun;
    ASSERT_EQ(Receive(folder, kBranch, TCollectVariant::ReceiveWindow, &dryRun, true), 1) << dryRun.error.toStdString();
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT (SELECT COUNT(*) FROM A01), (SELECT COUNT(*) FROM A02), (SELECT COUNT(*) FROM C02)")), rowsBefore);
    EXPECT_FALSE(QFileInfo::exists(photos));
    // A01 gets 2 rows (the known member is skipped). A02 gets 1, because the skipped member's row
    // is dropped. C02 gets 1.
    const QMap<QString, qint64> expected = {{QStringLiteral("A01"), 2}, {QStringLiteral("A02"), 1}, {QStringLiteral("C02"), 1}};
    EXPECT_EQ(dryRun.rowsInserted, expected);
    EXPECT_EQ(dryRun.membersSkipped, 1);
    EXPECT_EQ(dryRun.filesWritten, QStringList{photos + QStringLiteral("/001/001/001/MemberPic/CJ@0001.jpg")});
    QStringList moves;
    for (const TMemberMove &move : dryRun.membersMoved)
        moves << move.MemberId + u':' + move.From + u'>' + move.To;
    // New members have an empty From and move only To the branch.
    EXPECT_EQ(moves, QStringList({QStringLiteral("CJ^0001:>") + kBranch, QStringLiteral("CJ^0002:>") + kBranch}));

    TCollectReceiveOutcome received;
    ASSERT_EQ(Receive(folder, kBranch, TCollectVariant::ReceiveWindow, &received), 1) << received.error.toStdString();
    EXPECT_EQ(received.rowsInserted, expected);
    // The real receive writes the very file the dry run listed.
    EXPECT_TRUE(QFileInfo::exists(received.filesWritten.value(0)));
}

TEST_F(CollectReceive, PartyGroupMembersGoToTheParentBranch)
{
    const QString folder = WritePackage(kGroup);
    TCollectReceiveOutcome outcome;
    ASSERT_EQ(Receive(folder, kGroup, TCollectVariant::ReceiveWindow, &outcome), 1) << outcome.error.toStdString();
    // Members of a group are filed under the parent branch in A0160, with the group code kept in
    // A0160A.
    EXPECT_EQ(Value(QStringLiteral("SELECT DISTINCT A0160, A0160A FROM A01 WHERE A0000 LIKE 'CJ^%'")), kGroupParent + u'|' + kGroup);
    EXPECT_EQ(Value(QStringLiteral("SELECT C0257, C0257A FROM C02 WHERE A0000 = 'CJ^0001'")),
              kGroupParent + u'|' + Value(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :O"), {{QStringLiteral("O"), kGroupParent}}));
    EXPECT_TRUE(QFileInfo::exists(photos + QStringLiteral("/001/001/002/MemberPic/CJ@0001.jpg")));
}

TEST_F(CollectReceive, TheSeparateWindowAdjustsOnlyTheGroupsMemberRows)
{
    const QString folder = WritePackage(kGroup);
    TCollectReceiveOutcome outcome;
    // This variant files A01 the same way but leaves C02 on the group code, and puts the photo
    // below the group's own folder.
    ASSERT_EQ(Receive(folder, kGroup, TCollectVariant::ImportCollect, &outcome), 1) << outcome.error.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT DISTINCT A0160, A0160A FROM A01 WHERE A0000 LIKE 'CJ^%'")), kGroupParent + u'|' + kGroup);
    EXPECT_EQ(Value(QStringLiteral("SELECT C0257 FROM C02 WHERE A0000 = 'CJ^0001'")), kGroup);
    EXPECT_TRUE(QFileInfo::exists(photos + QStringLiteral("/001/001/002/001/MemberPic/CJ@0001.jpg")));
}

TEST_F(CollectReceive, RefusedOrganisationsChangeNothing)
{
    const struct
    {
        QString code;
        QString message;
    } cases[] = {
        {QStringLiteral("009.999"), QStringLiteral("当前机构在库中不存在！")},
        {QStringLiteral("001.001"), QStringLiteral("该上报功能只能接收 党支部、联合党支部或党小组 数据")},
    };
    for (const auto &c : cases) {
        // Each refusal is tried both ways, since a dry run must refuse with the same single
        // message.
        for (const bool checkOnly : {false, true}) { // a dry run refuses as the receive does
            SCOPED_TRACE(c.code.toStdString() + (checkOnly ? " checked only" : ""));
            const QString folder = WritePackage(c.code);
            prompter.clear();
            TCollectReceiveOutcome outcome;
            EXPECT_EQ(Receive(folder, c.code, TCollectVariant::ReceiveWindow, &outcome, checkOnly), -1);
            EXPECT_EQ(prompter.texts(), QStringList{c.message});
            EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 LIKE 'CJ^%'")), QStringLiteral("0"));
        }
    }
    // A member of another organisation fails the dry run inside its transaction, as it fails
    // the receive.
    const QString folder = WritePackage(kBranch);
    // The package's A01 is replaced with one member whose organisation lies outside the package's.
    WriteTable(folder, QStringLiteral("A01"), {Text("A0000"), Text("A0101"), Text("A0160")},
               {{QStringLiteral("CJ^0009"), QStringLiteral("外人"), QStringLiteral("001.002.001")}});
    for (const bool checkOnly : {false, true}) {
        prompter.clear();
        TCollectReceiveOutcome outcome;
        EXPECT_EQ(Receive(folder, kBranch, TCollectVariant::ReceiveWindow, &outcome, checkOnly), -1);
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("接收失败\n人员 CJ^0009 的组织 001.002.001 不在数据包组织 001.001.001 之下")});
        EXPECT_TRUE(outcome.rowsInserted.isEmpty());
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 LIKE 'CJ^%'")), QStringLiteral("0"));
        EXPECT_FALSE(QFileInfo::exists(photos));
    }
}

TEST_F(CollectReceive, ShortInfoFileAndDamagedArchiveLeaveNoWorkingFolder)
{
    QString error;
    // With only three lines, CRLF-ended or not, the info file is not a collection package.
    for (const QByteArray &text : {QByteArray("name\r\n001.001.001\r\n2013\r\n"), QByteArray("name\n001.001.001\n2013")}) {
        WriteFile(path(QStringLiteral("short/info.txt")), text);
        EXPECT_FALSE(ReadCollectInfo(path(QStringLiteral("short")), &error).has_value());
        EXPECT_EQ(error, QStringLiteral("数据包类型不正确！"));
    }
    // Four LF-separated lines without a final newline are read; the count comes back as the text
    // "3".
    WriteFile(path(QStringLiteral("four/info.txt")), GbkText::encode(QStringLiteral("采集支部\n001.001.001\n2013-03-10\n3")));
    const auto info = ReadCollectInfo(path(QStringLiteral("four")), &error);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->orgName, QStringLiteral("采集支部"));
    EXPECT_EQ(info->persons, QStringLiteral("3"));

    TImportCollect import(prompter);
    // A package whose info file has two lines unpacks, but Choose rejects it with the type message
    // and leaves nothing chosen.
    const QString shortPackage = PackCj(WritePackage(kBranch, QByteArray("采集支部\r\n001.001.001\r\n")));
    EXPECT_FALSE(import.Choose(shortPackage, kPassword));
    EXPECT_EQ(prompter.last().text, QStringLiteral("数据包类型不正确！"));
    EXPECT_FALSE(import.Ready());
    WriteFile(path(QStringLiteral("broken.cj")), "not an archive at all");
    EXPECT_FALSE(import.Choose(path(QStringLiteral("broken.cj")), kPassword));
    // Neither failed Choose leaves a working folder in the cache.
    EXPECT_TRUE(WorkFolders().isEmpty()) << WorkFolders().join(u' ').toStdString();
}

TEST_F(CollectReceive, SeparateWindowReceivesAndLogsAFailureAsAFailure)
{
    TImportCollect import(prompter);
    ASSERT_TRUE(import.Choose(PackCj(WritePackage(kBranch)), kPassword));
    EXPECT_EQ(import.Info().orgCode, kBranch);
    // ShownPath drops the file's extension.
    EXPECT_EQ(TImportCollect::ShownPath(QStringLiteral("/x/branch.cj")), QStringLiteral("/x/branch"));
    // A member of another organisation in the package fails the whole receive.
    WriteTable(import.WorkFolder(), QStringLiteral("A01"), {Text("A0000"), Text("A0101"), Text("A0160")},
               {{QStringLiteral("CJ^0009"), QStringLiteral("外人"), QStringLiteral("001.002.001")},
                {QStringLiteral("CJ^0001"), QStringLiteral("新人甲"), kBranch}});
    TCollectReceiveOutcome outcome;
    // The receive runs as user "admin", and one outside member makes the whole receive fail.
    EXPECT_EQ(import.Receive(db, photos, QStringLiteral("admin"), progress, &outcome), -1);
    EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("接收失败")));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 LIKE 'CJ^%'")), QStringLiteral("0"));
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/001/001/001/MemberPic/CJ@0001.jpg")));
    // The latest log row for the branch records the failure with status 1. The target is matched
    // on its ending with the organisation code.
    EXPECT_EQ(Value(QStringLiteral("SELECT LOGACTION, LOGSTATUS FROM LOGINFO WHERE LOGTARGET LIKE '%' || :O")
                        + QStringLiteral(" ORDER BY LOGTIME DESC LIMIT 1"), {{QStringLiteral("O"), kBranch}}),
              QStringLiteral("信息接收|1"));
    EXPECT_TRUE(import.Ready()) << "the window stays with its package after a failure";
}

// The separate window's dry run: the same receive rolled back, without a message, a photo or a
// log row, the package still chosen; a failing package fails it as it fails the receive.
TEST_F(CollectReceive, SeparateWindowDryRunChangesNothingAndLogsNothing)
{
    TImportCollect import(prompter);
    ASSERT_TRUE(import.Choose(PackCj(WritePackage(kBranch)), kPassword));
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM A01), (SELECT COUNT(*) FROM A02), (SELECT COUNT(*) FROM C02),"
                                          " (SELECT COUNT(*) FROM LOGINFO)");
    const QString before = Value(counts);
    TCollectReceiveOutcome dryRun;
    // The final true asks for a dry run.
    ASSERT_EQ(import.Receive(db, photos, QStringLiteral("admin"), progress, &dryRun, true), 1) << dryRun.error.toStdString();
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(Value(counts), before);
    EXPECT_FALSE(QFileInfo::exists(photos));
    EXPECT_TRUE(import.Ready());
    EXPECT_EQ(dryRun.membersReceived, 2);
    EXPECT_EQ(dryRun.membersSkipped, 1);
    EXPECT_EQ(dryRun.filesWritten, QStringList{photos + QStringLiteral("/001/001/001/MemberPic/CJ@0001.jpg")});

    TCollectReceiveOutcome received;
    ASSERT_EQ(import.Receive(db, photos, QStringLiteral("admin"), progress, &received), 1) << received.error.toStdString();
    EXPECT_EQ(received.rowsInserted, dryRun.rowsInserted);
    EXPECT_EQ(received.filesWritten, dryRun.filesWritten);
    EXPECT_TRUE(QFileInfo::exists(received.filesWritten.value(0)));

    // A member of another organisation: the same refusal, and still no log row in the dry run.
    ASSERT_TRUE(import.Choose(PackCj(WritePackage(kBranch)), kPassword));
    WriteTable(import.WorkFolder(), QStringLiteral("A01"), {Text("A0000"), Text("A0101"), Text("A0160")},
               {{QStringLiteral("CJ^0019"), QStringLiteral("外人"), QStringLiteral("001.002.001")}});
    QStringList refusals;
    // The dry run comes first, then the real receive. Only the real one adds a log row.
    for (const bool checkOnly : {true, false}) {
        SCOPED_TRACE(checkOnly ? "checked only" : "received");
        const QString logBefore = Value(QStringLiteral("SELECT COUNT(*) FROM LOGINFO"));
        TCollectReceiveOutcome outcome;
        EXPECT_EQ(import.Receive(db, photos, QStringLiteral("admin"), progress, &outcome, checkOnly), -1);
        EXPECT_TRUE(outcome.rowsInserted.isEmpty());
        refusals << prompter.last().text;
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM LOGINFO")).toInt() - logBefore.toInt(), checkOnly ? 0 : 1);
    }
    EXPECT_TRUE(refusals[0].startsWith(QStringLiteral("接收失败")));
    // Both refusals carry the same message.
    EXPECT_EQ(refusals[0], refusals[1]);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 = 'CJ^0019'")), QStringLiteral("0"));
}

} // namespace
