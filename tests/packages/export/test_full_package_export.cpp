/*
 * Runs FullPackageExporter end to end on the demo county through ExportFixture and checks the
 * result from outside: the package name, the info values and organisations read back with TQryXml,
 * the copied photos, and the INCREMENTVERSION and increment tables afterwards. It also checks what
 * cancel, a metadata field the database lacks, and invalid requests leave behind. HookedSink lets
 * a test act on the database from a second connection at a chosen progress value. The last test
 * repacks the unpacked folder and compares the archive payloads.
 */
#include "tests/packages/export/ExportFixture.h"
#include "tests/packages/archive/ArchiveTestSupport.h"

#include "common/ProgressSink.h"

#include <functional>

namespace {

const QString kEducation = QStringLiteral("001.002");
const QString kEducationName = QStringLiteral("中共青石县教育局总支部委员会");

// A sink that lets the test act as another user of the database while the export runs.
class HookedSink final : public IProgressSink
{
public:
    explicit HookedSink(std::function<void(int)> onValue) : m_onValue(std::move(onValue)) {}
    void setText(const QString &) override {}
    void setRange(int, int) override {}
    // Every progress value goes to the callback. The other sink calls do nothing, and the sink
    // never asks to cancel.
    void setValue(int value) override { m_onValue(value); }
    bool cancelled() const override { return false; }

private:
    std::function<void(int)> m_onValue;
};

} // namespace

TEST_F(ExportFixture, UploadCarriesTheSubtreeInCodeOrderWithItsInfoValues)
{
    // withPhotos keeps its default here, which the outphoto value of 1 below shows to be on.
    const TFullExportOutcome outcome = Export(Request(u'0', kEducation, kEducationName));
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    EXPECT_EQ(QFileInfo(outcome.packagePath).fileName(),
              QStringLiteral("中共青石县教育局总支部委员会_001.002_信息上报20261213_173005.sue"));
    // The output folder holds the package alone, so no working file was left beside it.
    EXPECT_EQ(OutputFiles(), QStringList{QFileInfo(outcome.packagePath).fileName()});

    const QString folder = Unpack(outcome.packagePath);
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(folder)) << xml.ErrorText().toStdString();
    EXPECT_EQ(xml.GetInfo(QStringLiteral("orgcode")), kEducation);
    EXPECT_EQ(xml.GetInfo(QStringLiteral("orgname")), kEducationName);
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outtime")), QStringLiteral("20261213"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outtype")), QStringLiteral("0"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outphoto")), QStringLiteral("1"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("IVERSION")), QStringLiteral("100"));
    // QS^0007 to QS^0012 of the two schools; the bureau itself has no members.
    EXPECT_EQ(xml.GetInfo(QStringLiteral("psncount")), QStringLiteral("6"));
    EXPECT_EQ(outcome.memberCount, 6);

    QStringList orgs;
    for (int i = 0; i < xml.OrgCount(); ++i) {
        xml.SetOrgIndex(i);
        orgs << xml.OrgCode();
        EXPECT_TRUE(QFileInfo::exists(xml.OrgFolder() + QStringLiteral("data.xml"))) << xml.OrgFolder().toStdString();
    }
    // The bureau comes first, then its two schools, in code order.
    EXPECT_EQ(orgs, (QStringList{QStringLiteral("001.002"), QStringLiteral("001.002.001"),
                                 QStringLiteral("001.002.002")}));
    // The root keeps its whole code as its folder name and each child adds only its last part:
    // 001.002.001 unpacks to 001.002/001 here, while an export of 001 puts 001.002 under 001/002.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("001.002/001/data.xml")));

    // Each table once in the structure, D01 and A01 among them, whatever the later
    // organisations hold.
    QStringList tables;
    for (int i = 0; i < xml.TableCount(); ++i)
        tables << xml.TableName(i).toUpper();
    // removeDuplicates returns how many it removed, so 0 means no table appears twice, ignoring
    // case through toUpper.
    EXPECT_EQ(tables.removeDuplicates(), 0);
    EXPECT_TRUE(tables.contains(QStringLiteral("A01")));
    EXPECT_TRUE(tables.contains(QStringLiteral("D01")));
    EXPECT_TRUE(tables.contains(QStringLiteral("FACTMEMBERS")));

    // The bureau has no members: its A01 table is there, empty; the school's has its four.
    const QByteArray bureau = ReadFile(folder + QStringLiteral("001.002/data.xml"));
    EXPECT_TRUE(bureau.contains("n=\"A01\"")) << bureau.left(400).toStdString();
    // Index 1 is the first school, 001.002.001, as the order checked above shows.
    xml.SetOrgIndex(1);
    ASSERT_TRUE(xml.OpenOrg(QStringLiteral("data.xml")));
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("A01")));
    int members = 0;
    for (xml.First(); !xml.Eof(); xml.Next())
        ++members;
    EXPECT_EQ(members, 4);
    // The meeting of the first school travels with its attendance rows.
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("DLIFE")));
    xml.First();
    ASSERT_FALSE(xml.Eof());
    EXPECT_EQ(xml.FieldByName(QStringLiteral("DLIFECODE"))->AsString(), QStringLiteral("DL-20130115-001"));

    // Photos of the organisations come along.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("001.002/org.jpg")), QByteArray("education bureau"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("001.002/001/MemberPic/QS@0007.jpg")), QByteArray("member seven"));
}

