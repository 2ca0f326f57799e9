/*
 * Runs SQL text against a QSqlDatabase after one textual rewrite, and reports success, the
 * result-set row count, the first value and any driver error in an Outcome. adaptDialect is
 * applied inside run, so callers pass SQL as written. scalar builds on run and folds a failure
 * into text that starts with "error: ".
 */
#include "tests/db/test_statements_runner.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace StatementRunner {

QString adaptDialect(const QString &sql)
{
    // Static, so the pattern is compiled once. The word boundaries leave longer names containing
    // the phrase, such as XINFORMATION_SCHEMA.TABLES, untouched.
    static const QRegularExpression qualified(
        QStringLiteral("\\bINFORMATION_SCHEMA\\.TABLES\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString adapted = sql;
    adapted.replace(qualified, QStringLiteral("SYS_CATALOG.INFORMATION_TABLES"));
    return adapted;
}

Outcome run(const QSqlDatabase &db, const QString &sql, const Binds &binds)
{
    Outcome outcome;
    QSqlQuery query(db);
    // The rows are only walked once with next() below, so a forward-only cursor is enough and the
    // count never depends on size().
    query.setForwardOnly(true);
    const QString text = adaptDialect(sql);
    // prepare is used only when there are named values to bind; otherwise the text is executed
    // directly.
    if (binds.isEmpty()) {
        outcome.ok = query.exec(text);
    } else {
        outcome.ok = query.prepare(text);
        if (outcome.ok) {
            for (const auto &bind : binds)
                query.bindValue(bind.first, bind.second);
            outcome.ok = query.exec();
        }
    }
    if (!outcome.ok) {
        outcome.error = query.lastError().text();
        return outcome;
    }
    // rows stays -1 for statements with no result set. For a select it starts at 0, so an empty
    // result gives 0 rows and an empty firstValue.
    if (query.isSelect()) {
        outcome.rows = 0;
        while (query.next()) {
            if (outcome.rows == 0)
                outcome.firstValue = query.value(0).toString();
            ++outcome.rows;
        }
    }
    return outcome;
}

QString scalar(const QSqlDatabase &db, const QString &sql)
{
    // An empty result and a NULL first column both give an empty string here, not an error text.
    const Outcome outcome = run(db, sql);
    if (!outcome.ok)
        return QStringLiteral("error: ") + outcome.error;
    return outcome.firstValue;
}

} // namespace StatementRunner
