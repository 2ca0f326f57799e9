/*
 * Tests for adding, changing and dropping items and for saving the in-use selection, run against a
 * scratch copy of the demo database. Each test builds a TStructureDBManager on the scratch
 * connection and loads the model with LoadStructure before making any change. It then checks the
 * result in two places: the in-memory model through its Find methods, and the stored OS_* rows and
 * physical columns through raw SQL on the scratch connection. NewItem builds an item that is not
 * yet added, and ColumnOf reads a column's shape from information_schema. AddField takes its item
 * by unique_ptr reference and empties it only on success.
 */
#include "common/DatabaseError.h"
#include "tests/metadata/ScratchConnection.h"
#include "metadata/StructureDBManager.h"

#include <gtest/gtest.h>

// Adding, changing and dropping information items, and keeping the in-use selection, in a
// private copy of the demo database.

namespace {

// Builds an item that points at its set but is not yet part of it. The failure test compares the
// set's FieldCount before and after AddField, so adding the item is left to the manager.
std::unique_ptr<TDBField> NewItem(TDBTable &table, const QString &name, TDBFieldType type,
                                  int size, bool key)
{
    auto field = std::make_unique<TDBField>();
    field->FieldName = name;
    // The caption carries a single quote, so the expected OS_FIELD row also checks that quotes are
    // stored as plain text.
    field->Caption = QStringLiteral("项'") + name;
    field->FieldType = type;
    field->FieldSize = size;
    field->IsKey = key;
    // A key item is never nullable, so the expected row has ISNULLABLE as the inverse of ISKEY.
    field->IsNullable = !key;
    field->OwnerType = otSelf;
    // The fixed 5 is the ORDERNUM that every expected metadata row ends with.
    field->OrderNum = 5;
    field->SetTable(&table);
    return field;
}

// Returns the column as "type|length-or-precision|scale", with one such entry per matching row
// joined by ';'. It returns an empty string when the column does not exist. Names are lowered to
// match how the catalog stores unquoted identifiers. The scale is cast and coalesced to '', so a
// string column reads "character varying|30|".
QString ColumnOf(const ScratchConnection &scratch, const QString &table, const QString &column)
{
    return scratch
        .rows(QStringLiteral("select data_type, coalesce(character_maximum_length, "
                             "numeric_precision), coalesce(cast(numeric_scale as varchar), '') "
                             "from information_schema.columns "
                             "where table_name = '%1' and column_name = '%2'")
                  .arg(table.toLower(), column.toLower()))
        .join(QLatin1Char(';'));
}

} // namespace

