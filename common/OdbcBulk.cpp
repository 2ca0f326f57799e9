/*
 * Reads ODBC result sets a block of rows at a time through column-wise bound arrays, and inserts
 * many rows with one statement per block, using the native handles beneath Qt's ODBC driver. A
 * BlockReader borrows an active QSqlQuery's statement or runs its own, binds every column once,
 * and each next() fills up to blockRows rows that the accessors read in place until the following
 * next() or rerun(). Texts wider than their bound width are fetched whole per block. InsertRows
 * sends one array text per column to an INSERT ... SELECT unnest statement built from cached
 * column types and guarded by a signature check on the server.
 */
#include "common/OdbcBulk.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Text columns are bound this wide (in characters); a longer value is read on its own.
constexpr SQLULEN kMaxBoundChars = 1024;

// Any other variant type, or an invalid variant, gives SQL_NULL_HANDLE, which every caller treats
// as "not an ODBC connection or statement".
SQLHANDLE handleOf(const QVariant &handle)
{
    // Qt's ODBC driver hands its handles over as SQLHANDLE, which the meta-type system knows
    // as a plain pointer.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && handle.metaType() != QMetaType::fromType<void *>()))
        return SQL_NULL_HANDLE;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QString text;
    // Diagnostic records are numbered from 1; the loop reads them until the call stops succeeding
    // and joins their messages with blanks.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                           SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // length is the whole message's length in characters, so a message longer than the buffer
        // is cut to the characters actually stored before the terminator.
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                   std::min<qsizetype>(length, qsizetype(std::size(message)) - 1));
    }
    // With no diagnostic record at all a fixed generic message stands in, so callers never store
    // an empty error for a failure.
    return text.isEmpty() ? QStringLiteral("ODBC 调用失败") : text;
}

enum class Kind { Text, Int, BigInt, Double, Date, Time, Timestamp };

// The bound form of a column, mirroring the value type Qt's driver gives for the same column.
bool kindOf(SQLSMALLINT sqlType, QSql::NumericalPrecisionPolicy precision, Kind *kind)
{
    // A false return leaves the column unbindable, which makes the whole reader unusable;
    // ForEachRow then falls back to Qt's row-by-row fetch.
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        *kind = Kind::Text;
        return true;
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
        *kind = Kind::Int;
        return true;
    case SQL_BIGINT:
        *kind = Kind::BigInt;
        return true;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        *kind = Kind::Double;
        // Under any precision policy other than LowPrecisionDouble Qt's driver does not give these
        // columns as double, so they are refused here rather than bound differently.
        return precision == QSql::LowPrecisionDouble;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        *kind = Kind::Date;
        return true;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        *kind = Kind::Time;
        return true;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        *kind = Kind::Timestamp;
        return true;
    default:
        return false;
    }
}

// A block's bound values, left uninitialised: the driver writes every value it reports, and a
// wide text column's block is megabytes of which a few bytes per row are used, so zeroing it
// (and touching every page) would cost more than the fetch.
class BoundBuffer
{
public:
    // Each resize drops the previous block and allocates fresh, uninitialised bytes.
    void resize(size_t size) { m_bytes.reset(new char[size]); }
    char *data() { return m_bytes.get(); }
    const char *data() const { return m_bytes.get(); }

private:
    std::unique_ptr<char[]> m_bytes;
};

struct Column
{
    Kind kind = Kind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0; // bytes per row
    QMetaType type; // of a NULL: Qt's driver gives long texts' NULLs no type
    BoundBuffer data;
    // One indicator per row of the block: the value's byte length without terminator,
    // SQL_NO_TOTAL, or SQL_NULL_DATA.
    std::vector<SQLLEN> indicators;
};

} // namespace

// State shared by every BlockReader method; bind() sets up the column arrays, release() undoes
// them, and readLongValue() fills longValues during next().
struct OdbcBulk::BlockReader::Impl
{
    SQLHSTMT statement = SQL_NULL_HANDLE;
    // Set only for a statement allocated by the reader itself; a statement borrowed from a
    // QSqlQuery is never freed here and cannot be rerun.
    bool ownsStatement = false;
    // The bound parameter values and their lengths must live as long as the statement runs.
    QString sql; // of a statement of its own, for rerun()
    QStringList parameters;
    std::vector<SQLLEN> parameterLengths;
    // Every column bound as text: no column type is asked for, which spares psqlODBC's look-up
    // of the table's columns in the catalogue (a round trip and a catalogue query per result).
    bool allText = false;
    // True only when bind() succeeded; every fetching method returns at once when it is false.
    bool usable = false;
    // Tells release() that statement attributes or bindings were changed and must be restored.
    bool bound = false;
    int blockRows = 0;
    // The driver writes the number of rows of the last fetch here through
    // SQL_ATTR_ROWS_FETCHED_PTR, so it must stay at this address while bound.
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
    std::vector<Column> columns;
    QStringList names;
    QHash<qint64, QString> longValues; // row * columns + column, for values past the bound width
    QString error;

