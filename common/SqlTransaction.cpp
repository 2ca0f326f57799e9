#include "common/SqlTransaction.h"

#include "common/DatabaseError.h"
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

} // namespace

bool InTransaction(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QODBC") || db.driver() == nullptr)
        return false;
    // QODBC hands out its connection handle; its autocommit attribute is what
    // QSqlDatabase::transaction() switches off and commit() / rollback() switch on again.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.data() == nullptr)
        return false;
    SQLHDBC connection = *static_cast<const SQLHDBC *>(handle.constData());
    if (connection == nullptr)
        return false;
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    const SQLRETURN result =
        SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    if (!SQL_SUCCEEDED(result))
        throw DatabaseError(QStringLiteral("无法读取连接的事务状态"));
    return autocommit == SQL_AUTOCOMMIT_OFF;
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
    Sql::RequireOpen(m_db);
    OpenScope &open = openScopes()[m_db.connectionName()];
    if (open.depth > 0) {
        m_readOnlyOuter = open.readOnly;
        ++open.depth;
        return;
    }
    if (InTransaction(m_db)) {
        Sql::Exec(m_db, QStringLiteral("SAVEPOINT ") + kSavepoint);
        m_kind = Kind::Savepoint;
    } else {
        if (!m_db.transaction())
            throw DatabaseError(ErrorText(m_db.lastError()));
        m_kind = Kind::OwnTransaction;
        try {
            // Must be the transaction's first statement: the driver sends it with the BEGIN,
            // outside the savepoints it puts around later statements.
            Sql::Exec(m_db, QStringLiteral("SET TRANSACTION READ ONLY"));
        } catch (...) {
            m_db.rollback();
            throw;
        }
    }
    open.depth = 1;
    open.readOnly = m_kind == Kind::OwnTransaction;
}

SqlReadOnlyScope::~SqlReadOnlyScope()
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
