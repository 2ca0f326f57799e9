#include "tests/db/QueryRows.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

// The metadata rows describe the business tables, and the programs trust them blindly: an item
// without its column breaks every export, a flag that is not 0 or 1 stops the login, a code set
// without codes leaves a picker empty. These tests hold the loaded database to its own
// description. Each rule is one query that lists its offenders, so a failure names them all.

namespace {

const QString kConnection = QStringLiteral("metadata-consistency");

struct Rule
{
    const char *what;
    const char *offendersSql;
};

class MetadataConsistency : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { DropConnection(kConnection); }

    static QSqlDatabase db() { return TestDatabase::open(kConnection, TestDatabase::sharedName()); }

    // Every row of the query, each as its values joined by " "; fails the test on an SQL error.
    static QStringList rows(const QString &sql) { return QueryRows(db(), sql); }

    // The first row of the query as text (empty when there is none), for readable failures.
    static std::string single(const QString &sql)
    {
        const QStringList found = rows(sql);
        return found.isEmpty() ? std::string() : found.first().toStdString();
    }

    static void expectNoOffenders(const char *what, const QString &offendersSql)
    {
        const QStringList offenders = rows(offendersSql);
        EXPECT_TRUE(offenders.isEmpty())
            << what << ":\n  " << offenders.join(QStringLiteral("\n  ")).toStdString();
    }

    static void expectNoOffenders(const Rule &rule)
    {
        expectNoOffenders(rule.what, QString::fromUtf8(rule.offendersSql));
    }
};

// The physical columns of the database's own tables, names in upper case.
#define COLUMNS                                                                                  \
    "(SELECT upper(table_name) AS tname, upper(column_name) AS cname, data_type,"               \
    " character_maximum_length AS clen FROM information_schema.columns"                          \
    " WHERE table_schema = 'public')"

TEST_F(MetadataConsistency, EverySetAndItemDescribesItsTableAndColumn)
{
    REQUIRE_TEST_DATABASE();
    const Rule rules[] = {
        {"sets of no business",
         "SELECT t.NAME FROM OS_TABLE t LEFT JOIN OS_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE"
         " WHERE b.BUSINESSTYPE IS NULL"},
        {"business and code sets without their table",
         "SELECT t.NAME FROM OS_TABLE t JOIN OS_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE"
         " WHERE (t.BUSINESSTYPE IN ('A', 'C', 'D') OR b.ISCODEGROUP = '1')"
         "   AND NOT EXISTS (SELECT 1 FROM " COLUMNS " c WHERE c.tname = upper(trim(t.NAME)))"},
        {"items of no set",
         "SELECT f.TABLENAME, f.FIELDNAME FROM OS_FIELD f"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_TABLE t WHERE t.NAME = f.TABLENAME)"},
        {"stored items without their column",
         "SELECT f.TABLENAME, f.FIELDNAME FROM OS_FIELD f WHERE COALESCE(f.COMPUTESQL, '') = ''"
         "   AND NOT EXISTS (SELECT 1 FROM " COLUMNS " c"
         "                    WHERE c.tname = upper(f.TABLENAME) AND c.cname = upper(f.FIELDNAME))"},
        // Text-stored types must match the column's length, because the editors never alter a
        // column and the packages carry values of the described length.
        {"items whose type or length differ from their column",
         "SELECT f.TABLENAME, f.FIELDNAME, f.FIELDTYPE, f.FIELDSIZE, c.data_type, c.clen"
         "  FROM OS_FIELD f JOIN " COLUMNS " c"
         "    ON c.tname = upper(f.TABLENAME) AND c.cname = upper(f.FIELDNAME)"
         " WHERE NOT CASE f.FIELDTYPE"
         "   WHEN 'dbftInt' THEN c.data_type IN ('integer', 'smallint', 'bigint')"
         "   WHEN 'dbftDouble' THEN c.data_type IN ('numeric', 'double precision', 'real')"
         "   ELSE c.data_type = 'character varying' AND c.clen = f.FIELDSIZE END"},
        // A column that no item describes never travels in a package.
        {"columns of a described table that no item describes",
         "SELECT c.tname, c.cname FROM " COLUMNS " c JOIN OS_TABLE t ON upper(t.NAME) = c.tname"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_FIELD f"
         "                    WHERE upper(f.TABLENAME) = c.tname AND upper(f.FIELDNAME) = c.cname)"},
        // The exports select a member set's rows by A0000 and an organisation set's by D0107;
        // the organisation-life sets without D0107 are selected through DLIFE.
        {"sets without the key of their business",
         "SELECT t.NAME FROM OS_TABLE t WHERE t.BUSINESSTYPE IN ('A', 'C', 'D')"
         "   AND NOT EXISTS (SELECT 1 FROM OS_FIELD f WHERE f.TABLENAME = t.NAME AND f.ISKEY = '1'"
         "                      AND f.FIELDNAME = CASE WHEN t.BUSINESSTYPE = 'D' THEN 'D0107' ELSE 'A0000' END)"
         "   AND NOT EXISTS (SELECT 1 FROM OS_TABLELINK l"
         "                    WHERE l.TOTABLE = t.NAME AND l.FROMTABLE = 'DLIFE' AND l.TOFIELD = 'DLIFECODE')"},
    };
    for (const Rule &rule : rules)
        expectNoOffenders(rule);
}

