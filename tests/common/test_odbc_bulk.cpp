#include "common/OdbcBulk.h"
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
