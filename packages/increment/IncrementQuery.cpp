/*
 * Runs the incremental package's statements on the caller's connection and turns each failure into
 * a DatabaseError carrying the driver's error text. Run is the base of the other two: Load pours
 * its rows into a RecordSet, and LiveColumns uses it to read a table's column names.
 */
#include "packages/increment/IncrementQuery.h"

#include "common/DatabaseError.h"
#include "common/SqlNames.h"
#include "packages/format/recordset/RecordSet.h"

#include <QSqlError>
#include <QSqlRecord>

namespace IncrementQuery {

QSqlQuery Run(const QSqlDatabase &db, const QString &sql, const Sql::Params &params)
{
    Sql::RequireOpen(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(sql))
        throw DatabaseError(ErrorText(query.lastError()));
    // Names come without the colon, so a parameter "O" binds to :O in the statement text.
    for (const auto &[name, value] : params)
        query.bindValue(u':' + name, value);
    if (!query.exec())
        throw DatabaseError(ErrorText(query.lastError()));
    return query;
}

void Load(RecordSet &into, const QSqlDatabase &db, const QString &sql, const Sql::Params &params)
{
    QSqlQuery query = Run(db, sql, params);
    if (!into.loadFromQuery(query))
        throw DatabaseError(into.errorString());
}

QStringList LiveColumns(const QSqlDatabase &db, const QString &table)
{
    const QString name = Sql::CheckedIdentifier(table, QStringLiteral("信息集"));
    if (!Sql::LiveTableExists(db, name))
        throw DatabaseError(QStringLiteral("库中没有表 %1").arg(name));
    // WHERE 1 = 2 fetches no rows, yet the result record still lists every column; an empty list
    // counts as a missing table as well.
    const QSqlRecord record = Run(db, QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" WHERE 1 = 2")).record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i).toUpper());
    if (columns.isEmpty())
        throw DatabaseError(QStringLiteral("库中没有表 %1").arg(name));
    return columns;
}

} // namespace IncrementQuery