TEST_F(MetadataConsistency, TheModelLoaderFindsOnlyValuesItUnderstands)
{
    REQUIRE_TEST_DATABASE();
    const Rule rules[] = {
        // An empty flag, or any text but a boolean, makes the whole load at login fail.
        {"flags other than 0 or 1",
         "SELECT 'OS_BUSINESS', BUSINESSTYPE FROM OS_BUSINESS"
         " WHERE COALESCE(ISCODEGROUP, '') NOT IN ('0', '1') OR COALESCE(NOTUSEDBYADMIN, '') NOT IN ('0', '1')"
         " UNION ALL SELECT 'OS_TABLE', NAME FROM OS_TABLE"
         " WHERE COALESCE(ISMAINTABLE, '') NOT IN ('0', '1') OR COALESCE(ISSINGLERECORD, '') NOT IN ('0', '1')"
         "    OR COALESCE(NOTUSEDBYADMIN, '') NOT IN ('0', '1')"
         " UNION ALL SELECT TABLENAME, FIELDNAME FROM OS_FIELD"
         " WHERE COALESCE(ISKEY, '') NOT IN ('0', '1') OR COALESCE(NOTUSEDBYADMIN, '') NOT IN ('0', '1')"
         "    OR COALESCE(ISNULLABLE, '') NOT IN ('0', '1') OR COALESCE(ISSTATREQUIRED, '') NOT IN ('0', '1')"
         "    OR COALESCE(ISSYSTEMMANAGED, '') NOT IN ('0', '1')"},
        {"owner and item types that name no enumeration value",
         "SELECT NAME, OWNERTYPE FROM OS_TABLE WHERE OWNERTYPE NOT IN ('otZZB', 'otSelf', 'otSuper')"
         " UNION ALL SELECT TABLENAME || '.' || FIELDNAME, OWNERTYPE || ' ' || FIELDTYPE FROM OS_FIELD"
         " WHERE OWNERTYPE NOT IN ('otZZB', 'otSelf', 'otSuper')"
         "    OR FIELDTYPE NOT IN ('dbftString', 'dbftInt', 'dbftDate', 'dbftBool', 'dbftDouble')"},
        // The editors' combo boxes offer exactly the values that have a display text.
        {"enumeration values without a display text",
         "SELECT e, v FROM (VALUES ('ownerType', 'otZZB'), ('ownerType', 'otSelf'), ('ownerType', 'otSuper'),"
         " ('fieldType', 'dbftString'), ('fieldType', 'dbftInt'), ('fieldType', 'dbftDate'),"
         " ('fieldType', 'dbftBool'), ('fieldType', 'dbftDouble')) x(e, v)"
         " WHERE NOT EXISTS (SELECT 1 FROM PUBLIC.SYS_ENUM_MAPPING m"
         "                    WHERE m.ENUMTYPE = x.e AND m.ENUM = x.v AND COALESCE(m.TEXT, '') <> '')"},
        {"links whose ends are not items",
         "SELECT l.FROMTABLE, l.FROMFIELD, l.TOTABLE, l.TOFIELD FROM OS_TABLELINK l"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_FIELD f WHERE f.TABLENAME = l.FROMTABLE AND f.FIELDNAME = l.FROMFIELD)"
         "    OR NOT EXISTS (SELECT 1 FROM OS_FIELD f WHERE f.TABLENAME = l.TOTABLE AND f.FIELDNAME = l.TOFIELD)"},
        // The whole-organisation transfer lists the sets joined to their incoming links; a set
        // below two others would be emptied twice, a set below none has no place in the tree.
        {"sets that do not hang below exactly one other set",
         "SELECT t.NAME, COUNT(l.TOTABLE) FROM OS_TABLE t LEFT JOIN OS_TABLELINK l ON l.TOTABLE = t.NAME"
         " WHERE t.BUSINESSTYPE IN ('A', 'C', 'D') AND t.ISMAINTABLE = '0'"
         " GROUP BY t.NAME HAVING COUNT(l.TOTABLE) <> 1"},
        {"look-ups of no item",
         "SELECT SOURCETABLE, SOURCEFIELD FROM OS_LOOKUP o WHERE NOT EXISTS"
         " (SELECT 1 FROM OS_FIELD f WHERE f.TABLENAME = o.SOURCETABLE AND f.FIELDNAME = o.SOURCEFIELD)"},
        {"look-ups into a missing table or column",
         "SELECT o.SOURCETABLE, o.SOURCEFIELD, o.FROMTABLE FROM OS_LOOKUP o"
         " WHERE NOT EXISTS (SELECT 1 FROM " COLUMNS " c WHERE c.tname = upper(o.FROMTABLE) AND c.cname = upper(o.FROMFIELD))"
         "    OR NOT EXISTS (SELECT 1 FROM " COLUMNS " c WHERE c.tname = upper(o.FROMTABLE) AND c.cname = upper(o.DISPLAYFIELD))"
         "    OR NOT EXISTS (SELECT 1 FROM " COLUMNS " c WHERE c.tname = upper(o.FROMTABLE)"
         "                      AND c.cname = upper(COALESCE(NULLIF(o.PARENTFIELDNAME, ''), 'SUP_CODE')))"},
    };
    for (const Rule &rule : rules)
        expectNoOffenders(rule);
}

