// Choosing a package: its type, the eight checks in their order, and the content a package may
// bring (names, organisations, version), each refused before anything changes.
#include "tests/packages/receive/ReceiveRun.h"
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/GbkText.h"
#include "common/SqlQuery.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/CaseName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every test here opens the one shared test database under the same connection name, so any change
// a case needs is made inside a transaction and rolled back rather than left for the next test.
QSqlDatabase Shared()
{
    return TestDatabase::open(u"receive-checks"_s, TestDatabase::sharedName());
}

// One row of the check table: the package's type, organisation and index version, the organisation
// the receiving user logs in with, SQL that shapes the database first, whether the organisation
// folder is moved away, and the message expected from the first failing check. The two cases that
// expect the empty-database outcomes pass an empty login.
struct CheckCase
{
    const char *label;
    QString type;
    QString org;
    QString version;
    QString login;
    QString setUp;    // SQL run first (inside a transaction rolled back afterwards)
    // When set, the package's organisation folder is renamed before packing. The incremental cases
    // set it too, and the current-version case still passes, so only the other types are held to
    // that folder.
    bool dropOrgFolder;
    QString message;  // empty: every check passes
};

class PackageChecks : public ::testing::TestWithParam<CheckCase>
{
protected:
    void SetUp() override { REQUIRE_TEST_DATABASE(); }
};

// The package is built and chosen first, because PackageCheckMessage works on a chosen package.
// The case's SQL then runs inside a transaction and the checks see that state. The rollback comes
// before the comparison, so the shared database is the same for the next case even when this one
// fails.
TEST_P(PackageChecks, FirstFailingCheckSaysItsMessage)
{
    const CheckCase &c = GetParam();
    QSqlDatabase db = Shared();
    QTemporaryDir out;
    TestPackage shape;
    shape.Type = c.type;
    shape.OrgCode = c.org;
    shape.Version = c.version;
    shape.Tables = {u"A01"_s, u"D01"_s};
    // The rename runs in the Edit hook on the written folder, just before it is packed, so the
    // archive lacks the organisation folder that the second check asks for.
    if (c.dropOrgFolder)
        shape.Edit = [org = c.org](const QString &folder) { QDir(folder).rename(org, u"elsewhere"_s); };
    const QString archive = out.filePath(u"p.sue"_s);
    ASSERT_TRUE(BuildPackage(db, shape, archive));
    RecordingPrompter prompter;
    const auto package = ChooseArchive(archive, prompter);
    // A refused choice stops the test here and shows the prompts it raised, so a check case never
    // runs on a package that could not be chosen.
    ASSERT_TRUE(package) << prompter.texts().join(u" "_s).toStdString();
    ASSERT_TRUE(db.transaction());
    if (!c.setUp.isEmpty())
        Sql::Exec(db, c.setUp);
    // Answers the message of the first failing check, or an empty text when every check passes, as
    // the last cases of the table expect.
    const QString message = PackageCheckMessage(*package, db, c.login);
    db.rollback();
    EXPECT_EQ(message.toStdString(), c.message.toStdString());
}

