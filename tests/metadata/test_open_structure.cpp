/*
 * Checks TOpenStructure, the model of businesses, sets, items and links: look-ups without regard
 * to case, an index that also covers sets and items added before their business joined, resolution
 * of an item named without a set, links mirrored for both directions, select expressions, and
 * clean-up when items or sets are removed. Most tests start from ModelBuilder::Demo, where A0000
 * appears in A01, A02 and C01, which makes the load-order rules visible. The last tests check the
 * conversions between enumeration texts and values and the parsing of stored flags, including
 * unknown texts kept for writing back.
 */
#include "tests/metadata/ModelBuilder.h"
#include "metadata/OpenStructure.h"

#include <gtest/gtest.h>

using namespace ModelBuilder;

// Look-ups ignore case, and SameName compares names under the same rule.
TEST(OpenStructure, FindsSetsWithoutRegardToCase)
{
    const auto model = Demo();
    for (const char *name : {"A01", "a01", "Gb10301"}) {
        const TDBTable *table = model->FindTable(QString::fromLatin1(name));
        ASSERT_NE(table, nullptr) << name;
        EXPECT_TRUE(SameName(table->Name, QString::fromLatin1(name)));
    }
    EXPECT_EQ(model->FindTable(QStringLiteral("A99")), nullptr);
    EXPECT_EQ(model->FindBusiness(QStringLiteral("gb"))->BusinessType, QStringLiteral("GB"));
    EXPECT_EQ(model->FindBusiness(QStringLiteral("Z")), nullptr);
}

// Items and sets built before AddBusiness are still found, so adding a business takes its existing
// sets and items into the index.
TEST(OpenStructure, FindsSetsAddedBeforeTheirBusinessJoinedTheStructure)
{
    TOpenStructure model;
    auto business = std::make_unique<TBusiness>();
    business->BusinessType = QStringLiteral("A");
    Table(*business, QStringLiteral("A05"));
    Field(*business->Tables(0), QStringLiteral("A0501"));
    model.AddBusiness(std::move(business));
    ASSERT_NE(model.FindTable(QStringLiteral("a05")), nullptr);
    ASSERT_NE(model.FindField(QStringLiteral("A0501")), nullptr);
    EXPECT_EQ(model.FindField(QStringLiteral("A0501"))->Table()->Name, QStringLiteral("A05"));
}

// A0000 is in A01, A02 and C01; a look-up by item name alone returns the one in A01, the first in
// load order, and an empty set name behaves the same as none.
TEST(OpenStructure, FieldWithoutSetNameIsTheFirstOfThatNameInLoadOrder)
{
    const auto model = Demo();
    const TDBField *key = model->FindField(QStringLiteral("a0000"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Table()->Name, QStringLiteral("A01"));
    EXPECT_EQ(model->FindField(QString(), QStringLiteral("A0000")), key);

    const TDBField *inA02 = model->FindField(QStringLiteral("a02"), QStringLiteral("a0000"));
    ASSERT_NE(inA02, nullptr);
    EXPECT_EQ(inA02->Table()->Name, QStringLiteral("A02"));
    EXPECT_EQ(model->FindField(QStringLiteral("C01"), QStringLiteral("A0000"))->Table()->Name,
              QStringLiteral("C01"));
    EXPECT_EQ(model->FindField(QStringLiteral("A99"), QStringLiteral("A0000")), nullptr);
    // A0201 exists only in A02: a look-up qualified by a set never falls back to another set.
    EXPECT_EQ(model->FindField(QStringLiteral("A01"), QStringLiteral("A0201")), nullptr);
    EXPECT_EQ(model->FindField(QStringLiteral("NOPE")), nullptr);
}

// Lists follow insertion, not name or OrderNum: Z02 stays before Z01 and Z0209 (number 9) before
// Z0201 (number 1); adding also sets the back links from item, set and business.
TEST(OpenStructure, ListsKeepInsertionOrder)
{
    TOpenStructure model;
    TBusiness *z = Business(model, QStringLiteral("Z"));
    Business(model, QStringLiteral("B"));
    TDBTable *t2 = Table(*z, QStringLiteral("Z02"));
    Table(*z, QStringLiteral("Z01"));
    Field(*t2, QStringLiteral("Z0209"), 9);
    Field(*t2, QStringLiteral("Z0201"), 1);
    EXPECT_EQ(model.Businesses(0)->BusinessType, QStringLiteral("Z"));
    EXPECT_EQ(z->Tables(0)->Name, QStringLiteral("Z02"));
    EXPECT_EQ(t2->Fields(0)->FieldName, QStringLiteral("Z0209"));
    EXPECT_EQ(t2->Fields(1)->Table(), t2);
    EXPECT_EQ(z->Tables(1)->Business(), z);
    EXPECT_EQ(z->Structure(), &model);
}

// One stored link A01.A0000 to A02.A0000: LinksOf with false returns only links that start at the
// set, while true also returns a reversed copy with From and To swapped and a left-join type;
// LinkCount counts just the stored link.
TEST(OpenStructure, LinksAreMirroredForBothDirections)
{
    const auto model = Demo();
    TDBTable *a01 = model->FindTable(QStringLiteral("A01"));
    TDBTable *a02 = model->FindTable(QStringLiteral("A02"));
    auto link = std::make_unique<TTableLink>();
    link->FromTable = a01;
    link->FromField = a01->FindField(QStringLiteral("A0000"));
    link->ToTable = a02;
    link->ToField = a02->FindField(QStringLiteral("A0000"));
    model->AddLink(std::move(link));

    // No stored link starts at A02.
    EXPECT_TRUE(model->LinksOf(QStringLiteral("A02"), false).isEmpty());
    const QList<TTableLink *> both = model->LinksOf(QStringLiteral("a02"), true);
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both[0]->FromTable, a02);
    EXPECT_EQ(both[0]->ToTable, a01);
    EXPECT_EQ(both[0]->FromField, a02->FindField(QStringLiteral("A0000")));
    EXPECT_EQ(both[0]->ToField, a01->FindField(QStringLiteral("A0000")));
    EXPECT_EQ(both[0]->LinkType, ltLeftJoin);

    const QList<TTableLink *> fromA01 = model->LinksOf(QStringLiteral("A01"), true);
    ASSERT_EQ(fromA01.size(), 1);
    EXPECT_EQ(fromA01[0]->ToTable, a02);
    EXPECT_EQ(model->LinkCount(), 1);
}

