/*
 * Drives TStructureDBManager against a private copy of the demo database to check how information
 * sets and code sets are created, updated and dropped. Each test loads the model with
 * LoadStructure, calls one manager operation, and then compares the in-memory model with the
 * server's catalogue (information_schema) and with the metadata tables OS_TABLE, OS_FIELD,
 * OS_TABLELINK and their neighbours. Rows are read back through scratch.rows as '|'-joined text
 * and through scratch.count as numbers. CreateTable and CreateCodeTable take the new set's
 * unique_ptr by reference: the tests expect it to be null after success, with the model owning the
 * set, and still owned by the caller after a failure. Failed calls are also checked to leave row
 * counts, link counts and set counts as they were.
 */
#include "common/DatabaseError.h"
#include "tests/metadata/ScratchConnection.h"
#include "metadata/StructureDBManager.h"

#include <gtest/gtest.h>

// Creating, changing and dropping information sets and code sets in a private copy of the
// demo database, checked in the server's catalogue and in the metadata rows.

namespace {

// Builds an unsaved set with a fixed caption, remarks, order 8 and the single-record flag, so the
// OS_TABLE checks can compare against constant text. The caption holds a single quote, so every
// write of it must carry the quote through intact. The name is taken exactly as given, with no
// case change, so a test can pass a lower-case name and check that CreateTable upper-cases it.
std::unique_ptr<TDBTable> NewSet(TOpenStructure &model, const char *business, const char *name)
{
    auto table = std::make_unique<TDBTable>();
    table->Name = QString::fromLatin1(name);
    table->Caption = QStringLiteral("自定义'信息集");
    table->Remarks = QStringLiteral("说明");
    table->OwnerType = otSelf;
    table->OrderNum = 8;
    table->IsSingleRecord = true;
    table->SetBusiness(model.FindBusiness(QString::fromLatin1(business)));
    return table;
}

// Returns the server's columns of a table in ordinal order as
// name|type|length-or-precision|nullable rows joined by ';', so whole column layouts compare as
// one string. coalesce picks the character length for text columns and the precision for numeric
// ones. The catalogue holds unquoted names in lower case, hence toLower.
QString ColumnsOf(const ScratchConnection &scratch, const QString &table)
{
    return scratch
        .rows(QStringLiteral("select column_name, data_type, coalesce(character_maximum_length, "
                             "numeric_precision), is_nullable from information_schema.columns "
                             "where table_schema = 'public' and table_name = '%1' "
                             "order by ordinal_position").arg(table.toLower()))
        .join(QLatin1Char(';'));
}

} // namespace