    // Describes every result column, picks its kind and C type, allocates blockRows cells per
    // column, then switches the statement to column-wise block fetching and binds each array.
    bool bind()
    {
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count)) || count <= 0)
            return false;
        // A result without columns (count 0) is not a result set and fails here.
        columns.resize(size_t(count));
        names.clear();
        for (SQLUSMALLINT i = 0; i < SQLUSMALLINT(count); ++i) {
            SQLSMALLINT sqlType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            // psqlODBC wants room for the name even when it is not asked for.
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0;
            // In all-text mode the type, digits and nullability are not requested, but size still
            // is, so text columns get their declared width.
            if (!SQL_SUCCEEDED(SQLDescribeColW(statement, i + 1, name, SQLSMALLINT(std::size(name)),
                                               &nameLength, allText ? nullptr : &sqlType, &size,
                                               allText ? nullptr : &digits, allText ? nullptr : &nullable)))
                return false;
            // nameLength may exceed what the buffer holds when a name was cut, so it is clamped to
            // the stored characters.
            names.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                            std::clamp<qsizetype>(nameLength, 0, qsizetype(std::size(name)) - 1)));
            if (allText)
                sqlType = SQL_WVARCHAR;
            Column &column = columns[i];
            // Under allText every column has become SQL_WVARCHAR and is bound as text.
            if (!kindOf(sqlType, precision, &column.kind))
                return false;
            switch (column.kind) {
            case Kind::Text:
                column.cType = SQL_C_WCHAR;
                // The width holds the characters plus a terminator, in bytes: a declared size of
                // 20 gives 42 bytes, an unknown size 0 is raised to 1 and gives 4, and 100000 is
                // capped at 1024 and gives 2050.
                column.width = SQLLEN(std::clamp<SQLULEN>(size, 1, kMaxBoundChars) + 1)
                    * SQLLEN(sizeof(SQLWCHAR));
                // Long text columns keep an invalid type, so their NULL reads back as a QVariant
                // without a type, as Qt's driver gives it.
                if (sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR)
                    column.type = QMetaType::fromType<QString>();
                break;
            case Kind::Int:
                column.cType = SQL_C_SLONG;
                column.width = sizeof(SQLINTEGER);
                column.type = QMetaType::fromType<int>();
                break;
            case Kind::BigInt:
                column.cType = SQL_C_SBIGINT;
                column.width = sizeof(SQLBIGINT);
                column.type = QMetaType::fromType<qlonglong>();
                break;
            case Kind::Double:
                column.cType = SQL_C_DOUBLE;
                column.width = sizeof(SQLDOUBLE);
                column.type = QMetaType::fromType<double>();
                break;
            case Kind::Date:
                column.cType = SQL_C_TYPE_DATE;
                column.width = sizeof(SQL_DATE_STRUCT);
                column.type = QMetaType::fromType<QDate>();
                break;
            case Kind::Time:
                column.cType = SQL_C_TYPE_TIME;
                column.width = sizeof(SQL_TIME_STRUCT);
                column.type = QMetaType::fromType<QTime>();
                break;
            case Kind::Timestamp:
                column.cType = SQL_C_TYPE_TIMESTAMP;
                column.width = sizeof(SQL_TIMESTAMP_STRUCT);
                column.type = QMetaType::fromType<QDateTime>();
                break;
            }
            // Row r of a column lives at data + r * width; every accessor finds its cell the same
            // way.
            column.data.resize(size_t(column.width) * size_t(blockRows));
            column.indicators.resize(size_t(blockRows));
        }
        status.resize(size_t(blockRows));
        const auto set = [this](SQLINTEGER attribute, SQLPOINTER value) {
            return SQL_SUCCEEDED(SQLSetStmtAttr(statement, attribute, value, 0));
        };
        bound = true; // from here on the statement must be given back clean
        // Column-wise binding with a row array size makes each SQLFetchScroll fill up to blockRows
        // rows and report their count in fetched and each row's status in status.
        if (!set(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN))
            || !set(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(blockRows)))
            || !set(SQL_ATTR_ROWS_FETCHED_PTR, &fetched)
            || !set(SQL_ATTR_ROW_STATUS_PTR, status.data()))
            return false;
        for (SQLUSMALLINT i = 0; i < SQLUSMALLINT(columns.size()); ++i) {
            Column &column = columns[i];
            if (!SQL_SUCCEEDED(SQLBindCol(statement, i + 1, column.cType, column.data.data(),
                                          column.width, column.indicators.data())))
                return false;
        }
        return true;
    }

    // Puts the statement back to single-row fetching without bound columns, so a statement
    // borrowed from a QSqlQuery works for Qt's driver again; it does nothing when bind() never
    // started.
    void release()
    {
        if (!bound)
            return;
        SQLFreeStmt(statement, SQL_UNBIND);
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        bound = false;
    }

    // A text longer than its bound width: the row is positioned and the value read whole.
    bool readLongValue(SQLULEN row, SQLUSMALLINT column)
    {
        // Rows of a block are numbered from 1 for SQLSetPos, hence row + 1.
        if (!SQL_SUCCEEDED(SQLSetPos(statement, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
            error = diagnostics(SQL_HANDLE_STMT, statement);
            return false;
        }
        QString text;
        // The value is read in chunks of 64K characters until the driver reports that nothing is
        // left.
        std::vector<SQLWCHAR> buffer(64 * 1024);
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(statement, column + 1, SQL_C_WCHAR, buffer.data(),
                                           SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r)) {
                error = diagnostics(SQL_HANDLE_STMT, statement);
                return false;
            }
            if (indicator == SQL_NULL_DATA)
                break;
            const qsizetype room = qsizetype(buffer.size()) - 1;
            // indicator is the byte count still to come before this call. For a value of 100000
            // characters the first call appends 65535 characters and returns
            // SQL_SUCCESS_WITH_INFO; the second appends the remaining 34465 and returns
            // SQL_SUCCESS.
            const qsizetype got = indicator == SQL_NO_TOTAL || indicator / 2 > room ? room : indicator / 2;
            text.append(QStringView(reinterpret_cast<const char16_t *>(buffer.data()), got));
            if (r == SQL_SUCCESS)
                break;
        }
        // The key is row * columns + column, the same formula value() and textView() use to find
        // the text.
        longValues.insert(qint64(row) * qint64(columns.size()) + column, text);
        return true;
    }

    // Copied from the query or driver before bind(), which passes it to kindOf for floating-point
    // columns.
    QSql::NumericalPrecisionPolicy precision = QSql::LowPrecisionDouble;
};

