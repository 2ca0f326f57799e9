#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// Runs SQL the way the programs do: through QODBC and the ODBC driver registered under the
// vendor's name, with the one client-side rewrite the programs' query helpers make.
namespace StatementRunner {

using Binds = QList<QPair<QString, QVariant>>;

// The client half of the dialect: the qualified name INFORMATION_SCHEMA.TABLES becomes the
// server-side stand-in view (any letter case).
QString adaptDialect(const QString &sql);

struct Outcome
{
    bool ok = false;
    int rows = -1;          // rows of a result set, -1 when the statement returns none
    QString firstValue;     // first column of the first row, when there is one
    QString error;
};

// Prepares (when there are binds) or executes the statement directly.
Outcome run(const QSqlDatabase &db, const QString &sql, const Binds &binds = {});

// The first column of the first row of a query, or a text starting with "error:".
QString scalar(const QSqlDatabase &db, const QString &sql);

} // namespace StatementRunner
