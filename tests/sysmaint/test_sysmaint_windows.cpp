/*
 * Drives the fee start date window and the report usage window offscreen against a scratch
 * database copy. Controls are found by their object names, and a recording prompter stands in for
 * message boxes. The last test saves pictures of both windows, and only when a screenshot folder
 * is set.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "sysmaint/gui/TfrmFeeSet.h"
#include "sysmaint/gui/TfrmReportInfo.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The fee start date and report usage windows, offscreen, on a private copy of the demo county.

TEST(FeeSetWindow, ShowsAStoredDateOnlyAndConfirmingUntouchedStoresToday)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"feewin"_s);
    ASSERT_TRUE(scratch.ok());
    // feeconfig is cut down to two rows: a valid date for 001.001 and a non-date text for 001.002.
    // 001.004 has no row.
    scratch.exec(u"delete from feeconfig"_s);
    scratch.exec(u"insert into feeconfig values ('20150301', '001.001'), ('2015-3-1', '001.002')"_s);
    RecordingPrompter prompter;
    TfrmFeeSet window(nullptr, scratch.db(), &prompter);
    // No organisation is chosen yet, so no date shows, and pressing btn1 only prompts for a
    // choice.
    EXPECT_FALSE(window.DateShown());
    FindControl<QPushButton>(window, "btn1").click();
    EXPECT_EQ(prompter.texts(), QStringList{u"请选择要设置的单位"_s});

    // Only an organisation with a stored, readable date shows its date in dtp1. The one holding
    // '2015-3-1' and the one with no row show none, while edtOrgSet always takes the name just
    // given.
    const struct
    {
        const char *code;
        bool shown;
    } cases[] = {{"001.001", true}, {"001.002", false}, {"001.004", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        window.SetOrganisation(QString::fromLatin1(c.code), u"某单位"_s);
        EXPECT_EQ(window.DateShown(), c.shown);
        EXPECT_EQ(FindControl<QLineEdit>(window, "edtOrgSet").text(), u"某单位"_s);
        if (c.shown) {
            EXPECT_EQ(FindControl<QDateEdit>(window, "dtp1").date(), QDate(2015, 3, 1));
        }
    }

    // 001.002 shows no date, so confirming with btn1 stores what the untouched date control holds;
    // the checks below expect that to be today.
    window.SetOrganisation(u"001.002"_s, u"教育局"_s);
    prompter.clear();
    FindControl<QPushButton>(window, "btn1").click();
    EXPECT_EQ(prompter.texts(), QStringList{u"设置完成"_s});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
    // Today is bound as a parameter in the stored yyyyMMdd form, and every organisation in the
    // 001.002 subtree must carry it.
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate = :D"_s, {{u"D"_s, today}}),
              scratch.count(u"select count(*) from D01 where D0107 = '001.002' or D0107 like '001.002.%'"_s));
    // The neighbouring branch 001.001 keeps its own 20150301 row untouched.
    EXPECT_EQ(scratch.rows(u"select begindate from feeconfig where D0107 = '001.001'"_s), QStringList{u"20150301"_s});
}

TEST(ReportInfoWindow, ListsTheUsersAndDeletesEveryLineOfTheChosenOne)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"reportwin"_s);
    ASSERT_TRUE(scratch.ok());
    scratch.exec(u"delete from REPORT_LIMIT"_s);
    scratch.exec(u"insert into REPORT_LIMIT (USERID, IP, BEGINTIME, ENDTIME, LG, ZT, HZ) values "
                 "('admin', '127.0.0.1', '20240101', '20241231', '1', '0', '1'), "
                 "('zhangsan', '10.0.0.4', '20240101', '20240630', '0', '0', '1'), "
                 "('admin', '10.0.0.9', '20230101', '20231231', '0', '0', '0')"_s);
    RecordingPrompter prompter;
    TfrmReportInfo window(nullptr, scratch.db(), &prompter);
    window.show();
    auto &list = FindControl<QTreeView>(window, "lv1");
    QAbstractItemModel &model = *list.model();
    ASSERT_EQ(model.rowCount(), 3);
    // Column 4 holds the state text computed from the flags. Row 0 is expected to be the admin row
    // with lg set, which shows the editing state.
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), u"使用状态"_s);
    EXPECT_EQ(model.index(0, 4).data().toString(), u"正在录改报表"_s);

    FindControl<QPushButton>(window, "btn2").click(); // nothing selected: nothing happens
    EXPECT_EQ(model.rowCount(), 3);
    // Selecting the admin row and deleting removes both admin rows, which sit on two addresses,
    // from the list and from the table, leaving only zhangsan.
    list.setCurrentIndex(model.index(0, 0));
    FindControl<QPushButton>(window, "btn2").click();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), u"zhangsan"_s);
    EXPECT_EQ(scratch.rows(u"select USERID from REPORT_LIMIT"_s), QStringList{u"zhangsan"_s});
    // Deleting neither asks nor reports anything through the prompter.
    EXPECT_TRUE(prompter.isEmpty());
}

TEST(Screenshots, SystemMaintenanceWindows)
{
    // The screenshot check comes first, so a run without a screenshot folder skips here even where
    // a missing database would otherwise fail the test.
    REQUIRE_SCREENSHOT_FOLDER();
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"sysshots"_s);
    ASSERT_TRUE(scratch.ok());
    scratch.exec(u"delete from REPORT_LIMIT"_s);
    scratch.exec(u"insert into REPORT_LIMIT (USERID, IP, BEGINTIME, ENDTIME, LG, ZT, HZ) values "
                 "('admin', '127.0.0.1', '20240101', '20241231', '1', '0', '0'), "
                 "('zhangsan', '192.168.1.20', '20240101', '20240630', '0', '0', '1')"_s);
    RecordingPrompter prompter;
    TfrmFeeSet fee(nullptr, scratch.db(), &prompter);
    // An organisation is chosen so that the fee window's picture shows a name in its field.
    fee.SetOrganisation(u"001.001"_s, u"中共城关镇委员会"_s);
    Screenshots::Take(fee, u"TfrmFeeSet"_s);
    TfrmReportInfo report(nullptr, scratch.db(), &prompter);
    Screenshots::Take(report, u"TfrmReportInfo"_s);
}