// Creates set A79 under business A, then adds one item per case and checks the model, the physical
// column and the OS_FIELD row.
TEST(StructureItems, AddFieldGivesEachTypeItsColumn)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdadd"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    auto set = std::make_unique<TDBTable>();
    set->Name = QStringLiteral("A79");
    set->OwnerType = otSelf;
    set->SetBusiness(model->FindBusiness(QStringLiteral("A")));
    // CreateTable returns the model's own set, and new items are attached to that set.
    TDBTable *a79 = manager.CreateTable(set);
    ASSERT_NE(a79, nullptr) << manager.LastError().toStdString();

    struct Case
    {
        const char *name;
        TDBFieldType type;
        int size;
        bool key;
        const char *column;     // data type|length or precision|scale
        const char *fieldType;
    };
    // Date and bool items become varchar columns of the given size. An int item ignores size 0 and
    // becomes integer with precision 32 and scale 0. A double item becomes numeric(12,2). The
    // mixed-case names show that every stored name is upper-cased.
    const Case cases[] = {
        {"z_date", dbftDate, 8, false, "character varying|8|", "dbftDate"},
        {"Z_BOOL", dbftBool, 1, false, "character varying|1|", "dbftBool"},
        {"Z_TEXT", dbftString, 30, false, "character varying|30|", "dbftString"},
        {"Z_INT", dbftInt, 0, false, "integer|32|0", "dbftInt"},
        {"Z_DBL", dbftDouble, 0, true, "numeric|12|2", "dbftDouble"},  // a key, but no primary key
        {"Z_KEY", dbftString, 20, true, "character varying|20|", "dbftString"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDBField> item = NewItem(*a79, QString::fromLatin1(c.name), c.type, c.size, c.key);
        // On success the manager takes the item: item is emptied and added is the instance now
        // held by the model.
        TDBField *added = manager.AddField(item);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(item, nullptr);
        // For example, "z_date" is stored and indexed as "Z_DATE".
        const QString name = QString::fromLatin1(c.name).toUpper();
        EXPECT_EQ(added->FieldName, name);
        EXPECT_EQ(a79->FindField(name), added);
        // The model-wide look-up by set and name finds the same pointer, so the item is indexed
        // there too and not only in A79.
        EXPECT_EQ(model->FindField(QStringLiteral("A79"), name), added);
        EXPECT_EQ(ColumnOf(scratch, QStringLiteral("A79"), name), QString::fromLatin1(c.column));
        // For Z_KEY this expects "dbftString|20|1|0|otSelf|5|" followed by the caption. The
        // caption keeps the name's original case because NewItem built it before upper-casing.
        EXPECT_EQ(scratch.rows(QStringLiteral("select FIELDTYPE, FIELDSIZE, ISKEY, ISNULLABLE, "
                                              "OWNERTYPE, ORDERNUM, CAPTION from OS_FIELD where "
                                              "TABLENAME = 'A79' and FIELDNAME = '%1'").arg(name)),
                  QStringList{QStringLiteral("%1|%2|%3|%4|otSelf|5|项'%5")
                                  .arg(QString::fromLatin1(c.fieldType))
                                  .arg(c.size)
                                  .arg(c.key ? 1 : 0)
                                  .arg(c.key ? 0 : 1)
                                  .arg(QString::fromLatin1(c.name))});
    }
    // Two items are marked as keys, but only Z_KEY becomes the primary-key column. The catalog
    // reports its name in lower case.
    EXPECT_EQ(scratch.primaryKeyOf(QStringLiteral("A79")), QStringLiteral("z_key"));

    // Without the column only the rows are written; a look-up goes in upper case.
    std::unique_ptr<TDBField> described = NewItem(*a79, QStringLiteral("Z_CODE"), dbftString, 8, false);
    described->Lookup = std::make_unique<TLookupInfo>();
    described->Lookup->FromTable = QStringLiteral("kz27");
    described->Lookup->FromField = QStringLiteral("code");
    described->Lookup->DisplayField = QStringLiteral("code_abr2");
    // Passing false writes only the metadata rows, so ColumnOf finds no Z_CODE column.
    ASSERT_NE(manager.AddFieldEx(described, false), nullptr);
    EXPECT_TRUE(ColumnOf(scratch, QStringLiteral("A79"), QStringLiteral("Z_CODE")).isEmpty());
    EXPECT_EQ(scratch.rows(QStringLiteral("select * from OS_LOOKUP where SOURCETABLE = 'A79'")),
              QStringList{QStringLiteral("A79|Z_CODE|KZ27|CODE|CODE_ABR2||")});
}

