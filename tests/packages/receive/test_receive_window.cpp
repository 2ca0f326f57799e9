// The receive window: choosing lists the package and enables OK only when every check passes;
// OK receives incremental and collection packages too; on demand, pictures of the window, a
// check's message and the progress window mid-receive.
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/GbkText.h"
#include "common/Session.h"
#include "common/SqlQuery.h"
#include "common/gui/uProgressBar.h"
#include "metadata/StructureDBManager.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/gui/TfrmImportUpdata.h"
#include "packages/increment/IncrementExport.h"
#include "tests/support/FindControl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the window tests that need only the shared demo database. It opens that database
// under the program's connection name ADOConParty and builds small test packages into a folder
// that lives as long as the fixture.
class ReceiveWindow : public ::testing::Test
{
protected:
    // The session's login organisation and user are set here, after the connection is open and
    // before any test constructs a TfrmImportUpdata.
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        db = TestDatabase::open(u"ADOConParty"_s, TestDatabase::sharedName());
        Session().LoginOrgCode = u"001"_s;
        Session().LoginUserId = u"admin"_s;
    }
    // Builds an archive of the given package type for organisation 001.002 holding tables A01 and
    // D01. For example, type "0" gives 教育局0.sue in m_out. It uses EXPECT_TRUE rather than
    // ASSERT_TRUE because gtest's ASSERT macros can only be used in functions that return void,
    // and this one returns the path.
    QString Package(const QString &type)
    {
        TestPackage shape;
        shape.Type = type;
        shape.OrgCode = u"001.002"_s;
        shape.Tables = {u"A01"_s, u"D01"_s};
        const QString archive = m_out.filePath(u"教育局"_s + type + u".sue"_s);
        EXPECT_TRUE(BuildPackage(db, shape, archive));
        return archive;
    }

    // db stays open for the whole test. m_out is a QTemporaryDir, which removes itself and the
    // archives built into it when the fixture is destroyed.
    QSqlDatabase db;
    QTemporaryDir m_out;
};

TEST_F(ReceiveWindow, ChoosingListsThePackageAndEnablesOkOnlyWhenTheChecksPass)
{
    RecordingPrompter prompter;
    // The recording prompter takes the window's messages, so a test can read what a check said
    // instead of a dialog appearing.
    TfrmImportUpdata window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), u"信息接收"_s);
    // Controls are looked up by object name, and the addresses are kept so the later checks read
    // their live state after each ChooseFile.
    auto *ok = &FindControl<QPushButton>(window, "btnOK");
    auto *list = &FindControl<QTreeWidget>(window, "lstShowPackageInfo");
    auto *file = &FindControl<QLineEdit>(window, "edtSelectFile");
    EXPECT_EQ(list->headerItem()->text(0), u"包类型"_s);
    EXPECT_EQ(list->columnWidth(1), 140);

    // An upload package, type "0", passes every check against the shared database. It is listed as
    // 信息上报 with its organisation code in column 2.
    const QString upload = Package(u"0"_s);
    window.ChooseFile(upload);
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(ok->isEnabled());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), u"信息上报"_s);
    EXPECT_EQ(list->topLevelItem(0)->text(2), u"001.002"_s);
    // The file box shows the chosen path without its last four characters. For example,
    // ".../教育局0.sue" shows as ".../教育局0".
    EXPECT_EQ(file->text(), upload.chopped(4));

    // A return package, type "1", is refused because the shared database is not empty. It is still
    // listed, and it replaces the earlier listing, since the count stays at 1. So listing does not
    // depend on the checks, and only OK does.
    window.ChooseFile(Package(u"1"_s));
    EXPECT_EQ(prompter.texts(), QStringList{u"接收返还信息时，必须为空库。"_s});
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), u"信息返还"_s);
}