TEST(StructureSets, CreateTableKeysTheSetByItsBusiness)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdcreate"));
    ASSERT_TRUE(scratch.ok());
    // Each case gives the business, a name as a user might type it, and the key item, key size and
    // main table the new set is expected to get. The C case still gets A0000 and links to A01, so
    // the key is not simply built from the business letter.
    struct Case
    {
        const char *business;
        const char *name;
        const char *key;
        int size;
        const char *mainTable;
    };
    const Case cases[] = {
        {"A", "a77", "A0000", 50, "A01"},
        {"C", "C77", "A0000", 50, "A01"},
        {"D", "d77", "D0107", 70, "D01"},
    };
    TStructureDBManager manager(scratch.db());
    // One model serves every case, so sets created in earlier iterations stay in it while later
    // ones are created.
    const auto model = manager.LoadStructure();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name).toUpper();
        const QString key = QString::fromLatin1(c.key);
        std::unique_ptr<TDBTable> fresh = NewSet(*model, c.business, c.name);
        // On success CreateTable is expected to take ownership, leave fresh null and return the
        // set now held by the model under its upper-cased name.
        TDBTable *created = manager.CreateTable(fresh);
        ASSERT_NE(created, nullptr) << manager.LastError().toStdString();
        EXPECT_EQ(fresh, nullptr);
        EXPECT_EQ(created->Name, name);
        EXPECT_EQ(model->FindTable(name), created);

        // The key item stands once in the set, kept by the system.
        ASSERT_EQ(created->FieldCount(), 1);
        // The single item is the key that CreateTable added on its own; NewSet gave the set no
        // items.
        const TDBField *item = created->Fields(0);
        EXPECT_EQ(item->FieldName, key);
        EXPECT_EQ(item->Caption, QStringLiteral("外键"));
        EXPECT_TRUE(item->IsKey && item->IsSystemManaged && !item->IsNullable);
        // The size follows the main table's key: 50 for A0000, 70 for D0107 in the D case.
        EXPECT_EQ(item->FieldSize, c.size);
        EXPECT_EQ(item->OwnerType, otSelf);

        // Exactly one link is expected, joining the new key item to the same-named key of the main
        // table.
        const QList<TTableLink *> links = model->LinksOf(name, true);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0]->ToTable->Name, QString::fromLatin1(c.mainTable));
        EXPECT_EQ(links[0]->FromField, item);
        EXPECT_EQ(links[0]->ToField->FieldName, key);

        // The server column is character varying of the key's size and nullable (YES), while the
        // OS_FIELD row below says ISNULLABLE 0, so the not-null rule is kept only in the metadata.
        // For the D case the expected text is d0107|character varying|70|YES.
        EXPECT_EQ(ColumnsOf(scratch, name),
                  QStringLiteral("%1|character varying|%2|YES").arg(key.toLower()).arg(c.size));
        // Business and owner type are stored as text and flags as 0/1; the caption must come back
        // with its quote intact.
        EXPECT_EQ(scratch.rows(QStringLiteral(
                      "select BUSINESSTYPE, CAPTION, REMARKS, OWNERTYPE, ISMAINTABLE, ORDERNUM, "
                      "ISSINGLERECORD, NOTUSEDBYADMIN from OS_TABLE where NAME = '%1'").arg(name)),
                  QStringList{QStringLiteral("%1|自定义'信息集|说明|otSelf|0|8|1|0")
                                  .arg(QString::fromLatin1(c.business))});
        // The key item's row has the type dbftString, key 1, nullable 0 and system-managed 1.
        EXPECT_EQ(scratch.rows(QStringLiteral(
                      "select FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, ISNULLABLE, "
                      "ISSYSTEMMANAGED, OWNERTYPE from OS_FIELD where TABLENAME = '%1'").arg(name)),
                  QStringList{QStringLiteral("%1|外键|%2|dbftString|1|0|1|otSelf").arg(key).arg(c.size)});
        // With select * the expected text depends on the column order of OS_TABLELINK; the row is
        // found by the new set's name in TOTABLE.
        EXPECT_EQ(scratch.rows(QStringLiteral("select * from OS_TABLELINK where TOTABLE = '%1'")
                                   .arg(name)),
                  QStringList{QStringLiteral("%1|%2|%3|%2|ltLeftJoin|0|")
                                  .arg(QString::fromLatin1(c.mainTable), key, name)});
    }

    // What was written loads back as it was made.
    TStructureDBManager reader(scratch.db());
    // A second manager builds a fresh model only from the stored rows, so this shows that
    // business, single-record flag, key item and link survive the round trip.
    const auto reloaded = reader.LoadStructure();
    // C77 is the telling case: its business is C while its key comes from business A, so the
    // reload must take the business from the set's own row.
    const TDBTable *c77 = reloaded->FindTable(QStringLiteral("C77"));
    ASSERT_NE(c77, nullptr);
    EXPECT_EQ(c77->Business()->BusinessType, QStringLiteral("C"));
    EXPECT_TRUE(c77->IsSingleRecord);
    ASSERT_EQ(c77->FieldCount(), 1);
    EXPECT_EQ(reloaded->LinksOf(QStringLiteral("C77"), true).size(), 1);
}

