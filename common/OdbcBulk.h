#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

// Many rows through ODBC at once. Qt's ODBC driver asks for every value of every row with a
// call of its own; for tens of thousands of rows those calls are most of the time. These take
// the statement or connection handle of the shared QODBC connection (so they run in its
// session and transaction, and see its temporary tables) and move rows in blocks: a block
// cursor with bound column arrays for reading, array-bound multi-row statements for writing.
// Everything else on the connection keeps using Qt SQL.
namespace OdbcBulk {

// Reads the remaining rows of a query Qt has executed, a block at a time, and gives each value
// as the QVariant Qt's driver would have given (the same type, a typed null for NULL). Not
// usable when the query is not on a QODBC connection or has a column of a kind this reader does
// not bind (binary, bit, exact numbers read at high precision): the caller then walks the
// query as usual. Reading from a query that is on a row goes on after that row. When done the
// statement is given back to Qt without its bindings; the query is then past its last row.
class BlockReader
{
public:
    explicit BlockReader(QSqlQuery &query, int blockRows = 1024);
    // Runs a SELECT on a statement of its own on an open QODBC connection (in its session and
    // transaction), 'values' bound as texts to the '?' marks in order (a null QString as NULL),
    // and reads its rows in blocks with every column as text (value() gives QStrings, a number
    // as the server writes it). Qt's driver is not involved: no column types asked for (which
    // makes psqlODBC query the catalogue), no prepared plan to free afterwards, so a load of
    // many rows costs the round trip of its one statement. When it cannot run, usable() is
    // false and errorText() says why.
    BlockReader(const QSqlDatabase &database, const QString &sql, const QStringList &values,
                int blockRows = 1024);
    // How a statement of its own binds its columns: all as text (above), or each by the type
    // the driver describes, giving the values Qt's driver would give (as the first constructor
    // does) without Qt's extra questions about each column.
    enum class Columns { AsText, AsDescribed };
    BlockReader(const QSqlDatabase &database, const QString &sql, const QStringList &values,
                int blockRows, Columns columns);
    ~BlockReader();
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    bool usable() const;
    // Runs a statement of its own again on the same bound buffers, for a statement that answers
    // the same columns every time (FETCH from a cursor): no new buffers, no new description.
    // False with errorText() when it fails or answers other columns.
    bool rerun();
    // A column's name as the driver reports it (what Qt's record gives).
    QString columnName(int column) const;
    // Fetches the next block; false after the last row or on an error (then errorText()).
    bool next();
    int rows() const;
    int columns() const;
    QVariant value(int row, int column) const;
    // A value as text without going through a QVariant (text columns are copied straight from
    // the bound buffer); NULL and values out of range give an empty text.
    QString text(int row, int column) const;
    // The same text as a view into the reader's buffer, valid until the next next(): for
    // comparing before copying (a text column only; other kinds give an empty view).
    QStringView textView(int row, int column) const;
    bool isNull(int row, int column) const;

    // The bound buffers as they are, for a caller that formats many values itself: the kind a
    // column is bound as, and a value of a row that is not NULL read as that kind (value()
    // gives the same value as a QVariant).
    enum class ColumnKind { Text, Int, BigInt, Double, Date, Time, Timestamp };
    struct Stamp
    {
        int year = 0, month = 0, day = 0;    // Date, Timestamp
        int hour = 0, minute = 0, second = 0; // Time, Timestamp
        quint32 fraction = 0;                 // Timestamp: nanoseconds
    };
    ColumnKind columnKind(int column) const;
    qint64 integer(int row, int column) const; // Int, BigInt
    Stamp stamp(int row, int column) const;    // Date, Time, Timestamp

    // How many rows the result has in all, where the driver knows it (psqlODBC does once a
    // statement has run, having received them); -1 otherwise. For reserving room.
    qint64 resultRows() const;
    QString errorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// All remaining rows of an executed query, each as its values, through a BlockReader where it
// is usable, else through the query itself. 'row' is called once per row and may stop the walk
// by answering false. False (with 'error') when a fetch fails.
bool ForEachRow(QSqlQuery &query, const std::function<bool(const QVariantList &)> &row,
                QString *error);

// Rows of text values laid out flat for InsertRows: the characters of every value one after the
// other in one string and an end offset per value, so a block of many rows costs two
// allocations instead of one per value and one per row. Values are appended row by row, each
// row with exactly columns() values.
class TextRows
{
public:
    explicit TextRows(int columns) : m_columns(std::max(1, columns)) {}

    int columns() const { return m_columns; }
    int rowCount() const { return int(m_ends.size() / size_t(m_columns)); }
    bool isEmpty() const { return m_ends.empty(); }
    // The characters held, a measure of the block's memory.
    qsizetype chars() const { return m_chars.size(); }

    void append(QStringView value)
    {
        m_chars.append(value);
        m_ends.push_back(m_chars.size());
    }
    QStringView value(int row, int column) const
    {
        const size_t index = size_t(row) * size_t(m_columns) + size_t(column);
        const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
        return QStringView(m_chars).sliced(begin, m_ends[index] - begin);
    }
    // Empties the block and keeps its room for the next rows.
    void clear()
    {
        m_chars.resize(0);
        m_ends.clear();
    }

private:
    int m_columns;
    QString m_chars;
    std::vector<qsizetype> m_ends;
};

// Inserts rows into a table ('columns' and 'table' must have passed the identifier check), a
// block of many rows per statement: each column's values travel as one bound text array that
// the server unnests and reads by the column's type, as a plain INSERT of the texts would (the
// same conversions, length checks and messages). An empty text is bound as NULL, as the package
// files do not tell the two apart. False (with 'error', the server's text) on the first failing
// statement; the caller's transaction decides what stays.
bool InsertRows(const QSqlDatabase &database, const QString &table, const QStringList &columns,
                const QList<QStringList> &rows, QString *error);
// The same, where 'emptyAsNull' says per column whether an empty text is bound as NULL (true)
// or as the empty text (false): a receive writes '' into character columns and NULL elsewhere.
bool InsertRows(const QSqlDatabase &database, const QString &table, const QStringList &columns,
                const QList<QStringList> &rows, const QList<bool> &emptyAsNull, QString *error);
// The same from a flat block of rows.
bool InsertRows(const QSqlDatabase &database, const QString &table, const QStringList &columns,
                const TextRows &rows, const QList<bool> &emptyAsNull, QString *error);

} // namespace OdbcBulk