// Incremental and collection packages through the window, into a private copy of the demo
// county under the program's connection, with the web application's photo folder found through
// a registry file of the test's own.
class ReceiveWindowOwnReceivers : public ::testing::Test
{
protected:
    // Each test gets a scratch copy of the demo county reopened under ADOConParty. A .reg file
    // whose InstallLocation is m_dir/web is written, and it and a cache folder are announced
    // through environment variables. The photo folder path is derived from that install location.
    // An ASSERT failing here returns from SetUp early, leaving the later steps undone.
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        // Both the registry file and the photo folder live under m_dir, so nothing below works
        // without it.
        ASSERT_TRUE(m_dir.isValid());
        m_scratch = std::make_unique<TestDatabase::Scratch>(u"receive_window_own"_s);
        ASSERT_TRUE(m_scratch->ok());
        // database(name, false) returns the existing connection without opening it. It is closed
        // so the same name can be reopened onto the scratch copy.
        QSqlDatabase::database(u"ADOConParty"_s, false).close();
        db = TestDatabase::open(u"ADOConParty"_s, m_scratch->name());
        Session().LoginOrgCode = u"001"_s;
        Session().LoginUserId = u"admin"_s;
        // The file follows the .reg text layout with CRLF line endings. Its one value,
        // InstallLocation, is m_dir/web encoded as UTF-8.
        const QString registry = m_dir.filePath(u"registry.reg"_s);
        QFile file(registry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                    "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1]\r\n\"InstallLocation\"=\""
                    + m_dir.filePath(u"web"_s).toUtf8() + "\"\r\n"));
        file.close();
        // Held through unique_ptr so both variables stay set until the fixture is destroyed,
        // covering every window a test builds.
        m_registry = std::make_unique<ScopedEnvironment>("MARROWFIELD_REGISTRY", QFile::encodeName(registry));
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(u"cache"_s)));
        // photos is the install location plus qrlService/applications/qrlWeb.war/photo. The
        // collection test looks for the received picture under it.
        photos = m_dir.filePath(u"web/qrlService/applications/qrlWeb.war/photo"_s);
    }
    // The handle is closed and released before removeDatabase. Qt warns and keeps the connection
    // if a QSqlDatabase still refers to it when it is removed.
    void TearDown() override
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"ADOConParty"_s);
    }

    QString Value(const QString &sql)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0).toString() : u"<none>"_s;
    }

    // Chooses the package in the window and presses OK; answers whether the receive completed.
    bool ReceiveThroughWindow(const QString &archive, RecordingPrompter &prompter)
    {
        // The window exists only for this call, so each receive starts from a fresh window.
        TfrmImportUpdata window(nullptr, &prompter);
        window.ChooseFile(archive);
        auto &ok = FindControl<QPushButton>(window, "btnOK");
        // EXPECT, not ASSERT, because the helper returns bool. If OK is disabled,
        // QAbstractButton::click does nothing, and received() then reports the failure.
        EXPECT_TRUE(ok.isEnabled()) << prompter.texts().join(u" | "_s).toStdString();
        ok.click();
        return window.received();
    }

    // These three members are used directly by the tests. The private members are declared after
    // m_dir, so they are destroyed before it: the scratch copy and environment variables go while
    // the temporary folder still exists.
    QSqlDatabase db;
    QString photos;
    QTemporaryDir m_dir;

private:
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    std::unique_ptr<ScopedEnvironment> m_registry;
    std::unique_ptr<ScopedEnvironment> m_cache;
};