// Borrows the statement of an active SELECT run through Qt's ODBC driver; otherwise the reader
// stays unusable and leaves the query untouched.
OdbcBulk::BlockReader::BlockReader(QSqlQuery &query, int blockRows) : d(std::make_unique<Impl>())
{
    if (!query.isActive() || !query.isSelect() || !query.result())
        return;
    // Only QODBCDriver hands out an SQLHANDLE that can be used directly, so any other driver, even
    // with an ODBC-looking handle, is refused.
    if (query.driver() == nullptr || query.driver()->dbmsType() == QSqlDriver::UnknownDbms
        || !query.driver()->metaObject() || qstrcmp(query.driver()->metaObject()->className(), "QODBCDriver") != 0)
        return;
    d->statement = handleOf(query.result()->handle());
    if (d->statement == SQL_NULL_HANDLE)
        return;
    // A block size below 1 is raised to 1, so every fetch has room for one row.
    d->blockRows = std::max(1, blockRows);
    d->precision = query.numericalPrecisionPolicy();
    d->usable = d->bind();
    if (!d->usable)
        d->release();
}

// Runs its own statement and binds every result column as text.
OdbcBulk::BlockReader::BlockReader(const QSqlDatabase &database, const QString &sql,
                                   const QStringList &values, int blockRows)
    : BlockReader(database, sql, values, blockRows, Columns::AsText)
{
}

OdbcBulk::BlockReader::BlockReader(const QSqlDatabase &database, const QString &sql,
                                   const QStringList &values, int blockRows, Columns columns)
    : d(std::make_unique<Impl>())
{
    // Only an open database on the QODBC driver yields a connection handle; anything else records
    // an error and leaves the reader unusable.
    const SQLHDBC connection = database.isOpen() && database.driverName() == QLatin1String("QODBC")
        ? handleOf(database.driver()->handle())
        : SQL_NULL_HANDLE;
    if (connection == SQL_NULL_HANDLE) {
        d->error = QStringLiteral("不是 ODBC 连接");
        return;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &d->statement))) {
        d->statement = SQL_NULL_HANDLE;
        d->error = diagnostics(SQL_HANDLE_DBC, connection);
        return;
    }
    // From here on the destructor frees the statement, whichever later step fails.
    d->ownsStatement = true;
    // The texts are copied into Impl so their UTF-16 buffers, bound by address, outlive the
    // execution and any rerun().
    d->parameters = values;
    d->parameterLengths.resize(size_t(values.size()));
    // An empty but non-null text is bound to this one-character buffer with column size 1, since a
    // size of 0 is not a valid column size; its length of 0 still sends an empty text.
    static const char16_t kEmpty[1] = {0};
    for (qsizetype i = 0; i < d->parameters.size(); ++i) {
        const QString &value = d->parameters.at(i);
        const bool empty = value.isEmpty();
        // A null QString becomes SQL NULL; any other value's length is its UTF-16 byte count, 2
        // per code unit.
        d->parameterLengths[size_t(i)] = value.isNull() ? SQL_NULL_DATA : SQLLEN(value.size() * 2);
        const char16_t *data = empty ? kEmpty : reinterpret_cast<const char16_t *>(value.utf16());
        if (!SQL_SUCCEEDED(SQLBindParameter(d->statement, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                                            SQL_C_WCHAR, SQL_WVARCHAR, SQLULEN(empty ? 1 : value.size()),
                                            0, const_cast<char16_t *>(data), SQLLEN(value.size() * 2),
                                            &d->parameterLengths[size_t(i)]))) {
            d->error = diagnostics(SQL_HANDLE_STMT, d->statement);
            return;
        }
    }
    // The statement is executed directly with the parameters bound above; it is not prepared, and
    // rerun() executes the same text again.
    const SQLRETURN r = SQLExecDirectW(
        d->statement, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16())),
        SQLINTEGER(sql.size()));
    if (!SQL_SUCCEEDED(r)) {
        d->error = diagnostics(SQL_HANDLE_STMT, d->statement);
        return;
    }
    d->sql = sql;
    d->blockRows = std::max(1, blockRows);
    // Columns::AsText selects the all-text binding; any other choice describes each column's type.
    d->allText = columns == Columns::AsText;
    d->precision = database.driver()->numericalPrecisionPolicy();
    d->usable = d->bind();
    if (!d->usable) {
        d->error = QStringLiteral("语句没有返回结果集");
        d->release();
    }
}