TEST_F(MetadataConsistency, EveryCodeSetHoldsATreeOfCodes)
{
    REQUIRE_TEST_DATABASE();
    // The code sets the items look up, and the ones the programs name themselves: the positions
    // of the predecessor packages and the yes/no set of the information-set window.
    const QStringList codeSets =
        rows(QStringLiteral("SELECT DISTINCT FROMTABLE FROM OS_LOOKUP WHERE FROMTABLE <> 'D01'"
                            " UNION SELECT 'KZ27' UNION SELECT 'KZ40' ORDER BY 1"));
    ASSERT_FALSE(codeSets.isEmpty());
    for (const QString &codeSet : codeSets) {
        SCOPED_TRACE(codeSet.toStdString());
        EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM OS_TABLE t JOIN OS_BUSINESS b"
                                        " ON b.BUSINESSTYPE = t.BUSINESSTYPE AND b.ISCODEGROUP = '1'"
                                        " WHERE t.NAME = '%1'").arg(codeSet)),
                  "1")
            << "not listed as a code set";
        EXPECT_NE(single(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE INVALID = '1'").arg(codeSet)),
                  "0")
            << "no code in use";
        // A parent that names no code would turn its children into top codes; a parent that may
        // be chosen would let a grouping code through the pickers.
        expectNoOffenders("codes below a missing parent, or choosable codes with codes below them",
                          QStringLiteral("SELECT c.CODE FROM %1 c WHERE COALESCE(c.SUP_CODE, '') <> ''"
                                         " AND NOT EXISTS (SELECT 1 FROM %1 p WHERE p.CODE = c.SUP_CODE)"
                                         " UNION ALL SELECT p.CODE FROM %1 p WHERE p.CODE_LEAF <> '0'"
                                         " AND EXISTS (SELECT 1 FROM %1 c WHERE c.SUP_CODE = p.CODE)")
                              .arg(codeSet));
    }
    // The loaded data speaks the same codes: a value its code set lacks shows as a bare code.
    QSqlQuery lookups(db());
    ASSERT_TRUE(lookups.exec(QStringLiteral(
        "SELECT SOURCETABLE, SOURCEFIELD, FROMTABLE, FROMFIELD FROM OS_LOOKUP ORDER BY 1, 2")));
    while (lookups.next()) {
        const QString item = lookups.value(0).toString() + QLatin1Char('.') + lookups.value(1).toString();
        SCOPED_TRACE(item.toStdString());
        expectNoOffenders("values that name no code",
                          QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE COALESCE(%2, '') <> ''"
                                         " AND %2 NOT IN (SELECT %4 FROM %3)")
                              .arg(lookups.value(0).toString(), lookups.value(1).toString(),
                                   lookups.value(2).toString(), lookups.value(3).toString()));
    }

    // The information-set window shows "in use" through KZ40: code 1 must read yes, 0 no.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE || '=' || CODE_NAME FROM KZ40 ORDER BY CODE"))
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "0=否 1=是");
}

