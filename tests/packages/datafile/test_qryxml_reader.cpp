/*
 * Tests TQryXml in read mode, against the fixture package "written" and against small packages
 * built in temporary folders. The read path runs in order: Open reads info.xml (info values,
 * organisation records, table structure), SetOrgIndex picks an organisation, and OpenOrg or
 * OpenOrgAt loads that organisation's data file from OrgFolder. OpenTable then sets a cursor that
 * First, Eof, Next and Fields walk, and rowsOf gathers it as strings. Further tests cover
 * OrgPaths::orgFolder, SetPath, the refusal of operations of the other mode, and TStrDictionary's
 * ordering and lookup.
 */
#include "tests/packages/datafile/DatafileTestSupport.h"
#include "packages/format/datafile/OrgPaths.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/format/datafile/StrDictionary.h"

#include <QTemporaryDir>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Open reports the first text for missing, empty, non-XML, truncated, UTF-16, unclosed or
// oversized index files. It reports the second for well-formed XML whose sections are missing or
// misplaced.
const QString kFileReadFailed = QStringLiteral("文件读取失败！");
const QString kBadFormat = QStringLiteral("数据文件格式不正确！");

// All rows of the open table, each as its field values.
QList<QStringList> rowsOf(TQryXml &xml)
{
    QList<QStringList> rows;
    for (xml.First(); !xml.Eof(); xml.Next()) {
        QStringList row;
        for (int i = 0; i < xml.FieldCount(); ++i)
            row.append(xml.Fields(i)->AsString());
        rows.append(row);
    }
    return rows;
}

// Ends in "/", so OrgFolder results can be compared by plain concatenation.
QString written()
{
    return fixturePath(QStringLiteral("written/"));
}

} // namespace

TEST(QryXmlReader, ReadsAWrittenPackage)
{
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(written()));
    // A successful Open leaves ErrorText empty.
    EXPECT_EQ(xml.ErrorText(), QString());
    EXPECT_EQ(xml.PackageOrgCode(), QStringLiteral("001"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("ORGNAME")), QStringLiteral("中共测试委员会"));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("psncount")), QStringLiteral("3"));
    // An info key that is absent reads as an empty string, not as an error.
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outorglife")), QString());
    ASSERT_EQ(xml.TableCount(), 2);
    EXPECT_EQ(xml.TableName(0), QStringLiteral("A01"));
    EXPECT_EQ(xml.TableName(1), QStringLiteral("D01"));
    // An index past the last table gives an empty name.
    EXPECT_EQ(xml.TableName(2), QString());
    ASSERT_EQ(xml.OrgCount(), 2);

    xml.SetOrgIndex(0);
    EXPECT_EQ(xml.OrgCode(), QStringLiteral("001"));
    EXPECT_EQ(xml.OrgFolder(), written() + QStringLiteral("001/"));
    ASSERT_TRUE(xml.OpenOrg(QStringLiteral("data.xml")));
    // Table names match regardless of case: "a01" opens the A01 structure.
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("a01")));
    ASSERT_EQ(xml.FieldCount(), 5);
    // The index is zero-based, so a0160, the fourth column, reports 3.
    EXPECT_EQ(xml.FieldByName(QStringLiteral("a0160"))->Index(), 3);
    const QList<QStringList> members = {
        {u"m1"_s, u"张三 & <李四>"_s, u"1990-05-06"_s, u"001"_s, u"7"_s},
        {u"m2"_s, u""_s, u""_s, u"001"_s, u""_s}}; // NULL and '' both come back empty
    EXPECT_EQ(rowsOf(xml), members);
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("D01")));
    EXPECT_TRUE(xml.Eof()); // written as an empty <t/>

    // The D01 table opened above stays current across SetOrgIndex and OpenOrg.
    xml.SetOrgIndex(1);
    EXPECT_EQ(xml.OrgCode(), QStringLiteral("001.002"));
    EXPECT_EQ(xml.OrgName(), QStringLiteral("A&B<第二支部>'\""));
    EXPECT_EQ(xml.OrgFolder(), written() + QStringLiteral("001/002/"));
    ASSERT_TRUE(xml.OpenOrg(QStringLiteral("data.xml")));
    // The open table now reads this organisation's rows.
    EXPECT_EQ(rowsOf(xml), (QList<QStringList>{{u"001.002"_s, u"第二支部"_s}}));
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("A01")));
    EXPECT_EQ(rowsOf(xml), (QList<QStringList>{{u"m3"_s, u"it's \"quoted\""_s, u"2001-12-31"_s, u"001.002"_s, u"0"_s}}));

    // A failed OpenTable leaves no table current, with no fields and Eof true.
    EXPECT_FALSE(xml.OpenTable(QStringLiteral("A02")));
    EXPECT_EQ(xml.FieldCount(), 0);
    EXPECT_TRUE(xml.Eof());
    // A missing data file makes OpenOrg return false but leaves ErrorText empty.
    EXPECT_FALSE(xml.OpenOrg(QStringLiteral("missing.xml")));
    EXPECT_EQ(xml.ErrorText(), QString());
    // With no table current, Fields returns nullptr rather than a field.
    EXPECT_EQ(xml.Fields(0), nullptr);
    // A field built over nullptr reads as an empty string.
    EXPECT_EQ(TXmlField(QStringLiteral("x"), 0, nullptr).AsString(), QString());
}