// release() runs first so a borrowed statement goes back to Qt's driver in single-row form; only
// an owned statement is freed.
OdbcBulk::BlockReader::~BlockReader()
{
    d->release();
    if (d->ownsStatement)
        SQLFreeHandle(SQL_HANDLE_STMT, d->statement);
}

bool OdbcBulk::BlockReader::usable() const
{
    return d->usable;
}

// Runs the owned statement again with the same parameters and bindings, clearing the last block
// first, so a failure leaves no stale rows.
bool OdbcBulk::BlockReader::rerun()
{
    d->fetched = 0;
    d->longValues.clear();
    if (!d->usable || !d->ownsStatement)
        return false;
    // SQL_CLOSE closes the open cursor but keeps the column and parameter bindings for the new
    // execution.
    SQLFreeStmt(d->statement, SQL_CLOSE);
    const SQLRETURN r = SQLExecDirectW(
        d->statement, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(d->sql.utf16())),
        SQLINTEGER(d->sql.size()));
    if (!SQL_SUCCEEDED(r)) {
        d->error = diagnostics(SQL_HANDLE_STMT, d->statement);
        return false;
    }
    SQLSMALLINT count = 0;
    // Only the column count is checked against the first run; the bound arrays are reused as they
    // are.
    if (!SQL_SUCCEEDED(SQLNumResultCols(d->statement, &count)) || size_t(count) != d->columns.size()) {
        d->error = QStringLiteral("语句返回的列与上次不同");
        return false;
    }
    return true;
}

QString OdbcBulk::BlockReader::columnName(int column) const
{
    return d->names.value(column);
}

// Fetches the next block into the bound arrays, then reads every over-wide text of it whole; false
// at the end, on an error (errorText() says which), or when nothing is bound.
bool OdbcBulk::BlockReader::next()
{
    // Cleared first, so after any failure rows() is 0 and the accessors see no row of the previous
    // block.
    d->fetched = 0;
    d->longValues.clear();
    if (!d->usable)
        return false;
    const SQLRETURN r = SQLFetchScroll(d->statement, SQL_FETCH_NEXT, 0);
    if (r == SQL_NO_DATA) {
        d->fetched = 0;
        return false;
    }
    if (!SQL_SUCCEEDED(r)) {
        d->error = diagnostics(SQL_HANDLE_STMT, d->statement);
        d->fetched = 0;
        return false;
    }
    for (SQLUSMALLINT c = 0; c < SQLUSMALLINT(d->columns.size()); ++c) {
        const Column &column = d->columns[c];
        if (column.kind != Kind::Text)
            continue;
        for (SQLULEN row = 0; row < d->fetched; ++row) {
            const SQLLEN indicator = column.indicators[row];
            if (indicator == SQL_NULL_DATA)
                continue;
            // A value fits only when its byte count is below the width, which leaves room for the
            // terminator: in a 42-byte cell 20 characters (40 bytes) fit, 21 characters (42 bytes)
            // are read whole.
            if (indicator == SQL_NO_TOTAL || indicator >= column.width) {
                if (!d->readLongValue(row, c)) {
                    d->fetched = 0;
                    return false;
                }
            }
        }
    }
    // A successful fetch of zero rows also ends the reading.
    return d->fetched > 0;
}

int OdbcBulk::BlockReader::rows() const
{
    return int(d->fetched);
}

int OdbcBulk::BlockReader::columns() const
{
    return int(d->columns.size());
}

// Gives the cell as a QVariant of the column's type; an index out of the block or the columns
// gives an invalid QVariant.
QVariant OdbcBulk::BlockReader::value(int row, int column) const
{
    if (row < 0 || SQLULEN(row) >= d->fetched || column < 0 || size_t(column) >= d->columns.size())
        return {};
    const Column &c = d->columns[size_t(column)];
    const SQLLEN indicator = c.indicators[size_t(row)];
    // A NULL is a null QVariant of the column's type, or untyped for long text columns.
    if (indicator == SQL_NULL_DATA)
        return QVariant(c.type);
    const char *cell = c.data.data() + size_t(row) * size_t(c.width);
    switch (c.kind) {
    case Kind::Text: {
        // An over-wide text comes from longValues, filled during next().
        if (indicator == SQL_NO_TOTAL || indicator >= c.width)
            return d->longValues.value(qint64(row) * qint64(d->columns.size()) + column);
        // indicator counts bytes, and two bytes make one UTF-16 code unit.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(cell), indicator / 2);
    }
    case Kind::Int: {
        SQLINTEGER v;
        std::memcpy(&v, cell, sizeof v);
        return int(v);
    }
    case Kind::BigInt: {
        SQLBIGINT v;
        std::memcpy(&v, cell, sizeof v);
        return qlonglong(v);
    }
    case Kind::Double: {
        SQLDOUBLE v;
        std::memcpy(&v, cell, sizeof v);
        return double(v);
    }
    case Kind::Date: {
        SQL_DATE_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        return QDate(v.year, v.month, v.day);
    }
    case Kind::Time: {
        SQL_TIME_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        return QTime(v.hour, v.minute, v.second);
    }
    case Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        // fraction is in nanoseconds; dividing by 1000000 keeps milliseconds, the finest part
        // QTime holds.
        return QDateTime(QDate(v.year, v.month, v.day),
                         QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000)));
    }
    }
    return {};
}

