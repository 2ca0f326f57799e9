#include "common/SqlNames.h"

#include "common/DatabaseError.h"
#include "common/SqlQuery.h"

#include <QRegularExpression>

namespace Sql {

bool IsPlainIdentifier(const QString &name)
{
    // Anchored on the whole text: "$" alone would also match before a final line break.
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return name.size() <= kMaxIdentifierLength && identifier.match(name).hasMatch();
}

QString CheckedIdentifier(const QString &name, const QString &label)
{
    if (!IsPlainIdentifier(name))
        throw DatabaseError(label + QStringLiteral("“") + name
                            + QStringLiteral("”不是有效的名称：只能由字母、数字和下划线组成，"
                                             "不能以数字开头，最长63个字符"));
    return name.toUpper();
}

// The server folds unquoted names to lower case, so that is the spelling the catalogue holds
// for every table the system created.
bool LiveTableExists(const QSqlDatabase &db, const QString &table)
{
    if (!IsPlainIdentifier(table))
        return false;
    return AnyRow(db,
                  QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = :NAME "
                                 "AND c.relkind IN ('r', 'p') "
                                 "AND pg_catalog.pg_table_is_visible(c.oid)"),
                  {{QStringLiteral("NAME"), table.toLower()}});
}

bool LiveColumnExists(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(column))
        return false;
    return AnyRow(db,
                  QStringLiteral("SELECT 1 FROM pg_catalog.pg_attribute a "
                                 "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                                 "WHERE c.relname = :TNAME AND c.relkind IN ('r', 'p') "
                                 "AND pg_catalog.pg_table_is_visible(c.oid) "
                                 "AND a.attname = :CNAME AND a.attnum > 0 AND NOT a.attisdropped"),
                  {{QStringLiteral("TNAME"), table.toLower()},
                   {QStringLiteral("CNAME"), column.toLower()}});
}

} // namespace Sql
