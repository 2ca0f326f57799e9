/*
 * Tests TPackageInfo, the manifest that travels with a package, and TPackageHelper, which joins a
 * manifest to its archive and takes them apart again. The manifest is saved as GBK XML with CR LF
 * line ends and loaded back by item position. Load and save failures reach the IPrompter as one
 * message starting with "错误：". A joined package is a 4-byte little-endian length, then the
 * manifest bytes, then the archive bytes. The tests check that joining leaves only the package,
 * that reading and extracting recover both parts, and that broken packages are refused without
 * leaving files behind.
 */
#include "tests/packages/datafile/DatafileTestSupport.h"
#include "packages/format/datafile/PackageHelper.h"
#include "packages/format/datafile/PackageInfo.h"

#include <QTemporaryDir>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

// Encodes the header a joined package starts with; for example, 23 becomes the bytes 17 00 00 00.
QByteArray lengthPrefix(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(length, bytes.data());
    return bytes;
}

// The lookup string holds &, < and >, which exercises escaping on save. The two table names are
// stored joined by '+'.
TPackageInfo distribution()
{
    TPackageInfo info;
    info.SetOrgName(QStringLiteral("中共测试委员会"));
    info.SetOrgCode(QStringLiteral("001"));
    info.SetDataType(QStringLiteral("信息体系结构"));
    info.SetSendDate(QStringLiteral("2024.01.02"));
    info.SetLookupString(QStringLiteral("A|A|党员&<x>|n|f|"));
    info.SetTables({QStringLiteral("OS_TABLE"), QStringLiteral("OS_FIELD")});
    return info;
}

} // namespace

// The saved bytes are compared exactly: item order, two-space indent, and empty items written as
// self-closed elements.
TEST(PackageInfo, WritesTheSeventeenItemsAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.xml"));
    TPackageInfo info = distribution();
    ASSERT_TRUE(info.SaveToFile(path));
    EXPECT_EQ(readBytes(path),
              gbkLines({u"<?xml version=\"1.0\" encoding=\"GBK\"?>"_s, u"<Root>"_s,
                        u"  <OrgName>中共测试委员会</OrgName>"_s, u"  <OrgCode>001</OrgCode>"_s,
                        u"  <DataType>信息体系结构</DataType>"_s,
                        u"  <TableNames>OS_TABLE+OS_FIELD</TableNames>"_s,
                        u"  <SendDate>2024.01.02</SendDate>"_s, u"  <ReportPeriod/>"_s, u"  <ItemCount/>"_s,
                        u"  <LookupString>A|A|党员&amp;&lt;x&gt;|n|f|</LookupString>"_s,
                        u"  <PartyMemberId/>"_s, u"  <PartyMemberName/>"_s, u"  <PartyMemberType/>"_s,
                        u"  <TransferDate/>"_s, u"  <Sex/>"_s, u"  <Born/>"_s, u"  <Native/>"_s, u"  <Nation/>"_s,
                        u"  <relationid/>"_s, u"</Root>"_s}));

    RecordingPrompter prompter;
    TPackageInfo read(&prompter);
    ASSERT_TRUE(read.LoadFromFile(path));
    // Every item is compared by index, and ItemName labels a failing item in the message.
    for (int i = 0; i < TPackageInfo::ItemTotal; ++i)
        EXPECT_EQ(read.Value(i), info.Value(i)) << TPackageInfo::ItemName(i).toStdString();
    EXPECT_EQ(read.Tables(), info.Tables());
    EXPECT_EQ(prompter.messages, QStringList());
}

