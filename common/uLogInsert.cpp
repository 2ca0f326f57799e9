/*
 * Builds and runs the INSERT for one operation-log row. Each public write fills the pending
 * fields, then writeRow binds them along with the session's IP and the current user. It executes
 * them on the writer's own query and clears the fields however it exits; a failed execution throws
 * DatabaseError. TLogMuti holds a fixed array of writers that share one user name, and a
 * process-wide pointer that is set from outside.
 */
#include "common/uLogInsert.h"

#include "common/DatabaseError.h"
#include "common/Session.h"

namespace {

// Set and read only through TLogMuti::setInstance and instance; nothing here creates or deletes
// the object it points at.
TLogMuti *g_logMuti = nullptr;

// Qt binds a null QString as SQL NULL; the log's texts are written empty instead.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Built once, on the first call, as a function-local static. LOGTIME comes from the database's
// CURRENT_TIMESTAMP formatted as text, so no client clock is bound.
const QString &insertStatement()
{
    static const QString sql = QStringLiteral(
        " INSERT INTO LOGINFO(LOGTIME, LOGUSER,LOGIP,LOGOPERATE, LOGACTION, LOGTARGET, LOGTABLE, "
        "LOGTABLECAPTION, LOGOLDVALUE, LOGNEWVALUE,LOGSTATUS,LOGERRORINFO)  VALUES( "
        "TO_CHAR(CURRENT_TIMESTAMP, 'YYYY-MM-DD HH24:MI:SS:MS'),  :LOGUSER,:LOGIP, :LOGOPERATE, "
        ":LOGACTION, :LOGTARGET, :LOGTABLE, :LOGTABLECAPTION, :LOGOLDVALUE, "
        ":LOGNEWVALUE,:LOGSTATUS,:LOGERRORINFO ) ");
    return sql;
}

} // namespace

TLogInsert::TLogInsert(const QString &connectionName) : m_query(connectionName) {}

void TLogInsert::WriteOperation(const QString &operate, const QString &action,
                                const QString &target, int status)
{
    m_operate = operate;
    m_action = action;
    m_target = target;
    // These fixed table values mark the row as concerning the whole database rather than one
    // table.
    m_table = QStringLiteral("ALL");
    m_tableCaption = QStringLiteral("所有信息");
    m_status = status;
    writeRow();
}

void TLogInsert::WritePackageOperation(const QString &action, const QString &target,
                                       const QString &table, const QString &tableCaption,
                                       int status)
{
    m_operate = QStringLiteral("数据包管理");
    m_action = action;
    m_target = target;
    m_table = table;
    m_tableCaption = tableCaption;
    m_status = status;
    writeRow();
}

void TLogInsert::writeRow()
{
    // Cleared before binding, so LOGERRORINFO is written as an empty text on every row.
    m_errorInfo.clear();
    // The pending texts are cleared whatever happens; the user name stays.
    struct ClearRow
    {
        TLogInsert *self;
        ~ClearRow()
        {
            self->m_operate.clear();
            self->m_action.clear();
            self->m_target.clear();
            self->m_table.clear();
            self->m_tableCaption.clear();
            self->m_status = 0;
        }
    } clearRow{this};

    // Closing first lets the same query object be reused for every row; the SQL and every
    // parameter are set anew each time.
    m_query.close();
    m_query.setSql(insertStatement());
    m_query.setParam(QStringLiteral("LOGUSER"), text(m_user));
    m_query.setParam(QStringLiteral("LOGIP"), text(Session().LocalIP));
    m_query.setParam(QStringLiteral("LOGOPERATE"), text(m_operate));
    m_query.setParam(QStringLiteral("LOGACTION"), text(m_action));
    // Not passed through text(): the concatenation is never null. For example, user "admin" and
    // target "pkg" give "admin->pkg", and an empty user gives "->pkg".
    m_query.setParam(QStringLiteral("LOGTARGET"), QString(m_user + QStringLiteral("->") + m_target));
    m_query.setParam(QStringLiteral("LOGTABLE"), text(m_table));
    m_query.setParam(QStringLiteral("LOGTABLECAPTION"), text(m_tableCaption));
    m_query.setParam(QStringLiteral("LOGOLDVALUE"), text(QString()));
    m_query.setParam(QStringLiteral("LOGNEWVALUE"), text(QString()));
    m_query.setParam(QStringLiteral("LOGSTATUS"), m_status);
    m_query.setParam(QStringLiteral("LOGERRORINFO"), text(m_errorInfo));
    if (!m_query.execSql())
        throw DatabaseError(m_query.lastError());
}

// Every slot gets its own TLogInsert on the same connection name, so no slot is null after
// construction.
TLogMuti::TLogMuti(const QString &connectionName)
{
    for (auto &writer : m_writers)
        writer = std::make_unique<TLogInsert>(connectionName);
}

void TLogMuti::SetUser(const QString &loginName)
{
    for (auto &writer : m_writers)
        writer->SetUser(loginName);
}

QString TLogMuti::GetUser() const
{
    // Reads only the first writer; SetUser sets every writer, so after it the first one's name is
    // the shared one.
    return m_writers.front()->GetUser();
}

TLogMuti *TLogMuti::instance()
{
    return g_logMuti;
}

// Stores the pointer without taking ownership; passing null makes instance() answer null again.
void TLogMuti::setInstance(TLogMuti *logMuti)
{
    g_logMuti = logMuti;
}
