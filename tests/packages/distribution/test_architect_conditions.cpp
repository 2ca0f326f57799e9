// The selection conditions of a distribution: what the sender writes, and the only shapes the
// receiver accepts.

#include "packages/distribution/ArchitectConditions.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ArchitectConditions, TheSendersTextsParseBackToTheirValues)
{
    using namespace ArchitectConditionText;
    const QString sets = SetCondition({{u"PartyMember"_s, u"A79"_s}, {u"PartyOrg"_s, u"D79"_s}});
    EXPECT_EQ(sets, u"((BUSINESSTYPE = 'PartyMember') AND (TABLENAME = 'A79')) OR "
                    "((BUSINESSTYPE = 'PartyOrg') AND (TABLENAME = 'D79'))"_s);
    EXPECT_EQ(NameCondition({u"A79"_s, u"KZ91"_s}), u"(NAME='A79') OR(NAME='KZ91') "_s);
    EXPECT_EQ(TableNameCondition({u"A79"_s}), u"(TABLENAME='A79') "_s);
    EXPECT_EQ(LookupCondition({{u"A79"_s, u"Z_ONE"_s}}),
              u"((SOURCETABLE='A79') AND(SOURCEFIELD='Z_ONE')) "_s);

    const auto parsed = TArchitectCondition::Parse(u"OS_CUSTOM_FIELD"_s, sets, nullptr);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->DeleteSql(), u"DELETE FROM OS_CUSTOM_FIELD WHERE (BUSINESSTYPE = :P0 AND "
                                   "TABLENAME = :P1) OR (BUSINESSTYPE = :P2 AND TABLENAME = :P3)"_s);
    ASSERT_EQ(parsed->Values().size(), 4);
    EXPECT_EQ(parsed->Values().at(3).second.toString(), u"D79"_s);

    // A quote in a value is doubled by the writer and comes back whole.
    const auto quoted = TArchitectCondition::Parse(u"OS_TABLE"_s, NameCondition({u"O'X"_s}), nullptr);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->Values().at(0).second.toString(), u"O'X"_s);
}

// Any items the test finds in the empty condition must carry empty strings as their bound values.
// The check would also pass if the text bound no values at all.
TEST(ArchitectConditions, WithoutItemsTheLookupConditionStillParsesAndSelectsNothing)
{
    const QString none = ArchitectConditionText::LookupCondition({});
    const auto parsed = TArchitectCondition::Parse(u"OS_LOOKUP"_s, none, nullptr);
    ASSERT_TRUE(parsed);
    for (const auto &[name, value] : parsed->Values())
        EXPECT_TRUE(value.toString().isEmpty());
}

TEST(ArchitectConditions, AnythingButTheWrittenShapesIsRefused)
{
    // Each case pairs a target table with a text. The cases cover tautologies, appended
    // statements, other operators, a column that belongs to another table, unterminated or
    // trailing syntax, a missing or repeated column, a non-metadata table and a trailing SQL
    // comment.
    const struct { const char *table; QString text; } refused[] = {
        {"OS_TABLE", u"1=1"_s},
        {"OS_TABLE", u"(NAME='A79') OR 1=1"_s},
        {"OS_TABLE", u"(NAME='A79'); DROP TABLE A01"_s},
        {"OS_TABLE", u"(NAME='A79') OR (NAME='A79'); delete from PLATUSER"_s},
        {"OS_TABLE", u"(NAME='A79' OR NAME<>'')"_s},
        {"OS_TABLE", u"(NAME<>'A79')"_s},
        {"OS_TABLE", u"(NAME=NAME)"_s},
        {"OS_TABLE", u"(TABLENAME='A79')"_s},        // another table's column
        {"OS_FIELD", u"(TABLENAME='A79') AND (FIELDNAME='X')"_s},
        {"OS_TABLE", u"(NAME='A79"_s},               // unterminated literal
        {"OS_TABLE", u""_s},
        {"OS_TABLE", u"(NAME='A79') OR"_s},
        {"OS_CUSTOM_TABLE", u"((BUSINESSTYPE = 'PartyMember'))"_s},
        {"OS_CUSTOM_TABLE", u"((BUSINESSTYPE = 'A') AND (BUSINESSTYPE = 'B'))"_s},
        {"OS_LOOKUP", u"((SOURCETABLE='A79') AND(SOURCEFIELD='Z') AND (FROMTABLE='KZ'))"_s},
        {"A01", u"(NAME='A79')"_s},
        {"OS_TABLE", u"(NAME='A79') -- "_s},
    };
    // Every refusal must also leave a non-empty error text. The test does not stop at the false
    // result alone.
    for (const auto &c : refused) {
        QString error;
        EXPECT_FALSE(TArchitectCondition::Parse(QString::fromLatin1(c.table), c.text, &error))
            << c.table << ": " << c.text.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The spelling without the outer brackets is one of the shapes the senders wrote.
    EXPECT_TRUE(TArchitectCondition::Parse(
        u"OS_CUSTOM_TABLE"_s, u"(BUSINESSTYPE='PartyMember') AND (TABLENAME='A79')"_s, nullptr));
}

TEST(ArchitectConditions, OnlyTheFiveMetadataTablesAndKzCodeTablesTravel)
{
    // Names match in any letter case, as os_custom_field shows. Among the OS_ tables, OS_TABLELINK
    // is not a metadata table, and neither is a code table.
    for (const QString &name : {u"OS_CUSTOM_TABLE"_s, u"os_custom_field"_s, u"OS_LOOKUP"_s,
                                u"OS_TABLE"_s, u"OS_FIELD"_s})
        EXPECT_TRUE(ArchitectTables::IsMetadataTable(name)) << name.toStdString();
    for (const QString &name : {u"OS_TABLELINK"_s, u"PLATUSER"_s, u"KZ91"_s})
        EXPECT_FALSE(ArchitectTables::IsMetadataTable(name)) << name.toStdString();
    // The accepted code table names begin with KZ in either case. Names with a semicolon, a space
    // or a dot are refused, and so are names with another prefix.
    EXPECT_TRUE(ArchitectTables::IsCodeTable(u"KZ91"_s));
    EXPECT_TRUE(ArchitectTables::IsCodeTable(u"kz_own"_s));
    for (const QString &name : {u"GB10301"_s, u"KZ91;DROP"_s, u"KZ 91"_s, u"A01"_s, u"KZ91.x"_s})
        EXPECT_FALSE(ArchitectTables::IsCodeTable(name)) << name.toStdString();
}

} // namespace
