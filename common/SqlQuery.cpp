/*
 * Runs statements through TAdoQuery on a connection the caller holds. Prepared checks that the
 * connection is open and binds the named parameters, and each failed open or run rises as
 * DatabaseError.
 */
#include "common/SqlQuery.h"

#include "common/DatabaseError.h"

namespace Sql {

namespace {

TAdoQuery Prepared(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    RequireOpen(db);
    TAdoQuery query(db.connectionName());
    query.setSql(sql);
    for (const auto &[name, value] : params)
        query.setParam(name, value);
    return query;
}

} // namespace

void RequireOpen(const QSqlDatabase &db)
{
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("数据库连接未打开"));
}

TAdoQuery Open(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    TAdoQuery query = Prepared(db, sql, params);
    Open(query);
    return query;
}

void Open(TAdoQuery &query)
{
    // The client filter is dropped and the query closed first, so a query opened before fetches
    // its whole result again.
    query.setFiltered(false);
    query.close();
    if (!query.open())
        throw DatabaseError(query.lastError());
}

int Exec(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    TAdoQuery query = Prepared(db, sql, params);
    if (!query.execSql())
        throw DatabaseError(query.lastError());
    return query.rowsAffected();
}

bool AnyRow(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    return !Open(db, sql, params).isEmpty();
}

QVariant BelowPattern(const QString &code)
{
    QString escaped = code;
    // Backslashes are doubled first, so the escapes added for "%" and "_" are not doubled again.
    // "00_1" gives "00\_1.%", which matches "00_1.002" but not "00X1.002".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QVariant(escaped + QStringLiteral(".%"));
}

} // namespace Sql