TEST_F(MetadataConsistency, CodeSetsCopyTheTemplateItemsByPosition)
{
    REQUIRE_TEST_DATABASE();
    // Every code set is described by the template's items, as a new one would be.
    expectNoOffenders({"code sets whose items differ from the template's",
                       "SELECT t.NAME, x.FIELDNAME FROM OS_TABLE t"
                       "  JOIN OS_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE AND b.ISCODEGROUP = '1'"
                       " CROSS JOIN LATERAL ("
                       "   (SELECT FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE,"
                       "           ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM"
                       "      FROM OS_FIELD WHERE TABLENAME = 'GB10301'"
                       "    EXCEPT SELECT FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE,"
                       "           ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM"
                       "      FROM OS_FIELD WHERE TABLENAME = t.NAME)"
                       "   UNION ALL"
                       "   (SELECT FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE,"
                       "           ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM"
                       "      FROM OS_FIELD WHERE TABLENAME = t.NAME"
                       "    EXCEPT SELECT FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE,"
                       "           ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM"
                       "      FROM OS_FIELD WHERE TABLENAME = 'GB10301')) x"});

    // Creating a code set copies the template with an INSERT ... SELECT that has no column list,
    // so OS_FIELD's leading columns must stand in exactly the order of that select list. Copy
    // it so inside a transaction that is rolled back and compare column by column.
    QSqlDatabase connection = db();
    ASSERT_TRUE(connection.transaction());
    QSqlQuery copy(connection);
    EXPECT_TRUE(copy.exec(QStringLiteral(
        "INSERT INTO OS_FIELD SELECT 'KZCOPYCHECK', FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY,"
        " NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM"
        " FROM OS_FIELD WHERE TABLENAME = 'GB10301'")))
        << copy.lastError().text().toStdString();
    const std::string differences = single(QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT * FROM OS_FIELD WHERE TABLENAME = 'GB10301') g"
        " FULL JOIN (SELECT * FROM OS_FIELD WHERE TABLENAME = 'KZCOPYCHECK') k ON k.FIELDNAME = g.FIELDNAME"
        " WHERE g.FIELDNAME IS NULL OR k.FIELDNAME IS NULL"
        "   OR ((g.CAPTION, g.FIELDSIZE, g.FIELDTYPE, g.ISKEY, g.NOTUSEDBYADMIN, g.ISNULLABLE,"
        "            g.ISSTATREQUIRED, g.ISSYSTEMMANAGED, g.OWNERTYPE, g.REMARKS, g.ORDERNUM)"
        "           IS DISTINCT FROM"
        "           (k.CAPTION, k.FIELDSIZE, k.FIELDTYPE, k.ISKEY, k.NOTUSEDBYADMIN, k.ISNULLABLE,"
        "            k.ISSTATREQUIRED, k.ISSYSTEMMANAGED, k.OWNERTYPE, k.REMARKS, k.ORDERNUM))"));
    const std::string copied =
        single(QStringLiteral("SELECT COUNT(*) FROM OS_FIELD WHERE TABLENAME = 'KZCOPYCHECK'"));
    ASSERT_TRUE(connection.rollback());
    EXPECT_EQ(differences, "0");
    EXPECT_EQ(copied, "15"); // one item per column of the code-table layout
}

