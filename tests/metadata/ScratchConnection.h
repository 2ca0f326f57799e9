#pragma once

#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <utility>

// A private copy of the loaded database with one open connection to it; the connection is
// closed before the copy is dropped.
class ScratchConnection
{
public:
    explicit ScratchConnection(const QString &label)
        : m_scratch(label)
        , m_connectionName(QStringLiteral("metadata-") + m_scratch.name())
    {
        if (m_scratch.ok())
            m_db = TestDatabase::open(m_connectionName, m_scratch.name());
    }

    ~ScratchConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    ScratchConnection(const ScratchConnection &) = delete;
    ScratchConnection &operator=(const ScratchConnection &) = delete;

    bool ok() const { return m_scratch.ok() && m_db.isOpen(); }
    // The copy's database name (for settings files of programs the test runs).
    const QString &name() const { return m_scratch.name(); }
    const QSqlDatabase &db() const { return m_db; }

    // Runs a statement of the test's own; a failure fails the test.
    void exec(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {}) const
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
        for (const auto &[name, value] : params)
            query.bindValue(QLatin1Char(':') + name, value);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
    }

    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const QString &sql,
                    const QList<std::pair<QString, QVariant>> &params = {}) const
    {
        QSqlQuery query(m_db);
        query.prepare(sql);
        for (const auto &[name, value] : params)
            query.bindValue(QLatin1Char(':') + name, value);
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        return query.next() ? query.value(0) : QVariant();
    }

    int count(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {}) const
    {
        return scalar(sql, params).toInt();
    }

    // Rows of a query as text lines, columns joined with '|'.
    QStringList rows(const QString &sql) const
    {
        QStringList lines;
        QSqlQuery query(m_db);
        if (!query.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return lines;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            lines.append(values.join(QLatin1Char('|')));
        }
        return lines;
    }

    // The primary-key columns of a table as the catalogue lists them, joined with ';'.
    QString primaryKeyOf(const QString &table) const
    {
        return rows(QStringLiteral("select k.column_name from information_schema.table_constraints c "
                                   "join information_schema.key_column_usage k on k.constraint_name = "
                                   "c.constraint_name and k.table_name = c.table_name where "
                                   "c.constraint_type = 'PRIMARY KEY' and c.table_name = '%1'")
                        .arg(table.toLower()))
            .join(QLatin1Char(';'));
    }

private:
    TestDatabase::Scratch m_scratch;
    QString m_connectionName;
    QSqlDatabase m_db;
};
