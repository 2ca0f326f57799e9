// A record set filled from a query on the real server, saved, loaded again and written back:
// what a package export and its receive do with a table.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Fills a RecordSet from a live query on a temporary table in the shared test database. It checks
// the column types, sizes and values taken from the driver, the query states loadFromQuery
// accepts, and a round trip through a saved file into a second table. Each test runs inside a
// transaction that SetUp opens and TearDown rolls back, so the temporary tables and their rows go
// with it. When no test database is available, SetUp returns at once and m_db stays closed.
const char *const CreateTable =
    "create temporary table rs_sample (id integer not null, small smallint, big bigint, amount numeric(18,4),"
    " ratio double precision, single real, code varchar(20), fixed char(5), note text, born date, at_time time,"
    " stamp timestamp, photo bytea, guid uuid)";

// Three rows: extreme values and text with markup characters, a quote, CJK text and an emoji; then
// every column but id NULL; then empty strings, an all-space char(5), an empty bytea and an early
// timestamp, which must stay apart from NULL.
const char *const Rows =
    "insert into rs_sample values"
    " (1, -32768, 9223372036854775807, 12345678901234.5678, 0.1, 2.5, '001.002', 'ab', '党员 <&''\"> 😀',"
    "  '1899-12-30', '23:59:59', '2001-02-03 04:05:06.789', '\\x00ff10', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'),"
    " (2, null, null, null, null, null, null, null, null, null, null, null, null, null),"
    " (3, 7, -1, -0.0001, -1e300, 0, '', '     ', '', '2026-06-12', '00:00:00', '0100-01-01 00:00:00', '\\x', null)";

class LoadFromQuery : public testing::Test
{
protected:
    void SetUp() override
    {
        // Returning without opening leaves m_db closed, which TearDown checks before rolling back.
        if (!TestDatabase::available())
            return;
        m_db = TestDatabase::open(QStringLiteral("recordset_query"), TestDatabase::sharedName());
        // The transaction lets TearDown's rollback undo the table and its rows.
        ASSERT_TRUE(m_db.transaction());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec(QString::fromUtf8(CreateTable))) << qPrintable(q.lastError().text());
        ASSERT_TRUE(q.exec(QString::fromUtf8(Rows))) << qPrintable(q.lastError().text());
    }
    void TearDown() override
    {
        if (m_db.isOpen())
            m_db.rollback();
    }

    // A forward-only query with exact decimals, as a package export opens it.
    bool select(QSqlQuery &q, const QString &sql)
    {
        q.setForwardOnly(true);
        // HighPrecision has the driver return numeric values as strings, so 12345678901234.5678
        // keeps all its digits instead of passing through a double.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        return q.exec(sql);
    }

    QSqlDatabase m_db;
};

TEST_F(LoadFromQuery, TakesColumnTypesFromTheDriverAndValuesInOnePass)
{
    REQUIRE_TEST_DATABASE();
    QSqlQuery q(m_db);
    ASSERT_TRUE(select(q, QStringLiteral("select * from rs_sample order by id")));
    RecordSet rs;
    ASSERT_TRUE(rs.loadFromQuery(q)) << qPrintable(rs.errorString());
    ASSERT_EQ(rs.fieldCount(), 14);
    ASSERT_EQ(rs.rowCount(), 3);

    const struct
    {
        const char *column;
        FieldType type;
        qint64 maxLength;
    } columns[] = {
        {"id", FieldType::Integer, 4},          {"small", FieldType::SmallInt, 2},   {"big", FieldType::BigInt, 8},
        {"amount", FieldType::Numeric, 19},     {"ratio", FieldType::Double, 8},     {"single", FieldType::Single, 4},
        {"code", FieldType::VarWChar, 20},      {"fixed", FieldType::WChar, 5},      {"note", FieldType::LongVarWChar, 0},
        {"born", FieldType::DBDate, 6},         {"at_time", FieldType::DBTime, 6},   {"stamp", FieldType::DBTimeStamp, 16},
        {"photo", FieldType::LongVarBinary, 0}, {"guid", FieldType::GUID, 16},
    };
    for (const auto &c : columns) {
        const int index = rs.fieldIndex(QString::fromLatin1(c.column).toUpper());
        ASSERT_GE(index, 0) << c.column;
        EXPECT_EQ(rs.field(index).type, c.type) << c.column;
        // A maxLength of 0 marks columns whose length is not checked, here text and bytea.
        if (c.maxLength > 0) {
            EXPECT_EQ(rs.field(index).maxLength, c.maxLength) << c.column;
        }
    }
    EXPECT_FALSE(rs.field(0).nullable);
    EXPECT_TRUE(rs.field(1).nullable);
    // numeric(18,4) gives precision 18 and scale 4.
    EXPECT_EQ(rs.field(3).precision, 18);
    EXPECT_EQ(rs.field(3).scale, 4);

    // ratio shows the 17 significant digits of the double nearest 0.1, and -1e300 shows likewise.
    // NULL shows as the text NULL, while the empty code and photo of row 2 show as an empty
    // string.
    const struct
    {
        int row;
        const char *column;
        QString expected;
    } values[] = {
        {0, "small", QStringLiteral("-32768")},
        {0, "big", QStringLiteral("9223372036854775807")},
        {0, "amount", QStringLiteral("12345678901234.5678")},
        {0, "ratio", QStringLiteral("0.10000000000000001")},
        {0, "note", QString::fromUtf8("党员 <&'\"> 😀")},
        {0, "born", QStringLiteral("1899-12-30")},
        {0, "stamp", QStringLiteral("2001-02-03T04:05:06.789")},
        {0, "photo", QStringLiteral("00ff10")},
        {0, "guid", QStringLiteral("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")},
        {1, "small", QStringLiteral("NULL")},
        {1, "amount", QStringLiteral("NULL")},
        {1, "code", QStringLiteral("NULL")},
        {1, "stamp", QStringLiteral("NULL")},
        {1, "photo", QStringLiteral("NULL")},
        {2, "amount", QStringLiteral("-0.0001")},
        {2, "ratio", QStringLiteral("-1.0000000000000001e+300")},
        {2, "code", QString()},
        {2, "fixed", QStringLiteral("     ")},
        {2, "stamp", QStringLiteral("0100-01-01T00:00:00.000")},
        {2, "photo", QString()},
    };
    for (const auto &v : values)
        EXPECT_EQ(show(rs.value(v.row, QString::fromLatin1(v.column))), v.expected) << v.row << " " << v.column;
    // Empty text and empty bytes are values, not NULL.
    EXPECT_FALSE(rs.value(2, QStringLiteral("code")).isNull());
    EXPECT_FALSE(rs.value(2, QStringLiteral("photo")).isNull());
}

