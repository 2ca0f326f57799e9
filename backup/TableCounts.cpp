/*
 * Counts rows table by table with COUNT(*), then writes and reads those counts as a tab-separated
 * text file. The counts can therefore be saved when a backup is made and read back later to hold a
 * restored copy against them.
 */
#include "backup/TableCounts.h"

#include "upkeep/BusinessTables.h"

#include "common/SqlNames.h"
#include "common/SqlQuery.h"

#include <QFile>
#include <QSaveFile>

QList<TTableCount> CountBusinessTables(const QSqlDatabase &db)
{
    QList<TTableCount> tables;
    // Only the names matter here; CountTables replaces the 0 given as rows.
    for (const QString &name : BusinessTableNames(db, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}))
        tables.append({name, 0});
    return CountTables(db, tables);
}

QList<TTableCount> CountTables(const QSqlDatabase &db, const QList<TTableCount> &tables)
{
    QList<TTableCount> counts;
    for (const TTableCount &table : tables) {
        // The name is checked before it is joined into the SQL text below, because a table name
        // cannot be passed as a bound parameter.
        const QString name = Sql::CheckedIdentifier(table.table, QStringLiteral("表名"));
        if (!Sql::LiveTableExists(db, name)) {
            // -1 marks a missing table, so a comparison can tell it apart from an empty one, which
            // counts 0.
            counts.append({name, -1});
            continue;
        }
        TAdoQuery query = Sql::Open(db, QStringLiteral("SELECT COUNT(*) AS N FROM ") + name);
        counts.append({name, query.value(QStringLiteral("N")).toLongLong()});
    }
    return counts;
}

bool WriteTableCounts(const QString &path, const QList<TTableCount> &counts)
{
    // QSaveFile writes to a temporary file and replaces 'path' only on commit, so a failed write
    // leaves an earlier counts file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const TTableCount &count : counts)
        file.write(count.table.toUtf8() + '\t' + QByteArray::number(count.rows) + '\n');
    return file.commit();
}

std::optional<QList<TTableCount>> ReadTableCounts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<TTableCount> counts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Empty lines are skipped, including the empty piece after the final LF.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        bool number = false;
        // A line without exactly one tab leaves 'number' false, so "T1\t12\tx" or a bare "T1"
        // makes the whole read fail.
        const qint64 rows = parts.size() == 2 ? parts.at(1).toLongLong(&number) : 0;
        const QString table = QString::fromUtf8(parts.at(0));
        if (!number || rows < 0 || !Sql::IsPlainIdentifier(table))
            return std::nullopt;
        counts.append({table, rows});
    }
    return counts;
}