OdbcBulk::BlockReader::ColumnKind OdbcBulk::BlockReader::columnKind(int column) const
{
    // No bounds check: column must be below columns().
    switch (d->columns[size_t(column)].kind) {
    case Kind::Text: return ColumnKind::Text;
    case Kind::Int: return ColumnKind::Int;
    case Kind::BigInt: return ColumnKind::BigInt;
    case Kind::Double: return ColumnKind::Double;
    case Kind::Date: return ColumnKind::Date;
    case Kind::Time: return ColumnKind::Time;
    case Kind::Timestamp: return ColumnKind::Timestamp;
    }
    return ColumnKind::Text;
}

// No checks are made: the row must be within rows() and the column of kind Int or BigInt; any
// other kind is read as a 64-bit integer.
qint64 OdbcBulk::BlockReader::integer(int row, int column) const
{
    const Column &c = d->columns[size_t(column)];
    const char *cell = c.data.data() + size_t(row) * size_t(c.width);
    if (c.kind == Kind::Int) {
        SQLINTEGER v;
        std::memcpy(&v, cell, sizeof v);
        return v;
    }
    SQLBIGINT v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

// Fills only the fields the column's kind has; the rest, and every field of a non-date column,
// stay as a fresh Stamp has them. Row and column are not checked.
OdbcBulk::BlockReader::Stamp OdbcBulk::BlockReader::stamp(int row, int column) const
{
    const Column &c = d->columns[size_t(column)];
    const char *cell = c.data.data() + size_t(row) * size_t(c.width);
    Stamp stamp;
    switch (c.kind) {
    case Kind::Date: {
        SQL_DATE_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        stamp.year = v.year;
        stamp.month = v.month;
        stamp.day = v.day;
        break;
    }
    case Kind::Time: {
        SQL_TIME_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        stamp.hour = v.hour;
        stamp.minute = v.minute;
        stamp.second = v.second;
        break;
    }
    case Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT v;
        std::memcpy(&v, cell, sizeof v);
        stamp.year = v.year;
        stamp.month = v.month;
        stamp.day = v.day;
        stamp.hour = v.hour;
        stamp.minute = v.minute;
        stamp.second = v.second;
        stamp.fraction = v.fraction;
        break;
    }
    default:
        break;
    }
    return stamp;
}

// The driver's row count for the statement, or -1 when the reader is unusable or the driver cannot
// tell.
qint64 OdbcBulk::BlockReader::resultRows() const
{
    SQLLEN count = -1;
    if (!d->usable || !SQL_SUCCEEDED(SQLRowCount(d->statement, &count)))
        return -1;
    return qint64(count);
}

// Positions outside the current block also count as NULL, so text() and textView() give nothing
// for them.
bool OdbcBulk::BlockReader::isNull(int row, int column) const
{
    return row < 0 || SQLULEN(row) >= d->fetched || column < 0 || size_t(column) >= d->columns.size()
        || d->columns[size_t(column)].indicators[size_t(row)] == SQL_NULL_DATA;
}

QString OdbcBulk::BlockReader::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    if (d->columns[size_t(column)].kind != Kind::Text)
        return value(row, column).toString();
    // A text column goes through textView() and avoids the QVariant; other kinds use value()'s
    // conversion.
    return textView(row, column).toString();
}

// The view points into the bound block or into longValues, so it stays valid only until the next
// call of next() or rerun(); a NULL, a non-text column or a bad position gives an empty view.
QStringView OdbcBulk::BlockReader::textView(int row, int column) const
{
    if (isNull(row, column) || d->columns[size_t(column)].kind != Kind::Text)
        return {};
    const Column &c = d->columns[size_t(column)];
    const SQLLEN indicator = c.indicators[size_t(row)];
    if (indicator == SQL_NO_TOTAL || indicator >= c.width) {
        const auto found = d->longValues.constFind(qint64(row) * qint64(d->columns.size()) + column);
        return found == d->longValues.cend() ? QStringView() : QStringView(found.value());
    }
    const char *cell = c.data.data() + size_t(row) * size_t(c.width);
    return QStringView(reinterpret_cast<const char16_t *>(cell), indicator / 2);
}

