/*
 * Tests CodeFrequence, the recent-use list kept in CODE_FREQUENCE for each table and demand. It
 * covers the text form of the use time, which slot RememberUse gives a new code, that a repeated
 * code only has its time renewed, and how a TOpenCodeItem filters the list and records into it.
 * Each database test works on a scratch copy of its own. Slots reads one list back as
 * "slot:code@time" lines ordered by slot.
 */
#include "tests/codes/CodeScratch.h"

#include "codes/CodeFrequence.h"

#include <QDate>
#include <QTime>

namespace {

// The time text has four digits of year and two each of month, day, hour, minute and second, then
// three of milliseconds: 4+2×5+3 = 17 digits.
QDateTime At(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, minute, 30, 250));
}

QStringList Slots(const CodeScratch &s, const QString &table, const QString &demand)
{
    QStringList lines;
    QSqlQuery query(s.db());
    // Ordering by position and then code keeps the lines in a fixed order for comparison.
    query.prepare(QStringLiteral("SELECT IPOSITION, CODE, USEDTIME FROM CODE_FREQUENCE "
                                 "WHERE TABLENAME = ? AND DEMANDS = ? ORDER BY IPOSITION, CODE"));
    query.addBindValue(table);
    query.addBindValue(demand);
    EXPECT_TRUE(query.exec());
    while (query.next())
        lines << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString() + QLatin1Char('@')
                     + query.value(2).toString();
    return lines;
}

} // namespace

TEST(CodeFrequence, UsedTimeIsSeventeenDigitsDownToTheMillisecond)
{
    EXPECT_EQ(CodeFrequence::UsedTimeText(At(5)), QStringLiteral("20260301090530250"));
}

TEST(CodeFrequence, ANewCodeTakesSlotZeroTheFirstGapOrTheOldestSlot)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_frequence_slots"));
    ASSERT_TRUE(s.ok());
    struct Case
    {
        const char *name;
        QList<int> used;
        int oldest; // the slot with the earliest time; -1: times rise with the slot
        int expected;
    };
    const QList<Case> cases = {
        {"empty list", {}, -1, 0},
        {"slot 0 free", {1, 2}, -1, 0},
        {"gap after 2", {0, 1, 2, 5}, -1, 3},
        {"full, oldest in 4", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, 4},
        {"full, all equally old", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString demand = QString::fromLatin1(c.name);
        for (int slot : c.used) {
            // With -2 every slot gets minute 0, so all times tie. Otherwise the oldest slot gets
            // minute 0 and the rest get 10+slot, so with -1, where no slot matches, times rise
            // with the slot. In "full, oldest in 4", slot 4 is at minute 0 and slot 0 at minute
            // 10, and the new use at minute 50 is later than all.
            const int minute = c.oldest == -2 ? 0 : (slot == c.oldest ? 0 : 10 + slot);
            QSqlQuery insert(s.db());
            // Values are positional: table, demand, code, name, use time and slot. Using the case
            // name as the demand gives each case its own list in the shared copy.
            insert.prepare(QStringLiteral("INSERT INTO CODE_FREQUENCE VALUES ('KZ27', ?, ?, ?, ?, ?)"));
            insert.addBindValue(demand);
            insert.addBindValue(QStringLiteral("C%1").arg(slot));
            insert.addBindValue(QStringLiteral("代码%1").arg(slot));
            insert.addBindValue(CodeFrequence::UsedTimeText(At(minute)));
            insert.addBindValue(slot);
            ASSERT_TRUE(insert.exec());
        }
        const int slot = CodeFrequence::RememberUse(s.db(), QStringLiteral("KZ27"), demand,
                                                    QStringLiteral("NEW"), QStringLiteral("新代码"), At(50));
        EXPECT_EQ(slot, c.expected);
        const QStringList rows = Slots(s, QStringLiteral("KZ27"), demand);
        // Below the cap, the list grows by one. A full list stays at the cap because the new code
        // takes over a slot.
        EXPECT_EQ(rows.size(), std::min<qsizetype>(c.used.size() + 1, CodeFrequence::kSlotCount));
        // Exactly one row holds NEW, in the expected slot, stamped with the minute-50 time. In the
        // tie case that is slot 0, the lowest.
        EXPECT_EQ(rows.filter(QStringLiteral(":NEW@")),
                  QStringList{QStringLiteral("%1:NEW@20260301095030250").arg(c.expected)});
    }
}

