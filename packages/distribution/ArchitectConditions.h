#pragma once

#include "common/SqlQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class RecordSet;

// The selection conditions an information-set distribution carries in its manifest's
// LookupString: one per metadata table, in package order, each followed by "|". The sender
// writes them as SQL text (the receiving programs of every release run "delete from T WHERE"
// with them); this side never runs that text. It accepts only the shapes the sender writes,
// terms joined by OR:
//     OS_CUSTOM_TABLE, OS_CUSTOM_FIELD  ((BUSINESSTYPE = 'B') AND (TABLENAME = 'T'))
//     OS_LOOKUP                         ((SOURCETABLE='T') AND(SOURCEFIELD='F'))
//     OS_TABLE                          (NAME='T')
//     OS_FIELD                          (TABLENAME='T')
// and rebuilds them as statements with bound values. Anything else ("1=1", a second statement,
// another column, a number) is refused.

namespace ArchitectTables {
inline const QString CustomTable = QStringLiteral("OS_CUSTOM_TABLE");
inline const QString CustomField = QStringLiteral("OS_CUSTOM_FIELD");
inline const QString Lookup = QStringLiteral("OS_LOOKUP");
inline const QString Table = QStringLiteral("OS_TABLE");
inline const QString Field = QStringLiteral("OS_FIELD");

// The five metadata tables a distribution may carry (upper-case names).
bool IsMetadataTable(const QString &name);
// A code table a distribution may carry: a name beginning with "KZ" that passes the
// identifier check.
bool IsCodeTable(const QString &name);
// The key columns the condition of a metadata table names, in the order the sender writes them.
QStringList ConditionColumns(const QString &metadataTable);
} // namespace ArchitectTables

// One term: a value for each key column of its table.
using ConditionTerm = QList<QPair<QString, QString>>;

class TArchitectCondition
{
public:
    // Parses a condition for the metadata table; nothing when its text is not one of the shapes
    // above (the reason in *error).
    static std::optional<TArchitectCondition> Parse(const QString &metadataTable, const QString &text,
                                                    QString *error);

    const QString &Table() const { return m_table; }
    const QList<ConditionTerm> &Terms() const { return m_terms; }

    // "(K1 = :P0 AND K2 = :P1) OR ...", and "DELETE FROM <table> WHERE " with it; Values() binds both.
    QString WhereSql() const;
    QString DeleteSql() const;
    Sql::Params Values() const;
    // Whether the current row of the record set lies inside the condition (what the delete
    // would take away again on the next receive).
    bool Covers(const RecordSet &rows) const;

private:
    QString m_table;
    QList<ConditionTerm> m_terms;
};

// The writer's side: values quoted (a quote doubled), terms joined as the receivers expect.
namespace ArchitectConditionText {
// A literal in single quotes with every quote doubled.
QString Quoted(const QString &value);
// ((BUSINESSTYPE = 'B') AND (TABLENAME = 'T')), joined with " OR ".
QString SetCondition(const QList<QPair<QString, QString>> &businessAndTable);
// "(NAME='T') OR" per table, the last "OR" dropped; likewise for TABLENAME.
QString NameCondition(const QStringList &tables);
QString TableNameCondition(const QStringList &tables);
// "((SOURCETABLE='T') AND(SOURCEFIELD='F')) OR" per item, the last "OR" dropped. Without items,
// a term no row can match (the key columns are never empty), so the package's selection and
// the receiver's delete take nothing.
QString LookupCondition(const QList<QPair<QString, QString>> &tableAndField);
} // namespace ArchitectConditionText