QString OdbcBulk::BlockReader::errorText() const
{
    return d->error;
}

// Hands each row to the callback as a list of values; false from the callback stops and still
// counts as success. Only a fetch error returns false and fills error.
bool OdbcBulk::ForEachRow(QSqlQuery &query, const std::function<bool(const QVariantList &)> &row,
                          QString *error)
{
    const int columns = query.record().count();
    QVariantList values;
    values.reserve(columns);
    const auto currentRow = [&] {
        values.clear();
        for (int i = 0; i < columns; ++i)
            values.append(query.value(i));
        return row(values);
    };
    // When the query already stands on a row, that row is delivered first from Qt before block
    // fetching takes the rest.
    if (query.isValid() && !currentRow())
        return true;
    // The reader borrows the query's statement; when it cannot bind, it has already put the
    // statement back and the plain loop below reads the rows.
    BlockReader reader(query);
    if (reader.usable()) {
        while (reader.next()) {
            for (int r = 0; r < reader.rows(); ++r) {
                values.clear();
                for (int c = 0; c < columns; ++c)
                    values.append(reader.value(r, c));
                if (!row(values))
                    return true;
            }
        }
        if (!reader.errorText().isEmpty()) {
            if (error)
                *error = reader.errorText();
            return false;
        }
        return true;
    }
    // The fallback for other drivers and for columns a reader refuses, row by row through Qt.
    while (query.next())
        if (!currentRow())
            return true;
    if (query.lastError().type() != QSqlError::NoError) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

bool OdbcBulk::InsertRows(const QSqlDatabase &database, const QString &table,
                          const QStringList &columns, const QList<QStringList> &rows,
                          QString *error)
{
    // Every column takes an empty text as NULL.
    return InsertRows(database, table, columns, rows, QList<bool>(columns.size(), true), error);
}

namespace {

// A block is one statement: its rows travel as one text array per column. The bounds keep the
// client's array texts and the server's parsed arrays a few tens of megabytes at most.
constexpr qsizetype kMaxRowsPerBlock = 50000;
constexpr qsizetype kMaxCharsPerBlock = 8 * 1024 * 1024;

// The columns of a table as the server reads values into them: each column's type by its own
// qualified name, without the modifier (the insert's assignment then checks lengths and
// rounds, as for a plain INSERT: a cast to "varchar(20)" would cut a long text silently, and
// the SQL spelling "character" alone means one character), and a signature of every column's
// name and type by which a statement notices that the table was made anew since.
struct TableShape
{
    QString signature;
    QHash<QString, QString> types; // lower-case column name -> type
    // Columns that hold arrays themselves: their values cannot travel as an array of their own
    // type (an array of arrays is one array of more dimensions to the server).
    QSet<QString> arrayColumns;
};

// The per-column signature, spelled alike by the look-up and by the check inside each insert.
const QString kShapeOfTable = QStringLiteral(
    "SELECT string_agg(a.attname || ' ' || a.atttypid, ';' ORDER BY a.attnum)"
    " FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(? AS pg_catalog.regclass)"
    " AND a.attnum > 0 AND NOT a.attisdropped");

// Shapes looked up once per connection and table. An entry may be stale (the table dropped and
// made again, or the handle reused by a later connection): every insert checks the signature
// on the server, writes nothing on a mismatch, and the shape is then looked up again.
class ShapeCache
{
public:
    // One cache shared by every connection and thread of the process; its mutex guards each find
    // and store.
    static ShapeCache &instance()
    {
        static ShapeCache cache;
        return cache;
    }
    bool find(SQLHDBC connection, const QString &table, TableShape *shape)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_shapes.constFind(key(connection, table));
        if (found == m_shapes.cend())
            return false;
        *shape = found.value();
        return true;
    }
    void store(SQLHDBC connection, const QString &table, const TableShape &shape)
    {
        const QMutexLocker lock(&m_mutex);
        // Past 4096 entries the whole cache is emptied, keeping it bounded; later inserts simply
        // look their shapes up again.
        if (m_shapes.size() > 4096)
            m_shapes.clear();
        m_shapes.insert(key(connection, table), shape);
    }

private:
    static QString key(SQLHDBC connection, const QString &table)
    {
        // The handle's address in hexadecimal and the lower-cased table name, so "Orders" and
        // "orders" on one connection share an entry.
        return QString::number(quintptr(connection), 16) + QLatin1Char('/') + table.toLower();
    }
    QMutex m_mutex;
    QHash<QString, TableShape> m_shapes;
};

bool lookUpShape(const QSqlDatabase &database, const QString &table, TableShape *shape, QString *error)
{
    // The two parameters are the same table name: the first for the signature subquery in FROM,
    // the second for the WHERE. Each row carries the column's name, its schema-qualified quoted
    // type, the table's signature and whether the type's category is 'A'.
    OdbcBulk::BlockReader reader(
        database,
        QStringLiteral("SELECT a.attname, pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(t.typname),"
                       " s.signature, t.typcategory = 'A' FROM pg_catalog.pg_attribute a"
                       " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace, (") + kShapeOfTable + QStringLiteral(") AS s(signature)"
                       " WHERE a.attrelid = CAST(? AS pg_catalog.regclass) AND a.attnum > 0 AND NOT a.attisdropped"),
        {table, table});
    if (!reader.usable()) {
        *error = reader.errorText();
        return false;
    }
    *shape = {};
    while (reader.next())
        for (int r = 0; r < reader.rows(); ++r) {
            shape->types.insert(reader.text(r, 0), reader.text(r, 1));
            // Every row repeats the same signature, so keeping the last one is enough.
            shape->signature = reader.text(r, 2);
            if (reader.value(r, 3).toBool())
                shape->arrayColumns.insert(reader.text(r, 0));
        }
    if (!reader.errorText().isEmpty()) {
        *error = reader.errorText();
        return false;
    }
    return true;
}

// The statement for a block: the arrays are unnested side by side in the select list (which
// walks them in step, where unnest in FROM would first copy each into a store of its own) and
// each array is read as an array of its column's type, so every value goes through that type's
// input once (reading text arrays and casting each element costs a quarter more on the server,
// for the same values and the same messages). A column the table does not have is left as text
// for the server to name.
QString unnestInsert(const QString &table, const QStringList &columns, const TableShape &shape)
{
    // Table and column names are written into the statement as given, so they must already be
    // valid SQL identifiers.
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") SELECT ");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString column = columns.at(c).toLower();
        const QString type = shape.types.value(column);
        if (c > 0)
            sql += QStringLiteral(", ");
        // An unknown column stays a text array, so the server's error names the missing column
        // instead of a type.
        if (type.isEmpty())
            sql += QStringLiteral("unnest(CAST(? AS text[]))");
        else if (shape.arrayColumns.contains(column))
            sql += QStringLiteral("CAST(unnest(CAST(? AS text[])) AS ") + type + QLatin1Char(')');
        else
            sql += QStringLiteral("unnest(CAST(? AS ") + type + QStringLiteral("[]))");
    }
    // The signature is the last parameter: when the table's current signature differs, the SELECT
    // yields no rows and the insert writes nothing.
    return sql + QStringLiteral(" WHERE (") + kShapeOfTable + QStringLiteral(") = ?");
}

