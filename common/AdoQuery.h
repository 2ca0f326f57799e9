#pragma once

#include "common/RowView.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// A query on a named connection that behaves like the ADO query objects the windows were
// written against: it fetches its whole result when opened (so RecordCount is known, which a
// forward-only ODBC cursor cannot tell), keeps a current row, can locate rows and can filter
// them on the client. Every statement passes the dialect adapter (DialectAdapter.h) first.
// The fetched rows, their filter and the cursor are a RowView (RowView.h).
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
    int recordCount() const { return m_rows.count(); }
    bool isEmpty() const { return recordCount() == 0; }
    // The row walk over the rows that pass the filter: eof() after the last row, bof() before
    // the first (prior() on the first row goes there); both while there is no row.
    bool eof() const { return m_rows.eof(); }
    bool bof() const { return m_rows.bof(); }
    void first() { m_rows.first(); }
    void next() { m_rows.next(); }
    void prior() { m_rows.prior(); }
    void last() { m_rows.last(); }
    // 1-based position among the visible rows; 0 when there is none.
    int recNo() const;
    bool moveTo(int recNo) { return m_rows.setPosition(recNo - 1); }

    int fieldCount() const { return m_fields.count(); }
    QString fieldName(int index) const { return m_fields.fieldName(index); }
    // Field names compare without regard to case (the server folds unquoted names); blanks
    // around the name do not count.
    int fieldIndex(const QString &name) const { return m_rows.columnIndex(name.trimmed()); }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // Values of the current row; an invalid QVariant when there is no such field or row.
    QVariant value(int field) const { return m_rows.value(field); }
    QVariant value(const QString &field) const { return value(fieldIndex(field)); }
    // The current row with its field names.
    QSqlRecord record() const;

    // Moves to the first visible row whose field equals the value (as text); false when none.
    bool locate(const QString &field, const QVariant &value,
                Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // The client-side filter. setFilter answers false and keeps the old text when the new one
    // is not a valid filter. Changing either moves to the first visible row.
    QString filter() const { return m_rows.filter(); }
    bool setFilter(const QString &text) { return m_rows.setFilter(text); }
    bool filtered() const { return m_rows.filtered(); }
    void setFiltered(bool on) { m_rows.setFiltered(on); }

private:
    bool run(bool wantRows);

    QString m_connectionName;
    QString m_sql;
    QMap<QString, QVariant> m_params; // keys in upper case
    bool m_active = false;
    quint64 m_generation = 0;
    int m_rowsAffected = -1;
    QString m_lastError;

    QSqlRecord m_fields; // the columns as the driver describes them, for record()
    RowView m_rows;
};
