#include "codes/TOpenCodeItem.h"

#include "codes/CodeFrequence.h"
#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

namespace {

const QString kOrganisationTable = QStringLiteral("D01");

// The demand's fragment is appended inside the parentheses of the condition: it keeps its
// meaning ("INVALID = 1 AND ... OR ..." reads the same with them), and a ";" that reached the
// server there would be a syntax error rather than the end of the statement. The in-use flag
// is a bound value, so the load always goes to the server as one prepared statement.
QString CodeSql(const QString &table, const QString &filter)
{
    return QStringLiteral(" SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF  FROM ")
           + table + QStringLiteral(" WHERE (INVALID = :INVALID ") + filter
           + QStringLiteral(") ORDER BY ININO ");
}

// Organisations cut off from the tree (a parent code that names no organisation) are left out
// with everything below them. "Below" means the code itself or the code followed by a dot, so
// an orphan never takes a sibling that merely shares its leading characters.
QString OrganisationSql(const QString &filter)
{
    return QStringLiteral(
               " SELECT D01.D0107 AS CODE, D01.D0127 AS SUP_CODE, D01.D0101 AS CODE_ABR2, "
               " '' AS CODE_SPELLING, D01.D0121 AS CODE_LEAF FROM D01 "
               " LEFT JOIN( SELECT SON.D0107 FROM D01 SON "
               " LEFT JOIN D01 PAR ON SON.D0127 = PAR.D0107 "
               " WHERE PAR.D0107 IS NULL AND ISNULL(SON.D0127, '') <> '' "
               " ) E ON (D01.D0107 = E.D0107 OR LEFT(D01.D0107, LENGTH(E.D0107) + 1) = E.D0107 || '.') "
               " WHERE E.D0107 IS NULL ")
           + filter + QStringLiteral(" ORDER BY D01.D0107 ");
}

QString FrequenceSql(const QString &table, bool organisation)
{
    return QStringLiteral(" SELECT A.CODE, A.CODENAME FROM CODE_FREQUENCE A, ") + table
           + QStringLiteral(" B  WHERE A.CODE = ")
           + (organisation ? QStringLiteral("B.D0107") : QStringLiteral("B.CODE"))
           + QStringLiteral(" AND A.TABLENAME = :TABLENAME AND A.DEMANDS = :DEMANDS"
                            " ORDER BY A.IPOSITION ");
}

// Loads run read only: the code query carries a fragment stored in the database, and whatever
// it hides must not change anything.
void OpenReadOnly(TAdoQuery &query, const QString &context)
{
    try {
        const SqlReadOnlyScope readOnly(query.database());
        Sql::Open(query);
    } catch (const DatabaseError &error) {
        throw DatabaseError(context + QStringLiteral(": ") + error.text());
    }
}

} // namespace

TOpenCodeItem::TOpenCodeItem(const QString &connectionName, const QString &table,
                             const QString &demand, const QString &filter,
                             const QString &orgPrefix)
    : m_table(table)
    , m_demand(demand)
    , m_filter(filter)
    , m_frequenceQuery(connectionName)
    , m_codeQuery(connectionName)
    , m_pinyinQuery(connectionName)
{
    const bool organisation = IsOrganisation();
    if (organisation) {
        m_codeQuery.setSql(OrganisationSql(filter));
        // The user's own subtree: his organisation and every organisation below it.
        if (!orgPrefix.isEmpty()) {
            m_codeQuery.setParam(QStringLiteral("ORGCODE"), orgPrefix);
            m_codeQuery.setParam(QStringLiteral("ORGBELOW"), Sql::BelowPattern(orgPrefix));
        }
    } else {
        m_codeQuery.setSql(CodeSql(table, filter));
        m_codeQuery.setParam(QStringLiteral("INVALID"), QStringLiteral("1"));
    }
    m_frequenceQuery.setSql(FrequenceSql(table, organisation));
    m_frequenceQuery.setParam(QStringLiteral("TABLENAME"), table);
    // Without a demand the list is the one stored under the empty text (never NULL).
    m_frequenceQuery.setParam(QStringLiteral("DEMANDS"), demand.isNull() ? QStringLiteral("") : demand);
}

bool TOpenCodeItem::IsOrganisation() const
{
    return m_table.compare(kOrganisationTable, Qt::CaseInsensitive) == 0;
}

void TOpenCodeItem::OpenCodes()
{
    m_search.Clear();
    try {
        OpenReadOnly(m_codeQuery, QStringLiteral("代码集 ") + m_table);
    } catch (const DatabaseError &) {
        // The views are told too: they show the (now empty) set rather than freed nodes.
        m_spellings.clear();
        m_code.Rebuild(m_codeQuery);
        throw;
    }
    m_spellings.clear();
    if (IsOrganisation()) {
        try {
            const int code = m_codeQuery.fieldIndex(QStringLiteral("CODE"));
            const int name = m_codeQuery.fieldIndex(QStringLiteral("CODE_ABR2"));
            for (m_codeQuery.first(); !m_codeQuery.eof(); m_codeQuery.next()) {
                m_spellings.insert(m_codeQuery.value(code).toString(),
                                   PinyinInitials(m_pinyinQuery, m_codeQuery.value(name).toString()));
            }
            m_codeQuery.first();
        } catch (const DatabaseError &error) {
            // As with a failed load: the views show an empty set.
            m_spellings.clear();
            m_codeQuery.close();
            m_code.Rebuild(m_codeQuery);
            throw DatabaseError(QStringLiteral("代码集 ") + m_table + QStringLiteral(": ") + error.text());
        }
    }
    m_code.Rebuild(m_codeQuery);
}

void TOpenCodeItem::OpenFrequence()
{
    OpenReadOnly(m_frequenceQuery, QStringLiteral("常用代码 ") + m_table);
}

QList<TSelection> TOpenCodeItem::FrequentCodes()
{
    QList<TSelection> entries;
    if (!m_frequenceQuery.active())
        return entries;
    TAdoQuery &query = m_frequenceQuery;
    for (query.first(); !query.eof(); query.next()) {
        const QString code = query.value(0).toString();
        const TNodeInfos *node = m_code.Node(code);
        // Only codes of the loaded set: a code filtered out by the demand or no longer in use
        // is not offered, and a grouping code never is.
        if (!node || node->IsGroup())
            continue;
        entries.append({code, query.value(1).toString(), false});
    }
    query.first();
    return entries;
}

TCodeSearch &TOpenCodeItem::Search()
{
    if (m_search.Generation() != m_codeQuery.generation() || m_search.Generation() == 0)
        m_search.Load(m_codeQuery, m_spellings);
    return m_search;
}

void TOpenCodeItem::SwitchOffSearch()
{
    m_search.Clear();
    m_codeQuery.setFiltered(false);
}

int TOpenCodeItem::RememberUse(const TSelection &choice)
{
    if (choice.Group)
        return -1;
    return CodeFrequence::RememberUse(m_frequenceQuery.database(), m_table, m_demand, choice.Code,
                                      choice.Name);
}
