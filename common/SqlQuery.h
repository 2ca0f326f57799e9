#pragma once

#include "common/AdoQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <utility>

// Running statements on a connection the caller holds, for logic that lets errors rise. Each
// statement goes through TAdoQuery, so it passes the dialect adapter and its errors are scrubbed
// of secrets. Values travel as named parameters (":NAME" in the text, {"NAME", value} in the
// list), never inside the text; names that must go into the text pass SqlNames.h first.
// Every failure rises as DatabaseError.
namespace Sql {

using Params = QList<std::pair<QString, QVariant>>;

// A closed connection rises as "数据库连接未打开".
void RequireOpen(const QSqlDatabase &db);

// Opens the statement and fetches its whole result.
TAdoQuery Open(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// Opens a query whose text and parameters are already set (closing it first, without its
// client filter).
void Open(TAdoQuery &query);
// Runs a statement that returns no rows; answers the number of rows it touched.
int Exec(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// Whether the statement answers at least one row.
bool AnyRow(const QSqlDatabase &db, const QString &sql, const Params &params = {});

// A text value as editors and callers hand it over: a null text is stored as the empty one
// (Qt binds a null QString as NULL, and the system's text columns mean '' by "nothing").
inline QVariant Text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}
// Flags are stored as 0 and 1.
inline QVariant Flag(bool value) { return QVariant(value ? 1 : 0); }

// The LIKE pattern of everything below an organisation, for "code = :O OR code LIKE :BELOW":
// codes grow by ".xxx" a level, so "001%" would also take a sibling such as "0010"; the code's
// own "%", "_" and "\" are escaped so that they match only themselves.
QVariant BelowPattern(const QString &code);

} // namespace Sql
