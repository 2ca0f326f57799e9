/*
 * Tests LoadStructure against the demo metadata, using counts taken from the OS_* rows themselves.
 * The first test compares businesses, sets, items and links with those rows and spot-checks a set,
 * a look-up, a link and the computed items. The second inserts unusual rows to show what loading
 * skips, what it keeps, and how it reads trimmed text, spelled-out flags and nulls. The third
 * corrupts one flag at a time inside a transaction to show that the whole load fails and leaves
 * Structure() null. Each corruption is rolled back before the next, so the final load succeeds.
 */
#include "common/DatabaseError.h"
#include "tests/metadata/ScratchConnection.h"
#include "metadata/StructureDBManager.h"

#include <gtest/gtest.h>

// Loading the model from the demo metadata that db/metadata.sql ships, checked against the rows
// themselves so that the tests hold when the demo grows.

TEST(StructureLoad, ReadsTheDemoMetadata)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdload"));
    ASSERT_TRUE(scratch.ok());
    TStructureDBManager manager(scratch.db());
    const std::shared_ptr<TOpenStructure> model = manager.LoadStructure();
    ASSERT_NE(model, nullptr);
    // The manager keeps the model it returned, and Structure() hands back the same shared pointer.
    EXPECT_EQ(manager.Structure(), model);

    // Only businesses with NOTUSEDBYADMIN '0' load, in ORDERNUM order, so the model's indices
    // match this list.
    const QStringList businesses = scratch.rows(QStringLiteral(
        "select BUSINESSTYPE from OS_BUSINESS where NOTUSEDBYADMIN = '0' order by ORDERNUM"));
    ASSERT_EQ(model->BusinessCount(), businesses.size());
    for (int i = 0; i < businesses.size(); ++i)
        EXPECT_EQ(model->Businesses(i)->BusinessType, businesses[i]);

    int sets = 0;
    int items = 0;
    for (int b = 0; b < model->BusinessCount(); ++b) {
        sets += model->Businesses(b)->TableCount();
        for (int t = 0; t < model->Businesses(b)->TableCount(); ++t)
            items += model->Businesses(b)->Tables(t)->FieldCount();
    }
    // Names every set whose business loads. The set, item and link counts below are all restricted
    // by this query.
    const QString loadedSets = QStringLiteral(
        "select t.NAME from OS_TABLE t join OS_BUSINESS b on b.BUSINESSTYPE = t.BUSINESSTYPE "
        "and b.NOTUSEDBYADMIN = '0'");
    EXPECT_EQ(sets, scratch.count(QStringLiteral("select count(*) from (") + loadedSets
                                  + QStringLiteral(") s")));
    EXPECT_EQ(items, scratch.count(QStringLiteral("select count(*) from OS_FIELD where TABLENAME in (")
                                   + loadedSets + QStringLiteral(")")));
    // A link counts only when both of its ends are loaded sets. LinkCount equals the number of
    // stored rows, not counting mirrored copies.
    EXPECT_EQ(model->LinkCount(), scratch.count(QStringLiteral(
        "select count(*) from OS_TABLELINK where FROMTABLE in (") + loadedSets
        + QStringLiteral(") and TOTABLE in (") + loadedSets + QStringLiteral(")")));

    // The look-up is case-insensitive, while the name is held in upper case.
    const TDBTable *a01 = model->FindTable(QStringLiteral("a01"));
    ASSERT_NE(a01, nullptr);
    EXPECT_EQ(a01->Name, QStringLiteral("A01"));
    EXPECT_EQ(a01->Business()->BusinessType, QStringLiteral("A"));
    EXPECT_TRUE(a01->IsMainTable);
    EXPECT_EQ(a01->OwnerType, otZZB);

    // Many sets have an A0000 item: without a set name the first in OS_FIELD's load order wins.
    const QString firstWithKey = scratch.scalar(QStringLiteral(
        "select TABLENAME from OS_FIELD where FIELDNAME = 'A0000' order by TABLENAME, ORDERNUM "
        "limit 1")).toString();
    ASSERT_NE(model->FindField(QStringLiteral("A0000")), nullptr);
    EXPECT_EQ(model->FindField(QStringLiteral("A0000"))->Table()->Name, firstWithKey);

    // The one stored link A01 -> A02 gives A02 its neighbour A01 through the mirrored copy.
    const QList<TTableLink *> ofA02 = model->LinksOf(QStringLiteral("A02"), true);
    ASSERT_EQ(ofA02.size(), 1);
    EXPECT_EQ(ofA02[0]->ToTable, a01);
    EXPECT_EQ(ofA02[0]->ToField, a01->FindField(QStringLiteral("A0000")));

    const TDBField *sex = model->FindField(QStringLiteral("A01"), QStringLiteral("A0104"));
    ASSERT_NE(sex, nullptr);
    ASSERT_NE(sex->Lookup, nullptr);
    EXPECT_EQ(sex->Lookup->FromTable, QStringLiteral("GB2261"));
    EXPECT_EQ(sex->Lookup->FromField, QStringLiteral("CODE"));
    EXPECT_EQ(sex->Lookup->DisplayField, QStringLiteral("CODE_ABR2"));
    EXPECT_EQ(sex->Lookup->ParentFieldName, QStringLiteral("SUP_CODE"));

    // For a row whose COMPUTESQL is " x " on item F, the select expression must read "x as F": the
    // expression is trimmed and aliased with the item name.
    const QStringList computed = scratch.rows(QStringLiteral(
        "select TABLENAME, FIELDNAME, COMPUTESQL from OS_FIELD where COMPUTESQL <> ''"));
    for (const QString &row : computed) {
        const QStringList parts = row.split(QLatin1Char('|'));
        const TDBField *field = model->FindField(parts[0], parts[1]);
        ASSERT_NE(field, nullptr) << row.toStdString();
        ASSERT_TRUE(field->IsComputed());
        EXPECT_EQ(field->SelectExpression(true), parts[2].trimmed() + QStringLiteral(" as ") + parts[1]);
    }
}