// Files from other writers may spell names in any case; a data file may lack a table of the
// structure, and a row may hold fewer values than the structure has columns.
TEST(QryXmlReader, ToleratesCaseAndMissingParts)
{
    // Element names are written in mixed case, and the data file names its table "a01" while the
    // structure says A01.
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("info.xml")),
               gbkLines({u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s, u"<ROOT>"_s,
                         u"<STRU><T N=\"A01\"><F>A0000</F><F>A0101</F></T><t n=\"D01\"><f>D0107</f></t></STRU>"_s,
                         u"<Record><ORG ORGNAME=\"N\" ORGCODE=\"001\"/></Record>"_s,
                         u"<INFO><OrgCode>001</OrgCode></INFO>"_s, u"</ROOT>"_s}));
    writeBytes(dir.filePath(QStringLiteral("001/data.xml")),
               gbkLines({u"<Root><T N=\"a01\"><R><F>m1</F></R><r><f>m2</f><f>王</f><f>extra</f></r></T></Root>"_s}));
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(dir.path())); // a missing trailing "/" is added
    EXPECT_EQ(xml.GetInfo(QStringLiteral("orgcode")), QStringLiteral("001"));
    xml.SetOrgIndex(0);
    // Attributes count by position: the first is the code whatever it is called.
    EXPECT_EQ(xml.OrgCode(), QStringLiteral("N"));
    EXPECT_EQ(xml.OrgName(), QStringLiteral("001"));
    // ("N" is not below "001": what follows the first four characters is empty.)
    ASSERT_TRUE(xml.OpenOrg(QStringLiteral("data.xml")));
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("A01")));
    // Rows are fitted to the structure's two columns. m1's missing second value reads empty, and
    // m2's third value, "extra", is dropped.
    EXPECT_EQ(rowsOf(xml), (QList<QStringList>{{u"m1"_s, u""_s}, {u"m2"_s, u"王"_s}}));
    // D01 is in the structure but absent from the data file. It opens with the structure's one
    // field and no rows.
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("d01")));
    EXPECT_EQ(xml.FieldCount(), 1);
    EXPECT_TRUE(xml.Eof());
}