// A stored item gives set.item either way; a computed item gives its ComputeSql, followed by " as
// " and its name when aliasing is asked for.
TEST(OpenStructure, SelectExpressionOfStoredAndComputedItems)
{
    const auto model = Demo();
    const TDBField *stored = model->FindField(QStringLiteral("A01"), QStringLiteral("A0101"));
    EXPECT_EQ(stored->SelectExpression(true), QStringLiteral("A01.A0101"));
    EXPECT_EQ(stored->SelectExpression(false), QStringLiteral("A01.A0101"));

    auto computed = std::make_unique<TComputeDBField>();
    computed->FieldName = QStringLiteral("AGE");
    computed->ComputeSql = QStringLiteral("(2026 - A01.A0107)");
    TDBField *added = model->FindTable(QStringLiteral("A01"))->AddField(std::move(computed));
    EXPECT_TRUE(added->IsComputed());
    EXPECT_EQ(added->SelectExpression(true), QStringLiteral("(2026 - A01.A0107) as AGE"));
    EXPECT_EQ(added->SelectExpression(false), QStringLiteral("(2026 - A01.A0107)"));
}

// RemoveField hands back ownership and clears the item's set, link ends that pointed at it become
// null, and name look-ups move on to the next match; RemoveTable drops the set from the index
// together with its items and its links.
TEST(OpenStructure, RemovedItemsAndSetsLeaveNoStalePointers)
{
    const auto model = Demo();
    TDBTable *a01 = model->FindTable(QStringLiteral("A01"));
    TDBTable *a02 = model->FindTable(QStringLiteral("A02"));
    auto link = std::make_unique<TTableLink>();
    link->FromTable = a01;
    link->FromField = a01->FindField(QStringLiteral("A0000"));
    link->ToTable = a02;
    link->ToField = a02->FindField(QStringLiteral("A0000"));
    model->AddLink(std::move(link));
    ASSERT_EQ(model->FindField(QStringLiteral("A0000"))->Table(), a01);

    // The first A0000 goes: look-ups move on to the next one, the link keeps its sets.
    std::unique_ptr<TDBField> removed = a01->RemoveField(a01->FindField(QStringLiteral("A0000")));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->Table(), nullptr);
    EXPECT_EQ(model->FindField(QStringLiteral("A0000"))->Table(), a02);
    const QList<TTableLink *> links = model->LinksOf(QStringLiteral("A01"), true);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->FromField, nullptr);
    // An item that has already left the set cannot be removed twice.
    EXPECT_EQ(a01->RemoveField(removed.get()), nullptr);

    // A set that goes takes its links along and leaves the index.
    std::unique_ptr<TDBTable> gone = a02->Business()->RemoveTable(a02);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(model->FindTable(QStringLiteral("A02")), nullptr);
    EXPECT_TRUE(model->LinksOf(QStringLiteral("A01"), true).isEmpty());
    EXPECT_EQ(model->LinkCount(), 0);
    // With A01's A0000 and all of A02 gone, only C01's A0000 is left.
    EXPECT_EQ(model->FindField(QStringLiteral("A0000"))->Table()->Name, QStringLiteral("C01"));
}