TEST(StructureLoad, SkipsRowsWithoutOwnersAndKeepsWhatItCannotName)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdskip"));
    ASSERT_TRUE(scratch.ok());
    // Business X is switched off, so its set X01 is skipped even though X01 itself is marked in
    // use.
    scratch.exec(QStringLiteral(
        "insert into OS_BUSINESS (BUSINESSTYPE, CAPTION, ORDERNUM, ISCODEGROUP, NOTUSEDBYADMIN) "
        "values ('X', 'off', 9, '0', '1')"));
    // Z01 has a padded caption and remarks, flags spelled 'false' and 'true', NOTUSEDBYADMIN '1'
    // and a null ORDERNUM.
    scratch.exec(QStringLiteral(
        "insert into OS_TABLE (NAME, BUSINESSTYPE, CAPTION, REMARKS, OWNERTYPE, ISMAINTABLE, "
        "ISSINGLERECORD, NOTUSEDBYADMIN, ORDERNUM) values "
        "('X01', 'X', 'of a switched-off business', '', 'otSelf', '0', '0', '0', 1), "
        "('Z01', 'A', ' padded ', ' note ', 'otRegion', 'false', 'true', '1', null)"));
    // N1 belongs to the set NOSET, which does not exist. Z0101 has flags 't' and 'F' and a null
    // size and order.
    scratch.exec(QStringLiteral(
        "insert into OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, "
        "NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM) "
        "values ('NOSET', 'N1', '', 1, 'dbftString', '0', '0', '1', '0', '0', 'otSelf', '', 1), "
        "('Z01', 'Z0101', 'c', null, 'dbftBlob', 't', 'F', '1', '0', '0', 'otSuper', '', null)"));
    // The first link names a source item A01.NOPE that does not exist. The second points at NOSET.
    scratch.exec(QStringLiteral(
        "insert into OS_TABLELINK (FROMTABLE, FROMFIELD, TOTABLE, TOFIELD, LINKTYPE, ORDERNUM) "
        "values ('A01', 'NOPE', 'Z01', 'Z0101', 'ltInnerJoin', 3), "
        "('A01', 'A0000', 'NOSET', 'N1', 'ltLeftJoin', 0)"));
    // The second look-up names an item that Z01 lacks.
    scratch.exec(QStringLiteral(
        "insert into OS_LOOKUP (SOURCETABLE, SOURCEFIELD, FROMTABLE, FROMFIELD, DISPLAYFIELD, "
        "PARENTFIELDNAME, REMARKS) values ('Z01', 'Z0101', 'KZ27', 'CODE', 'CODE_ABR2', 'UPPER', ''), "
        "('Z01', 'MISSING', 'KZ27', 'CODE', 'CODE_ABR2', '', '')"));
    scratch.exec(QStringLiteral("update OS_BUSINESS set REMARKS = ' spaced ' where BUSINESSTYPE = 'A'"));

    TStructureDBManager manager(scratch.db());
    const auto model = manager.LoadStructure();
    EXPECT_EQ(model->FindBusiness(QStringLiteral("X")), nullptr);
    EXPECT_EQ(model->FindTable(QStringLiteral("X01")), nullptr);
    EXPECT_EQ(model->FindField(QStringLiteral("N1")), nullptr);
    // Business remarks keep their spaces, unlike the set's caption and remarks, which are trimmed
    // below.
    EXPECT_EQ(model->FindBusiness(QStringLiteral("A"))->Remarks, QStringLiteral(" spaced "));

    const TDBTable *z01 = model->FindTable(QStringLiteral("Z01"));
    ASSERT_NE(z01, nullptr);
    EXPECT_EQ(z01->Caption, QStringLiteral("padded"));
    EXPECT_EQ(z01->Remarks, QStringLiteral("note"));
    // An owner type that the stored text names is kept, and its text reads back unchanged.
    EXPECT_FALSE(IsSelfDefined(z01->OwnerType));
    EXPECT_EQ(z01->OwnerTypeText(), QStringLiteral("otRegion"));
    EXPECT_FALSE(z01->IsMainTable);
    EXPECT_TRUE(z01->IsSingleRecord);
    // A set marked not used by admin still loads; only switched-off businesses drop their sets.
    EXPECT_TRUE(z01->NotUsedByAdmin);
    EXPECT_EQ(z01->OrderNum, 0);

    const TDBField *z0101 = z01->FindField(QStringLiteral("z0101"));
    ASSERT_NE(z0101, nullptr);
    EXPECT_TRUE(z0101->IsKey);
    EXPECT_FALSE(z0101->NotUsedByAdmin);
    EXPECT_EQ(z0101->FieldSize, 0);
    EXPECT_EQ(z0101->FieldTypeText(), QStringLiteral("dbftBlob"));
    EXPECT_EQ(z0101->OwnerType, otSuper);
    ASSERT_NE(z0101->Lookup, nullptr);
    EXPECT_EQ(z0101->Lookup->ParentFieldName, QStringLiteral("UPPER"));

    // The link to a set the model lacks is gone; the one naming a missing column stays.
    const QList<TTableLink *> toZ01 = model->LinksOf(QStringLiteral("Z01"), true);
    ASSERT_EQ(toZ01.size(), 1);
    EXPECT_EQ(toZ01[0]->ToTable->Name, QStringLiteral("A01"));
    EXPECT_EQ(toZ01[0]->ToField, nullptr);
    EXPECT_EQ(toZ01[0]->FromField, z0101);
    EXPECT_EQ(toZ01[0]->LinkType, ltLeftJoin);
}

