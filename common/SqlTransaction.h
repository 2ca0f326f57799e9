#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
    // The scope begun together with the catalogue's answer to which of 'tables' exist, as
    // Sql::LiveTablesAmong gives it, put in liveTables. Where the scope runs a transaction of its
    // own on a QODBC connection, one statement both declares it read only and asks the
    // catalogue, in the round trip that begins the transaction.
    SqlReadOnlyScope(QSqlDatabase db, const QStringList &tables, QSet<QString> &liveTables);
    ~SqlReadOnlyScope();
    SqlReadOnlyScope(const SqlReadOnlyScope &) = delete;
    SqlReadOnlyScope &operator=(const SqlReadOnlyScope &) = delete;

    // Whether the server refuses writes inside this scope (false in a caller's transaction).
    bool ReadOnly() const { return m_kind == Kind::OwnTransaction || m_readOnlyOuter; }

private:
    enum class Kind { Inner, OwnTransaction, Savepoint };
    void Begin(const QStringList *tables, QSet<QString> *liveTables);
    void End();
    QSqlDatabase m_db;
    Kind m_kind = Kind::Inner;
    bool m_readOnlyOuter = false;
};

// Many small reads in a row on a psqlODBC connection, each one round trip. Normally the driver
// prepares a statement with bound values on the server, and the savepoint it puts around every
// statement inside a transaction (or the BEGIN of a new one) goes as a message of its own. While
// this lives, the driver instead writes the bound values into the statement text itself, quoted
// by its own rules (its client-side mode, UseServerSidePrepare=0), and sends the savepoint or
// BEGIN in the same message: one round trip per statement instead of two. Callers still bind
// every value. The connection's mode comes back at the end; on other drivers nothing changes.
// For statements of few rows: on a result of tens of thousands the driver's client-side mode
// spends more on the rows than the round trip saves.
class SqlOneTripStatements
{
public:
    explicit SqlOneTripStatements(const QSqlDatabase &db);
    ~SqlOneTripStatements();
    SqlOneTripStatements(const SqlOneTripStatements &) = delete;
    SqlOneTripStatements &operator=(const SqlOneTripStatements &) = delete;

private:
    void *m_connection = nullptr; // the ODBC connection handle while the mode is switched
    long m_previous = 0;
};

// Whether the caller began a transaction on the connection (QSqlDatabase::transaction()) that
// is not yet ended. Only ODBC connections can tell; others answer false.
bool InTransaction(const QSqlDatabase &db);
