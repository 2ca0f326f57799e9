/*
 * Checks TRightDBManager::LoadCustomStructure, which builds the custom selection of businesses,
 * tables and fields from the OS_CUSTOM_ tables over the structure model read by
 * TStructureDBManager. Describe renders the loaded selection as text lines. Expected builds the
 * same lines with SQL joins against OS_TABLE and OS_FIELD. Comparing the two checks the ordering
 * by the custom ORDERNUM columns and also the dropping of rows the model cannot name. Further
 * tests cover rows under unknown businesses or tables, emptied custom tables, and an ORDERNUM that
 * is not a number.
 */
#include "tests/users/UsersFixture.h"

#include "users/URightManager.h"

#include "common/DatabaseError.h"
#include "metadata/StructureDBManager.h"

#include <QStringList>

namespace {

// The model is read from the scratch connection first, and then the selection is built over it,
// with "1" as LoadCustomStructure's first argument.
std::unique_ptr<TCustomStructure> LoadSelection(const ScratchConnection &scratch)
{
    const auto model = TStructureDBManager(scratch.db()).LoadStructure();
    TRightDBManager manager;
    manager.SetConnection(scratch.db());
    return manager.LoadCustomStructure(QStringLiteral("1"), model);
}

// The selection as lines "business: set(item item ...)" in its own order.
QStringList Describe(const TCustomStructure &selection)
{
    QStringList lines;
    for (int b = 0; b < selection.BusinessCount(); ++b) {
        const auto business = selection.Businesses(b);
        for (int t = 0; t < business->TableCount(); ++t) {
            const auto table = business->Tables(t);
            QStringList items;
            for (int f = 0; f < table->FieldCount(); ++f)
                items.append(table->Fields(f)->Field()->FieldName.toUpper());
            lines.append(business->BusinessType + QStringLiteral(": ") + table->Table()->Name.toUpper()
                         + QLatin1Char('(') + items.join(QLatin1Char(' ')) + QLatin1Char(')'));
        }
    }
    return lines;
}

// The same read straight from the custom tables, for the rows the model can name.
QStringList Expected(const ScratchConnection &scratch)
{
    QStringList lines;
    // The join on OS_CUSTOM_BUSINESS keeps only tables of a known business, and the join on
    // OS_TABLE keeps only tables the model has; rows come in business order, then table order.
    const QStringList tables = scratch.rows(QStringLiteral(
        "SELECT t.BUSINESSTYPE, UPPER(t.TABLENAME) FROM OS_CUSTOM_TABLE t "
        "JOIN OS_CUSTOM_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE "
        "JOIN OS_TABLE o ON UPPER(o.NAME) = UPPER(t.TABLENAME) "
        "ORDER BY b.ORDERNUM, t.ORDERNUM"));
    for (const QString &row : tables) {
        // The two selected columns are split on '|', giving the business type in parts[0] and the
        // upper-cased table name in parts[1].
        const QStringList parts = row.split(QLatin1Char('|'));
        QStringList items = scratch.rows(QStringLiteral(
            "SELECT UPPER(f.FIELDNAME) FROM OS_CUSTOM_FIELD f "
            "JOIN OS_FIELD o ON UPPER(o.TABLENAME) = UPPER(f.TABLENAME) AND UPPER(o.FIELDNAME) = UPPER(f.FIELDNAME) "
            "WHERE f.BUSINESSTYPE = '%1' AND UPPER(f.TABLENAME) = '%2' ORDER BY f.ORDERNUM")
                                         .arg(parts[0], parts[1]));
        lines.append(parts[0] + QStringLiteral(": ") + parts[1] + QLatin1Char('(')
                     + items.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return lines;
}

} // namespace

TEST_F(UsersTest, RightManagerBuildsTheSelectionInItsOrder)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("rights"));
    ASSERT_TRUE(scratch.ok());
    // Own order numbers that differ from the model's, so the selection's order shows.
    scratch.exec(QStringLiteral("UPDATE OS_CUSTOM_BUSINESS SET ORDERNUM = 10 - ORDERNUM"));
    scratch.exec(QStringLiteral("UPDATE OS_CUSTOM_FIELD SET ORDERNUM = 1000 - ORDERNUM WHERE TABLENAME = 'A01'"));
    const auto selection = LoadSelection(scratch);
    ASSERT_TRUE(selection);
    ASSERT_EQ(selection->BusinessCount(), 3);
    EXPECT_EQ(selection->Businesses(0)->BusinessType, QStringLiteral("PartyOrg"));
    EXPECT_EQ(selection->Businesses(0)->Caption, QStringLiteral("党组织信息"));
    EXPECT_EQ(Describe(*selection), Expected(scratch));

