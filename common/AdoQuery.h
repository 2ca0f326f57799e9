#pragma once

#include "common/DataSetFilter.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

// A query on a named connection that behaves like the ADO query objects the windows were
// written against: it fetches its whole result when opened (so RecordCount is known, which a
// forward-only ODBC cursor cannot tell), keeps a current row, can locate rows and can filter
// them on the client. Every statement passes the dialect adapter (DialectAdapter.h) first.
//
// Values reach the statement as parameters (":NAME" in the text, setParam("NAME", value)),
// never spliced into it. Errors are kept in lastError(), scrubbed of the password.
class TAdoQuery
{
public:
    // An empty connection name means "no connection": open() and execSql() fail.
    explicit TAdoQuery(const QString &connectionName = QString());
    // A query on the shared connection "ADOConParty" (QueryHelpers.h), as most windows use.
    static TAdoQuery onSharedConnection();
    TAdoQuery(const TAdoQuery &) = delete;
    TAdoQuery &operator=(const TAdoQuery &) = delete;
    TAdoQuery(TAdoQuery &&) = default;
    TAdoQuery &operator=(TAdoQuery &&) = default;

    QString connectionName() const { return m_connectionName; }
    void setConnectionName(const QString &name);
    // True when the name refers to a registered connection.
    bool hasConnection() const;
    bool connectionOpen() const;
    QSqlDatabase database() const;

    // Setting the text closes the query and forgets the parameters, as ADO does.
    QString sql() const { return m_sql; }
    void setSql(const QString &sql);
    // The name without its colon; letters compare without regard to case.
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }

    // Runs the text and fetches every row; false (and lastError) when it fails or returns no
    // result set.
    bool open();
    // Runs a statement that returns no rows; rowsAffected() tells how many it touched.
    bool execSql();
    void close();
    bool active() const { return m_active; }
    // Changes with every successful open() (and no two opens of any queries share a value), so
    // that caches built from the rows can tell when they are stale.
    quint64 generation() const { return m_generation; }
    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_lastError; }

    // Rows that pass the filter; 0 while closed.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    bool eof() const;
    bool bof() const;
    void first();
    void next();
    void prior();
    void last();
    // 1-based position among the visible rows; 0 when there is none.
    int recNo() const;
    bool moveTo(int recNo);

    int fieldCount() const { return m_fields.count(); }
    QString fieldName(int index) const { return m_fields.fieldName(index); }
    // Field names compare without regard to case (the server folds unquoted names).
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // Values of the current row; an invalid QVariant when there is no such field or row.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    // The current row with its field names.
    QSqlRecord record() const;

    // Moves to the first visible row whose field equals the value (as text); false when none.
    bool locate(const QString &field, const QVariant &value,
                Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // The client-side filter. setFilter answers false and keeps the old text when the new one
    // is not a valid filter. Changing either moves to the first visible row.
    QString filter() const { return m_filterText; }
    bool setFilter(const QString &text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

private:
    bool run(bool wantRows);
    void refilter();
    const QVariantList *currentRow() const;

    QString m_connectionName;
    QString m_sql;
    QMap<QString, QVariant> m_params; // keys in upper case
    bool m_active = false;
    quint64 m_generation = 0;
    int m_rowsAffected = -1;
    QString m_lastError;

    QSqlRecord m_fields;
    QList<QVariantList> m_rows;
    QList<int> m_visible; // indexes into m_rows that pass the filter
    int m_cursor = 0;     // index into m_visible; == size() at the end

    QString m_filterText;
    std::optional<DataSetFilter> m_filter;
    bool m_filtered = false;
};