// Reading one table of many files walks each only as far as that table; a fault past it shows
// when another table of the file is opened, which walks the file whole as OpenOrg does.
TEST(QryXmlReader, OpenOrgAtWalksAFileOnlyUpToItsTable)
{
    // Each case places these fragments, with or without an XML fault, in one data file.
    const QByteArray members = "<t n=\"a01\"><r><f>m1</f><f>王</f></r></t>";
    const QByteArray orgs = "<t n=\"D01\"><r><f>001</f></r></t>";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool opensAt;                 // OpenOrgAt(…, "A01")
        QList<QStringList> a01;       // its rows then
        QList<QStringList> d01;       // D01's rows after that (the file walked whole)
        bool opens;                   // OpenOrg afterwards
    };
    const QList<QStringList> m1 = {{u"m1"_s, u"王"_s}};
    const QList<QStringList> org = {{u"001"_s}};
    // Take "a fault past the members": OpenOrgAt stops after A01 and succeeds. Opening D01 then
    // walks the whole file, meets the unclosed <x>, yields no D01 rows, and the later OpenOrg
    // fails. Take "no members and a fault": with no A01 the walk runs to the missing </root> and
    // fails. Take "members twice": the second A01 is ignored and the file has no D01.
    const QList<Case> cases = {
        {"members first", "<root>" + members + orgs + "</root>", true, m1, org, true},
        {"members last", "<root>" + orgs + members + "</root>", true, m1, org, true},
        {"a fault past the members", "<root>" + members + orgs + "<x></root>", true, m1, {}, false},
        {"a fault before the members", "<root>" + orgs + "<x></y>" + members + "</root>", false, {}, {}, false},
        {"no members", "<root>" + orgs + "</root>", true, {}, org, true},
        {"no members and a fault", "<root>" + orgs, false, {}, {}, false},
        {"members twice: the first counts", "<root>" + members + "<t n=\"A01\"><r><f>m2</f></r></t></root>", true, m1,
         {}, true},
    };
    // The index is written in lower case. Its structure gives A01 two fields and D01 one.
    const QByteArray index = gbkLines({u"<root><info><orgcode>001</orgcode></info>"_s,
                                       u"<record><org orgcode=\"001\" orgname=\"N\"/></record>"_s,
                                       u"<stru><t n=\"A01\"><f>A0000</f><f>A0101</f></t><t n=\"D01\"><f>D0107</f></t>"_s,
                                       u"</stru></root>"_s});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeBytes(dir.filePath(u"info.xml"_s), index);
        writeBytes(dir.filePath(u"001/data.xml"_s), gbkLines({QString::fromUtf8(c.bytes)}));
        TQryXml xml(false);
        ASSERT_TRUE(xml.Open(dir.path()));
        xml.SetOrgIndex(0);
        // A table is opened first, so the two checks after OpenOrgAt show that it drops the
        // current table, whether it succeeds or fails.
        ASSERT_TRUE(xml.OpenTable(u"D01"_s));
        EXPECT_EQ(xml.OpenOrgAt(u"data.xml"_s, u"A01"_s), c.opensAt);
        EXPECT_EQ(xml.FieldCount(), 0); // no table is current
        EXPECT_TRUE(xml.Eof());
        ASSERT_TRUE(xml.OpenTable(u"A01"_s));
        EXPECT_EQ(rowsOf(xml), c.a01);
        ASSERT_TRUE(xml.OpenTable(u"D01"_s));
        EXPECT_EQ(rowsOf(xml), c.d01);
        // After CloseTable, the checks below show that OpenOrg leaves no table current, whatever
        // it returns.
        xml.CloseTable();
        EXPECT_EQ(xml.OpenOrg(u"data.xml"_s), c.opens);
        EXPECT_EQ(xml.FieldCount(), 0);
        EXPECT_TRUE(xml.Eof());
    }
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(written()));
    xml.SetOrgIndex(0);
    // A missing data file makes OpenOrgAt fail as OpenOrg does.
    EXPECT_FALSE(xml.OpenOrgAt(u"missing.xml"_s, u"A01"_s));
}