// Each name makes AddField throw. A0201 already exists as a column. Z_STALE already has an
// OS_FIELD row. The other two are not plain identifiers, one of them holding a comma and a type.
TEST(StructureItems, AddFieldThatFailsWritesNothing)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdaddfail"));
    ASSERT_TRUE(scratch.ok());
    // A stale item row: the column is added, then the row insert fails.
    scratch.exec(QStringLiteral("insert into OS_FIELD (TABLENAME, FIELDNAME, FIELDTYPE, FIELDSIZE) "
                                "values ('A02', 'Z_STALE', 'dbftString', 5)"));
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TDBTable *a02 = model->FindTable(QStringLiteral("A02"));
    // Baselines taken before any attempt; every failure must leave both of them unchanged.
    const int items = a02->FieldCount();
    const int rows = scratch.count(QStringLiteral("select count(*) from OS_FIELD"));
    for (const char *name : {"A0201", "Z_STALE", "Z-1", "Z1 integer, Z2"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TDBField> item = NewItem(*a02, QString::fromLatin1(name), dbftString, 5, false);
        EXPECT_THROW(manager.AddField(item), DatabaseError);
        // On failure the item stays with the caller, and the set's item count is unchanged.
        EXPECT_NE(item, nullptr);
        EXPECT_EQ(a02->FieldCount(), items);
    }
    // The Z_STALE column was created before its row insert failed, yet it is absent afterwards, so
    // the column step is undone along with the row.
    EXPECT_TRUE(ColumnOf(scratch, QStringLiteral("A02"), QStringLiteral("Z_STALE")).isEmpty());
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD")), rows);

    // A set whose table the database lacks gets no column.
    TDBTable ghost;
    ghost.Name = QStringLiteral("NOTABLE");
    std::unique_ptr<TDBField> item = NewItem(ghost, QStringLiteral("Z1"), dbftInt, 0, false);
    // The missing table makes the column step fail, and the OS_FIELD row count stays at the
    // baseline.
    EXPECT_THROW(manager.AddField(item), DatabaseError);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD")), rows);
}

TEST(StructureItems, UpdateFieldWritesTheRowAndItsLookup)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdupdf"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    // In the demo data, A02.A0215 already has a look-up row.
    TDBField *position = model->FindField(QStringLiteral("A02"), QStringLiteral("A0215"));
    ASSERT_NE(position, nullptr);
    ASSERT_NE(position->Lookup, nullptr);
    const QString lookupOf = QStringLiteral(
        "select FROMTABLE, FROMFIELD, DISPLAYFIELD, REMARKS from OS_LOOKUP "
        "where SOURCETABLE = 'A02' and SOURCEFIELD = 'A0215'");

    position->Caption = QStringLiteral("职务' or '1'='1");
    position->IsStatRequired = false;
    position->IsNullable = false;
    position->NotUsedByAdmin = true;
    position->OrderNum = 42;
    position->Lookup.reset();
    EXPECT_EQ(manager.UpdateField(position), position);
    EXPECT_TRUE(scratch.rows(lookupOf).isEmpty());
    // Flags are stored as 0 or 1, and FIELDTYPE stays dbftString because the type was not changed.
    EXPECT_EQ(scratch.rows(QStringLiteral("select CAPTION, ISSTATREQUIRED, ISNULLABLE, "
                                          "NOTUSEDBYADMIN, ORDERNUM, FIELDTYPE from OS_FIELD where "
                                          "TABLENAME = 'A02' and FIELDNAME = 'A0215'")),
              QStringList{QStringLiteral("职务' or '1'='1|0|0|1|42|dbftString")});
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD where CAPTION = '职务'")), 0);

    // Setting a new look-up makes the next UpdateField insert a row again. Its unset REMARKS reads
    // as empty.
    position->Lookup = std::make_unique<TLookupInfo>();
    position->Lookup->FromTable = QStringLiteral("D01");
    position->Lookup->FromField = QStringLiteral("D0107");
    position->Lookup->DisplayField = QStringLiteral("D0101");
    manager.UpdateField(position);
    EXPECT_EQ(scratch.rows(lookupOf), QStringList{QStringLiteral("D01|D0107|D0101|")});
}

