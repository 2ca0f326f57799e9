#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class DataFileWriter;
class QSqlQuery;

namespace OdbcBulk {
class BlockReader;
}

// The rows of one table for a whole subtree, read through a server-side cursor a block at a
// time, so that one statement serves every organisation and memory holds one block. The query's
// first column is the organisation a row belongs to and the rows come ordered by it, in the
// order the organisations are walked; the caller takes, organisation after organisation, the
// rows whose first column is that organisation. Must run inside the caller's transaction (a
// cursor lives until the transaction ends); the cursor is closed when this object goes.
class SubtreeRows
{
public:
    // Declares the cursor 'name' (an identifier of the caller's making) for 'sql' with its
    // values bound and reads the first block. Errors rise as DatabaseError.
    SubtreeRows(QSqlDatabase db, const QString &name, const QString &sql,
                const QList<std::pair<QString, QVariant>> &params, int blockRows);
    ~SubtreeRows();
    SubtreeRows(const SubtreeRows &) = delete;
    SubtreeRows &operator=(const SubtreeRows &) = delete;

    // The columns of the rows as written, without the organisation column.
    QSqlRecord record() const;

    // Calls 'row' with the values (organisation column left out) of every row of 'org' that
    // comes next, and stops at the first row of another organisation. Answers the number of
    // rows; -1 when a block could not be read, with 'error' set.
    template <typename RowFn>
    qint64 take(const QString &org, RowFn &&row, QString *error)
    {
        return forEachRowOf(org, [&](int at) {
            rowValues(at, &m_values);
            row(m_values);
        }, error);
    }

    // The same, each row written straight into a data file (from the block's buffers where
    // there is a block reader).
    qint64 takeInto(const QString &org, DataFileWriter &out, QString *error);

    // Whether every row was taken. A row left over belongs to an organisation the walk passed
    // before reaching it, which would mean the walk and the query disagree on the order and
    // rows would be missing from the package.
    bool allTaken(QString *error);

private:
    // The walk behind take() and takeInto(): 'atRow' gets the block row of each row of 'org'.
    template <typename AtRowFn>
    qint64 forEachRowOf(const QString &org, AtRowFn &&atRow, QString *error)
    {
        qint64 taken = 0;
        for (;;) {
            if (m_at >= m_rows && !fetch(error))
                return -1;
            if (m_rows == 0 || !keyIs(m_at, org))
                return taken;
            atRow(m_at);
            ++m_at;
            ++taken;
        }
    }

    bool fetch(QString *error);
    bool fetchOwn(QString *error);
    const OdbcBulk::BlockReader *blockReader() const;
    void close();
    QString keyAt(int row) const;
    bool keyIs(int row, const QString &org) const;
    void rowValues(int row, QVariantList *values) const;

    QSqlDatabase m_db;
    QString m_name;
    int m_blockRows;
    std::unique_ptr<QSqlQuery> m_fetch;
    // The FETCH on a statement of its own, bound once (on an ODBC connection whose columns it
    // can bind); otherwise each block is fetched through Qt ('m_fetch') and read from there.
    std::unique_ptr<OdbcBulk::BlockReader> m_own;
    qint64 m_fetched = 0;
    std::unique_ptr<OdbcBulk::BlockReader> m_reader;
    // Without a usable block reader (a connection that is not ODBC, an unusual column type) the
    // block is copied out of the query row by row.
    std::vector<QVariantList> m_copied;
    QSqlRecord m_record;
    int m_columns = 0;
    int m_rows = 0;
    int m_at = 0;
    bool m_spent = false;
    QVariantList m_values;
};