    const auto a01 = selection->FindBusiness(QStringLiteral("PartyMember"))->FindTable(QStringLiteral("A01"));
    ASSERT_TRUE(a01);
    ASSERT_GT(a01->FieldCount(), 1);
    // The first field of A01 must carry its own order number, which is the smallest ORDERNUM left
    // for PartyMember's A01 after the change above.
    EXPECT_EQ(a01->Fields(0)->OwnOrderNum(),
              scratch.count(QStringLiteral("SELECT MIN(ORDERNUM) FROM OS_CUSTOM_FIELD "
                                           "WHERE BUSINESSTYPE = 'PartyMember' AND TABLENAME = 'A01'")));
}

TEST_F(UsersTest, RightManagerDropsRowsItCannotPlace)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("rightsunknown"));
    ASSERT_TRUE(scratch.ok());
    // A business the selection lacks, with a set and an item of its own, and a set the model
    // does not know under a business that exists.
    scratch.exec(QStringLiteral("INSERT INTO OS_CUSTOM_TABLE VALUES ('Ghost', 'A01', 0)"));
    scratch.exec(QStringLiteral("INSERT INTO OS_CUSTOM_FIELD VALUES ('Ghost', 'A01', 'A0101', 0)"));
    // NOSUCHSET sits under an existing business, but the model has no such table.
    scratch.exec(QStringLiteral("INSERT INTO OS_CUSTOM_TABLE VALUES ('PartyMember', 'NOSUCHSET', 0)"));
    const auto selection = LoadSelection(scratch);
    ASSERT_TRUE(selection);
    // The count stays at three, so no business was added for Ghost.
    EXPECT_EQ(selection->BusinessCount(), 3);
    EXPECT_FALSE(selection->FindBusiness(QStringLiteral("Ghost")));
    EXPECT_FALSE(selection->FindBusiness(QStringLiteral("PartyMember"))->FindTable(QStringLiteral("NOSUCHSET")));
    EXPECT_EQ(Describe(*selection), Expected(scratch));
}

TEST_F(UsersTest, RightManagerWithEmptyCustomTablesGivesNoBusinesses)
{
    REQUIRE_TEST_DATABASE();
    // The two cases empty either all three custom tables or only the businesses.
    const QStringList emptied[] = {
        {QStringLiteral("OS_CUSTOM_FIELD"), QStringLiteral("OS_CUSTOM_TABLE"), QStringLiteral("OS_CUSTOM_BUSINESS")},
        // Sets and items without their businesses are all dropped too.
        {QStringLiteral("OS_CUSTOM_BUSINESS")},
    };
    for (const QStringList &tables : emptied) {
        SCOPED_TRACE(tables.join(QLatin1Char(' ')).toStdString());
        // Each case opens its own scratch connection for its deletes.
        ScratchConnection scratch(QStringLiteral("rightsempty"));
        ASSERT_TRUE(scratch.ok());
        for (const QString &table : tables)
            scratch.exec(QStringLiteral("DELETE FROM ") + table);
        const auto selection = LoadSelection(scratch);
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->BusinessCount(), 0);
    }
}

TEST_F(UsersTest, RightManagerFailsOnAnOrderNumberThatIsNoNumber)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("rightsorder"));
    ASSERT_TRUE(scratch.ok());
    // The column is made text so that 'x' can be stored; reading it as an order number must throw
    // DatabaseError.
    scratch.exec(QStringLiteral("ALTER TABLE OS_CUSTOM_TABLE ALTER COLUMN ORDERNUM TYPE VARCHAR(10)"));
    scratch.exec(QStringLiteral("UPDATE OS_CUSTOM_TABLE SET ORDERNUM = 'x' WHERE TABLENAME = 'A01'"));
    EXPECT_THROW(LoadSelection(scratch), DatabaseError);
}
