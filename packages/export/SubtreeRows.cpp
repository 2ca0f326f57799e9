#include "packages/export/SubtreeRows.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/SqlQuery.h"
#include "packages/format/datafile/DataFileWriter.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

SubtreeRows::SubtreeRows(QSqlDatabase db, const QString &name, const QString &sql,
                         const QList<std::pair<QString, QVariant>> &params, int blockRows)
    : m_db(std::move(db)), m_name(name), m_blockRows(std::max(1, blockRows))
{
    const QString declare = QStringLiteral("DECLARE ") + m_name + QStringLiteral(" NO SCROLL CURSOR FOR ") + sql;
    Sql::Exec(m_db, declare, params);
    // The blocks come through a statement of the reader's own, bound once for every FETCH; each
    // FETCH through Qt would describe its columns anew, which makes the driver ask the
    // catalogue about them, and would bind fresh buffers for every block.
    if (m_db.driverName() == QLatin1String("QODBC")) {
        auto own = std::make_unique<OdbcBulk::BlockReader>(
            m_db, QStringLiteral("FETCH FORWARD %1 FROM ").arg(m_blockRows) + m_name, QStringList(),
            m_blockRows, OdbcBulk::BlockReader::Columns::AsDescribed);
        if (own->usable()) {
            m_own = std::move(own);
            for (int c = 1; c < m_own->columns(); ++c)
                m_record.append(QSqlField(m_own->columnName(c)));
            m_columns = m_record.count();
        } else {
            // The reader ran its FETCH before finding a column it cannot bind: the cursor starts
            // again for Qt's way of reading.
            own.reset();
            QSqlQuery closing(m_db);
            closing.exec(QStringLiteral("CLOSE ") + m_name);
            Sql::Exec(m_db, declare, params);
        }
    }
    QString error;
    if (!fetch(&error)) {
        close();
        throw DatabaseError(error);
    }
}

SubtreeRows::~SubtreeRows()
{
    close();
}

void SubtreeRows::close()
{
    m_own.reset();
    m_reader.reset();
    m_fetch.reset();
    if (m_name.isEmpty())
        return;
    // A failed statement has aborted the transaction, which closes the cursor with it; the
    // transaction's end then decides, so a failure here adds nothing to report.
    QSqlQuery closing(m_db);
    closing.exec(QStringLiteral("CLOSE ") + m_name);
    m_name.clear();
}

QSqlRecord SubtreeRows::record() const
{
    return m_record;
}

bool SubtreeRows::fetch(QString *error)
{
    m_copied.clear();
    m_rows = 0;
    m_at = 0;
    if (m_own)
        return fetchOwn(error);
    m_reader.reset();
    if (m_spent)
        return true;
    if (!m_fetch) {
        m_fetch = std::make_unique<QSqlQuery>(m_db);
        m_fetch->setForwardOnly(true);
    }
    if (!m_fetch->exec(QStringLiteral("FETCH FORWARD %1 FROM ").arg(m_blockRows) + m_name)) {
        *error = m_fetch->lastError().text();
        return false;
    }
    if (m_record.isEmpty()) {
        m_record = m_fetch->record();
        m_record.remove(0);
        m_columns = m_record.count();
    }
    m_reader = std::make_unique<OdbcBulk::BlockReader>(*m_fetch, m_blockRows);
    if (m_reader->usable()) {
        // One FETCH answers at most one block, and the reader takes it in one go.
        if (m_reader->next())
            m_rows = m_reader->rows();
        else if (!m_reader->errorText().isEmpty()) {
            *error = m_reader->errorText();
            return false;
        }
    } else {
        m_reader.reset();
        while (m_fetch->next()) {
            QVariantList values;
            values.reserve(m_columns + 1);
            for (int c = 0; c <= m_columns; ++c)
                values.append(m_fetch->value(c));
            m_copied.push_back(std::move(values));
        }
        if (m_fetch->lastError().type() != QSqlError::NoError) {
            *error = m_fetch->lastError().text();
            return false;
        }
        m_rows = int(m_copied.size());
    }
    m_spent = m_rows < m_blockRows;
    return true;
}

bool SubtreeRows::fetchOwn(QString *error)
{
    if (m_spent)
        return true;
    if (m_fetched > 0 && !m_own->rerun()) {
        *error = m_own->errorText();
        return false;
    }
    ++m_fetched;
    // One FETCH answers at most one block, and the reader takes it in one go.
    if (m_own->next()) {
        m_rows = m_own->rows();
    } else if (!m_own->errorText().isEmpty()) {
        *error = m_own->errorText();
        return false;
    }
    m_spent = m_rows < m_blockRows;
    return true;
}

const OdbcBulk::BlockReader *SubtreeRows::blockReader() const
{
    return m_own ? m_own.get() : m_reader.get();
}

QString SubtreeRows::keyAt(int row) const
{
    const OdbcBulk::BlockReader *reader = blockReader();
    return reader ? reader->value(row, 0).toString() : m_copied[size_t(row)].at(0).toString();
}

bool SubtreeRows::keyIs(int row, const QString &org) const
{
    const OdbcBulk::BlockReader *reader = blockReader();
    if (reader && reader->columnKind(0) == OdbcBulk::BlockReader::ColumnKind::Text)
        return !reader->isNull(row, 0) && reader->textView(row, 0) == org;
    return keyAt(row) == org;
}

qint64 SubtreeRows::takeInto(const QString &org, DataFileWriter &out, QString *error)
{
    return forEachRowOf(org, [&](int at) {
        if (const OdbcBulk::BlockReader *reader = blockReader()) {
            out.addRow(*reader, at, 1);
        } else {
            rowValues(at, &m_values);
            out.addRow(m_values);
        }
    }, error);
}

void SubtreeRows::rowValues(int row, QVariantList *values) const
{
    values->clear();
    if (const OdbcBulk::BlockReader *reader = blockReader()) {
        for (int c = 1; c <= m_columns; ++c)
            values->append(reader->value(row, c));
    } else {
        const QVariantList &copied = m_copied[size_t(row)];
        values->append(copied.mid(1));
    }
}

bool SubtreeRows::allTaken(QString *error)
{
    if (m_at >= m_rows && !fetch(error))
        return false;
    if (m_rows == 0)
        return true;
    *error = QStringLiteral("数据行的单位顺序与单位列表不一致：%1").arg(keyAt(m_at));
    return false;
}
