#include "common/AdoQuery.h"

#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/QueryHelpers.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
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
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c));
        m_rows.append(std::move(row));
    }
    if (query.lastError().isValid()) {
        m_lastError = ErrorText(query.lastError());
        m_rows.clear();
        m_fields.clear();
        return false;
    }
    m_active = true;
    // Unique across all queries, so a cache keyed by query and generation never mistakes a
    // new query at a reused address for an old one.
    static std::atomic<quint64> opens{0};
    m_generation = ++opens;
    refilter();
    return true;
}

void TAdoQuery::close()
{
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_visible.clear();
    m_cursor = 0;
}

void TAdoQuery::refilter()
{
    m_visible.clear();
    const bool useFilter = m_filtered && m_filter.has_value();
    for (int r = 0; r < m_rows.size(); ++r) {
        if (useFilter) {
            const QVariantList &row = m_rows.at(r);
            const auto lookup = [&](const QString &field) -> std::optional<QVariant> {
                const int index = fieldIndex(field);
                if (index < 0)
                    return std::nullopt;
                return row.at(index);
            };
            if (!m_filter->matches(lookup))
                continue;
        }
        m_visible.append(r);
    }
    m_cursor = 0;
}

int TAdoQuery::recordCount() const
{
    return m_active ? static_cast<int>(m_visible.size()) : 0;
}

bool TAdoQuery::eof() const
{
    return !m_active || m_cursor >= m_visible.size();
}

bool TAdoQuery::bof() const
{
    return !m_active || m_visible.isEmpty() || m_cursor == 0;
}

void TAdoQuery::first()
{
    m_cursor = 0;
}

void TAdoQuery::next()
{
    if (m_cursor < m_visible.size())
        ++m_cursor;
}

void TAdoQuery::prior()
{
    if (m_cursor > 0)
        --m_cursor;
}

void TAdoQuery::last()
{
    m_cursor = m_visible.isEmpty() ? 0 : static_cast<int>(m_visible.size()) - 1;
}

int TAdoQuery::recNo() const
{
    return currentRow() != nullptr ? m_cursor + 1 : 0;
}

bool TAdoQuery::moveTo(int recNo)
{
    if (recNo < 1 || recNo > m_visible.size())
        return false;
    m_cursor = recNo - 1;
    return true;
}

int TAdoQuery::fieldIndex(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_fields.count(); ++i) {
        if (m_fields.fieldName(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QVariantList *TAdoQuery::currentRow() const
{
    if (!m_active || m_cursor < 0 || m_cursor >= m_visible.size())
        return nullptr;
    return &m_rows.at(m_visible.at(m_cursor));
}

QVariant TAdoQuery::value(int field) const
{
    const QVariantList *row = currentRow();
    if (row == nullptr || field < 0 || field >= row->size())
        return {};
    return row->at(field);
}

QVariant TAdoQuery::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QSqlRecord TAdoQuery::record() const
{
    QSqlRecord result = m_fields;
    if (const QVariantList *row = currentRow()) {
        for (int i = 0; i < row->size(); ++i)
            result.setValue(i, row->at(i));
    }
    return result;
}

bool TAdoQuery::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    const int index = fieldIndex(field);
    if (index < 0)
        return false;
    const QString wanted = value.toString();
    for (int v = 0; v < m_visible.size(); ++v) {
        const QVariant &candidate = m_rows.at(m_visible.at(v)).at(index);
        if (candidate.isNull() != value.isNull())
            continue;
        if (candidate.toString().compare(wanted, cs) == 0) {
            m_cursor = v;
            return true;
        }
    }
    return false;
}

bool TAdoQuery::setFilter(const QString &text)
{
    std::optional<DataSetFilter> parsed = DataSetFilter::parse(text);
    if (!parsed)
        return false;
    m_filterText = text;
    m_filter = std::move(parsed);
    refilter();
    return true;
}

void TAdoQuery::setFiltered(bool on)
{
    m_filtered = on;
    refilter();
}
