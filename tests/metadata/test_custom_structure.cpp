/*
 * Checks the in-memory selection types built over the demo model. A TCustomDBTable wraps one model
 * set and keeps an ordered list of TCustomDBField entries, a TCustomBusiness holds custom sets,
 * and a TCustomStructure holds the businesses together with shared ownership of the model. The
 * helpers build custom sets whose entries each point at a fresh model item, and they print own
 * numbers for failure messages. The tests cover ordered insertion, order numbers that fall back to
 * the model until set, removal by name without regard to case, rows that do not resolve being
 * skipped, the model's lifetime, and the mapping from business codes to data kinds.
 */
#include "metadata/CustomStructure.h"
#include "tests/metadata/ModelBuilder.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ModelBuilder;

namespace {

// A custom set over A01 with entries of the given own numbers, each for an item of its own.
std::shared_ptr<TCustomDBTable> CustomSetWith(TOpenStructure &model, const QList<int> &numbers)
{
    // Demo always builds A01, so the pointer is used unchecked; the new items are added to this
    // same model set.
    TDBTable *a01 = model.FindTable(QStringLiteral("A01"));
    auto custom = std::make_shared<TCustomDBTable>(*a01);
    // Item names combine the number with the current entry count, e.g. numbers {5, 5} give F5_0
    // and F5_1, so equal numbers still get items with distinct names within one set.
    for (int n : numbers)
        custom->AddField(std::make_shared<TCustomDBField>(
            *Field(*a01, QStringLiteral("F%1_%2").arg(n).arg(custom->FieldCount())), n));
    return custom;
}

// Renders the entries' own numbers in list order, e.g. "1 5 5 9", so a wrong index can be read
// from the failure message.
std::string OwnNumbers(const TCustomDBTable &table)
{
    QStringList numbers;
    for (int i = 0; i < table.FieldCount(); ++i)
        numbers.append(QString::number(table.Fields(i)->OwnOrderNum()));
    return numbers.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// The cases trace the rule: for {9, 1, 5} inserting 3, the smallest number not below 3 is 5 at
// index 2, so the entry goes there even though 9 at index 0 is also larger; for {5, 5} inserting 5
// it lands at index 0, before both equal numbers.
TEST(CustomStructure, InsertFieldOrderedGoesBeforeTheSmallestNumberNotBelowIt)
{
    struct Case
    {
        QList<int> present;
        int inserted;
        int expectedIndex;
    };
    const Case cases[] = {
        {{1, 5, 9}, 5, 1},   // before the existing 5
        {{1, 5, 9}, 10, 3},  // last
        {{1, 5, 9}, 0, 0},   // first
        {{1, 5, 9}, 6, 2},   // between 5 and 9
        {{9, 1, 5}, 3, 2},   // by number, not by position: before 5
        {{5, 5}, 5, 0},      // the first of equal numbers
        {{}, 4, 0},          // an empty set
    };
    // One model serves all cases, so each case adds its items to the same A01.
    const auto model = Demo();
    for (const Case &c : cases) {
        const auto custom = CustomSetWith(*model, c.present);
        TDBField *item = Field(*custom->Table(), QStringLiteral("NEW%1").arg(c.inserted));
        const auto entry = std::make_shared<TCustomDBField>(*item, c.inserted);
        custom->InsertFieldOrdered(entry);
        // ASSERT rather than EXPECT, so that Fields(expectedIndex) below is only reached when the
        // index is in range.
        ASSERT_EQ(custom->FieldCount(), c.present.size() + 1);
        EXPECT_EQ(custom->Fields(c.expectedIndex), entry)
            << "inserting " << c.inserted << " gave " << OwnNumbers(*custom);
        // Insertion also sets the entry's back link to the custom set.
        EXPECT_EQ(entry->Table(), custom);
    }
}

// An own number of -1 means unset: OrderNum then returns the model's number (A02 has 2 in Demo),
// while 0, once set, is kept as a real value.
TEST(CustomStructure, OrderNumbersFallBackToTheModelUntilSet)
{
    const auto model = Demo();
    TDBTable *a02 = model->FindTable(QStringLiteral("A02"));
    auto custom = std::make_shared<TCustomDBTable>(*a02);
    EXPECT_EQ(custom->OwnOrderNum(), -1);
    EXPECT_EQ(custom->OrderNum(), 2);
    custom->SetOrderNum(0);
    EXPECT_EQ(custom->OrderNum(), 0);

    TCustomDBField entry(*a02->FindField(QStringLiteral("A0201")));
    EXPECT_EQ(entry.OrderNum(), 2);
    // The number is set through the ICustomOrdered interface and OrderNum then reports it instead
    // of the model's 2.
    static_cast<ICustomOrdered &>(entry).SetOrderNum(7);
    EXPECT_EQ(entry.OrderNum(), 7);

    // A business has no model number, so OrderNum() gives -1 and OrderNum(3) gives the fallback 3
    // until a number is set.
    TCustomBusiness business(DataKind::PartyMember, QStringLiteral("党员信息"));
    EXPECT_EQ(business.OrderNum(), -1);
    EXPECT_EQ(business.OrderNum(3), 3);
    business.SetOrderNum(0);
    EXPECT_EQ(business.OrderNum(3), 0);
}

// Removal matches names without regard to case, hands back the removed shared pointer, and gives
// null when nothing matches.
TEST(CustomStructure, RemovedEntriesSurviveWhileHeld)
{
    const auto model = Demo();
    auto business = std::make_shared<TCustomBusiness>(DataKind::PartyMember, QString());
    auto custom = std::make_shared<TCustomDBTable>(*model->FindTable(QStringLiteral("A02")));
    business->AddTable(custom);
    custom->AddField(std::make_shared<TCustomDBField>(
        *model->FindField(QStringLiteral("A02"), QStringLiteral("A0000")), 1));
    EXPECT_EQ(custom->Business(), business);
    EXPECT_EQ(business->FindTable(QStringLiteral("a02")), custom);

    const auto field = custom->RemoveField(QStringLiteral("a0000"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(custom->FieldCount(), 0);
    EXPECT_EQ(field->Field()->FieldName, QStringLiteral("A0000"));
    EXPECT_EQ(custom->RemoveField(QStringLiteral("A0000")), nullptr);

    // After the local pointer is dropped, the business holds the only reference, and RemoveTable
    // passes it on, so the set stays alive.
    const std::weak_ptr<TCustomDBTable> watch = custom;
    custom.reset();
    const auto taken = business->RemoveTable(QStringLiteral("A02"));
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(business->TableCount(), 0);
    EXPECT_EQ(business->RemoveTable(QStringLiteral("A02")), nullptr);
}

// A row only yields an entry when its business is in the selection and its set or item is in the
// model; the type text matches without regard to case.
TEST(CustomStructure, RowsOfUnknownBusinessesSetsOrItemsAreSkipped)
{
    TCustomStructure selection(Demo());
    selection.AddBusiness(std::make_shared<TCustomBusiness>(DataKind::PartyMember, QString()));
    selection.AddBusiness(std::make_shared<TCustomBusiness>(DataKind::PartyOrg, QString()));

    const auto a02 = selection.AddTableRow(QStringLiteral("partymember"), QStringLiteral("a02"), 4);
    ASSERT_NE(a02, nullptr);
    EXPECT_EQ(a02->OrderNum(), 4);
    // C01 exists in the model, but the selection has no ApplyPartyMember business.
    EXPECT_EQ(selection.AddTableRow(QStringLiteral("ApplyPartyMember"), QStringLiteral("C01"), 1),
              nullptr);
    EXPECT_EQ(selection.AddTableRow(DataKind::PartyOrg, QStringLiteral("D99"), 1), nullptr);
    EXPECT_EQ(selection.FindBusiness(DataKind::PartyOrg)->TableCount(), 0);

    ASSERT_NE(selection.AddFieldRow(*a02, QStringLiteral("A0000"), 1), nullptr);
    // A0101 belongs to A01, not A02, so this row is refused; the accepted entries stay in row
    // order.
    EXPECT_EQ(selection.AddFieldRow(*a02, QStringLiteral("A0101"), 2), nullptr);
    ASSERT_NE(selection.AddFieldRow(*a02, QStringLiteral("a0201"), 3), nullptr);
    EXPECT_EQ(a02->FieldCount(), 2);
    EXPECT_EQ(a02->Fields(1)->Field()->FieldName, QStringLiteral("A0201"));
    EXPECT_EQ(selection.BusinessCount(), 2);
    EXPECT_EQ(selection.Businesses(1)->BusinessType, DataKind::PartyOrg);
}

// The selection shares ownership of the model: dropping the selection releases the last reference.
TEST(CustomStructure, SelectionKeepsItsModelAlive)
{
    auto model = Demo();
    const std::weak_ptr<TOpenStructure> watch = model;
    auto selection = std::make_unique<TCustomStructure>(std::move(model));
    EXPECT_FALSE(watch.expired());
    selection.reset();
    EXPECT_TRUE(watch.expired());
}

// Business codes map to data kinds without regard to case, and the code-set business GB maps to
// PartyOrg; each kind has one caption and one key item.
TEST(DataKinds, MapBusinessesToKindsCaptionsAndKeys)
{
    struct Case
    {
        const char *business;
        QString kind;
        const char *caption;
        const char *key;
    };
    const Case cases[] = {
        {"A", DataKind::PartyMember, "党员信息", "A0000"},
        {"c", DataKind::ApplyPartyMember, "申请入党人信息", "A0000"},
        {"D", DataKind::PartyOrg, "党组织信息", "D0107"},
        {"GB", DataKind::PartyOrg, "党组织信息", "D0107"},
    };
    for (const Case &c : cases) {
        const QString kind = DataKind::OfBusiness(QString::fromLatin1(c.business));
        EXPECT_EQ(kind, c.kind) << c.business;
        EXPECT_EQ(DataKind::Caption(kind), QString::fromUtf8(c.caption));
        EXPECT_EQ(DataKind::KeyField(kind), QString::fromLatin1(c.key));
    }
}
