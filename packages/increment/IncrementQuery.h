#pragma once

#include "common/SqlQuery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class RecordSet;

// Statements of the incremental package whose rows go into record-set files: a QSqlQuery on the
// caller's connection (so it runs in the caller's transaction), exact numbers kept as their
// digits, values bound. A failure rises as DatabaseError.
namespace IncrementQuery {

QSqlQuery Run(const QSqlDatabase &db, const QString &sql, const Sql::Params &params = {});
// The statement's rows as a record set; rises when the rows cannot be taken.
void Load(RecordSet &into, const QSqlDatabase &db, const QString &sql, const Sql::Params &params = {});
// The live table's column names, upper case, in table order.
QStringList LiveColumns(const QSqlDatabase &db, const QString &table);

} // namespace IncrementQuery