TEST(StructureLoad, FailsWholeOnAFlagThatIsNoFlag)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("mdflag"));
    ASSERT_TRUE(scratch.ok());
    // Each entry puts one unreadable flag into a loaded row: null, empty, 'x', '2' or 'yes'. In
    // the last entry, the null order and size alone load, as the previous test shows, so the
    // failure comes from 'yes'.
    const char *const corruptions[] = {
        "update OS_TABLE set ISMAINTABLE = null where NAME = 'A02'",
        "update OS_FIELD set ISKEY = '' where TABLENAME = 'A02' and FIELDNAME = 'A0201'",
        "update OS_BUSINESS set ISCODEGROUP = 'x' where BUSINESSTYPE = 'C'",
        "update OS_FIELD set NOTUSEDBYADMIN = '2' where TABLENAME = 'D01' and FIELDNAME = 'D0101'",
        "update OS_FIELD set ORDERNUM = null, FIELDSIZE = null where TABLENAME = 'A02'"
        " and FIELDNAME = 'A0201'; update OS_TABLE set ISSINGLERECORD = 'yes' where NAME = 'C02'",
    };
    for (const char *corruption : corruptions) {
        QSqlDatabase db = scratch.db();
        // The transaction lets each corruption be rolled back before the next one is applied.
        ASSERT_TRUE(db.transaction());
        // An entry may hold several statements separated by ';'.
        for (const QString &statement : QString::fromLatin1(corruption).split(QLatin1Char(';')))
            scratch.exec(statement);
        // The manager uses the same connection, so it reads the uncommitted corruption.
        TStructureDBManager manager(db);
        try {
            manager.LoadStructure();
            ADD_FAILURE() << "loaded in spite of: " << corruption;
        } catch (const DatabaseError &error) {
            EXPECT_FALSE(error.text().isEmpty());
        }
        // A failed load leaves no partial model behind.
        EXPECT_EQ(manager.Structure(), nullptr);
        ASSERT_TRUE(db.rollback());
    }
    // After all the rollbacks, the demo metadata loads again.
    TStructureDBManager manager(scratch.db());
    EXPECT_NE(manager.LoadStructure(), nullptr);
}