TEST(QryXmlReader, OpenReportsUnreadableAndMalformedIndexFiles)
{
    const QByteArray written = readBytes(fixturePath(QStringLiteral("written/info.xml")));
    // 200000 nested elements follow the three sections. Left unclosed, they must make Open fail;
    // closed, in deepClosed, they must let it succeed.
    QByteArray deep = "<root><info/><record/><stru/>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    QByteArray deepClosed = deep;
    for (int i = 0; i < 200000; ++i)
        deepClosed += "</a>";
    deepClosed += "</root>";
    // Entity c would expand to 10 × 10 × 10 = 1000 copies of the letter in a, and d refers to an
    // outside file. The checks at the end of the loop hold orgcode under 100 characters and keep
    // the outside file's text out of orgname.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d SYSTEM \"file:///etc/passwd\">]>"
        "<root><info><orgcode>&c;</orgcode><orgname>&d;</orgname></info><record/><stru/></root>";
    struct Case
    {
        const char *name;
        QByteArray bytes; // null: no info.xml at all
        bool opens;
        QString error;
    };
    // The UTF-16 case takes 72 bytes: 36 characters of two bytes each, without the terminating
    // zero. Bytes that are not valid GBK still let Open succeed.
    const QList<Case> cases = {
        {"missing file", QByteArray(), false, kFileReadFailed},
        {"empty file", QByteArray(""), false, kFileReadFailed},
        {"not XML", QByteArray("PK\x03\x04 binary"), false, kFileReadFailed},
        {"truncated", written.left(written.size() / 2), false, kFileReadFailed},
        {"UTF-16", QByteArray::fromRawData(reinterpret_cast<const char *>(u"<root><info/><record/><stru/></root>"), 72), false, kFileReadFailed},
        {"no stru", gbkLines({u"<root>"_s, u"  <info/>"_s, u"  <record/>"_s, u"</root>"_s}), false, kBadFormat},
        {"stru too deep", QByteArray("<root><info/><record><stru/></record></root>"), false, kBadFormat},
        {"empty root", QByteArray("<root/>"), false, kBadFormat},
        {"deep nesting, unclosed", deep, false, kFileReadFailed},
        {"deep nesting", deepClosed, true, QString()},
        {"entities are not expanded", laughs, true, QString()},
        {"over 512 MiB", written, false, kFileReadFailed},
        {"bytes that are not GBK", QByteArray("<root><info><orgname>\x81\x20\xff</orgname></info><record/><stru/></root>"), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (!c.bytes.isNull())
            writeBytes(dir.filePath(QStringLiteral("info.xml")), c.bytes);
        // Writes the fixture first, then stretches it to 513 MiB, just past the 512 MiB limit.
        if (QByteArray(c.name) == "over 512 MiB") {
            QFile file(dir.filePath(QStringLiteral("info.xml")));
            ASSERT_TRUE(file.resize(qint64(513) * 1024 * 1024)); // sparse: nothing is written
        }
        TQryXml xml(false);
        EXPECT_EQ(xml.Open(dir.path() + QStringLiteral("/")), c.opens);
        EXPECT_EQ(xml.ErrorText(), c.error);
        // A failed Open leaves no tables and no organisations behind.
        if (!c.opens) {
            EXPECT_EQ(xml.TableCount(), 0);
            EXPECT_EQ(xml.OrgCount(), 0);
        }
        // Run for every case, these catch entity expansion and outside-file text, whatever Open
        // returned.
        EXPECT_LT(xml.GetInfo(QStringLiteral("orgcode")).size(), 100);
        EXPECT_EQ(xml.GetInfo(QStringLiteral("orgname")).contains(QStringLiteral("root:")), false);
    }
}

// Codes come from received packages: the package organisation's code names a folder, and one
// that would climb out of the package folder names none.
TEST(QryXmlReader, OrgFolderFollowsTheCodesAndStaysInsideThePackage)
{
    struct Case
    {
        QString packageOrg, org, folder;
    };
    // The folder is the package folder plus the package organisation's code, followed by the rest
    // of the code with its dots as separators. For example, "001" and "001.002" give
    // "/p/001/002/". The dots of "001./../.." all come out as separators, so no ".." segment is
    // left. A package code of "..", "." or one holding "/.." gives no folder at all.
    const QList<Case> cases = {
        {u"001"_s, u"001"_s, u"/p/001/"_s},
        {u"001"_s, u"001.002"_s, u"/p/001/002/"_s},
        {u"001"_s, u"001.002.003"_s, u"/p/001/002/003/"_s},
        {u"001.002.003"_s, u"001.002.003"_s, u"/p/001.002.003/"_s},
        {u"001.002.003"_s, u"001.002.003.004"_s, u"/p/001.002.003/004/"_s},
        {u"001"_s, u"001./../.."_s, u"/p/001////////"_s},
        {u".."_s, u".."_s, u""_s},
        {u"."_s, u"x"_s, u""_s},
        {u"a/../.."_s, u"a/../.."_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.packageOrg + QLatin1Char(' ') + c.org).toStdString());
        EXPECT_EQ(OrgPaths::orgFolder(QStringLiteral("/p/"), c.packageOrg, c.org), c.folder);
    }

    // The index names its organisation "..", and a data.xml sits one level above pkg. OrgFolder
    // must stay empty, and OpenOrg must not read that file.
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("pkg/info.xml")),
               "<root><info><orgcode>..</orgcode></info><record><org orgcode=\"..\" orgname=\"\"/></record>"
               "<stru><t n=\"A01\"><f>A0000</f></t></stru></root>");
    writeBytes(dir.filePath(QStringLiteral("data.xml")), "<root><t n=\"A01\"><r><f>stolen</f></r></t></root>");
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(dir.filePath(QStringLiteral("pkg/"))));
    xml.SetOrgIndex(0);
    EXPECT_EQ(xml.OrgFolder(), QString());
    EXPECT_FALSE(xml.OpenOrg(QStringLiteral("data.xml")));
    // The table still opens from the structure, with no rows.
    ASSERT_TRUE(xml.OpenTable(QStringLiteral("A01")));
    EXPECT_TRUE(xml.Eof());
}

TEST(QryXmlReader, SetPathTakesTheFolderOfAFile)
{
    struct Case
    {
        QString packageFile, photoFolder, packageFolder, photo;
    };
    // A path ending in "/" is kept as is. Otherwise the part after the last "/" is dropped, so
    // "/out/pkg" gives "/out/". A non-empty photo folder gains a trailing "/", and an empty one
    // stays empty.
    const QList<Case> cases = {
        {u"/out/pkg/"_s, u""_s, u"/out/pkg/"_s, u""_s},
        {u"/out/pkg/info.xml"_s, u""_s, u"/out/pkg/"_s, u""_s},
        {u"/out/pkg"_s, u"/photo"_s, u"/out/"_s, u"/photo/"_s},
        {u"/out/pkg/"_s, u"/photo/"_s, u"/out/pkg/"_s, u"/photo/"_s},
    };
    for (const Case &c : cases) {
        TQryXml xml(true);
        xml.SetPath(c.packageFile, c.photoFolder);
        EXPECT_EQ(xml.PackageFolder(), c.packageFolder);
        EXPECT_EQ(xml.PhotoFolder(), c.photo);
    }
}

