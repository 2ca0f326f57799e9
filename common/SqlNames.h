#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
// The columns of the table the unquoted name finds there, in upper case, asked in one question
// (for checking many columns of one table); empty when no table is found. Database errors rise.
QSet<QString> LiveColumnsOf(const QSqlDatabase &db, const QString &table);
// Which of the unquoted names find a table there, asked in one question for all of them (on a
// QODBC connection one round trip, without a prepared plan): the names found, in upper case.
// Names that are no plain identifiers find nothing; database errors rise.
QSet<QString> LiveTablesAmong(const QSqlDatabase &db, const QStringList &tables);

// The question LiveTablesAmong asks, for a statement that carries it with other work: a scalar
// subquery whose '?' marks take 'values' in order and that answers the names found, separated
// by commas (NULL for none), and the reading of that answer (names in upper case).
struct LiveTablesQuestion
{
    QString subquery;
    QStringList values;
};
LiveTablesQuestion AskLiveTables(const QStringList &tables);
QSet<QString> LiveTablesAnswer(const QString &answer);

} // namespace Sql
