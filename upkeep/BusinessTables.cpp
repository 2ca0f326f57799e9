/*
 * Builds one bound parameter per business-type letter, joins OS_TABLE with the catalogue so that
 * only names existing as ordinary tables (RELKIND 'r', matched upper-cased) remain, and keeps only
 * the names that pass the identifier check.
 */
#include "upkeep/BusinessTables.h"

#include "common/SqlNames.h"
#include "common/SqlQuery.h"

QStringList BusinessTableNames(const QSqlDatabase &db, const QStringList &businessTypes)
{
    // One parameter per letter: the letters are bound, never spliced.
    QStringList markers;
    Sql::Params params;
    // For {"A", "C", "D"} the markers are ":T0, :T1, :T2", and T0, T1 and T2 are bound to "A", "C"
    // and "D".
    for (qsizetype i = 0; i < businessTypes.size(); ++i) {
        const QString name = QStringLiteral("T%1").arg(i);
        markers << QLatin1Char(':') + name;
        params.append({name, businessTypes.at(i)});
    }
    TAdoQuery query = Sql::Open(db,
        QStringLiteral("SELECT NAME FROM OS_TABLE, SYS_CATALOG.SYS_CLASS WHERE trim(BUSINESSTYPE) IN (")
            + markers.join(QStringLiteral(", "))
            + QStringLiteral(") AND upper(NAME) = RELNAME AND RELKIND = 'r' ORDER BY BUSINESSTYPE,NAME"),
        params);
    QStringList names;
    for (query.first(); !query.eof(); query.next()) {
        // Names are trimmed before the check, so a padded stored name still passes and is returned
        // without its spaces.
        const QString name = query.value(QStringLiteral("NAME")).toString().trimmed();
        if (Sql::IsPlainIdentifier(name))
            names << name;
    }
    return names;
}
