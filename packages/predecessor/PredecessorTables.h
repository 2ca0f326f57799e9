#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The table list of a predecessor package (the manifest's TableNames) reaches SQL text as
// names, so each name must be a plain identifier, a set the metadata model describes (OS_TABLE)
// and a table the connected database has. Answers the names in upper case, in package order;
// a name that fails rises as DatabaseError naming it.
QStringList CheckedPredecessorTables(const QSqlDatabase &db, const QStringList &tables);

// The temporary table of a received table: T + "_TMP".
QString PredecessorTempTable(const QString &table);
