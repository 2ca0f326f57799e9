#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

// Every row of the query, each as its values joined by " "; an SQL error fails the test and
// answers no rows. The consistency suites list offenders this way, so a failure names them all.
inline QStringList QueryRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    QStringList result;
    if (!query.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << "\n" << query.lastError().text().toStdString();
        return result;
    }
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        result << values.join(QLatin1Char(' '));
    }
    return result;
}

// Closes and forgets a suite's connection when the suite ends.
inline void DropConnection(const QString &name)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}
