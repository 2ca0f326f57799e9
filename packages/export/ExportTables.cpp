/*
 * Decides which metadata sets a full package carries and writes the SQL that reads their rows.
 * ExportTablePlan walks the model once and keeps each usable set with its checked column list.
 * ExportRowQuery or ExportSubtreeQuery then turns one plan entry into a statement: the first for a
 * single organisation bound as :C, the second for a whole subtree bound as :C and :BELOW. Both use
 * the same rule for how a table reaches its organisation: DLIFE for the organisation-life
 * children, D0107 for business D and C04, A0160 for A01, and the member's A01 row for all others.
 */
#include "packages/export/ExportTables.h"

#include "common/DatabaseError.h"
#include "common/SqlNames.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureTypes.h"

#include <QSet>

namespace {

// These three tables hold no organisation code of their own and reach it only through their DLIFE
// record.
bool IsOrgLifeChild(const QString &table)
{
    return table == QLatin1String("FACTMEMBERS") || table == QLatin1String("SHOULDMEMBERS")
        || table == QLatin1String("DLIFEACCESSORIES");
}

// Only organisation-life children and sets of business A, C or D have a query; any other set never
// enters the plan.
bool HasRowQuery(const QString &table, const QString &businessType)
{
    return IsOrgLifeChild(table) || businessType == QLatin1String("A")
        || businessType == QLatin1String("C") || businessType == QLatin1String("D");
}

} // namespace

QList<TExportTable> ExportTablePlan(const TOpenStructure &model, const QSqlDatabase &db)
{
    QList<TExportTable> plan;
    // Names already planned are skipped, so a set repeated in a later business adds nothing, even
    // if its business type would choose another query.
    QSet<QString> seen;
    for (int b = 0; b < model.BusinessCount(); ++b) {
        const TBusiness *business = model.Businesses(b);
        if (business->IsCodeGroup)
            continue;
        // Normalised so that " c" and "C" choose the same query.
        const QString businessType = business->BusinessType.trimmed().toUpper();
        for (int t = 0; t < business->TableCount(); ++t) {
            const TDBTable *set = business->Tables(t);
            if (IsSelfDefined(set->OwnerType))
                continue;
            const QString name = Sql::CheckedIdentifier(set->Name.trimmed(), QStringLiteral("信息集"));
            if (seen.contains(name) || !HasRowQuery(name, businessType))
                continue;
            seen.insert(name);
            // Existence is checked only after the set is known to need a query, so missing tables
            // of skipped sets raise nothing.
            if (!Sql::LiveTableExists(db, name))
                throw DatabaseError(QStringLiteral("数据库中没有信息集") + name + QStringLiteral("的表"));
            // One question per table for its columns: the plan checks hundreds of them.
            const QSet<QString> liveColumns = Sql::LiveColumnsOf(db, name);
            TExportTable table{name, businessType, {}};
            for (int f = 0; f < set->FieldCount(); ++f) {
                const TDBField *field = set->Fields(f);
                if (IsSelfDefined(field->OwnerType) || field->IsComputed())
                    continue;
                const QString column =
                    Sql::CheckedIdentifier(field->FieldName.trimmed(), QStringLiteral("指标项"));
                if (!liveColumns.contains(column))
                    throw DatabaseError(QStringLiteral("信息集") + name + QStringLiteral("的表中没有指标项")
                                        + column);
                table.columns << name + QChar(u'.') + column;
            }
            // A set whose items are all self-defined or computed has nothing to select and is left
            // out, instead of producing an empty column list.
            if (!table.columns.isEmpty())
                plan << table;
        }
    }
    return plan;
}

QString ExportRowQuery(const TExportTable &table)
{
    const QString cols = table.columns.join(QChar(u','));
    const QString &t = table.name;
    // The organisation-life check comes first, so these tables take the DLIFE join whatever their
    // business type.
    if (IsOrgLifeChild(t))
        return QStringLiteral(" SELECT  ") + cols + QStringLiteral(" FROM ") + t
            + QStringLiteral(" INNER JOIN DLIFE ON ") + t
            + QStringLiteral(".DLIFECODE = DLIFE.DLIFECODE  WHERE DLIFE.D0107 = :C ");
    if (table.businessType == QLatin1String("D"))
        return QStringLiteral("select ") + cols + QStringLiteral(" from ") + t
            + QStringLiteral(" where D0107 = :C ");
    if (t == QLatin1String("A01"))
        return QStringLiteral(" SELECT ") + cols + QStringLiteral(" FROM A01  WHERE A01.A0160 = :C ");
    if (t == QLatin1String("C04"))
        return QStringLiteral(" SELECT ") + cols + QStringLiteral(" FROM C04  WHERE D0107 = :C ");
    return QStringLiteral(" SELECT ") + cols + QStringLiteral(" FROM ") + t
        + QStringLiteral(" WHERE A0000 IN ( SELECT  A0000 FROM A01  WHERE  A01.A0160 = :C)");
}

// The key column is selected first so a reader can tell from column 0 which organisation each row
// belongs to, and can take the rows organisation by organisation.
QString ExportSubtreeQuery(const TExportTable &table)
{
    const QString &t = table.name;
    QString key;
    QString from;
    // Within an organisation the rows come in the order they are stored, grouped by the record
    // they hang on (a member's rows together, a meeting's rows together), as the organisation's
    // own row query reads them through that record.
    QString order;
    if (IsOrgLifeChild(t)) {
        key = QStringLiteral("DLIFE.D0107");
        from = t + QStringLiteral(" INNER JOIN DLIFE ON ") + t + QStringLiteral(".DLIFECODE = DLIFE.DLIFECODE");
        order = QStringLiteral("DLIFE.ctid, ");
    } else if (table.businessType == QLatin1String("D") || t == QLatin1String("C04")) {
        key = t + QStringLiteral(".D0107");
        from = t;
    } else if (t == QLatin1String("A01")) {
        key = QStringLiteral("A01.A0160");
        from = t;
    } else {
        // A0000 is A01's key, so the join gives each row once, as the member list did.
        key = QStringLiteral("A01.A0160");
        from = t + QStringLiteral(" INNER JOIN A01 ON ") + t + QStringLiteral(".A0000 = A01.A0000");
        order = QStringLiteral("A01.ctid, ");
    }
    // COLLATE "C" orders keys byte by byte, which is the order the export walks its organisation
    // list, so each table's rows arrive organisation by organisation in walk order. ctid keeps the
    // stored order within one organisation.
    return QStringLiteral("SELECT ") + key + QStringLiteral(", ") + table.columns.join(QChar(u','))
        + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + key
        + QStringLiteral(" IN (SELECT D0107 FROM D01 WHERE D0107 = :C OR D0107 LIKE :BELOW)")
        + QStringLiteral(" ORDER BY ") + key + QStringLiteral(" COLLATE \"C\", ") + order + t + QStringLiteral(".ctid");
}