// Dropping an item must remove its column and every metadata row that names it, in the model's
// tables and the selection tables alike.
TEST(StructureItems, DropFieldRemovesTheColumnAndEveryRowNamingIt)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mddropf"));
    ASSERT_TRUE(scratch.ok());
    // A0203 is the target of a link, has a look-up and is in use for two data kinds.
    scratch.exec(QStringLiteral("insert into OS_TABLELINK (FROMTABLE, FROMFIELD, TOTABLE, TOFIELD, "
                                "LINKTYPE, ORDERNUM) values ('D01', 'D0107', 'A02', 'A0203', "
                                "'ltLeftJoin', 0), ('A02', 'A0203', 'D01', 'D0107', 'ltLeftJoin', 0)"));
    scratch.exec(QStringLiteral("insert into OS_CUSTOM_FIELD (BUSINESSTYPE, TABLENAME, FIELDNAME, "
                                "ORDERNUM) values ('PartyOrg', 'A02', 'A0203', 5)"));
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TDBTable *a02 = model->FindTable(QStringLiteral("A02"));
    TDBField *unit = a02->FindField(QStringLiteral("A0203"));
    const QString rowsNaming = QStringLiteral(
        "select (select count(*) from OS_FIELD where TABLENAME = 'A02' and FIELDNAME = 'A0203')"
        " + (select count(*) from OS_TABLELINK where (FROMTABLE = 'A02' and FROMFIELD = 'A0203')"
        "    or (TOTABLE = 'A02' and TOFIELD = 'A0203'))"
        " + (select count(*) from OS_LOOKUP where SOURCETABLE = 'A02' and SOURCEFIELD = 'A0203')"
        " + (select count(*) from OS_CUSTOM_FIELD where TABLENAME = 'A02' and FIELDNAME = 'A0203')");
    // The 6 rows are 1 OS_FIELD row, 2 links (one from A0203 and one to it), 1 look-up and 2
    // in-use rows.
    ASSERT_EQ(scratch.count(rowsNaming), 6);
    const int links = scratch.count(QStringLiteral("select count(*) from OS_TABLELINK"));

    ASSERT_TRUE(manager.DropField(unit)) << manager.LastError().toStdString();
    EXPECT_EQ(scratch.count(rowsNaming), 0);
    EXPECT_TRUE(ColumnOf(scratch, QStringLiteral("A02"), QStringLiteral("A0203")).isEmpty());
    // Exactly the two links naming A0203 are gone, and links of other items are untouched.
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_TABLELINK")), links - 2);
    // DropField leaves the model alone, so the item is still found in A02.
    EXPECT_EQ(a02->FindField(QStringLiteral("A0203")), unit); // the caller takes it out

    // The column is gone now: a second drop fails and changes nothing.
    TDBField *other = a02->FindField(QStringLiteral("A0201"));
    // The column is removed directly, so the manager's own drop of it must fail.
    scratch.exec(QStringLiteral("alter table A02 drop column A0201"));
    EXPECT_FALSE(manager.DropField(other));
    EXPECT_FALSE(manager.LastError().isEmpty());
    // The A0201 item row survives, so the failed drop writes none of its row deletions.
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD where TABLENAME = 'A02' "
                                           "and FIELDNAME = 'A0201'")),
              1);
}