// Appends one value to an array text: quoted, with '"' and '\' escaped, or the bare NULL.
void appendElement(QString &array, QStringView value, bool null)
{
    // The array text starts as "{", so a size above 1 means an element is already there and a
    // comma is needed.
    if (array.size() > 1)
        array += QLatin1Char(',');
    if (null) {
        array += QLatin1String("NULL");
        return;
    }
    array += QLatin1Char('"');
    qsizetype plain = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t ch = value[i].unicode();
        // The run before the special character is copied and a backslash added; plain then points
        // at the character itself, so it goes out with the next run. a"b becomes "a\"b".
        if (ch == u'"' || ch == u'\\') {
            array += value.sliced(plain, i - plain);
            array += QLatin1Char('\\');
            plain = i;
        }
    }
    array += value.sliced(plain);
    array += QLatin1Char('"');
}

// Binds a text as a long character parameter (its buffer must live until the statement ran).
bool bindText(SQLHSTMT statement, SQLUSMALLINT number, const QString &text, SQLLEN *length)
{
    *length = SQLLEN(text.size() * 2);
    // The buffer length is the byte count and doubles as the length indicator; the column size is
    // at least 1, so an empty text is also accepted.
    return SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR,
                                          SQLULEN(std::max<qsizetype>(1, text.size())), 0,
                                          const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())),
                                          *length, length));
}