TEST(StructureSets, CreateTableThatFailsLeavesNothingAndReportsIt)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdcrfail"));
    ASSERT_TRUE(scratch.ok());
    // A stale metadata row: the table is created, then the row insert fails.
    scratch.exec(QStringLiteral("insert into OS_TABLE (NAME, BUSINESSTYPE, CAPTION, OWNERTYPE, "
                                "ISMAINTABLE, ISSINGLERECORD, NOTUSEDBYADMIN, ORDERNUM) values "
                                "('GHOST', 'A', 'stale', 'otSelf', '0', '0', '0', 1)"));
    // The stale GHOST row was inserted before loading, so the model holds it too.
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    // Counts taken before the failing calls; each must be unchanged afterwards, showing that a
    // failed create leaves no OS_FIELD or OS_TABLELINK rows and no model links behind.
    const int fieldRows = scratch.count(QStringLiteral("select count(*) from OS_FIELD"));
    const int linkRows = scratch.count(QStringLiteral("select count(*) from OS_TABLELINK"));
    const int modelLinks = model->LinkCount();
    // Number of sets under business A before the failed calls; each failed set must leave this
    // number unchanged.
    const int setsOfA = model->FindBusiness(QStringLiteral("A"))->TableCount();
    // A02 already exists; GHOST has only the stale metadata row, so the server table can be made
    // but the OS_TABLE insert then fails; the rest are not plain identifiers (a space, a leading
    // digit, SQL text, empty). Every one must fail with a message.
    for (const char *name : {"A02", "GHOST", "A 1", "1AB", "X;DROP TABLE A01", ""}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TDBTable> fresh = NewSet(*model, "A", name);
        // Kept to show that after a failure fresh still holds the very same object, neither
        // released nor replaced.
        TDBTable *raw = fresh.get();
        EXPECT_EQ(manager.CreateTable(fresh), nullptr);
        EXPECT_FALSE(manager.LastError().isEmpty());
        EXPECT_EQ(fresh.get(), raw);
        // The failed set carries no key item and is not counted under its business, so a retry
        // starts from the same state.
        EXPECT_EQ(fresh->FieldCount(), 0);
        EXPECT_EQ(fresh->Business()->TableCount(), setsOfA);
    }
    // The server table made for GHOST before the row insert failed must be gone again; the
    // catalogue lists it in lower case.
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from information_schema.tables "
                                           "where table_name = 'ghost'")),
              0);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD")), fieldRows);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_TABLELINK")), linkRows);
    EXPECT_EQ(model->LinkCount(), modelLinks);

    // A set that came with its own key item still ends up with one key item.
    std::unique_ptr<TDBTable> withKey = NewSet(*model, "A", "A78");
    // A caller-supplied key item with the lower-case name a0000; the created set still has one
    // item, the system-managed key, so the supplied item is not kept beside it.
    auto ownKey = std::make_unique<TDBField>();
    ownKey->FieldName = QStringLiteral("a0000");
    withKey->AddField(std::move(ownKey));
    TDBTable *created = manager.CreateTable(withKey);
    ASSERT_NE(created, nullptr) << manager.LastError().toStdString();
    ASSERT_EQ(created->FieldCount(), 1);
    EXPECT_TRUE(created->Fields(0)->IsSystemManaged);
}

TEST(StructureSets, UpdateTableWritesBackWhatItLoaded)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdupd"));
    ASSERT_TRUE(scratch.ok());
    // Sets values in the row directly, so the test can see that UpdateTable writes back what it
    // loaded rather than defaults.
    scratch.exec(QStringLiteral("update OS_TABLE set NOTUSEDBYADMIN = '1', OWNERTYPE = 'otRegion' "
                                "where NAME = 'A06'"));
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TDBTable *a06 = model->FindTable(QStringLiteral("A06"));
    ASSERT_TRUE(a06->NotUsedByAdmin);
    // A quote, a statement and a comment marker in the caption; the row must hold the text
    // verbatim and A01 must remain, so the caption has to travel as a value.
    a06->Caption = QStringLiteral("职称'); drop table A01; --");
    a06->IsSingleRecord = true;
    // After the update the name is A06 again, so the row is still found by its upper-case name.
    a06->Name = QStringLiteral("a06");
    // UpdateTable returns the set it was given.
    EXPECT_EQ(manager.UpdateTable(a06), a06);
    EXPECT_EQ(a06->Name, QStringLiteral("A06"));
    EXPECT_EQ(scratch.rows(QStringLiteral("select CAPTION, NOTUSEDBYADMIN, OWNERTYPE, "
                                          "ISSINGLERECORD from OS_TABLE where NAME = 'A06'")),
              QStringList{QStringLiteral("职称'); drop table A01; --|1|otRegion|1")});
}

