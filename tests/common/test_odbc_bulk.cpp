#include "common/OdbcBulk.h"
#include "common/SqlNames.h"
#include "common/SqlTransaction.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

QSqlDatabase connection()
{
    return TestDatabase::open(u"odbc-bulk"_s, TestDatabase::sharedName());
}

// Every row of a query as Qt's driver gives it.
QList<QVariantList> rowsThroughQt(const QString &sql)
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    return rows;
}

QList<QVariantList> rowsInBlocks(const QString &sql, bool forwardOnly, int alreadyRead, bool *usable)
{
    QSqlQuery query(connection());
    query.setForwardOnly(forwardOnly);
    EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    QList<QVariantList> rows;
    for (int i = 0; i < alreadyRead && query.next(); ++i) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c)
            row.append(query.value(c));
        rows.append(row);
    }
    OdbcBulk::BlockReader reader(query, 3);
    *usable = reader.usable();
    while (reader.next())
        for (int r = 0; r < reader.rows(); ++r) {
            QVariantList row;
            for (int c = 0; c < reader.columns(); ++c)
                row.append(reader.value(r, c));
            rows.append(row);
        }
    EXPECT_EQ(reader.errorText(), QString());
    return rows;
}

} // namespace

// The block reader gives the values, types and NULLs Qt's driver gives, over block borders,
// after rows Qt has already read, and for texts longer than a bound cell.
TEST(OdbcBulk, BlockReaderGivesWhatQtGives)
{
    REQUIRE_TEST_DATABASE();
    const QString series = u"SELECT n, 'x' || n::text AS t, CASE WHEN n % 2 = 0 THEN NULL ELSE '党' || n::text END AS c,"
                           " CAST(n AS bigint) * 10000000000 AS b, n / 4.0 AS d, CAST(n * 1.5 AS float8) AS f,"
                           " DATE '2000-02-28' + n AS day, TIME '23:59:58' AS tm,"
                           " TIMESTAMP '2024-01-02 03:04:05.250' + n * INTERVAL '1 hour' AS ts,"
                           " CASE WHEN n = 4 THEN repeat('长', 5000) END AS long_text,"
                           " CAST(NULL AS date) AS no_day"
                           " FROM generate_series(1, 8) AS n ORDER BY n"_s;
    struct Case
    {
        const char *name;
        bool forwardOnly;
        int alreadyRead;
    };
    const QList<Case> cases = {{"from the start", true, 0},
                               {"after the first row", true, 1},
                               {"scrollable, after two rows", false, 2}};
    const QList<QVariantList> expected = rowsThroughQt(series);
    ASSERT_EQ(expected.size(), 8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool usable = false;
        const QList<QVariantList> rows = rowsInBlocks(series, c.forwardOnly, c.alreadyRead, &usable);
        EXPECT_TRUE(usable);
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype col = 0; col < rows[r].size(); ++col) {
                SCOPED_TRACE(r * 100 + col);
                EXPECT_EQ(rows[r][col], expected[r][col]);
                EXPECT_EQ(rows[r][col].metaType(), expected[r][col].metaType());
                EXPECT_EQ(rows[r][col].isNull(), expected[r][col].isNull());
            }
    }
    // Kinds without a block form are left to Qt.
    bool usable = true;
    rowsInBlocks(u"SELECT CAST('ab' AS bytea)"_s, true, 0, &usable);
    EXPECT_FALSE(usable);
}

