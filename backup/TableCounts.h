#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The row count of every business table, stored in a backup beside the dump so that a
// verification can hold a restored copy to the database as it was backed up.

struct TTableCount
{
    QString table;
    qint64 rows = 0;
};

// The name of the counts' file inside a backup.
inline constexpr char kTableCountsFile[] = "tablecounts.txt";

// Counts the business tables (types A, C, D) of the database. Errors rise as DatabaseError.
QList<TTableCount> CountBusinessTables(const QSqlDatabase &db);
// Counts the given tables (plain identifiers) of the database; a table the database lacks
// counts -1. Errors rise as DatabaseError.
QList<TTableCount> CountTables(const QSqlDatabase &db, const QList<TTableCount> &tables);

// One line per table: name, a tab, the count (UTF-8, LF). False when the file cannot be written.
bool WriteTableCounts(const QString &path, const QList<TTableCount> &counts);
// Nothing when the file is missing or a line is not a plain identifier, a tab and a count.
std::optional<QList<TTableCount>> ReadTableCounts(const QString &path);