TEST_F(MetadataConsistency, TheInUseSelectionFitsThePackageReceivers)
{
    REQUIRE_TEST_DATABASE();
    const Rule rules[] = {
        {"in-use sets of no data kind or no set",
         "SELECT c.BUSINESSTYPE, c.TABLENAME FROM OS_CUSTOM_TABLE c"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_CUSTOM_BUSINESS b WHERE b.BUSINESSTYPE = c.BUSINESSTYPE)"
         "    OR NOT EXISTS (SELECT 1 FROM OS_TABLE t WHERE t.NAME = c.TABLENAME)"},
        {"in-use items of no item or of a set not in use",
         "SELECT c.BUSINESSTYPE, c.TABLENAME, c.FIELDNAME FROM OS_CUSTOM_FIELD c"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_FIELD f WHERE f.TABLENAME = c.TABLENAME AND f.FIELDNAME = c.FIELDNAME"
         "                      AND COALESCE(f.COMPUTESQL, '') = '')"
         "    OR NOT EXISTS (SELECT 1 FROM OS_CUSTOM_TABLE t"
         "                    WHERE t.BUSINESSTYPE = c.BUSINESSTYPE AND t.TABLENAME = c.TABLENAME)"},
        // Receiving an upload renews the record GUIDs of these sets' temporary tables, which
        // exist only when the package carries the set.
        {"sets an upload must carry that are not in use",
         "SELECT n FROM (VALUES ('D30'), ('D05'), ('D03'), ('D16'), ('FACTMEMBERS'), ('SHOULDMEMBERS'),"
         " ('A02'), ('A06'), ('A08'), ('A14'), ('A98'), ('C06'), ('C20')) x(n)"
         " WHERE NOT EXISTS (SELECT 1 FROM OS_CUSTOM_TABLE c WHERE c.TABLENAME = x.n)"},
    };
    for (const Rule &rule : rules)
        expectNoOffenders(rule);

    // A return package is received organisation by organisation, and reading an organisation's
    // members removes its old rows from every set: the members must come first in the package.
    EXPECT_EQ(single(QStringLiteral(
                  "SELECT c.TABLENAME FROM OS_CUSTOM_TABLE c"
                  " JOIN OS_CUSTOM_BUSINESS b ON b.BUSINESSTYPE = c.BUSINESSTYPE"
                  " ORDER BY b.ORDERNUM, c.ORDERNUM LIMIT 1")),
              "A01");
}

TEST_F(MetadataConsistency, PinyinTableCoversGb2312WithUpperCaseReadings)
{
    REQUIRE_TEST_DATABASE();
    // Every character of GB2312's two levels (rows 0xB0 to 0xF7; the last five cells of row
    // 0xD7 are unassigned), decoded by the server itself.
    EXPECT_EQ(single(QStringLiteral(
                  "SELECT COUNT(*) || ' ' || COUNT(d.HZ) || ' ' || COALESCE(string_agg("
                  "  CASE WHEN d.HZ IS NULL THEN g.ch END, ''), '')"
                  " FROM (SELECT convert_from(decode(to_hex(hi) || to_hex(lo), 'hex'), 'EUC_CN') AS ch"
                  "         FROM generate_series(176, 247) hi, generate_series(161, 254) lo"
                  "        WHERE NOT (hi = 215 AND lo > 249)) g"
                  " LEFT JOIN T_DICT_HZ d ON d.HZ = g.ch")),
              "6763 6763 ");
    // The initials go into CODE_SPELLING, which the pickers search: letters in upper case only.
    expectNoOffenders("readings that are not upper-case letters",
                      QStringLiteral("SELECT HZ, HZPY FROM T_DICT_HZ WHERE HZPY !~ '^[A-Z]+$'"));

    struct Case
    {
        const char *character;
        const char *initial;
    };
    const Case cases[] = {
        {"中", "Z"}, {"国", "G"}, {"党", "D"}, {"员", "Y"}, {"支", "Z"}, {"部", "B"},
        {"绿", "L"},      // ü is written V: LV, and the initial stays L
        {"〇", "L"},      // the ideographic zero of names such as 一〇一厂
        {"\uF92C", "L"},  // a compatibility ideograph reads as the character it stands for (郎)
    };
    for (const Case &c : cases) {
        QSqlQuery query(db());
        ASSERT_TRUE(query.prepare(QStringLiteral("SELECT substr(HZPY, 1, 1) FROM T_DICT_HZ WHERE HZ = ?")));
        query.addBindValue(QString::fromUtf8(c.character));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        ASSERT_TRUE(query.next()) << c.character << " has no reading";
        EXPECT_EQ(query.value(0).toString(), QString::fromUtf8(c.initial)) << c.character;
    }
}

TEST_F(MetadataConsistency, ShippedCodesCarryTheInitialsOfTheirNames)
{
    REQUIRE_TEST_DATABASE();
    struct Case
    {
        const char *codeSet;
        const char *code;
        const char *spelling;
    };
    const Case cases[] = {
        {"KZ27", "H01", "SJ"},           // 书记
        {"KZ03", "631", "DZB"},          // 党支部
        {"GB4658", "11", "BSYJSBY"},     // 博士研究生毕业
        {"GB2261", "1", "NX"},           // 男性
    };
    for (const Case &c : cases) {
        EXPECT_EQ(single(QStringLiteral("SELECT CODE_SPELLING FROM %1 WHERE CODE = '%2'")
                             .arg(QLatin1String(c.codeSet), QLatin1String(c.code))),
                  c.spelling)
            << c.codeSet << " " << c.code;
    }
}

} // namespace
