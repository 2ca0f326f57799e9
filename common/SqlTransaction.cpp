#include "common/SqlTransaction.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace {

const QString kSavepoint = QStringLiteral("MF_READ_ONLY_SCOPE");

// The scopes open per connection name: an inner scope leaves the work to the outermost. A Qt
// connection is used only by the thread that opened it, so each thread keeps its own map.
struct OpenScope
{
    int depth = 0;
    bool readOnly = false;
};
QHash<QString, OpenScope> &openScopes()
{
    thread_local QHash<QString, OpenScope> scopes;
    return scopes;
}

// The ODBC connection handle QODBC hands out; null for other drivers and closed connections.
SQLHDBC OdbcConnection(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QODBC") || db.driver() == nullptr)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.data() == nullptr)
        return nullptr;
    return *static_cast<const SQLHDBC *>(handle.constData());
}

// psqlODBC's own connection attribute for preparing statements on the server.
constexpr SQLINTEGER kServerSidePrepare = 65540;

} // namespace

bool InTransaction(const QSqlDatabase &db)
{
    // The autocommit attribute is what QSqlDatabase::transaction() switches off and commit() /
    // rollback() switch on again.
    SQLHDBC connection = OdbcConnection(db);
    if (connection == nullptr)
        return false;
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    const SQLRETURN result =
        SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    if (!SQL_SUCCEEDED(result))
        throw DatabaseError(QStringLiteral("无法读取连接的事务状态"));
    return autocommit == SQL_AUTOCOMMIT_OFF;
}

SqlOneTripStatements::SqlOneTripStatements(const QSqlDatabase &db)
{
    SQLHDBC connection = OdbcConnection(db);
    if (connection == nullptr)
        return;
    SQLINTEGER previous = 0;
    // Another driver does not know the attribute: the statements then simply run as before.
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection, kServerSidePrepare, &previous, 0, nullptr)) || previous == 0)
        return;
    if (SQL_SUCCEEDED(SQLSetConnectAttr(connection, kServerSidePrepare, reinterpret_cast<SQLPOINTER>(SQLULEN(0)), 0))) {
        m_connection = connection;
        m_previous = previous;
    }
}

SqlOneTripStatements::~SqlOneTripStatements()
{
    if (m_connection != nullptr)
        SQLSetConnectAttr(static_cast<SQLHDBC>(m_connection), kServerSidePrepare,
                          reinterpret_cast<SQLPOINTER>(SQLULEN(m_previous)), 0);
}

SqlTransaction::SqlTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    Sql::RequireOpen(m_db);
    if (!m_db.transaction())
        throw DatabaseError(ErrorText(m_db.lastError()));
    m_open = true;
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        m_db.rollback();
}

void SqlTransaction::Commit()
{
    if (!m_db.commit())
        throw DatabaseError(ErrorText(m_db.lastError()));
    m_open = false;
}

SqlReadOnlyScope::SqlReadOnlyScope(QSqlDatabase db)
    : m_db(std::move(db))
{
    Begin(nullptr, nullptr);
}

SqlReadOnlyScope::SqlReadOnlyScope(QSqlDatabase db, const QStringList &tables, QSet<QString> &liveTables)
    : m_db(std::move(db))
{
    Begin(&tables, &liveTables);
}

namespace {

// Declares the transaction just begun read only and answers the catalogue question in the same
// statement, which is the transaction's first (sent with its BEGIN, outside the savepoints the
// driver puts around later statements). set_config with true is SET LOCAL: the declaration
// holds until the transaction ends and cannot be taken back by a later statement.
QSet<QString> DeclareReadOnlyAndAsk(const QSqlDatabase &db, const QStringList &tables)
{
    const Sql::LiveTablesQuestion question = Sql::AskLiveTables(tables);
    const SqlOneTripStatements oneTrip(db);
    OdbcBulk::BlockReader reader(db,
                                 QStringLiteral("SELECT set_config('transaction_read_only', 'on', true), ")
                                     + question.subquery,
                                 question.values, 1); // one row: no room for a block
    if (!reader.usable())
        throw DatabaseError(reader.errorText());
    if (!reader.next() || reader.rows() != 1 || reader.text(0, 0) != QLatin1String("on"))
        throw DatabaseError(reader.errorText().isEmpty() ? QStringLiteral("无法将事务设为只读")
                                                         : reader.errorText());
    return Sql::LiveTablesAnswer(reader.text(0, 1));
}

} // namespace

void SqlReadOnlyScope::Begin(const QStringList *tables, QSet<QString> *liveTables)
{
    Sql::RequireOpen(m_db);
    OpenScope &open = openScopes()[m_db.connectionName()];
    bool asked = false;
    if (open.depth > 0) {
        m_readOnlyOuter = open.readOnly;
        ++open.depth;
    } else if (InTransaction(m_db)) {
        Sql::Exec(m_db, QStringLiteral("SAVEPOINT ") + kSavepoint);
        m_kind = Kind::Savepoint;
    } else {
        if (!m_db.transaction())
            throw DatabaseError(ErrorText(m_db.lastError()));
        m_kind = Kind::OwnTransaction;
        try {
            // Must be the transaction's first statement: the driver sends it with the BEGIN,
            // outside the savepoints it puts around later statements.
            if (tables != nullptr && m_db.driverName() == QLatin1String("QODBC")) {
                *liveTables = DeclareReadOnlyAndAsk(m_db, *tables);
                asked = true;
            } else {
                Sql::Exec(m_db, QStringLiteral("SET TRANSACTION READ ONLY"));
            }
        } catch (...) {
            m_db.rollback();
            throw;
        }
    }
    if (m_kind != Kind::Inner) {
        open.depth = 1;
        open.readOnly = m_kind == Kind::OwnTransaction;
    }
    if (tables != nullptr && !asked) {
        try {
            *liveTables = Sql::LiveTablesAmong(m_db, *tables);
        } catch (...) {
            End(); // a constructor that throws gets no destructor
            throw;
        }
    }
}

SqlReadOnlyScope::~SqlReadOnlyScope()
{
    End();
}

void SqlReadOnlyScope::End()
{
    auto open = openScopes().find(m_db.connectionName());
    if (open != openScopes().end() && --open->depth <= 0)
        openScopes().erase(open);
    switch (m_kind) {
    case Kind::Inner:
        break;
    case Kind::OwnTransaction:
        m_db.rollback();
        break;
    case Kind::Savepoint:
        // A destructor cannot let an error rise: it is logged, and a failed rollback leaves
        // the caller's transaction failed, which its own commit then reports.
        try {
            Sql::Exec(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            Sql::Exec(m_db, QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
        } catch (const DatabaseError &error) {
            qWarning("%s", qPrintable(error.text()));
        }
        break;
    }
}