// A statement of its own bound by the described types and run again for every block (FETCH
// from a cursor) gives the values, types, NULLs and column names Qt's driver gives, over block
// borders, for long texts, and at the end of the cursor.
TEST(OdbcBulk, AFetchRunAgainOnItsOwnBuffersGivesWhatQtGives)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = connection();
    const QString series = u"SELECT n, 'x' || n::text AS t, CASE WHEN n % 2 = 0 THEN NULL ELSE '党' || n::text END AS c,"
                           " CAST(n AS bigint) * 10000000000 AS b, n / 4.0 AS d, CAST(n * 1.5 AS float8) AS f,"
                           " DATE '2000-02-28' + n AS day, TIME '23:59:58' AS tm,"
                           " TIMESTAMP '2024-01-02 03:04:05.250' + n * INTERVAL '1 hour' AS ts,"
                           " CASE WHEN n = 4 THEN repeat('长', 5000) END AS long_text,"
                           " CAST(NULL AS date) AS \"MixedName\""
                           " FROM generate_series(1, 8) AS n ORDER BY n"_s;
    const QList<QVariantList> expected = rowsThroughQt(series);
    QSqlQuery described(db);
    ASSERT_TRUE(described.exec(series + u" LIMIT 0"_s));
    const QSqlRecord record = described.record();
    for (const int block : {1, 3, 8, 20}) {
        SCOPED_TRACE(block);
        SqlTransaction transaction(db);
        QSqlQuery declare(db);
        ASSERT_TRUE(declare.exec(u"DECLARE fetched NO SCROLL CURSOR FOR "_s + series));
        OdbcBulk::BlockReader reader(db, u"FETCH FORWARD %1 FROM fetched"_s.arg(block), {}, block,
                                     OdbcBulk::BlockReader::Columns::AsDescribed);
        ASSERT_TRUE(reader.usable()) << reader.errorText().toStdString();
        ASSERT_EQ(reader.columns(), record.count());
        for (int c = 0; c < record.count(); ++c)
            EXPECT_EQ(reader.columnName(c), record.fieldName(c));
        QList<QVariantList> rows;
        int runs = 1;
        for (;;) {
            if (!reader.next())
                break;
            for (int r = 0; r < reader.rows(); ++r) {
                QVariantList row;
                for (int c = 0; c < reader.columns(); ++c)
                    row.append(reader.value(r, c));
                rows.append(row);
            }
            ASSERT_TRUE(reader.rerun()) << reader.errorText().toStdString();
            ++runs;
        }
        EXPECT_EQ(reader.errorText(), QString());
        EXPECT_EQ(runs, (8 + block - 1) / block + 1); // the last FETCH finds no row
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype col = 0; col < rows[r].size(); ++col) {
                SCOPED_TRACE(r * 100 + col);
                EXPECT_EQ(rows[r][col], expected[r][col]);
                EXPECT_EQ(rows[r][col].metaType(), expected[r][col].metaType());
                EXPECT_EQ(rows[r][col].isNull(), expected[r][col].isNull());
            }
    }
    // A statement that is not its own cannot run again.
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(u"SELECT 1"_s));
    OdbcBulk::BlockReader borrowed(query);
    ASSERT_TRUE(borrowed.usable());
    EXPECT_FALSE(borrowed.rerun());
}

