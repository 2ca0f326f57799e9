/*
 * Checks names before they go unquoted into SQL text, and asks the server's catalogue which tables
 * and columns those names find. Each catalogue question binds the name in lower case, the spelling
 * an unquoted name takes, and answers names in upper case. AskLiveTables builds the table question
 * as a subquery and LiveTablesAnswer reads its answer, so LiveTablesAmong or another statement can
 * carry it. On a QODBC connection it goes out as one statement; elsewhere LiveTablesAmong makes
 * one LiveTableExists call per name.
 */
#include "common/SqlNames.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QRegularExpression>

namespace Sql {

bool IsPlainIdentifier(const QString &name)
{
    // Anchored on the whole text: "$" alone would also match before a final line break.
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    // A 64-character name matches the pattern but fails the length test.
    return name.size() <= kMaxIdentifierLength && identifier.match(name).hasMatch();
}

QString CheckedIdentifier(const QString &name, const QString &label)
{
    if (!IsPlainIdentifier(name))
        throw DatabaseError(label + QStringLiteral("“") + name
                            + QStringLiteral("”不是有效的名称：只能由字母、数字和下划线组成，"
                                             "不能以数字开头，最长63个字符"));
    // A passing name comes back in upper case: "b01" gives "B01".
    return name.toUpper();
}

// The server folds unquoted names to lower case, so that is the spelling the catalogue holds
// for every table the system created.
bool LiveTableExists(const QSqlDatabase &db, const QString &table)
{
    // A name that could not be written unquoted finds nothing, and no statement is sent.
    if (!IsPlainIdentifier(table))
        return false;
    return AnyRow(db,
                  QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = :NAME "
                                 "AND c.relkind IN ('r', 'p') "
                                 "AND pg_catalog.pg_table_is_visible(c.oid)"),
                  {{QStringLiteral("NAME"), table.toLower()}});
}

bool LiveColumnExists(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(column))
        return false;
    // attnum > 0 leaves out the system columns, and attisdropped leaves out dropped columns, which
    // stay in pg_attribute.
    return AnyRow(db,
                  QStringLiteral("SELECT 1 FROM pg_catalog.pg_attribute a "
                                 "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                                 "WHERE c.relname = :TNAME AND c.relkind IN ('r', 'p') "
                                 "AND pg_catalog.pg_table_is_visible(c.oid) "
                                 "AND a.attname = :CNAME AND a.attnum > 0 AND NOT a.attisdropped"),
                  {{QStringLiteral("TNAME"), table.toLower()},
                   {QStringLiteral("CNAME"), column.toLower()}});
}

QSet<QString> LiveColumnsOf(const QSqlDatabase &db, const QString &table)
{
    QSet<QString> columns;
    // No question is asked for a name that is not a plain identifier; the answer is the empty set.
    if (!IsPlainIdentifier(table))
        return columns;
    TAdoQuery found = Open(db,
                           QStringLiteral("SELECT a.attname AS NAME FROM pg_catalog.pg_attribute a "
                                          "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                                          "WHERE c.relname = :TNAME AND c.relkind IN ('r', 'p') "
                                          "AND pg_catalog.pg_table_is_visible(c.oid) "
                                          "AND a.attnum > 0 AND NOT a.attisdropped"),
                           {{QStringLiteral("TNAME"), table.toLower()}});
    for (found.first(); !found.eof(); found.next()) {
        // A name created quoted in another case is not what an unquoted name finds.
        const QString name = found.value(QStringLiteral("NAME")).toString();
        // "d0101" gives "D0101", while a column created quoted as "D0101" is skipped, because an
        // unquoted D0101 looks for d0101.
        if (name == name.toLower())
            columns.insert(name.toUpper());
    }
    return columns;
}

LiveTablesQuestion AskLiveTables(const QStringList &tables)
{
    LiveTablesQuestion question;
    for (const QString &table : tables) {
        // Names that are not plain identifiers are dropped before lower-casing. {"B01", "b01",
        // "x-y"} leaves values {"b01"} once duplicates go, and the subquery gets one '?'.
        if (IsPlainIdentifier(table))
            question.values << table.toLower();
    }
    question.values.removeDuplicates();
    QStringList marks;
    marks.fill(QStringLiteral("?"), question.values.size());
    // Plain identifiers hold no comma, so the answer splits back into the names.
    question.subquery = question.values.isEmpty()
                            ? QStringLiteral("(SELECT CAST(NULL AS TEXT))")
                            : QStringLiteral("(SELECT string_agg(c.relname, ',') FROM pg_catalog.pg_class c "
                                             "WHERE c.relname IN (")
                                  + marks.join(u',')
                                  + QStringLiteral(") AND c.relkind IN ('r', 'p') "
                                                   "AND pg_catalog.pg_table_is_visible(c.oid))");
    return question;
}

QSet<QString> LiveTablesAnswer(const QString &answer)
{
    QSet<QString> found;
    // SkipEmptyParts turns an empty answer into the empty set; "b01,h02" gives {"B01", "H02"}.
    for (const QString &name : answer.split(u',', Qt::SkipEmptyParts))
        found.insert(name.toUpper());
    return found;
}

QSet<QString> LiveTablesAmong(const QSqlDatabase &db, const QStringList &tables)
{
    const LiveTablesQuestion question = AskLiveTables(tables);
    // With nothing to ask, no statement goes to the server.
    if (question.values.isEmpty())
        return {};
    // Other drivers get one catalogue question per name instead of the single statement.
    if (db.driverName() != QLatin1String("QODBC")) {
        QSet<QString> found;
        for (const QString &name : question.values) {
            if (LiveTableExists(db, name))
                found.insert(name.toUpper());
        }
        return found;
    }
    // This is held for the read and restored when it goes out of scope, so the statement is sent
    // without a server-side prepare.
    const SqlOneTripStatements oneTrip(db);
    // One row: no room for a block of them (the reader's buffers are bound per row).
    OdbcBulk::BlockReader reader(db, QStringLiteral("SELECT ") + question.subquery, question.values, 1);
    if (!reader.usable())
        throw DatabaseError(reader.errorText());
    QString answer;
    // No row leaves the answer empty. That reads as no tables found, unless the reader reports an
    // error just below.
    if (reader.next() && reader.rows() > 0)
        answer = reader.text(0, 0);
    // A failure during next() shows only in errorText, so errorText is checked after the read as
    // well as before it.
    if (!reader.errorText().isEmpty())
        throw DatabaseError(reader.errorText());
    return LiveTablesAnswer(answer);
}

} // namespace Sql