TEST_F(ReceiveWindowOwnReceivers, ReceivesAnIncrementalPackage)
{
    // The organisation's own change, exported; then the receiving side still has the old name
    // and knows the sender at the package's version.
    Sql::Exec(db, u"DELETE FROM increment"_s);
    // Only 001.002's version row and the whole increment queue are cleared, so the export sees
    // just the one change queued below.
    Sql::Exec(db, u"DELETE FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s);
    Sql::Exec(db, u"UPDATE A01 SET A0101 = '周文华（新）' WHERE A0000 = 'QS^0007'"_s);
    // Queues member QS^0007 of branch 001.002.001 as changed, with DELTAG '0', so the incremental
    // export carries its new name.
    Sql::Exec(db, u"INSERT INTO increment (INCTYPE, D0107, A0000, DELTAG) VALUES ('member', '001.002.001', 'QS^0007', '0')"_s);
    // The exporter needs the loaded table structure as well as the connection. A null result ends
    // the test.
    auto structure = TStructureDBManager(db).LoadStructure();
    ASSERT_TRUE(structure);
    RecordingPrompter prompter;
    RecordingProgressSink progress;
    TIncrementExport exporter(prompter, progress);
    TIncrementExportRequest request;
    request.orgCode = u"001.002"_s;
    request.orgName = u"中共青石县教育局委员会"_s;
    request.saveFolder = m_dir.filePath(u"out"_s);
    request.photoFolder = photos;
    request.archivePassword = ArchivePassword(TestDatabase::iniPath());
    // The save folder is created before the export runs.
    QDir().mkpath(request.saveFolder);
    ASSERT_TRUE(exporter.Run(request, db, *structure)) << prompter.texts().join(u" | "_s).toStdString();
    // After the export, the name is put back and the version row is set to the package's version.
    // The receive must then restore the new name from the package, and its version check sees a
    // sender it knows.
    Sql::Exec(db, u"UPDATE A01 SET A0101 = '周文华' WHERE A0000 = 'QS^0007'"_s);
    Sql::Exec(db, u"UPDATE INCREMENTVERSION SET IVERSION = :V WHERE D0107 = '001.002'"_s, {{u"V"_s, exporter.Version()}});

    prompter.clear();
    EXPECT_TRUE(ReceiveThroughWindow(exporter.PackagePath(), prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"接收成功"_s});
    EXPECT_EQ(Value(u"SELECT A0101 FROM A01 WHERE A0000 = 'QS^0007'"_s), u"周文华（新）"_s);
    // A successful receive advances the sender's version by one. For example, a package at version
    // 5 leaves IVERSION at 6.
    EXPECT_EQ(Value(u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s), QString::number(exporter.Version() + 1));
    // The newest 信息接收 log entry must record status 0 for this receive.
    EXPECT_EQ(Value(u"SELECT LOGSTATUS FROM LOGINFO WHERE LOGACTION = '信息接收' ORDER BY LOGTIME DESC LIMIT 1"_s), u"0"_s);

    // The same package again is one version behind: the window refuses it before OK.
    prompter.clear();
    // A second, fresh window is used. Its choose-time check now sees IVERSION one past the package
    // and disables OK, so nothing is received twice.
    TfrmImportUpdata window(nullptr, &prompter);
    window.ChooseFile(exporter.PackagePath());
    EXPECT_EQ(prompter.texts(), QStringList{u"上报增量数据包与库中数据版本不一致,请进行全库上报接收。"_s});
    EXPECT_FALSE(FindControl<QPushButton>(window, "btnOK").isEnabled());
}

// Builds a collection package by hand: a folder with a GBK info.txt, an ADO rowset A01.xml with
// one member, and that member's picture. The folder is packed with the ini's archive password into
// branch.cj.
TEST_F(ReceiveWindowOwnReceivers, ReceivesACollectionPackage)
{
    const QString folder = m_dir.filePath(u"cj"_s);
    QDir().mkpath(folder + u"/picture"_s);
    // The lambda returns void, which is why ASSERT_TRUE may be used inside it.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Four CRLF-terminated lines encoded as GBK, the second of which is the branch code
    // 001.001.001 that the new member belongs to.
    write(folder + u"/info.txt"_s, GbkText::encode(u"城关镇机关党支部\r\n001.001.001\r\n2013-03-10\r\n1\r\n"_s));
    // The rowset declares A0101, A0000 and A0160 and holds one row for CJ^WIN1 in 001.001.001.
    write(folder + u"/A01.xml"_s,
          "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
          " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
          "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
          "<s:AttributeType name='A0101'><s:datatype dt:type='string' dt:maxLength='50'/></s:AttributeType>"
          "<s:AttributeType name='A0000'><s:datatype dt:type='string' dt:maxLength='50'/></s:AttributeType>"
          "<s:AttributeType name='A0160'><s:datatype dt:type='string' dt:maxLength='70'/></s:AttributeType>"
          "</s:ElementType></s:Schema><rs:data><z:row A0101='采集新人' A0000='CJ^WIN1' A0160='001.001.001'/></rs:data></xml>");
    // The picture's file name has @ where the member's id has ^. Its bytes are plain text so the
    // copy can be compared exactly.
    write(folder + u"/picture/CJ@WIN1.jpg"_s, "photo of CJ^WIN1");
    RecordingPrompter prompter;
    const QString archive = m_dir.filePath(u"branch.cj"_s);
    ASSERT_TRUE(PackArchive(folder, archive, ArchivePassword(TestDatabase::iniPath()), prompter));

    prompter.clear();
    EXPECT_TRUE(ReceiveThroughWindow(archive, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"接收完成！"_s});
    EXPECT_EQ(Value(u"SELECT A0101 || '|' || A0160 FROM A01 WHERE A0000 = 'CJ^WIN1'"_s), u"采集新人|001.001.001"_s);
    // The picture arrives under photos in a folder per level of the member's branch code:
    // 001.001.001 becomes 001/001/001, then MemberPic.
    QFile photo(photos + u"/001/001/001/MemberPic/CJ@WIN1.jpg"_s);
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("photo of CJ^WIN1"));
}

// Uses the plain ReceiveWindow fixture, so the listed package comes from the shared database.
TEST_F(ReceiveWindow, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    RecordingPrompter prompter;
    TfrmImportUpdata window(nullptr, &prompter);
    window.ChooseFile(Package(u"0"_s));
    Screenshots::Take(window, u"receive-window"_s);

    // The message box is built directly with the same text the check raises in the first test,
    // since the window's own message goes to the prompter.
    QMessageBox message(QMessageBox::Information, u"提示"_s, u"接收返还信息时，必须为空库。"_s, QMessageBox::Ok);
    Screenshots::Take(message, u"receive-check-message"_s);

    // The progress window is shown as it would be mid-receive, with cancel visible and at step 7
    // of 18, rather than captured from a running receive.
    TFmProgressBar progress;
    progress.ShowCancel(true);
    progress.setRange(0, 18);
    progress.setValue(7);
    progress.setText(u"正在导入组织[中共县教育局第一支部委员会]..."_s);
    Screenshots::Take(progress, u"receive-progress"_s);
}

} // namespace