// The cases follow the order of the checks. A transfer package is refused by its type; then come
// the missing organisation folder and an upload into an empty database. An upload whose superior
// is absent is made by setting USEFUL to '1' on the login organisation 001. A return is refused
// when organisations exist. Last come the incremental version, the login branch and the stored
// version: with 7 in the package, a stored 8 or no row at all is refused, and a stored 7 passes.
INSTANTIATE_TEST_SUITE_P(
    EightChecks, PackageChecks,
    ::testing::Values(
        CheckCase{"transfer_package", u"2"_s, u"001.002"_s, u"7"_s, u"001"_s, {}, false,
                  u"您所选择的是整建制转出包，无法在此进行信息接收！"_s},
        CheckCase{"organisation_folder_missing", u"0"_s, u"001.002"_s, u"7"_s, u"001"_s, {}, true,
                  u"缺少文件夹：您选择的文件相同路径下必须存在【001.002】文件夹。"_s},
        CheckCase{"upload_into_empty_database", u"0"_s, u"001.002"_s, u"7"_s, {}, {}, false,
                  u"空库无法接收上报信息,必须有该上报单位的上级组织才可以接收"_s},
        CheckCase{"upload_without_superior", u"0"_s, u"001.002"_s, u"7"_s, u"001"_s,
                  u"UPDATE D01 SET USEFUL = '1' WHERE D0107 = '001'"_s, false,
                  u"库中不存在该组织的上级组织，不能进行接收"_s},
        CheckCase{"return_into_database_with_organisation", u"1"_s, u"001.002"_s, u"7"_s, u"001"_s, {}, false,
                  u"接收返还信息时，必须为空库。"_s},
        CheckCase{"incremental_without_version", u"5"_s, u"001.002"_s, {}, u"001"_s, {}, true,
                  u"当前数据包版本不正确，请用最新的数据包"_s},
        CheckCase{"incremental_from_another_branch", u"5"_s, u"001.002"_s, u"7"_s, u"001.001"_s, {}, true,
                  u"党组织编码不匹配。"_s},
        CheckCase{"incremental_without_version_row", u"5"_s, u"001.002"_s, u"7"_s, u"001"_s,
                  u"DELETE FROM INCREMENTVERSION"_s, true,
                  u"上报增量数据包与库中数据版本不一致,请进行全库上报接收。"_s},
        CheckCase{"incremental_one_version_behind", u"5"_s, u"001.002"_s, u"7"_s, u"001"_s,
                  u"DELETE FROM INCREMENTVERSION; INSERT INTO INCREMENTVERSION VALUES ('001.002', 8)"_s, true,
                  u"上报增量数据包与库中数据版本不一致,请进行全库上报接收。"_s},
        CheckCase{"incremental_current_version", u"5"_s, u"001.002"_s, u"7"_s, u"001"_s,
                  u"DELETE FROM INCREMENTVERSION; INSERT INTO INCREMENTVERSION VALUES ('001.002', 7)"_s, true, {}},
        CheckCase{"upload_with_superior", u"0"_s, u"001.002"_s, u"7"_s, u"001"_s, {}, false, {}},
        CheckCase{"return_into_empty_database", u"1"_s, u"001.002"_s, u"7"_s, {}, {}, false, {}}),
    [](const ::testing::TestParamInfo<CheckCase> &testCase) { return CaseName(testCase.param.label); });

class ChoosingPackages : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_TEST_DATABASE(); }
};

// Each receivable type maps to its caption and temporary suffix, and the suffix's case differs by
// type: type 0 gives _TMP, types 2 and 5 give _tmp, and type 1 gives none. A type 3 package is
// written just as well, but ChooseArchive refuses it with exactly one prompt.
TEST_F(ChoosingPackages, TypesGiveCaptionAndTempSuffixAndAnUnknownTypeIsRefused)
{
    QSqlDatabase db = Shared();
    QTemporaryDir out;
    const QList<std::tuple<QString, QString, QString>> types = {
        {u"0"_s, u"信息上报"_s, u"_TMP"_s}, {u"1"_s, u"信息返还"_s, u""_s},
        {u"2"_s, u"整建制转出"_s, u"_tmp"_s}, {u"5"_s, u"增量上报"_s, u"_tmp"_s}};
    for (const auto &[type, caption, suffix] : types) {
        TestPackage shape;
        shape.Type = type;
        shape.OrgCode = u"001.002"_s;
        shape.Tables = {u"D01"_s};
        const QString archive = out.filePath(type + u".sue"_s);
        ASSERT_TRUE(BuildPackage(db, shape, archive));
        RecordingPrompter prompter;
        const auto package = ChooseArchive(archive, prompter);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->Caption, caption);
        EXPECT_EQ(package->TempSuffix, suffix);
        EXPECT_EQ(package->OrgCode, u"001.002"_s);
        EXPECT_EQ(package->Version, u"7"_s);
        EXPECT_TRUE(prompter.isEmpty());
    }
    TestPackage odd;
    odd.Type = u"3"_s;
    odd.OrgCode = u"001.002"_s;
    odd.Tables = {u"D01"_s};
    ASSERT_TRUE(BuildPackage(db, odd, out.filePath(u"odd.sue"_s)));
    RecordingPrompter prompter;
    EXPECT_FALSE(ChooseArchive(out.filePath(u"odd.sue"_s), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"数据包类型有误！"_s});
}

