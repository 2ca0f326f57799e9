#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TOpenStructure;

// The tables a full package carries and the query that gives one organisation's rows of each.
struct TExportTable
{
    QString name;         // as the metadata names it (upper case)
    QString businessType; // "A", "C" or "D"
    QStringList columns;  // "TABLE.FIELD", in field order
};

// Walks the model business by business and set by set in their order and takes each set once
// (by name): code-set groups and sets the organisation defines for itself (otSelf) stay out,
// and so do the set's own and computed items. A set of a business other than "A", "C", "D" that
// is not one of the organisation-life tables has no row query and stays out too. Every name
// passes the identifier check and must be a table or column the live database has; otherwise
// the export cannot be trusted to carry what the metadata describes, and this rises as
// DatabaseError naming the set or item.
QList<TExportTable> ExportTablePlan(const TOpenStructure &model, const QSqlDatabase &db);

// The statement that selects one organisation's rows of the table, the organisation code bound
// as ":C": organisation tables by D0107, member tables through the member's organisation A0160,
// the organisation-life tables through their DLIFE record.
QString ExportRowQuery(const TExportTable &table);

// The statement that selects the table's rows for a whole subtree at once (the organisation
// bound as ":C", Sql::BelowPattern of it as ":BELOW"): the organisation a row belongs to comes
// first, as the row query of that organisation would find it, and the rows are ordered by it as
// the organisations are walked ("D0107 COLLATE \"C\""), each organisation's rows in the order
// they are stored. Organisations that are not in D01 are not walked, so their rows stay out.
QString ExportSubtreeQuery(const TExportTable &table);
