#pragma once

#include <QSqlDatabase>
#include <QString>

// One transaction on the connection: rolled back unless committed, also when an error rises
// between. Beginning and committing rise as DatabaseError.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
    void Commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Reading that must not change anything, whatever the statements hide (texts built from
// stored fragments): nothing done inside the scope survives it.
//
// On a connection without a transaction the scope runs a transaction of its own, declared
// read only before its first statement, so the server refuses every write; it is rolled back at
// the end. Inside a transaction the caller began, the read-only declaration would not hold (the
// ODBC driver wraps each statement in a savepoint of its own, and ending that savepoint restores
// the caller's mode), so the scope sets a savepoint instead and rolls back to it at the end:
// the caller's own work stays, whatever the statements inside did is undone. Scopes nest; an
// inner scope adds nothing to the outer one. Errors rise as DatabaseError.
class SqlReadOnlyScope
{
public:
    explicit SqlReadOnlyScope(QSqlDatabase db);
    ~SqlReadOnlyScope();
    SqlReadOnlyScope(const SqlReadOnlyScope &) = delete;
    SqlReadOnlyScope &operator=(const SqlReadOnlyScope &) = delete;

    // Whether the server refuses writes inside this scope (false in a caller's transaction).
    bool ReadOnly() const { return m_kind == Kind::OwnTransaction || m_readOnlyOuter; }

private:
    enum class Kind { Inner, OwnTransaction, Savepoint };
    QSqlDatabase m_db;
    Kind m_kind = Kind::Inner;
    bool m_readOnlyOuter = false;
};

// Whether the caller began a transaction on the connection (QSqlDatabase::transaction()) that
// is not yet ended. Only ODBC connections can tell; others answer false.
bool InTransaction(const QSqlDatabase &db);