TEST_F(ExportFixture, WithoutPhotosOutphotoIsZeroAndNoPhotoIsCopied)
{
    TFullExportRequest request = Request(u'1', kEducation, kEducationName);
    request.withPhotos = false;
    const TFullExportOutcome outcome = Export(request);
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    EXPECT_TRUE(outcome.packagePath.endsWith(QStringLiteral("_信息返还20261213_173005.sue")));
    const QString folder = Unpack(outcome.packagePath);
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(folder));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outphoto")), QStringLiteral("0"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outtype")), QStringLiteral("1"));
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).fileName();
    // Once every data.xml is removed, info.xml must be the only file left, so no photo was copied.
    files.removeAll(QStringLiteral("data.xml"));
    EXPECT_EQ(files, QStringList{QStringLiteral("info.xml")});
}

TEST_F(ExportFixture, FirstExportWritesVersion100AndLaterOnesCarryTheStoredValue)
{
    const QString versions = QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = :C");
    const Sql::Params org{{QStringLiteral("C"), kEducation}};
    ASSERT_EQ(Count(versions, org), 0);
    TFullExportRequest request = Request(u'0', kEducation, kEducationName);
    TFullExportOutcome first = Export(request);
    ASSERT_TRUE(first.ok) << first.errorText.toStdString();
    EXPECT_EQ(Count(versions, org), 1);
    // Count returns the first column, here the stored IVERSION value itself.
    EXPECT_EQ(Count(QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :C"), org), 100);

    // A version stored in the database must travel unchanged in the next package, with no second
    // row added.
    Sql::Exec(db, QStringLiteral("UPDATE INCREMENTVERSION SET IVERSION = 107 WHERE D0107 = :C"), org);
    // One second later gives the second package its own name, ending in 20261213_173006.
    request.when = request.when.addSecs(1);
    TFullExportOutcome second = Export(request);
    ASSERT_TRUE(second.ok) << second.errorText.toStdString();
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(Unpack(second.packagePath)));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("IVERSION")), QStringLiteral("107"));
    EXPECT_EQ(Count(versions, org), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :C"), org), 107);
}

TEST_F(ExportFixture, TheChangeLogIsEmptiedButKeepsWhatWasRecordedWhileTheExportRan)
{
    // This entry exists before the export and is expected to be gone afterwards.
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107) VALUES ('org', '001.002')"));
    ASSERT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 0);

    // Another session records a change while the second organisation is written.
    QSqlDatabase writer = QSqlDatabase::cloneDatabase(db, QStringLiteral("export-writer"));
    ASSERT_TRUE(writer.open());
    bool recorded = false;
    // The callback fires on the first progress value of 2, and the insert runs on the second
    // connection while the export is still going.
    HookedSink sink([&](int value) {
        if (value == 2 && !recorded) {
            Sql::Exec(writer, QStringLiteral("INSERT INTO increment (INCTYPE, A0000) VALUES ('member', 'QS^LATE')"));
            recorded = true;
        }
    });
    const TFullExportOutcome outcome = Export(Request(u'0', kEducation, kEducationName), &sink);
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    ASSERT_TRUE(recorded);
    // One row is left and it is QS^LATE: the org entry from before the run went, while the one
    // written during the run remained.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment WHERE A0000 = 'QS^LATE'")), 1);
    // The clone is closed and released before its named connection is removed.
    writer.close();
    writer = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("export-writer"));
}