// The insert behind every form of InsertRows: one statement per block whose values are bound as
// one text array per column; 'value(row, column)' gives a row's value as a view that stays
// valid until the call returns.
template <typename Value>
bool insertRows(const QSqlDatabase &database, const QString &table, const QStringList &columns,
                qsizetype rowCount, Value value, const QList<bool> &emptyAsNull, QString *error)
{
    QString failure;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Zero rows succeed at once, without checking the columns or the connection.
    if (rowCount == 0)
        return true;
    if (columns.isEmpty())
        return fail(QStringLiteral("没有列"));
    const SQLHDBC connection = database.isOpen() && database.driverName() == QLatin1String("QODBC")
        ? handleOf(database.driver()->handle())
        : SQL_NULL_HANDLE;
    if (connection == SQL_NULL_HANDLE)
        return fail(QStringLiteral("不是 ODBC 连接"));

    TableShape shape;
    bool fresh = false;
    // A cached shape may be stale; fresh records that the shape was just read, so a mismatch with
    // it is an error rather than a reason to look again.
    if (!ShapeCache::instance().find(connection, table, &shape)) {
        if (!lookUpShape(database, table, &shape, &failure))
            return fail(failure);
        ShapeCache::instance().store(connection, table, shape);
        fresh = true;
    }

    SQLHSTMT statement = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        return fail(diagnostics(SQL_HANDLE_DBC, connection));
    // Frees the statement on every return, the failing ones included.
    const auto freeStatement = qScopeGuard([&] { SQLFreeHandle(SQL_HANDLE_STMT, statement); });
    const auto prepare = [&] {
        const QString sql = unnestInsert(table, columns, shape);
        // Earlier parameter bindings are dropped before preparing the new text; each attempt binds
        // all parameters again.
        SQLFreeStmt(statement, SQL_RESET_PARAMS);
        return SQL_SUCCEEDED(SQLPrepareW(statement, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16())),
                                         SQLINTEGER(sql.size())));
    };
    if (!prepare())
        return fail(diagnostics(SQL_HANDLE_STMT, statement));

    const qsizetype width = columns.size();
    std::vector<QString> arrays(static_cast<size_t>(width));
    // One length per column array, then one for the table name and one for the signature, in the
    // order of the statement's parameters.
    std::vector<SQLLEN> lengths(size_t(width) + 2);
    for (qsizetype first = 0; first < rowCount;) {
        // The block: whole rows up to the row or character bound, at least one row.
        for (QString &array : arrays) {
            array.resize(0);
            array += QLatin1Char('{');
        }
        qsizetype chars = 0;
        qsizetype end = first;
        // The first row is always taken, so a single row over the character bound still goes
        // alone. Rows of three 10-character values add 39 each and would allow about 215000 rows
        // under 8M characters, so the 50000-row bound ends such a block.
        while (end < rowCount && end - first < kMaxRowsPerBlock && (end == first || chars < kMaxCharsPerBlock)) {
            for (qsizetype c = 0; c < width; ++c) {
                const QStringView text = value(end, int(c));
                // Empty texts become NULL unless emptyAsNull holds false for that column; columns
                // beyond the list take empty as NULL.
                const bool null = text.isEmpty() && (c >= emptyAsNull.size() || emptyAsNull.at(c));
                appendElement(arrays[size_t(c)], text, null);
                // Each element is counted with its two quotes and comma; escaping backslashes and
                // the letters of NULL are not counted, so the bound is approximate.
                chars += text.size() + 3;
            }
            ++end;
        }
        for (QString &array : arrays)
            array += QLatin1Char('}');

        // A mismatched signature writes no row: the table changed since its shape was read.
        for (int attempt = 0;; ++attempt) {
            // Binding again on each attempt points the parameters at this block's array texts,
            // whose buffers change from block to block.
            for (qsizetype c = 0; c < width; ++c)
                if (!bindText(statement, SQLUSMALLINT(c + 1), arrays[size_t(c)], &lengths[size_t(c)]))
                    return fail(diagnostics(SQL_HANDLE_STMT, statement));
            if (!bindText(statement, SQLUSMALLINT(width + 1), table, &lengths[size_t(width)])
                || !bindText(statement, SQLUSMALLINT(width + 2), shape.signature, &lengths[size_t(width) + 1]))
                return fail(diagnostics(SQL_HANDLE_STMT, statement));
            const SQLRETURN r = SQLExecute(statement);
            // SQL_NO_DATA is what an execution that inserts nothing may return; the row count
            // below then decides.
            if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
                return fail(diagnostics(SQL_HANDLE_STMT, statement));
            SQLLEN written = -1;
            SQLRowCount(statement, &written);
            // Blocks written earlier stay written when a later block fails; this function opens no
            // transaction of its own.
            if (written == end - first)
                break;
            // A count other than 0 or the block's, a second mismatch, or a mismatch with a shape
            // just read from the server is reported as a failure with both counts; SQLRowCount
            // leaving -1 falls here too.
            if (written != 0 || attempt > 0 || fresh)
                return fail(QStringLiteral("写入%1行，实际写入%2行").arg(end - first).arg(written));
            // A zero count with a cached shape means the table changed: the shape is read again,
            // cached, the statement prepared anew and the same block retried once.
            if (!lookUpShape(database, table, &shape, &failure))
                return fail(failure);
            ShapeCache::instance().store(connection, table, shape);
            fresh = true;
            if (!prepare())
                return fail(diagnostics(SQL_HANDLE_STMT, statement));
        }
        first = end;
    }
    return true;
}

} // namespace

bool OdbcBulk::InsertRows(const QSqlDatabase &database, const QString &table,
                          const QStringList &columns, const QList<QStringList> &rows,
                          const QList<bool> &emptyAsNull, QString *error)
{
    return insertRows(
        database, table, columns, rows.size(),
        [&rows](qsizetype row, int column) {
            // A short row gives empty views for its missing columns, which become NULL where
            // emptyAsNull allows.
            const QStringList &values = rows.at(row);
            return column < values.size() ? QStringView(values.at(column)) : QStringView();
        },
        emptyAsNull, error);
}

bool OdbcBulk::InsertRows(const QSqlDatabase &database, const QString &table,
                          const QStringList &columns, const TextRows &rows,
                          const QList<bool> &emptyAsNull, QString *error)
{
    // The rows must have exactly as many columns as names are given; otherwise nothing is written.
    if (rows.columns() != columns.size()) {
        if (error)
            *error = QStringLiteral("列数不一致");
        return false;
    }
    return insertRows(
        database, table, columns, rows.rowCount(),
        [&rows](qsizetype row, int column) { return rows.value(int(row), column); }, emptyAsNull,
        error);
}
