// The predecessor receive and the leadership matching as a user meets them. With
// MARROWFIELD_SCREENSHOTS naming a folder (docs/screenshots/packages/), the two windows are also
// saved there as pictures; without it that test is skipped.

#include "tests/packages/predecessor/PredecessorFixture.h"

#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/gui/frm_Import.h"
#include "packages/gui/frm_ImportUnitMember.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace PredecessorFixture;

namespace {

// The windows are given no database handle. So the scratch database is opened under the shared
// connection name, and the session's login user is set to admin before any window is made.
class PredecessorWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(u"predecessor_gui"_s);
        ASSERT_TRUE(m_scratch->ok());
        m_db = TestDatabase::open(QString::fromLatin1(kSharedConnectionName), m_scratch->name());
        ASSERT_TRUE(m_db.isOpen());
        Sql::Open(m_db, u"SELECT PRO_CLEARINFO()"_s);
        for (const QString &table : {u"D03"_s, u"D30"_s, u"DV_STEP"_s, u"C04"_s, u"C03"_s, u"A02"_s})
            Sql::Exec(m_db, u"DELETE FROM "_s + table);
        Session().LoginUserId = u"admin"_s;
    }

    void TearDown() override
    {
        // The window asks the program to end after a receive; that request goes here.
        QCoreApplication::processEvents();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(kSharedConnectionName));
    }

    // Builds the county package under the next pkgN name; only the package type varies here.
    QString Package(const QString &type = u"信息返还"_s)
    {
        const QString base = u"pkg%1"_s.arg(++m_packages);
        EXPECT_TRUE(MakePackage(QStringLiteral(QZV_PROGRAM), m_dir.path(), base, County(), type));
        return m_dir.filePath(base + u".rar"_s);
    }

    // Returns an empty string when there is no row.
    QString Value(const QString &sql)
    {
        TAdoQuery query = Sql::Open(m_db, sql);
        query.first();
        return query.eof() ? QString() : query.value(0).toString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QSqlDatabase m_db;
    RecordingPrompter m_prompter;
    int m_packages = 0;
};

// An upload package is still read and listed, as one row for org 001 with a generation-time
// column. However, the refusal message is shown and OK stays disabled.
TEST_F(PredecessorWindows, AnUploadPackageIsListedButNotAccepted)
{
    TfrmImport window(nullptr, &m_prompter);
    EXPECT_EQ(window.windowTitle(), u"接收《Ashgrove》信息"_s);
    window.ChooseFile(Package(u"信息上报"_s));
    EXPECT_EQ(m_prompter.last().text, u"【信息接收】功能只能接收信息返还信息或组织数据返还"_s);
    EXPECT_FALSE(FindControl<QPushButton>(window, "btnOK").isEnabled());
    auto &list = FindControl<QTreeWidget>(window, "lstShowPackageInfo");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(1), u"001"_s);
    EXPECT_EQ(list.headerItem()->text(3), u"生成时间"_s);
}

TEST_F(PredecessorWindows, ReceiveHandsTheAmbiguousLeaderToTheMatchingWindow)
{
    TfrmImport window(nullptr, &m_prompter);
    window.SetArchiver(QStringLiteral(QZV_PROGRAM));
    window.ChooseFile(Package());
    ASSERT_TRUE(FindControl<QPushButton>(window, "btnOK").isEnabled());
    // Starts at -1 so that a hook that is never called fails the check for 2 below.
    int offered = -1;
    // The hook stands in for the user in the matching dialog: it counts the offered lines, checks
    // M4 for 王五 of org 001 and confirms with btn1.
    window.SetMatchingHook([&](QDialog &dialog) {
        auto &matching = static_cast<TfrmImportUnitMember &>(dialog);
        offered = FindControl<QTreeWidget>(matching, "lv1").topLevelItemCount();
        EXPECT_TRUE(matching.CheckLine(u"001"_s, u"王五"_s, u"M4"_s));
        matching.btn1Click();
    });
    // One click runs the receive, the hook and the finish. Afterwards only M4 holds the position,
    // D30_TMP is gone and the session's org code is the root 001.
    window.btnOKClick();
    ASSERT_TRUE(window.Outcome().done()) << window.Outcome().error.toStdString();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Value(u"SELECT string_agg(D3004A, ',') FROM D30 WHERE D3004 = '王五'"_s), u"M4"_s);
    EXPECT_FALSE(Sql::LiveTableExists(m_db, u"D30_TMP"_s));
    EXPECT_EQ(Session().LoginOrgCode, u"001"_s);
}

TEST_F(PredecessorWindows, Screenshots)
{
    // Skipped unless a screenshot folder is set.
    REQUIRE_SCREENSHOT_FOLDER();
    TfrmImport window(nullptr, &m_prompter);
    window.SetArchiver(QStringLiteral(QZV_PROGRAM));
    window.ChooseFile(Package());
    Screenshots::Take(window, u"TfrmImport"_s);
    // The second picture is taken after M3 is checked, so the dialog shows a choice made; btn1
    // then lets the receive finish.
    window.SetMatchingHook([](QDialog &dialog) {
        auto &matching = static_cast<TfrmImportUnitMember &>(dialog);
        matching.CheckLine(u"001"_s, u"王五"_s, u"M3"_s);
        Screenshots::Take(matching, u"TfrmImportUnitMember"_s);
        matching.btn1Click();
    });
    window.btnOKClick();
}

} // namespace