TEST_F(ExportFixture, CancelLeavesNoPackageAndChangesNothing)
{
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107) VALUES ('org', '001.002')"));
    RecordingProgressSink sink;
    // Cancel is asked for once progress reaches 2, after the export has begun.
    sink.cancelWhenValueReaches(2);
    const TFullExportOutcome outcome = Export(Request(u'0', kEducation, kEducationName), &sink);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.cancelled);
    // A cancel is reported through cancelled, not through error text.
    EXPECT_TRUE(outcome.errorText.isEmpty()) << outcome.errorText.toStdString();
    EXPECT_TRUE(OutputFiles().isEmpty()) << OutputFiles().join(u' ').toStdString();
    // Neither a version row nor a change-log removal happened.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = '001.002'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 1);
    // Nothing is left in the working folders either.
    EXPECT_FALSE(QDirIterator(path(QStringLiteral("cache")), QDir::Files | QDir::Hidden,
                              QDirIterator::Subdirectories)
                     .hasNext());
}

TEST_F(ExportFixture, AMetadataItemTheDatabaseLacksStopsTheExportBeforeAnythingChanges)
{
    // Registers field A02NOSUCH for A02 in OS_FIELD without adding that column to A02 itself.
    Sql::Exec(db, QStringLiteral("INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, "
                                 "NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM) "
                                 "VALUES ('A02', 'A02NOSUCH', 'x', 8, 'dbftString', '0', '0', '1', '0', '0', 'otZZB', '', 99)"));
    const TFullExportOutcome outcome = Export(Request(u'0', kEducation, kEducationName));
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.errorText.contains(QStringLiteral("A02NOSUCH"))) << outcome.errorText.toStdString();
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = '001.002'")), 0);
}

TEST_F(ExportFixture, RefusesWhatCannotMakeAPackage)
{
    struct Case
    {
        const char *label;
        TFullExportRequest request;
        QString message;
    };
    // Each request differs from a valid one in a single field.
    TFullExportRequest noFolder = Request(u'0', kEducation, kEducationName);
    noFolder.outputFolder.clear();
    TFullExportRequest noName = Request(u'0', kEducation, QString());
    TFullExportRequest badMode = Request(u'5', kEducation, kEducationName);
    TFullExportRequest badCode = Request(u'0', QStringLiteral("../001"), kEducationName);
    TFullExportRequest unknownOrg = Request(u'0', QStringLiteral("009"), kEducationName);
    const Case cases[] = {
        {"no folder", noFolder, QStringLiteral("请选择保存路径！")},
        {"no name", noName, QStringLiteral("当前库中没有数据！")},
        {"other mode", badMode, QStringLiteral("未知的数据包类型")},
        {"code with a separator", badCode, QStringLiteral("组织代码不能用作文件夹名")},
        {"organisation not in the database", unknownOrg, QStringLiteral("当前库中没有组织009")},
    };
    for (const Case &c : cases) {
        const TFullExportOutcome outcome = Export(c.request);
        EXPECT_FALSE(outcome.ok) << c.label;
        // startsWith is used because the message may carry more after it, for example the unknown
        // code 009.
        EXPECT_TRUE(outcome.errorText.startsWith(c.message)) << c.label << ": " << outcome.errorText.toStdString();
        // Every refusal must come before anything is written to the output folder.
        EXPECT_TRUE(OutputFiles().isEmpty()) << c.label;
    }
}

// The package's payload (every entry's header and bytes, in order) is what packing the same
// files from a folder gives: the data files made in memory and packed apart take exactly the
// places the packer gives the files of a folder, among the photos copied beside them.
TEST_F(ExportFixture, ThePackageHoldsWhatPackingItsOwnFilesFromAFolderGives)
{
    // Mode 1 for county 001 with photos, so the seeded pictures sit among the data files.
    const TFullExportOutcome outcome = Export(Request(u'1', QStringLiteral("001"), QStringLiteral("中共青石县委员会")));
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    const QString folder = Unpack(outcome.packagePath);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("001/002/org.jpg")));
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("001/002/001/MemberPic/QS@0007.jpg")));
    RecordingPrompter prompter;
    const QString repacked = path(QStringLiteral("repacked.sue"));
    ASSERT_TRUE(TFileCompress(prompter).CompressFolder(folder, repacked, kPackArchiveLevel, true, ArchivePassword()));
    // Only the payloads are compared, so archive bytes outside the entries may differ between the
    // two files.
    const QByteArray packagePayload = ArchiveTest::payload(ReadFile(outcome.packagePath));
    ASSERT_FALSE(packagePayload.isEmpty());
    EXPECT_TRUE(packagePayload == ArchiveTest::payload(ReadFile(repacked)));
}