// An operation of the other mode is refused with its message and changes nothing.
TEST(QryXmlReader, OperationsOfTheOtherModeAreRefused)
{
    struct Case
    {
        const char *name;
        bool writeMode;
        std::function<void(TQryXml &)> call;
        QString message;
    };
    // Read-mode objects get write operations, and the one write-mode object gets Open and OpenOrg.
    const QList<Case> cases = {
        {"SetPath", false, [](TQryXml &x) { x.SetPath(QStringLiteral("/elsewhere/"), QStringLiteral("/ph")); },
         QStringLiteral("当前模式为读模式，无法进行创建!")},
        {"AddOrg", false, [](TQryXml &x) { x.AddOrg(QStringLiteral("009"), QStringLiteral("n")); },
         QStringLiteral("当前为读模式，不能用于增加单位。")},
        {"SaveOrg", false, [](TQryXml &x) { EXPECT_FALSE(x.SaveOrg(QStringLiteral("data.xml"))); },
         QStringLiteral("当前为读模式，不能用于保存单位。")},
        {"SaveInfo", false, [](TQryXml &x) { EXPECT_FALSE(x.SaveInfo()); },
         QStringLiteral("当前模式为读模式，无法进行保存!")},
        {"Open", true, [](TQryXml &x) { EXPECT_FALSE(x.Open(written())); },
         QStringLiteral("当前模式为写模式，不能用于读取包文件！")},
        {"OpenOrg", true, [](TQryXml &x) { EXPECT_FALSE(x.OpenOrg(QStringLiteral("data.xml"))); },
         QStringLiteral("当前为写模式，不能用于读取数据。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TQryXml xml(c.writeMode);
        // Write mode is prepared with a package folder, an orgcode and one organisation. Read mode
        // opens the fixture and selects its second organisation.
        if (c.writeMode) {
            xml.SetPath(dir.path() + QStringLiteral("/"), QString());
            xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
            xml.AddOrg(QStringLiteral("001"), QStringLiteral("n"));
        } else {
            ASSERT_TRUE(xml.Open(written()));
            xml.SetOrgIndex(1);
        }
        // Saved so the checks after the refused call can show that nothing changed.
        const QString folder = xml.PackageFolder();
        const QString org = xml.OrgCode();
        const int orgs = xml.OrgCount();
        c.call(xml);
        EXPECT_EQ(xml.ErrorText(), c.message);
        EXPECT_EQ(xml.PackageFolder(), folder);
        // Empty in both modes: the refused SetPath must not take "/ph", and write mode set no
        // photo folder.
        EXPECT_EQ(xml.PhotoFolder(), QString());
        EXPECT_EQ(xml.OrgCode(), org);
        EXPECT_EQ(xml.OrgCount(), orgs);
        // In write mode this comes from the orgcode info value; in read mode, from the fixture.
        EXPECT_EQ(xml.PackageOrgCode(), QStringLiteral("001"));
        // No refused operation may write anything into the temporary folder.
        EXPECT_EQ(filesBelow(dir.path()), QStringList());
    }
}

TEST(StrDictionary, KeepsOrderAndFindsKeysWithoutRegardToCase)
{
    TStrDictionary paths;
    paths.Add(QStringLiteral("001.00A"), {QStringLiteral("001/00A"), QString()});
    // A key differing only in case is still added as a new item, so Count is 3.
    paths.Add(QStringLiteral("001.00a"), {QStringLiteral("second"), QString()});
    paths.Add(QStringLiteral("001.00A.001"), {QStringLiteral("001/00A/001"), QStringLiteral("001")});
    ASSERT_EQ(paths.Count(), 3);
    EXPECT_EQ(paths.Item(2).SubPath, QStringLiteral("001"));
    // The case-blind lookup finds the first of the two keys.
    EXPECT_EQ(paths.IndexOf(QStringLiteral("001.00a")), 0);
    // An index past the end gives an item with an empty FullPath.
    EXPECT_EQ(paths.Item(3).FullPath, QString());
    paths.Clear();
    EXPECT_EQ(paths.Count(), 0);
    EXPECT_EQ(paths.IndexOf(QStringLiteral("001.00A")), -1);
}
