#include "common/AdoQuery.h"

#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/OdbcBulk.h"
#include "common/QueryHelpers.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

TAdoQuery::TAdoQuery(const QString &connectionName) : m_connectionName(connectionName) {}

TAdoQuery TAdoQuery::onSharedConnection()
{
    return TAdoQuery(QLatin1String(kSharedConnectionName));
}

void TAdoQuery::setConnectionName(const QString &name)
{
    close();
    m_connectionName = name;
}

bool TAdoQuery::hasConnection() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::contains(m_connectionName);
}

bool TAdoQuery::connectionOpen() const
{
    return hasConnection() && database().isOpen();
}

QSqlDatabase TAdoQuery::database() const
{
    return hasConnection() ? QSqlDatabase::database(m_connectionName, false) : QSqlDatabase();
}

void TAdoQuery::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_params.clear();
}

void TAdoQuery::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

bool TAdoQuery::open()
{
    return run(true);
}

bool TAdoQuery::execSql()
{
    return run(false);
}

bool TAdoQuery::run(bool wantRows)
{
    close();
    m_lastError.clear();
    m_rowsAffected = -1;
    if (!connectionOpen()) {
        m_lastError = QStringLiteral("数据库连接未打开");
        return false;
    }
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const QString text = DialectAdapter::adapt(m_sql);
    bool ok = false;
    if (m_params.isEmpty()) {
        ok = query.exec(text);
    } else {
        ok = query.prepare(text);
        if (ok) {
            // Placeholders are bound as the text spells them; a parameter set under another
            // letter case still reaches its placeholder.
            static const QRegularExpression placeholder(
                QStringLiteral("(?<![:\\w]):([A-Za-z_][A-Za-z0-9_]*)"));
            for (auto it = placeholder.globalMatch(text); it.hasNext();) {
                const QString name = it.next().captured(1);
                const auto param = m_params.constFind(name.toUpper());
                if (param != m_params.cend())
                    query.bindValue(QLatin1Char(':') + name, param.value());
            }
            ok = query.exec();
        }
    }
    if (!ok) {
        m_lastError = ErrorText(query.lastError());
        return false;
    }
    m_rowsAffected = query.numRowsAffected();
    if (!wantRows)
        return true;
    if (!query.isSelect()) {
        m_lastError = QStringLiteral("语句没有返回结果集");
        return false;
    }
    m_fields = query.record();
    const int columns = m_fields.count();
    QList<QString> names;
    names.reserve(columns);
    for (int c = 0; c < columns; ++c)
        names.append(m_fields.fieldName(c));
    // Rows come a block at a time where the driver allows (OdbcBulk.h): many rows, such as a
    // code set's, are mostly fetch calls otherwise.
    QList<RowView::Row> rows;
    QString fetchError;
    const bool fetched = OdbcBulk::ForEachRow(query, [&rows](const QVariantList &values) {
        rows.append(values);
        return true;
    }, &fetchError);
    if (!fetched) {
        m_lastError = query.lastError().isValid() ? ErrorText(query.lastError()) : fetchError;
        m_fields.clear();
        return false;
    }
    m_rows.reset(names, std::move(rows));
    m_active = true;
    // Unique across all queries, so a cache keyed by query and generation never mistakes a
    // new query at a reused address for an old one.
    static std::atomic<quint64> opens{0};
    m_generation = ++opens;
    return true;
}

void TAdoQuery::close()
{
    m_active = false;
    m_fields.clear();
    // The filter outlives the rows: it applies to the next open.
    m_rows.reset({}, {});
}

int TAdoQuery::recNo() const
{
    return m_rows.current() != nullptr ? m_rows.position() + 1 : 0;
}

QSqlRecord TAdoQuery::record() const
{
    QSqlRecord result = m_fields;
    if (const RowView::Row *row = m_rows.current()) {
        for (int i = 0; i < row->size(); ++i)
            result.setValue(i, row->at(i));
    }
    return result;
}

bool TAdoQuery::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    return m_rows.locate(fieldIndex(field), value, cs);
}
