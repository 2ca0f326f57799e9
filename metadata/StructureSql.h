#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <utility>

// The few database services the structure manager needs, over a connection it was given.
// Statements go through the project's TAdoQuery (dialect adapter, scrubbed errors). Values
// always travel as bound parameters; set and item names go into DDL unquoted, so they
// pass IsPlainIdentifier first and, when they name something that should already be there,
// the live catalogue is asked. Every failure rises as DatabaseError (common/DatabaseError.h).
namespace StructureSql {

using Params = QList<std::pair<QString, QVariant>>;

// Letters, digits and underscores, not starting with a digit, at most 63 characters (the
// server would silently cut a longer name, and the table would not be found again by it).
bool IsPlainIdentifier(const QString &name);
// The name in upper case; a name that is not a plain identifier rises with the given label.
QString CheckedIdentifier(const QString &name, const QString &label);

// Whether the unquoted name finds a table, or a column of that table, in the live database.
bool LiveTableExists(const QSqlDatabase &db, const QString &table);
bool LiveColumnExists(const QSqlDatabase &db, const QString &table, const QString &column);

// Runs one statement with its named parameters (":NAME" in the text); answers the number of
// rows it touched.
int Exec(const QSqlDatabase &db, const QString &sql, const Params &params = {});

// A text value as the editors hand it over: a null text is stored as an empty one.
inline QVariant Text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}
inline QVariant Flag(bool value) { return QVariant(value ? 1 : 0); }

// One transaction on the connection: rolled back unless committed, also when an error rises.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void Commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace StructureSql
