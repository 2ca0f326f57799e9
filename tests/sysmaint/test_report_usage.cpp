/*
 * Tests of the report-usage list: the state text chosen from the three flags, and loading and
 * deleting REPORT_LIMIT rows on a scratch copy of the database.
 */
#include "tests/metadata/ScratchConnection.h"

#include "sysmaint/ReportUsage.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The report-usage list and removing a user's entries.

TEST(ReportUsage, StateFollowsTheFirstFlagSet)
{
    // The cases give lg precedence over zt, and zt over hz. Empty flags read as unset, the same as
    // zeros, and fall through to the browsing state.
    const struct
    {
        const char *lg;
        const char *zt;
        const char *hz;
        const char *state;
    } cases[] = {
        {"1", "0", "1", "正在录改报表"}, {"1", "1", "1", "正在录改报表"}, {"0", "1", "1", "正在直统报表"},
        {"0", "0", "1", "正在汇总报表"}, {"0", "0", "0", "正在浏览报表"}, {"", "", "", "正在浏览报表"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReportUsageState(QString::fromLatin1(c.lg), QString::fromLatin1(c.zt), QString::fromLatin1(c.hz)),
                  QString::fromUtf8(c.state))
            << c.lg << c.zt << c.hz;
    }
}

TEST(ReportUsage, DeletingAUserRemovesEveryRowOfThatUserOnly)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"reportuse"_s);
    ASSERT_TRUE(scratch.ok());
    // Emptying the table first makes the loaded list exactly the three rows inserted here.
    scratch.exec(u"delete from REPORT_LIMIT"_s);
    // The quote in o'neil is doubled for SQL, and the same user on two addresses gives two rows.
    scratch.exec(u"insert into REPORT_LIMIT (USERID, IP, BEGINTIME, ENDTIME, LG, ZT, HZ) values "
                 "('o''neil', '10.0.0.2', '20240101', '20241231', '1', '0', '1'), "
                 "('o''neil', '10.0.0.3', '20230101', '20231231', '0', '0', '0'), "
                 "('zhang', '10.0.0.4', '20240101', '20240630', '0', '1', '0')"_s);
    const TReportUsage usage(scratch.db());
    const QList<TReportUser> users = usage.Load();
    QStringList lines;
    for (const TReportUser &u : users)
        lines.append(QStringList{u.UserId, u.Ip, u.BeginTime, u.EndTime, u.State}.join(QLatin1Char('|')));
    // Sorting makes the comparison independent of the order in which Load returns the rows.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{u"o'neil|10.0.0.2|20240101|20241231|正在录改报表"_s,
                                  u"o'neil|10.0.0.3|20230101|20231231|正在浏览报表"_s,
                                  u"zhang|10.0.0.4|20240101|20240630|正在直统报表"_s}));
    // Delete returns the number of rows removed: both o'neil rows, matched although the name is
    // passed with a bare quote, and zero for an unknown user.
    EXPECT_EQ(usage.Delete(u"o'neil"_s), 2);
    EXPECT_EQ(usage.Delete(u"nobody"_s), 0);
    EXPECT_EQ(scratch.rows(u"select USERID from REPORT_LIMIT"_s), QStringList{u"zhang"_s});
}