TEST(StructureSets, DropTableRemovesEveryRowAndTheTable)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mddrop"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    // Sums the rows in six metadata tables that name a set. QString::arg fills every %1, so one
    // arg call sets all eight places.
    const QString rowsNaming = QStringLiteral(
        "select (select count(*) from OS_CUSTOM_FIELD where TABLENAME = '%1')"
        " + (select count(*) from OS_CUSTOM_TABLE where TABLENAME = '%1')"
        " + (select count(*) from OS_TABLE where NAME = '%1')"
        " + (select count(*) from OS_FIELD where TABLENAME = '%1')"
        " + (select count(*) from OS_TABLELINK where FROMTABLE = '%1' or TOTABLE = '%1')"
        " + (select count(*) from OS_LOOKUP where SOURCETABLE = '%1')");
    const QString tableCount = QStringLiteral(
        "select count(*) from information_schema.tables where table_name = '%1'");
    // Precondition: A02 is named somewhere in the metadata, so the count of zero below proves
    // something.
    ASSERT_GT(scratch.count(rowsNaming.arg(QStringLiteral("A02"))), 0);
    // Links that touch A02 at neither end; after the drop the whole table must hold exactly these,
    // so only A02's links go.
    const int otherLinks = scratch.count(QStringLiteral(
        "select count(*) from OS_TABLELINK where FROMTABLE <> 'A02' and TOTABLE <> 'A02'"));

    // The model is loaded once; A02 and, below, A06 are taken from it.
    EXPECT_TRUE(manager.DropTable(model->FindTable(QStringLiteral("A02"))));
    EXPECT_EQ(scratch.count(rowsNaming.arg(QStringLiteral("A02"))), 0);
    // The server lists the table under its lower-case name.
    EXPECT_EQ(scratch.count(tableCount.arg(QStringLiteral("a02"))), 0);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_TABLELINK")), otherLinks);

    // A set whose table is gone already still loses its rows.
    scratch.exec(QStringLiteral("drop table A06"));
    // The server table was dropped outside the manager; DropTable still returns true and clears
    // the rows, so a missing server table is not an error.
    EXPECT_TRUE(manager.DropTable(model->FindTable(QStringLiteral("A06"))));
    EXPECT_EQ(scratch.count(rowsNaming.arg(QStringLiteral("A06"))), 0);

    // A name that cannot be a table touches nothing.
    TDBTable bogus;
    bogus.Name = QStringLiteral("A08 cascade");
    EXPECT_FALSE(manager.DropTable(&bogus));
    EXPECT_FALSE(manager.LastError().isEmpty());
    EXPECT_GT(scratch.count(rowsNaming.arg(QStringLiteral("A08"))), 0);
}