// Rows written in multi-row statements come back as written; empty texts become NULL and
// batches of uneven size are split correctly.
TEST(OdbcBulk, InsertRowsWritesEveryRow)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = connection();
    SqlTransaction transaction(db);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(u"CREATE TEMPORARY TABLE bulk_in (k integer, name varchar(20), day date,"
                           " amount numeric(12,2), note text)"_s))
        << query.lastError().text().toStdString();
    QList<QStringList> rows;
    for (int i = 0; i < 2503; ++i)
        rows.append({QString::number(i), u"名字%1 'q'"_s.arg(i), i % 3 == 0 ? QString() : u"2024-01-02"_s,
                     u"12.50"_s, i == 7 ? QString(20000, u'长') : QString()});
    QString error;
    ASSERT_TRUE(OdbcBulk::InsertRows(db, u"bulk_in"_s, {u"k"_s, u"name"_s, u"day"_s, u"amount"_s, u"note"_s}, rows, &error))
        << error.toStdString();
    ASSERT_TRUE(query.exec(u"SELECT count(*), count(day), sum(k), max(length(note)), min(name) FROM bulk_in"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 2503);
    EXPECT_EQ(query.value(1).toInt(), 2503 - 835);
    EXPECT_EQ(query.value(2).toLongLong(), 2503LL * 2502 / 2);
    EXPECT_EQ(query.value(3).toInt(), 20000);
    EXPECT_EQ(query.value(4).toString(), u"名字0 'q'"_s);

    // A wide table: as many parameters per statement as the driver takes.
    QStringList wideColumns;
    QString wideTable = u"CREATE TEMPORARY TABLE bulk_wide (c0 text"_s;
    wideColumns.append(u"c0"_s);
    for (int c = 1; c < 60; ++c) {
        wideColumns.append(u"c%1"_s.arg(c));
        wideTable += u", c%1 text"_s.arg(c);
    }
    ASSERT_TRUE(query.exec(wideTable + u")"_s)) << query.lastError().text().toStdString();
    QList<QStringList> wideRows;
    for (int r = 0; r < 1500; ++r) {
        QStringList row;
        for (int c = 0; c < 60; ++c)
            row.append(u"值%1"_s.arg(r * 100 + c));
        wideRows.append(row);
    }
    ASSERT_TRUE(OdbcBulk::InsertRows(db, u"bulk_wide"_s, wideColumns, wideRows, &error)) << error.toStdString();
    ASSERT_TRUE(query.exec(u"SELECT count(*), max(c59) FROM bulk_wide"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 1500);
    EXPECT_EQ(query.value(1).toString(), u"值99959"_s);

    EXPECT_FALSE(OdbcBulk::InsertRows(db, u"bulk_in"_s, {u"no_such_column"_s}, {{u"1"_s}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A statement of its own reads every column as the text Qt would show, over block borders and
// past the bound width; its values are bound in order (a null text as NULL, an empty one as
// the empty text); it runs in the caller's transaction; a failing statement is reported and
// leaves the connection usable.
TEST(OdbcBulk, AStatementOfItsOwnReadsTextsInTheCallersTransaction)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = connection();
    const QString series = u"SELECT n, '党' || n::text AS t, CASE WHEN n % 2 = 0 THEN NULL ELSE 'x' END AS c,"
                           " CASE WHEN n = 4 THEN repeat('长', 5000) ELSE '' END AS long_text,"
                           " CAST('abc' AS varchar(3)) AS narrow"
                           " FROM generate_series(1, 8) AS n ORDER BY n"_s;
    const QList<QVariantList> expected = rowsThroughQt(series);
    {
        OdbcBulk::BlockReader reader(db, series, {}, 3);
        ASSERT_TRUE(reader.usable()) << reader.errorText().toStdString();
        EXPECT_EQ(reader.resultRows(), 8);
        QList<QStringList> rows;
        QList<QList<bool>> nulls;
        while (reader.next())
            for (int r = 0; r < reader.rows(); ++r) {
                QStringList row;
                QList<bool> rowNulls;
                for (int c = 0; c < reader.columns(); ++c) {
                    row.append(reader.text(r, c));
                    rowNulls.append(reader.isNull(r, c));
                    EXPECT_EQ(reader.value(r, c).toString(), row.last());
                }
                rows.append(row);
                nulls.append(rowNulls);
            }
        EXPECT_EQ(reader.errorText(), QString());
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows[r].size(); ++c) {
                SCOPED_TRACE(r * 100 + c);
                EXPECT_EQ(rows[r][c], expected[r][c].toString());
                EXPECT_EQ(nulls[r][c], expected[r][c].isNull());
            }
        EXPECT_EQ(rows[3][3].size(), 5000);
    }

    SqlTransaction transaction(db);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(u"CREATE TEMPORARY TABLE own_statement (k varchar(10), v varchar(10))"_s));
    ASSERT_TRUE(query.exec(u"INSERT INTO own_statement VALUES ('a', '1'), ('b', ''), ('c', NULL)"_s));
    struct Case
    {
        const char *name;
        QStringList values;
        QStringList keys;
    };
    const QList<Case> cases = {
        {"a text", {u"1"_s, u"1"_s}, {u"a"_s}},
        {"the empty text is not NULL", {u""_s, u""_s}, {u"b"_s}},
        {"a null text is NULL", {QString(), QString()}, {u"c"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OdbcBulk::BlockReader reader(
            db, u"SELECT k FROM own_statement WHERE v = ? OR (v IS NULL AND CAST(? AS varchar) IS NULL) ORDER BY k"_s, c.values);
        ASSERT_TRUE(reader.usable()) << reader.errorText().toStdString();
        QStringList keys;
        while (reader.next())
            for (int r = 0; r < reader.rows(); ++r)
                keys.append(reader.text(r, 0));
        EXPECT_EQ(keys, c.keys);
    }

    {
        OdbcBulk::BlockReader reader(db, u"SELECT no_such_column FROM own_statement"_s, {});
        EXPECT_FALSE(reader.usable());
        EXPECT_FALSE(reader.errorText().isEmpty());
        EXPECT_FALSE(reader.next());
    }
    // The failed statement spoils neither the transaction nor the connection.
    ASSERT_TRUE(query.exec(u"SELECT count(*) FROM own_statement"_s)) << query.lastError().text().toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 3);

    OdbcBulk::BlockReader closed(QSqlDatabase(), u"SELECT 1"_s, {});
    EXPECT_FALSE(closed.usable());
    EXPECT_FALSE(closed.errorText().isEmpty());
}

namespace {

// One column's worth of a value written by InsertRows and what the server holds afterwards
// (as text, or NULL), or the start of the server's complaint when the value must be refused.
struct TrickyValue
{
    const char *name;
    const char *column;
    QString value;
    bool emptyAsNull;
    bool expectNull;
    QString expected;
    QString refusal;
};

const QString kTrickyTable = u"CREATE TEMPORARY TABLE BULK_TRICKY (K integer, NAME varchar(20), CODE char(4),"
                             " DAY date, STAMP timestamp(0), AMOUNT numeric(12,2), RATE float8, FLAG boolean,"
                             " NOTE text, TAGS text[])"_s;
const QStringList kTrickyColumns = {u"K"_s,      u"NAME"_s, u"CODE"_s, u"DAY"_s, u"STAMP"_s,
                                    u"AMOUNT"_s, u"RATE"_s, u"FLAG"_s, u"NOTE"_s, u"TAGS"_s};

QList<TrickyValue> trickyValues()
{
    const QString longText = QString(300000, u'长') + u"\"\\{}, "_s;
    QString nonBmp = u"党"_s;
    nonBmp += QString::fromUcs4(U"\U0001F600\U00020000");
    return {
        {"empty as NULL", "NOTE", u""_s, true, true, {}, {}},
        {"empty kept as the empty text", "NOTE", u""_s, false, false, u""_s, {}},
        {"empty kept into a fixed-width column", "CODE", u""_s, false, false, u"    "_s, {}},
        {"a null text follows the rule of the empty one", "NOTE", QString(), false, false, u""_s, {}},
        {"the word NULL is a text", "NOTE", u"NULL"_s, true, false, u"NULL"_s, {}},
        {"double quotes", "NOTE", u"say \"hi\" \""_s, true, false, u"say \"hi\" \""_s, {}},
        {"backslashes", "NOTE", u"C:\\dir\\ \\\\ \\"_s, true, false, u"C:\\dir\\ \\\\ \\"_s, {}},
        {"braces and commas", "NOTE", u"{a,b},{}}{"_s, true, false, u"{a,b},{}}{"_s, {}},
        {"single quotes", "NOTE", u"it's ''"_s, true, false, u"it's ''"_s, {}},
        {"spaces kept at both ends", "NOTE", u"  a b  "_s, true, false, u"  a b  "_s, {}},
        {"only spaces", "NAME", u"   "_s, true, false, u"   "_s, {}},
        {"line breaks and tabs", "NOTE", u"a\nb\r\n\tc"_s, true, false, u"a\nb\r\n\tc"_s, {}},
        {"characters outside the basic plane", "NAME", nonBmp, true, false, nonBmp, {}},
        {"a very long text", "NOTE", longText, true, false, longText, {}},
        {"an integer", "K", u"-2147483648"_s, true, false, u"-2147483648"_s, {}},
        {"an integer with spaces", "K", u" 42 "_s, true, false, u"42"_s, {}},
        {"a date", "DAY", u"2024-02-29"_s, true, false, u"2024-02-29"_s, {}},
        {"a timestamp rounded to the column", "STAMP", u"2024-01-02 03:04:05.6"_s, true, false,
         u"2024-01-02 03:04:06"_s, {}},
        {"a decimal rounded to the column", "AMOUNT", u"12.345"_s, true, false, u"12.35"_s, {}},
        {"a float", "RATE", u"1e-3"_s, true, false, u"0.001"_s, {}},
        {"a boolean", "FLAG", u"true"_s, true, false, u"t"_s, {}},
        {"a fixed-width text padded", "CODE", u"ab"_s, true, false, u"ab  "_s, {}},
        {"a bad date", "DAY", u"2024-02-30"_s, true, false, {}, u"date/time field value out of range"_s},
        {"a bad number", "K", u"12a"_s, true, false, {}, u"invalid input syntax for type integer"_s},
        {"an empty number kept as text", "K", u""_s, false, false, {}, u"invalid input syntax for type integer"_s},
        {"a text too long is refused, not cut", "NAME", QString(21, u'x'), true, false, {},
         u"value too long for type character varying(20)"_s},
        {"a fixed-width text too long is refused", "CODE", u"abcde"_s, true, false, {},
         u"value too long for type character(4)"_s},
        {"an array column", "TAGS", u"{a,\"b c\",NULL}"_s, true, false, u"{a,\"b c\",NULL}"_s, {}},
    };
}

// What the row of key 'k' holds in 'column', as the server writes it.
QVariant storedText(const QSqlDatabase &db, const QString &column, int k)
{
    QSqlQuery query(db);
    // concat() gives the column type's own output (a cast to text would drop char(n)'s padding).
    EXPECT_TRUE(query.exec(u"SELECT CASE WHEN %1 IS NULL THEN NULL ELSE concat(%1) END FROM BULK_TRICKY WHERE K = %2"_s
                               .arg(column)
                               .arg(k)))
        << query.lastError().text().toStdString();
    if (!query.next())
        return u"<no row>"_s;
    return query.value(0);
}

} // namespace

// Every tricky value, alone and all together in one block, through both row forms: the server
// holds exactly the text given (or the column type's reading of it), NULL and empty stay apart
// as asked, and a value the column cannot take fails with the server's own message while the
// caller's transaction goes on with the rows written before.
TEST(OdbcBulk, InsertRowsWritesTrickyValuesExactly)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = connection();
    SqlTransaction transaction(db);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(kTrickyTable)) << query.lastError().text().toStdString();
    const QList<TrickyValue> cases = trickyValues();
    // Each case is its own row: the key column holds the row number unless the case is about
    // the key itself, which then gets its row found by the NOTE column. The row numbers start
    // above the keys those cases write (42), so that no two rows share a key.
    int k = 100;
    for (const bool flat : {false, true}) {
        for (const TrickyValue &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flat ? " (flat rows)" : " (row lists)"));
            ++k;
            const QString column = QString::fromLatin1(c.column);
            const bool onKey = column == u"K"_s;
            QStringList row(kTrickyColumns.size());
            row[0] = QString::number(k);
            row[int(kTrickyColumns.indexOf(column))] = c.value;
            if (onKey)
                row[8] = u"key %1"_s.arg(k);
            QList<bool> emptyAsNull(kTrickyColumns.size(), true);
            emptyAsNull[kTrickyColumns.indexOf(column)] = c.emptyAsNull;
            QString error;
            bool written = false;
            if (flat) {
                OdbcBulk::TextRows rows(int(kTrickyColumns.size()));
                for (const QString &value : row)
                    rows.append(value);
                written = OdbcBulk::InsertRows(db, u"BULK_TRICKY"_s, kTrickyColumns, rows, emptyAsNull, &error);
            } else {
                written = OdbcBulk::InsertRows(db, u"BULK_TRICKY"_s, kTrickyColumns, {row}, emptyAsNull, &error);
            }
            if (!c.refusal.isEmpty()) {
                EXPECT_FALSE(written);
                EXPECT_TRUE(error.contains(c.refusal)) << error.toStdString();
                continue;
            }
            ASSERT_TRUE(written) << error.toStdString();
            QVariant stored;
            if (onKey) {
                ASSERT_TRUE(query.exec(u"SELECT CAST(K AS text) FROM BULK_TRICKY WHERE NOTE = 'key %1'"_s.arg(k)));
                ASSERT_TRUE(query.next());
                stored = query.value(0);
            } else {
                stored = storedText(db, column, k);
            }
            EXPECT_EQ(stored.isNull(), c.expectNull);
            if (!c.expectNull) {
                EXPECT_EQ(stored.toString(), c.expected);
            }
        }
    }

    // All accepted values at once, many times over, so that blocks split between them.
    ASSERT_TRUE(query.exec(u"DELETE FROM BULK_TRICKY"_s));
    OdbcBulk::TextRows rows(int(kTrickyColumns.size()));
    QList<const TrickyValue *> accepted;
    for (const TrickyValue &c : cases)
        if (c.refusal.isEmpty() && c.emptyAsNull && QLatin1StringView(c.column) == "NOTE"_L1)
            accepted.append(&c);
    const int copies = 1500;
    for (int i = 0; i < copies * int(accepted.size()); ++i) {
        const TrickyValue &c = *accepted[i % accepted.size()];
        rows.append(QString::number(i));
        for (int col = 1; col < 8; ++col)
            rows.append(QStringView());
        // The long text once only: the block stays small enough for a test.
        rows.append(c.value.size() > 1000 && i >= int(accepted.size()) ? QStringView(u"short") : QStringView(c.value));
        rows.append(QStringView());
    }
    QString error;
    ASSERT_TRUE(OdbcBulk::InsertRows(db, u"BULK_TRICKY"_s, kTrickyColumns, rows, QList<bool>(kTrickyColumns.size(), true), &error))
        << error.toStdString();
    ASSERT_TRUE(query.exec(u"SELECT K, NOTE FROM BULK_TRICKY ORDER BY K"_s));
    int seen = 0;
    while (query.next()) {
        const int i = query.value(0).toInt();
        ASSERT_EQ(i, seen);
        const TrickyValue &c = *accepted[i % accepted.size()];
        SCOPED_TRACE(c.name);
        if (c.expectNull)
            EXPECT_TRUE(query.value(1).isNull());
        else if (c.value.size() > 1000 && i >= int(accepted.size()))
            EXPECT_EQ(query.value(1).toString(), u"short"_s);
        else
            EXPECT_EQ(query.value(1).toString(), c.expected);
        ++seen;
    }
    EXPECT_EQ(seen, copies * int(accepted.size()));
}