TEST(CodeFrequence, ARememberedCodeOnlyGetsTheNewTimeInItsOwnSlot)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_frequence_refresh"));
    ASSERT_TRUE(s.ok());
    const QString t = QStringLiteral("KZ27"), d = QStringLiteral("党内职务");
    EXPECT_EQ(CodeFrequence::RememberUse(s.db(), t, d, QStringLiteral("A"), QStringLiteral("甲"), At(1)), 0);
    EXPECT_EQ(CodeFrequence::RememberUse(s.db(), t, d, QStringLiteral("B"), QStringLiteral("乙"), At(2)), 1);
    // Using A again keeps slot 0 and takes the newer time, while B keeps slot 1 and its older
    // time.
    EXPECT_EQ(CodeFrequence::RememberUse(s.db(), t, d, QStringLiteral("A"), QStringLiteral("甲"), At(3)), 0);
    EXPECT_EQ(Slots(s, t, d), (QStringList{QStringLiteral("0:A@20260301090330250"),
                                           QStringLiteral("1:B@20260301090230250")}));
    // Other demands and tables keep lists of their own.
    EXPECT_EQ(CodeFrequence::RememberUse(s.db(), t, QStringLiteral("单位职务"), QStringLiteral("A"),
                                         QStringLiteral("甲"), At(4)), 0);
}

TEST(CodeFrequence, TheListOffersOnlyChoosableCodesStillInTheSetInSlotOrder)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_frequence_list"));
    ASSERT_TRUE(s.ok());
    // G is a grouping code (leaf "0"), and A, B and C are choosable codes under it.
    s.makeCodeTable(QStringLiteral("KZF1"), {QStringLiteral("G||分组|0|1"), QStringLiteral("A|G|甲|1|2"),
                                             QStringLiteral("B|G|乙|1|3"), QStringLiteral("C|G|丙|1|4")});
    const QString t = QStringLiteral("KZF1");
    // These calls pass no time, so whatever default RememberUse takes applies. The static call
    // records G as well, without a leaf check.
    for (const char *code : {"B", "G", "A", "C"})
        CodeFrequence::RememberUse(s.db(), t, QString(), QString::fromLatin1(code),
                                   QStringLiteral("名") + QString::fromLatin1(code));
    // C is removed from the set after it was remembered, so its list entry now points at no code.
    s.exec(QStringLiteral("DELETE FROM KZF1 WHERE CODE = 'C'"));

    TOpenCodeItem &item = s.tree().GetCodeItem(t, QString(), TOpenCodeTree::kRefreshFrequence);
    QStringList offered;
    for (const TSelection &entry : item.FrequentCodes())
        offered << entry.Code + QLatin1Char('=') + entry.Name;
    // G is left out because it is a group, and C because it is gone. B comes before A because it
    // was remembered first.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("B=名B"), QStringLiteral("A=名A")}));
}

TEST(CodeFrequence, ACodeSetRemembersAChoiceUnderItsOwnTableAndDemandButNeverAGroup)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch s(QStringLiteral("codes_frequence_item"));
    ASSERT_TRUE(s.ok());
    s.makeCodeTable(QStringLiteral("KZF2"), {QStringLiteral("G||分组|0|1"), QStringLiteral("A|G|甲|1|2")});
    const QString t = QStringLiteral("KZF2"), d = QStringLiteral("党内职务");
    TOpenCodeItem &item = s.tree().GetCodeItem(t, d, TOpenCodeTree::kRefreshFrequence);

    // A selection marked true, a group, gets -1 and writes nothing. A choosable code takes slot 0
    // under the item's own table and demand.
    EXPECT_EQ(item.RememberUse({QStringLiteral("G"), QStringLiteral("分组"), true}), -1);
    EXPECT_EQ(item.RememberUse({QStringLiteral("A"), QStringLiteral("甲"), false}), 0);
    const QStringList rows = Slots(s, t, d);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("0:A@"))) << rows.first().toStdString();
    EXPECT_TRUE(Slots(s, t, QString()).isEmpty()) << "the set without a demand keeps its own list";

    // Reopening the list makes the item offer the use just recorded, under its name.
    item.OpenFrequence();
    const QList<TSelection> offered = item.FrequentCodes();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().Name, QStringLiteral("甲"));
}