// Items are taken by position; short, broken and missing files say "错误：" and keep what was
// read before the failure.
TEST(PackageInfo, LoadTakesItemsByPositionAndReportsFailures)
{
    // Builds a manifest with one element per name, in the given order. Each value is the name
    // followed by "值", except TableNames, which takes tables as given.
    auto items = [](const QStringList &names, const QString &tables) {
        QStringList lines = {u"<Root>"_s};
        for (const QString &name : names) {
            const QString value = name == QLatin1String("TableNames") ? tables : name + QStringLiteral("值");
            lines.append(QStringLiteral("<%1>%2</%1>").arg(name, value));
        }
        lines.append(u"</Root>"_s);
        return gbkLines(lines);
    };
    QStringList all;
    for (int i = 0; i < TPackageInfo::ItemTotal; ++i)
        all.append(TPackageInfo::ItemName(i));
    // Loading goes by position, not by element name. So after this swap the element named OrgCode
    // fills OrgName, which is what the "reordered" case expects.
    QStringList swapped = all;
    swapped.swapItemsAt(0, 1);

    struct Case
    {
        const char *name;
        QByteArray bytes; // null: no file
        bool loads;
        QString orgName, orgCode, relationId;
        QStringList tables;
    };
    // "three items" fails, yet OrgName and OrgCode already hold the file's values while relationid
    // and the tables keep "old". "no tables" shows that an empty TableNames empties the list.
    const QList<Case> cases = {
        {"in order", items(all, u"OS_TABLE+OS_FIELD"_s), true, u"OrgName值"_s, u"OrgCode值"_s, u"relationid值"_s, {u"OS_TABLE"_s, u"OS_FIELD"_s}},
        {"reordered", items(swapped, u"T1"_s), true, u"OrgCode值"_s, u"OrgName值"_s, u"relationid值"_s, {u"T1"_s}},
        {"no tables", items(all, u""_s), true, u"OrgName值"_s, u"OrgCode值"_s, u"relationid值"_s, {}},
        {"three items", items(all.mid(0, 3), u""_s), false, u"OrgName值"_s, u"OrgCode值"_s, u"old"_s, {u"old"_s}},
        {"not XML", QByteArray("\x01\x02"), false, u"old"_s, u"old"_s, u"old"_s, {u"old"_s}},
        {"missing", QByteArray(), false, u"old"_s, u"old"_s, u"old"_s, {u"old"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.xml"));
        if (!c.bytes.isNull())
            writeBytes(path, c.bytes);
        RecordingPrompter prompter;
        TPackageInfo info(&prompter);
        // Every item is preset to "old" so each case can see which values the load overwrote.
        for (int i = 0; i < TPackageInfo::ItemTotal; ++i)
            info.SetValue(i, QStringLiteral("old"));
        info.SetTables({QStringLiteral("old")});
        EXPECT_EQ(info.LoadFromFile(path), c.loads);
        EXPECT_EQ(info.OrgName(), c.orgName);
        EXPECT_EQ(info.OrgCode(), c.orgCode);
        EXPECT_EQ(info.RelationId(), c.relationId);
        EXPECT_EQ(info.Tables(), c.tables);
        // A successful load shows nothing; a failed one shows exactly one error.
        if (c.loads) {
            EXPECT_EQ(prompter.messages, QStringList());
        } else {
            ASSERT_EQ(prompter.messages.size(), 1);
            EXPECT_TRUE(prompter.messages.first().startsWith(QStringLiteral("错误：")));
        }
    }
}

// SaveToFile does not create the missing folder: it fails, reports once, and leaves the temporary
// folder empty.
TEST(PackageInfo, SaveFailureIsShownAndWritesNothing)
{
    QTemporaryDir dir;
    RecordingPrompter prompter;
    TPackageInfo info(&prompter);
    EXPECT_FALSE(info.SaveToFile(dir.filePath(QStringLiteral("missing/m.xml"))));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().startsWith(QStringLiteral("错误：")));
    EXPECT_EQ(filesBelow(dir.path()), QStringList());
}

// Only the last suffix of the final path component goes; a dot in a folder name is ignored, and a
// name with no dot is returned unchanged.
TEST(PackageHelper, BaseNameDropsTheExtensionOnly)
{
    EXPECT_EQ(TPackageHelper::BaseName(QStringLiteral("/x/pkg.rar")), QStringLiteral("/x/pkg"));
    EXPECT_EQ(TPackageHelper::BaseName(QStringLiteral("/x/a.b/pkg")), QStringLiteral("/x/a.b/pkg"));
    EXPECT_EQ(TPackageHelper::BaseName(QStringLiteral("/x/pkg.tar.rar")), QStringLiteral("/x/pkg.tar"));
    EXPECT_EQ(TPackageHelper::BaseName(QStringLiteral("pkg")), QStringLiteral("pkg"));
}

// 200000 non-text bytes serve as the archive, large enough that a copy cut short would show.
TEST(PackageHelper, JoinsAndSplitsAManifestHeadedPackage)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("中共_001_信息体系结构_2024.01.02"));
    QByteArray rar;
    for (int i = 0; i < 200000; ++i)
        rar.append(char(i * 7));
    writeBytes(base + QStringLiteral(".rar"), rar);
    TPackageInfo info = distribution();
    ASSERT_TRUE(info.SaveToFile(base + QStringLiteral(".xml")));
    const QByteArray manifest = readBytes(base + QStringLiteral(".xml"));

    // The .xml path is passed, and the .rar with the same base beside it receives the manifest.
    // Afterwards only the .rar remains, holding the length, the manifest and then the archive.
    ASSERT_TRUE(TPackageHelper::JoinManifest(base + QStringLiteral(".xml")));
    EXPECT_EQ(filesBelow(dir.path()), QStringList{QFileInfo(base).fileName() + QStringLiteral(".rar")});
    EXPECT_EQ(readBytes(base + QStringLiteral(".rar")), lengthPrefix(quint32(manifest.size())) + manifest + rar);

    TPackageInfo read;
    ASSERT_TRUE(TPackageHelper::ReadManifest(base + QStringLiteral(".rar"), read));
    EXPECT_EQ(read.DataType(), QStringLiteral("信息体系结构"));
    EXPECT_EQ(read.Tables(), info.Tables());
    // ExtractArchive writes the archive next to the package with "1" appended to the base name,
    // reports that path through archive, and leaves the package itself in place.
    QString archive;
    ASSERT_TRUE(TPackageHelper::ExtractArchive(base + QStringLiteral(".rar"), archive));
    EXPECT_EQ(archive, base + QStringLiteral("1.rar"));
    EXPECT_EQ(readBytes(archive), rar);
}