TEST(StructureSets, CreateCodeTableCopiesTheTemplateItems)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdcode"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TBusiness *kz = model->FindBusiness(QStringLiteral("KZ"));
    ASSERT_NE(kz, nullptr);
    // Set count before, to show that the successful create adds exactly one set and the failures
    // below add none.
    const int kzSets = kz->TableCount();

    std::unique_ptr<TDBTable> fresh = NewSet(*model, "KZ", "kz1");
    // Like CreateTable, success takes ownership and leaves fresh null.
    ASSERT_TRUE(manager.CreateCodeTable(fresh)) << manager.LastError().toStdString();
    EXPECT_EQ(fresh, nullptr);
    const TDBTable *kz1 = model->FindTable(QStringLiteral("KZ1"));
    ASSERT_NE(kz1, nullptr);
    EXPECT_EQ(kz1->Business(), kz);
    EXPECT_EQ(kz->TableCount(), kzSets + 1);
    // The model set has no item objects, although OS_FIELD receives a copy of the template's item
    // rows below.
    EXPECT_EQ(kz1->FieldCount(), 0);

    // GB10301 serves as the template: KZ1 must get the same server columns and the primary key
    // column code.
    EXPECT_EQ(ColumnsOf(scratch, QStringLiteral("KZ1")), ColumnsOf(scratch, QStringLiteral("GB10301")));
    EXPECT_EQ(scratch.primaryKeyOf(QStringLiteral("KZ1")), QStringLiteral("code"));
    // ORDERNUM 8 comes from NewSet; ISMAINTABLE is stored as 0.
    EXPECT_EQ(scratch.rows(QStringLiteral("select BUSINESSTYPE, OWNERTYPE, ORDERNUM, ISMAINTABLE "
                                          "from OS_TABLE where NAME = 'KZ1'")),
              QStringList{QStringLiteral("KZ|otSelf|8|0")});
    // Sorted by order and name, so the two sets compare row by row.
    const QString items = QStringLiteral(
        "select FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, "
        "ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM from OS_FIELD "
        "where TABLENAME = '%1' order by ORDERNUM, FIELDNAME");
    EXPECT_EQ(scratch.rows(items.arg(QStringLiteral("KZ1"))),
              scratch.rows(items.arg(QStringLiteral("GB10301"))));
    // Without this, two empty lists would also compare equal.
    EXPECT_FALSE(scratch.rows(items.arg(QStringLiteral("KZ1"))).isEmpty());

    // A number that is taken, and a template without items, create nothing.
    const int fieldRows = scratch.count(QStringLiteral("select count(*) from OS_FIELD"));
    // KZ27 already exists, so this create fails, the caller keeps the set and no OS_FIELD rows are
    // added.
    std::unique_ptr<TDBTable> taken = NewSet(*model, "KZ", "KZ27");
    EXPECT_FALSE(manager.CreateCodeTable(taken));
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_FIELD")), fieldRows);

    // With the template's item rows deleted there is nothing to copy, so KZ2 must fail with a
    // message and leave neither a server table nor an OS_TABLE row.
    scratch.exec(QStringLiteral("delete from OS_FIELD where TABLENAME = 'GB10301'"));
    std::unique_ptr<TDBTable> orphan = NewSet(*model, "KZ", "KZ2");
    EXPECT_FALSE(manager.CreateCodeTable(orphan));
    EXPECT_FALSE(manager.LastError().isEmpty());
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from information_schema.tables "
                                           "where table_name = 'kz2'")),
              0);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_TABLE where NAME = 'KZ2'")), 0);
    // Still one more than at the start: KZ1 counts, KZ2 does not.
    EXPECT_EQ(kz->TableCount(), kzSets + 1);
}

TEST(StructureSets, CodeSetCaptionsAndCodesTravelAsValues)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdcodeval"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    TDBTable *kz27 = model->FindTable(QStringLiteral("KZ27"));
    // A quote and a comment marker, which must land verbatim in the row.
    kz27->Caption = QStringLiteral("职务' --");
    // A null QString; the count below shows it is stored as empty text.
    kz27->Remarks = QString();
    EXPECT_TRUE(manager.UpdateCodeTable(kz27));
    EXPECT_EQ(scratch.rows(QStringLiteral("select CAPTION, REMARKS from OS_TABLE where NAME = 'KZ27'")),
              QStringList{QStringLiteral("职务' --|")});
    // An empty description is stored as empty text, not as a missing value.
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from OS_TABLE where NAME = 'KZ27' "
                                           "and REMARKS = ''")),
              1);

    // Two codes that differ only in the quote; in the SQL literal the quote is doubled.
    scratch.exec(QStringLiteral("insert into KZ27 (CODE, CODE_NAME, INVALID) values "
                                "('Q''1', 'quoted', '1'), ('Q', 'plain', '1')"));
    const int codes = scratch.count(QStringLiteral("select count(*) from KZ27"));
    // The table name is given in lower case and is still accepted. Only Q'1 may go: Q remaining
    // shows the quote did not cut the code short to Q.
    manager.DeleteCodeItem({QStringLiteral("kz27"), QStringLiteral("Q'1"), {}, {}, {}});
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from KZ27")), codes - 1);
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from KZ27 where CODE = 'Q'")), 1);

    // An unknown table, a table name carrying a condition, and an empty name must each throw
    // DatabaseError and delete nothing, as the count afterwards shows.
    for (const char *table : {"KZ_NOPE", "KZ27 where 1=1 or code", ""}) {
        EXPECT_THROW(manager.DeleteCodeItem({QString::fromLatin1(table), QStringLiteral("Q"), {}, {}, {}}),
                     DatabaseError)
            << table;
    }
    EXPECT_EQ(scratch.count(QStringLiteral("select count(*) from KZ27")), codes - 1);
}
