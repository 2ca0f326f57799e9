/*
 * Checks a package's table names before they are put into SQL text. Blank names are skipped. Each
 * remaining name must pass Sql::CheckedIdentifier, its _TMP name must be a plain identifier, and
 * it must be listed in OS_TABLE and exist as a live table. The first failing name throws
 * DatabaseError, so no partial list is returned. A duplicate is kept once, at its first position.
 */
#include "packages/predecessor/PredecessorTables.h"

#include "common/DatabaseError.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"

QString PredecessorTempTable(const QString &table)
{
    return table + QStringLiteral("_TMP");
}

QStringList CheckedPredecessorTables(const QSqlDatabase &db, const QStringList &tables)
{
    QStringList checked;
    for (const QString &raw : tables) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // The temporary table's name must fit as well, or the server would cut it.
        const QString table = Sql::CheckedIdentifier(name, QStringLiteral("信息集"));
        if (!Sql::IsPlainIdentifier(PredecessorTempTable(table)))
            throw DatabaseError(QStringLiteral("数据包中的信息集名称过长：") + name);
        if (!Sql::AnyRow(db, QStringLiteral("SELECT NAME FROM OS_TABLE WHERE UPPER(NAME) = :NAME"),
                         {{QStringLiteral("NAME"), table}}))
            throw DatabaseError(QStringLiteral("数据包中的信息集不在本系统的信息体系中：") + name);
        if (!Sql::LiveTableExists(db, table))
            throw DatabaseError(QStringLiteral("数据库中没有数据包中的信息集：") + name);
        if (!checked.contains(table))
            checked.append(table);
    }
    return checked;
}
