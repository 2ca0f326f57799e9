#pragma once

#include <QSqlDatabase>
#include <QString>

// Names that reach SQL text. Values never do (they are bound, see SqlQuery.h); a table or column
// name cannot be bound, so it goes in unquoted and must first pass the identifier check and,
// where it should name something already there, the live catalogue.
namespace Sql {

// The server's limit: it would silently cut a longer name, and the object would not be found
// again by the name the program holds.
inline constexpr int kMaxIdentifierLength = 63;

// Letters, digits and underscores, not starting with a digit, at most 63 characters.
bool IsPlainIdentifier(const QString &name);
// The name in upper case; a name that is not a plain identifier rises as DatabaseError with the
// given label ("信息集", "指标项", ...).
QString CheckedIdentifier(const QString &name, const QString &label);

// Whether the unquoted name finds a table, or a column of that table, on the connection's
// search path. Names that are no plain identifiers find nothing; database errors rise.
bool LiveTableExists(const QSqlDatabase &db, const QString &table);
bool LiveColumnExists(const QSqlDatabase &db, const QString &table, const QString &column);

} // namespace Sql
