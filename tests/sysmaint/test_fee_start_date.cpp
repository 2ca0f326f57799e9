/*
 * Tests of the fee start date: how stored texts are read back as dates, and how applying a date to
 * an organisation writes one row per organisation in its subtree. The first test needs no
 * database. The others skip or fail as REQUIRE_TEST_DATABASE decides when the test server is
 * absent. Each works on its own scratch copy, so its writes never reach the shared database.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "sysmaint/FeeStartDate.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Fee start dates on a private copy of the demo county.

TEST(FeeStartDate, StoredTextsReadAsDatesOnlyWhenTheyAreDates)
{
    // The cases accept only eight ASCII digits that form a real calendar day, with surrounding
    // spaces allowed: 20240229 is a leap day but 20230229 is not, and dashes, six digits, letters
    // and full-width digits all give no date.
    const struct
    {
        const char *stored;
        const char *date; // yyyy-MM-dd, null for no date
    } cases[] = {
        {"20240229", "2024-02-29"}, {" 20130101 ", "2013-01-01"}, {"20230229", nullptr},
        {"2023-01-01", nullptr},    {"202301", nullptr},          {"", nullptr},
        {"abcdefgh", nullptr},      {"２０２３０１０１", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<QDate> date = FeeDateFromText(QString::fromUtf8(c.stored));
        // ASSERT ends the whole loop at the first case that wrongly has or lacks a date, and
        // SCOPED_TRACE names that stored text.
        ASSERT_EQ(date.has_value(), c.date != nullptr);
        if (date) {
            EXPECT_EQ(date->toString(u"yyyy-MM-dd"_s), QString::fromLatin1(c.date));
        }
    }
}

TEST(FeeStartDate, AnOrganisationsDateCoversItsSubtreeAndNothingElse)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"feeset"_s);
    ASSERT_TRUE(scratch.ok());
    // A sibling whose code begins like the branch but is not below it.
    scratch.exec(u"insert into D01 (D0107, D0101, D0127) values ('001.0019', '相似代码', '001')"_s);
    RecordingPrompter prompter;
    TFeeStartDate fees(scratch.db(), prompter);
    // Applying the root code 001 reaches every organisation, so afterwards feeconfig holds one
    // 20100101 row per D01 row.
    ASSERT_TRUE(fees.Apply(u"001"_s, QDate(2010, 1, 1)));
    const int all = scratch.count(u"select count(*) from D01"_s);
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate='20100101'"_s), all);

    // The branch is matched by its own code or the prefix '001.001.', so the sibling 001.0019
    // inserted above, which starts with the same seven characters, keeps its 2010 date, as the
    // Read of 001.0019 below confirms.
    ASSERT_TRUE(fees.Apply(u"001.001"_s, QDate(2020, 5, 6)));
    EXPECT_EQ(prompter.texts(), (QStringList{u"设置完成"_s, u"设置完成"_s}));
    const int branch = scratch.count(u"select count(*) from D01 where D0107 = '001.001' or D0107 like '001.001.%'"_s);
    EXPECT_GT(branch, 1);
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate='20200506'"_s), branch);
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate='20200506' and not "
                            "(D0107 = '001.001' or D0107 like '001.001.%')"_s), 0);
    // Re-applying swaps the rows of the branch rather than adding new ones, so the total stays at
    // one row per organisation.
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig"_s), all);
    EXPECT_EQ(fees.Read(u"001.001"_s), QDate(2020, 5, 6));
    EXPECT_EQ(fees.Read(u"001.0019"_s), QDate(2010, 1, 1));

    // A stored text that is no date shows no date.
    scratch.exec(u"update feeconfig set begindate='2020-5-6' where D0107='001.001'"_s);
    // The non-date text written just above reads as no date, exactly like a code that has no row
    // at all.
    EXPECT_EQ(fees.Read(u"001.001"_s), std::nullopt);
    EXPECT_EQ(fees.Read(u"no such org"_s), std::nullopt);
}

TEST(FeeStartDate, RefusalAndFailureLeaveTheFormerDates)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"feefail"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    TFeeStartDate fees(scratch.db(), prompter);
    ASSERT_TRUE(fees.Apply(u"001"_s, QDate(2010, 1, 1)));
    // Clearing drops the success message of the setup, so the checks below see only what the
    // failing calls report.
    prompter.clear();

    // A code of a single space counts as no organisation chosen: Apply fails, and the only message
    // is the prompt to choose one.
    EXPECT_FALSE(fees.Apply(u" "_s, QDate(2011, 1, 1)));
    EXPECT_EQ(prompter.texts(), QStringList{u"请选择要设置的单位"_s});

    // The delete goes through, the insert is refused: the whole change is undone.
    scratch.exec(u"alter table feeconfig add constraint no_2011 check (begindate <> '20110101')"_s);
    prompter.clear();
    // One failure message and a non-empty LastError are expected. The count that follows shows
    // every organisation still holding 20100101, including those of 001.002, whose rows the
    // refused insert would have replaced.
    EXPECT_FALSE(fees.Apply(u"001.002"_s, QDate(2011, 1, 1)));
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_TRUE(prompter.last().text.startsWith(u"党费交纳初始日期设置失败"_s));
    EXPECT_FALSE(fees.LastError().isEmpty());
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate='20100101'"_s),
              scratch.count(u"select count(*) from D01"_s));
}