// A table of the same name made again with other column types is written by its new types,
// and a permanent table in the caller's transaction is written like a temporary one and goes
// with its rollback.
TEST(OdbcBulk, InsertRowsFollowsTheTableAsItIsNow)
{
    REQUIRE_TEST_DATABASE();
    QSqlDatabase db = connection();
    QString error;
    {
        SqlTransaction transaction(db);
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"CREATE TEMPORARY TABLE bulk_again (a integer, b date)"_s));
        ASSERT_TRUE(OdbcBulk::InsertRows(db, u"bulk_again"_s, {u"a"_s, u"b"_s}, {{u"007"_s, u"2024-03-04"_s}}, &error))
            << error.toStdString();
        ASSERT_TRUE(query.exec(u"DROP TABLE bulk_again"_s));
        ASSERT_TRUE(query.exec(u"CREATE TEMPORARY TABLE bulk_again (b text, a text)"_s));
        ASSERT_TRUE(OdbcBulk::InsertRows(db, u"BULK_AGAIN"_s, {u"A"_s, u"B"_s}, {{u"007"_s, u"2024-03-04"_s}}, &error))
            << error.toStdString();
        ASSERT_TRUE(query.exec(u"SELECT a, b FROM bulk_again"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), u"007"_s);
        EXPECT_EQ(query.value(1).toString(), u"2024-03-04"_s);

        ASSERT_TRUE(query.exec(u"CREATE TABLE bulk_live (a integer, b varchar(5))"_s)) << query.lastError().text().toStdString();
        ASSERT_TRUE(OdbcBulk::InsertRows(db, u"bulk_live"_s, {u"b"_s, u"a"_s}, {{u"x"_s, u"1"_s}, {u""_s, u"2"_s}}, &error))
            << error.toStdString();
        ASSERT_TRUE(query.exec(u"SELECT count(*), count(b), sum(a) FROM bulk_live"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 2);
        EXPECT_EQ(query.value(1).toInt(), 1);
        EXPECT_EQ(query.value(2).toInt(), 3);
        EXPECT_FALSE(OdbcBulk::InsertRows(db, u"no_such_table"_s, {u"a"_s}, {{u"1"_s}}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(Sql::LiveTableExists(db, u"bulk_live"_s));
}