// A collection package has no index of its own. The chosen package takes type 9, and it reads its
// name, code, out time and person count from the lines of info.txt in that order. It is unpacked
// into a work folder outside the package's own folder, and that folder lasts only as long as the
// chosen package, which the inner block ends.
TEST_F(ChoosingPackages, InfoTextMakesACollectionPackageAndTheWorkFolderGoesWithTheChoice)
{
    QTemporaryDir out;
    const QString folder = out.filePath(u"cj"_s);
    QDir().mkpath(folder + u"/001.002"_s);
    QFile data(folder + u"/001.002/data.xml"_s);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    QFile info(folder + u"/info.txt"_s);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // GBK text with CRLF line ends, in the order the fields are read back: name, code, time,
    // count.
    info.write(GbkText::encode(u"中共教育局委员会\r\n001.002\r\n20261213\r\n25\r\n"_s));
    info.close();
    RecordingPrompter prompter;
    // Packed with the password that ArchivePassword derives from the test ini file, which
    // ChooseArchive can then open.
    ASSERT_TRUE(PackArchive(folder, out.filePath(u"p.cj"_s), ArchivePassword(TestDatabase::iniPath()), prompter));
    QString work;
    {
        const auto package = ChooseArchive(out.filePath(u"p.cj"_s), prompter);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->Type, u"9"_s);
        EXPECT_EQ(package->Caption, u"采集上报"_s);
        EXPECT_EQ(package->OrgName, u"中共教育局委员会"_s);
        EXPECT_EQ(package->OrgCode, u"001.002"_s);
        EXPECT_EQ(package->OutTime, u"20261213"_s);
        EXPECT_EQ(package->PersonCount, u"25"_s);
        // With no data index there is nothing to read rows from, so the package has no reader.
        EXPECT_EQ(package->Reader(), nullptr);
        work = package->WorkFolder();
        // WorkFolder is joined straight to the code, so it ends in a separator; the organisation
        // folder was unpacked there.
        EXPECT_TRUE(QFileInfo(work + u"001.002"_s).isDir());
        EXPECT_FALSE(work.startsWith(out.path())) << "the package's own folder is not the working folder";
    }
    // Once the block has ended, the chosen package is gone, and its work folder with it.
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Without info.txt, a .cj archive is not taken for a collection package. Read as a full package it
// has no info.xml, and the choice fails with only the read-failure prompt.
TEST_F(ChoosingPackages, ACjArchiveWithoutInfoTextIsReadAsAFullPackageAndFails)
{
    QTemporaryDir out;
    const QString folder = out.filePath(u"cj"_s);
    QDir().mkpath(folder + u"/001.002"_s);
    RecordingPrompter prompter;
    ASSERT_TRUE(PackArchive(folder, out.filePath(u"p.cj"_s), ArchivePassword(TestDatabase::iniPath()), prompter));
    EXPECT_FALSE(ChooseArchive(out.filePath(u"p.cj"_s), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"文件读取失败！"_s});
}

// Hostile content: the index names what may not reach SQL text or the file system.
struct ContentCase
{
    const char *label;
    // Bytes replaced in the written info.xml before packing; an empty 'from' leaves the index as
    // the writer made it.
    QByteArray from;
    QByteArray to;
    QString version;
    QString message;
};

class PackageContent : public ::testing::TestWithParam<ContentCase>
{
protected:
    void SetUp() override { REQUIRE_TEST_DATABASE(); }
};

// The package holds A01, A02 and D01 and is edited only in its index. ChooseArchive still accepts
// it, so any refusal comes from PackageContentMessage, which answers an empty text when the
// content may be received.
TEST_P(PackageContent, IsRefusedWithAClearMessage)
{
    const ContentCase &c = GetParam();
    QSqlDatabase db = Shared();
    QTemporaryDir out;
    TestPackage shape;
    shape.OrgCode = u"001.002"_s;
    shape.Version = c.version;
    shape.Tables = {u"A01"_s, u"A02"_s, u"D01"_s};
    if (!c.from.isEmpty())
        shape.Edit = [c](const QString &folder) { EditFile(folder + u"info.xml"_s, c.from, c.to); };
    ASSERT_TRUE(BuildPackage(db, shape, out.filePath(u"p.sue"_s)));
    RecordingPrompter prompter;
    const auto package = ChooseArchive(out.filePath(u"p.sue"_s), prompter);
    ASSERT_TRUE(package);
    EXPECT_EQ(PackageContentMessage(*package, db).toStdString(), c.message.toStdString());
}