TEST(PackageHelper, JoinWithoutTheArchiveKeepsTheManifest)
{
    QTemporaryDir dir;
    const QString manifest = dir.filePath(QStringLiteral("p.xml"));
    writeBytes(manifest, "<Root/>");
    // With no .rar beside it, the join fails and the manifest stays where it was.
    EXPECT_FALSE(TPackageHelper::JoinManifest(manifest));
    EXPECT_EQ(filesBelow(dir.path()), QStringList{QStringLiteral("p.xml")});
}

// Short files and lengths that run past the end are refused without a crash and without
// leaving an archive file behind.
TEST(PackageHelper, BrokenPackagesAreRefused)
{
    // This manifest is 23 bytes long, so the "past the end" lengths below are 100 and 24.
    const QByteArray manifest = "<Root><OrgName/></Root>";
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The first two cases are too short to hold the 4-byte length. The others claim more bytes
    // than follow, including values that would be negative if read as a signed 32-bit number.
    const QList<Case> cases = {
        {"empty", QByteArray("")},
        {"three bytes", QByteArray("\x05\x00\x00", 3)},
        {"length past the end", lengthPrefix(100) + manifest},
        {"length one past the end", lengthPrefix(quint32(manifest.size() + 1)) + manifest},
        {"huge length", lengthPrefix(0xFFFFFFFFu) + manifest + QByteArray(1000, 'r')},
        {"negative as signed", lengthPrefix(0x80000000u) + manifest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("p.rar"));
        writeBytes(package, c.bytes);
        QString archive;
        EXPECT_FALSE(TPackageHelper::ExtractArchive(package, archive));
        TPackageInfo info;
        EXPECT_FALSE(TPackageHelper::ReadManifest(package, info));
        // A refused package leaves no partly written archive next to it.
        EXPECT_EQ(filesBelow(dir.path()), QStringList{QStringLiteral("p.rar")});
    }
    QString archive;
    TPackageInfo info;
    EXPECT_FALSE(TPackageHelper::ExtractArchive(QStringLiteral("/no/such/p.rar"), archive));
    EXPECT_FALSE(TPackageHelper::ReadManifest(QStringLiteral("/no/such/p.rar"), info));
}

// A manifest with nothing after it carries no archive to unpack.
TEST(PackageHelper, ManifestWithoutArchive)
{
    // The element names do not matter, since items are taken by position. ReadManifest succeeds
    // with ItemTotal items of "v". Because nothing follows the manifest, ExtractArchive refuses
    // and writes no file.
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("p.rar"));
    QByteArray manifest = "<Root>";
    for (int i = 0; i < TPackageInfo::ItemTotal; ++i)
        manifest += "<x>v</x>";
    manifest += "</Root>";
    writeBytes(package, lengthPrefix(quint32(manifest.size())) + manifest);
    TPackageInfo info;
    EXPECT_TRUE(TPackageHelper::ReadManifest(package, info));
    EXPECT_EQ(info.OrgName(), QStringLiteral("v"));
    QString archive;
    EXPECT_FALSE(TPackageHelper::ExtractArchive(package, archive));
    EXPECT_EQ(filesBelow(dir.path()), QStringList{QStringLiteral("p.rar")});
}