// Parsing ignores case and surrounding spaces (" OTSUPER ", "dbftdate") and gives -1 for empty or
// unknown text; each text belongs to at most one enumeration, and the name functions return the
// canonical spelling, empty for UndefinedOwnerType.
TEST(StructureTypes, EnumerationNamesAreTheStoredTexts)
{
    struct Case
    {
        const char *text;
        int ownerType;
        int fieldType;
    };
    const Case cases[] = {
        {"otZZB", otZZB, -1},        {"otSelf", otSelf, -1},     {" OTSUPER ", otSuper, -1},
        {"dbftString", -1, dbftString}, {"dbftInt", -1, dbftInt}, {"dbftdate", -1, dbftDate},
        {"dbftBool", -1, dbftBool},  {"dbftDouble", -1, dbftDouble}, {"", -1, -1},
        {"otOther", -1, -1},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(static_cast<int>(OwnerTypeFromName(text)), c.ownerType) << c.text;
        EXPECT_EQ(static_cast<int>(FieldTypeFromName(text)), c.fieldType) << c.text;
    }
    EXPECT_EQ(OwnerTypeName(otSuper), QStringLiteral("otSuper"));
    EXPECT_EQ(FieldTypeName(dbftDouble), QStringLiteral("dbftDouble"));
    EXPECT_TRUE(OwnerTypeName(UndefinedOwnerType).isEmpty());
}

// Unknown text leaves an owner type that is none of the known ones, yet it is kept for writing
// back; assigning the enum directly makes the text follow it, and known text is normalised, e.g.
// "dbftint" to "dbftInt".
TEST(StructureTypes, UnknownEnumerationTextIsNotSelfAndIsKeptForWritingBack)
{
    TDBTable table;
    table.SetOwnerTypeText(QStringLiteral("otRegion"));
    EXPECT_FALSE(IsSelfDefined(table.OwnerType));
    EXPECT_NE(table.OwnerType, otZZB);
    EXPECT_NE(table.OwnerType, otSuper);
    EXPECT_EQ(table.OwnerTypeText(), QStringLiteral("otRegion"));
    table.OwnerType = otSelf;
    EXPECT_EQ(table.OwnerTypeText(), QStringLiteral("otSelf"));

    TDBField field;
    field.SetFieldTypeText(QStringLiteral("dbftBlob"));
    EXPECT_EQ(field.FieldTypeText(), QStringLiteral("dbftBlob"));
    field.SetFieldTypeText(QStringLiteral("dbftint"));
    EXPECT_EQ(field.FieldType, dbftInt);
    EXPECT_EQ(field.FieldTypeText(), QStringLiteral("dbftInt"));
}

// Flags accept 1 and 0 as numbers or texts, and true, false, t and f in any case with spaces
// trimmed; anything else, including empty and null, gives nullopt, so a caller can tell a missing
// or bad flag from false.
TEST(StructureTypes, FlagsAcceptZeroOneAndBooleanTextsOnly)
{
    struct Case
    {
        QVariant value;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {QVariant(QStringLiteral("1")), true},      {QVariant(QStringLiteral("0")), false},
        {QVariant(1), true},                        {QVariant(0), false},
        {QVariant(QStringLiteral("true")), true},   {QVariant(QStringLiteral("FALSE")), false},
        {QVariant(QStringLiteral(" t ")), true},    {QVariant(QStringLiteral("f")), false},
        {QVariant(true), true},                     {QVariant(QStringLiteral("")), std::nullopt},
        {QVariant(), std::nullopt},                 {QVariant(QStringLiteral("2")), std::nullopt},
        {QVariant(QStringLiteral("yes")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseFlag(c.value), c.expected) << c.value.toString().toStdString();
}