// Both an ordinary version and an empty one pass. The index edits hit the byte patterns the writer
// puts in info.xml: a table entry, a column element and an organisation attribute. PLATUSER is
// refused as not a business table, 001.001.001 as lying outside 001.002, and a code with '/' and
// '..' as malformed.
INSTANTIATE_TEST_SUITE_P(
    Hostile, PackageContent,
    ::testing::Values(
        ContentCase{"sound", {}, {}, u"7"_s, {}},
        ContentCase{"empty_version", {}, {}, {}, {}},
        ContentCase{"version_that_is_sql", {}, {}, u"1); DELETE FROM A01; --"_s,
                    u"数据包的版本号【1); DELETE FROM A01; --】不是数字，不能接收。"_s},
        ContentCase{"table_name_that_is_sql", "<t n=\"A02\"", "<t n=\"A02;DROP TABLE A01\"", u"7"_s,
                    u"数据包中的表【A02;DROP TABLE A01】不是本系统的业务表，不能接收。"_s},
        ContentCase{"table_outside_the_model", "<t n=\"A02\"", "<t n=\"PLATUSER\"", u"7"_s,
                    u"数据包中的表【PLATUSER】不是本系统的业务表，不能接收。"_s},
        ContentCase{"column_name_that_is_sql", "<f>a0101</f>", "<f>a0101) SELECT 1; --</f>", u"7"_s,
                    u"数据包中表【A01】的列名【a0101) SELECT 1; --】不正确，不能接收。"_s},
        ContentCase{"organisation_outside_the_package_organisation", "orgcode=\"001.002.001\"",
                    "orgcode=\"001.001.001\"", u"7"_s,
                    u"数据包中的党组织【001.001.001】不在【001.002】之下，不能接收。"_s},
        ContentCase{"organisation_code_that_climbs", "orgcode=\"001.002.001\"", "orgcode=\"001.002.../..\"",
                    u"7"_s, u"数据包中的党组织编码【001.002.../..】格式不正确，不能接收。"_s}),
    [](const ::testing::TestParamInfo<ContentCase> &testCase) { return CaseName(testCase.param.label); });

// A column that the live A01 lacks does not refuse the package. SkippedColumns lists it as
// table.column and keeps the package's lower-case spelling.
TEST_F(ChoosingPackages, AColumnTheLiveTableLacksIsListedAndNotRefused)
{
    QSqlDatabase db = Shared();
    QTemporaryDir out;
    TestPackage shape;
    shape.OrgCode = u"001.002"_s;
    shape.Tables = {u"A01"_s, u"D01"_s};
    shape.Edit = [](const QString &folder) { EditFile(folder + u"info.xml"_s, "<f>a0104</f>", "<f>a0104x</f>"); };
    ASSERT_TRUE(BuildPackage(db, shape, out.filePath(u"p.sue"_s)));
    RecordingPrompter prompter;
    const auto package = ChooseArchive(out.filePath(u"p.sue"_s), prompter);
    ASSERT_TRUE(package);
    EXPECT_EQ(PackageContentMessage(*package, db), QString());
    EXPECT_EQ(SkippedColumns(*package, db), QStringList{u"A01.a0104x"_s});
}

TEST(OrganisationCodes, WellFormedAndSubtree)
{
    EXPECT_TRUE(IsWellFormedOrgCode(u"001"_s));
    EXPECT_TRUE(IsWellFormedOrgCode(u"001.00A.999"_s));
    for (const QString &bad : {u""_s, u"01"_s, u"001."_s, u".001"_s, u"001..002"_s, u"001.0020"_s, u"001/002"_s,
                               u"001.../.."_s, u"00%"_s, u"001.00_"_s})
        EXPECT_FALSE(IsWellFormedOrgCode(bad)) << bad.toStdString();
    EXPECT_TRUE(IsInSubtree(u"001.002"_s, u"001.002"_s));
    EXPECT_TRUE(IsInSubtree(u"001.002.003"_s, u"001.002"_s));
    EXPECT_FALSE(IsInSubtree(u"001.001.002.003"_s, u"001.002.003"_s));
    EXPECT_FALSE(IsInSubtree(u"001.0021"_s, u"001.002"_s));
}

} // namespace