TEST_F(LoadFromQuery, StartsAtTheRowTheQueryStandsOnAndRefusesAClosedQuery)
{
    REQUIRE_TEST_DATABASE();
    QSqlQuery q(m_db);
    ASSERT_TRUE(select(q, QStringLiteral("select id, code from rs_sample order by id")));
    // next() puts the query on its first row; loadFromQuery still takes that row, so all three
    // rows arrive.
    ASSERT_TRUE(q.next());
    RecordSet rs;
    ASSERT_TRUE(rs.loadFromQuery(q));
    EXPECT_EQ(rs.rowCount(), 3);

    QSqlQuery empty(m_db);
    ASSERT_TRUE(select(empty, QStringLiteral("select id, code from rs_sample where id < 0")));
    // A query with no rows still yields its two columns, and the set stands at eof.
    ASSERT_TRUE(rs.loadFromQuery(empty));
    EXPECT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_TRUE(rs.eof());

    // This query is never executed, so loadFromQuery must fail and leave a message.
    QSqlQuery closed(m_db);
    RecordSet untouched;
    EXPECT_FALSE(untouched.loadFromQuery(closed));
    EXPECT_FALSE(untouched.errorString().isEmpty());
}

TEST_F(LoadFromQuery, RowsSavedToAFileGoBackIntoTheDatabaseUnchanged)
{
    REQUIRE_TEST_DATABASE();
    QSqlQuery q(m_db);
    ASSERT_TRUE(select(q, QStringLiteral("select * from rs_sample order by id")));
    RecordSet exported;
    ASSERT_TRUE(exported.loadFromQuery(q));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rs_sample.xml"));
    ASSERT_TRUE(exported.saveXml(path)) << qPrintable(exported.errorString());

    // The receiving side: load the file and insert every row with its values bound as the
    // file holds them.
    RecordSet received;
    ASSERT_TRUE(received.loadXml(path)) << qPrintable(received.errorString());
    QSqlQuery ddl(m_db);
    // where 1 = 2 copies the columns of rs_sample with no rows.
    ASSERT_TRUE(ddl.exec(QStringLiteral("create temporary table rs_copy as select * from rs_sample where 1 = 2")));
    QStringList names;
    QStringList marks;
    for (const RecordSetField &f : received.fields()) {
        names << f.name;
        // The placeholders use the field names read from the file, so the insert also needs those
        // names to match the table's columns.
        marks << QStringLiteral(":") + f.name;
    }
    QSqlQuery insert(m_db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("insert into rs_copy (%1) values (%2)")
                                   .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))));
    for (received.first(); !received.eof(); received.next()) {
        for (int i = 0; i < received.fieldCount(); ++i)
            insert.bindValue(marks.at(i), received.value(i));
        ASSERT_TRUE(insert.exec()) << qPrintable(insert.lastError().text());
    }

    QSqlQuery compare(m_db);
    // except treats NULLs as equal, so a zero count means every source row, NULL columns included,
    // has an identical row in the copy. The count of three below then rules out extra rows.
    ASSERT_TRUE(compare.exec(QStringLiteral(
        "select count(*) from (select * from rs_sample except select * from rs_copy) a")));
    ASSERT_TRUE(compare.next());
    EXPECT_EQ(compare.value(0).toInt(), 0);
    ASSERT_TRUE(compare.exec(QStringLiteral("select count(*) from rs_copy")));
    ASSERT_TRUE(compare.next());
    EXPECT_EQ(compare.value(0).toInt(), 3);
}

} // namespace