// Covers TCustomStructure rows for one data kind in OS_CUSTOM_TABLE and OS_CUSTOM_FIELD, and
// checks that rows of the other data kind stay put.
TEST(InUseSelection, SavesDeletesAndReordersTheRowsOfOneDataKind)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdcustom"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TCustomStructure selection(model);
    auto members = std::make_shared<TCustomBusiness>(DataKind::PartyMember, QString());
    auto applicants = std::make_shared<TCustomBusiness>(DataKind::ApplyPartyMember, QString());
    selection.AddBusiness(members);
    selection.AddBusiness(applicants);
    // Resets A06 so that only ApplyPartyMember has a set row, with order 4. No PartyMember save
    // may change that row.
    scratch.exec(QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME = 'A06'"));
    scratch.exec(QStringLiteral("delete from OS_CUSTOM_TABLE where TABLENAME = 'A06'"));
    scratch.exec(QStringLiteral("insert into OS_CUSTOM_TABLE values ('ApplyPartyMember', 'A06', 4)"));
    const QString tableRows = QStringLiteral(
        "select BUSINESSTYPE, ORDERNUM from OS_CUSTOM_TABLE where TABLENAME = 'A06' order by 1");
    const QString fieldRows = QStringLiteral(
        "select FIELDNAME, ORDERNUM from OS_CUSTOM_FIELD where BUSINESSTYPE = 'PartyMember' "
        "and TABLENAME = 'A06' order by ORDERNUM");

    // The set name is given in lower case. With -1 as its number, the saved set row ends up with
    // 3.
    const auto a06 = selection.AddTableRow(DataKind::PartyMember, QStringLiteral("a06"), -1);
    ASSERT_NE(a06, nullptr);
    selection.AddFieldRow(*a06, QStringLiteral("A0000"), 1);
    selection.AddFieldRow(*a06, QStringLiteral("A0601"), -1); // takes the item's ORDERNUM, 3
    // Passing true writes the set row and its item rows for PartyMember. ApplyPartyMember keeps 4.
    ASSERT_TRUE(manager.SaveCustomTable(*a06, true)) << manager.LastError().toStdString();
    EXPECT_EQ(scratch.rows(tableRows),
              (QStringList{QStringLiteral("ApplyPartyMember|4"), QStringLiteral("PartyMember|3")}));
    EXPECT_EQ(scratch.rows(fieldRows),
              (QStringList{QStringLiteral("A0000|1"), QStringLiteral("A0601|3")}));

    // Without rewriting, the set's own row and its order stay as they were.
    a06->SetOrderNum(9);
    const auto entry = std::make_shared<TCustomDBField>(*a06->Table()->FindField(QStringLiteral("A0604")), 2);
    // InsertFieldOrdered places A0604, numbered 2, between A0000|1 and A0601|3.
    a06->InsertFieldOrdered(entry);
    // Passing false rewrites only the item rows, so the set row keeps 3 and not 9.
    ASSERT_TRUE(manager.SaveCustomTable(*a06, false));
    EXPECT_EQ(scratch.rows(tableRows),
              (QStringList{QStringLiteral("ApplyPartyMember|4"), QStringLiteral("PartyMember|3")}));
    EXPECT_EQ(scratch.rows(fieldRows), (QStringList{QStringLiteral("A0000|1"),
                                                    QStringLiteral("A0604|2"),
                                                    QStringLiteral("A0601|3")}));

    // The editor's pair for one item: delete, then insert with the entry's number.
    manager.DeleteCustomField(*entry);
    EXPECT_EQ(scratch.rows(fieldRows).size(), 2);
    entry->SetOrderNum(7);
    manager.InsertCustomField(*entry);
    EXPECT_EQ(scratch.rows(fieldRows).last(), QStringLiteral("A0604|7"));

    // Order numbers go to the set's rows of every data kind.
    manager.SaveCustomTableOrder({a06});
    EXPECT_EQ(scratch.rows(tableRows),
              (QStringList{QStringLiteral("ApplyPartyMember|9"), QStringLiteral("PartyMember|9")}));

    // A selection that cannot be written leaves the stored one whole.
    a06->AddField(std::make_shared<TCustomDBField>(*a06->Table()->FindField(QStringLiteral("A0601")), 8));
    EXPECT_FALSE(manager.SaveCustomTable(*a06, true));
    EXPECT_FALSE(manager.LastError().isEmpty());
    EXPECT_EQ(scratch.rows(fieldRows).size(), 3);

    // Removes PartyMember's set row and all its item rows, and leaves ApplyPartyMember's row.
    manager.DeleteCustomTable(*a06);
    EXPECT_EQ(scratch.rows(tableRows), QStringList{QStringLiteral("ApplyPartyMember|9")});
    EXPECT_TRUE(scratch.rows(fieldRows).isEmpty());

    // An entry outside any data kind cannot be stored anywhere.
    TCustomDBTable loose(*model->FindTable(QStringLiteral("A08")));
    EXPECT_THROW(manager.DeleteCustomTable(loose), DatabaseError);
}
