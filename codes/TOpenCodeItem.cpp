#include "codes/TOpenCodeItem.h"

#include "codes/CodeFrequence.h"
#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/OdbcBulk.h"
#include "common/QueryHelpers.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <atomic>

namespace {

const QString kOrganisationTable = QStringLiteral("D01");

// The demand's fragment is appended inside the parentheses of the condition: it keeps its
// meaning ("INVALID = 1 AND ... OR ..." reads the same with them), and a ";" that reached the
// server there would be a syntax error rather than the end of the statement. The in-use flag
// is a bound value (the first '?').
QString CodeSql(const QString &table, const QString &filter)
{
    return QStringLiteral(" SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF  FROM ")
           + table + QStringLiteral(" WHERE (INVALID = ? ") + filter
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

// The code rows in query order, read in blocks of bound columns straight into their texts: a
// set of tens of thousands of codes is otherwise mostly a value object per field and the round
// trips Qt's driver adds around a statement.
QList<TCodeRow> ReadCodeRows(const QSqlDatabase &db, const QString &sql, const QStringList &values)
{
    OdbcBulk::BlockReader reader(db, DialectAdapter::adapt(sql), values);
    if (!reader.usable())
        throw DatabaseError(reader.errorText());
    const int code = reader.columnIndex(QStringLiteral("CODE"));
    const int supCode = reader.columnIndex(QStringLiteral("SUP_CODE"));
    const int name = reader.columnIndex(QStringLiteral("CODE_ABR2"));
    const int spelling = reader.columnIndex(QStringLiteral("CODE_SPELLING"));
    const int leaf = reader.columnIndex(QStringLiteral("CODE_LEAF"));
    QList<TCodeRow> rows;
    while (reader.next()) {
        for (int r = 0; r < reader.rows(); ++r) {
            rows.append({reader.text(r, code), reader.text(r, supCode), reader.text(r, name),
                         reader.text(r, spelling), reader.text(r, leaf)});
        }
    }
    if (!reader.errorText().isEmpty())
        throw DatabaseError(reader.errorText());
    return rows;
}

quint64 NextGeneration()
{
    static std::atomic<quint64> loads{0};
    return ++loads;
}

} // namespace

TOpenCodeItem::TOpenCodeItem(const QString &connectionName, const QString &table,
                             const QString &demand, const QString &filter,
                             const QString &orgPrefix)
    : m_table(table)
    , m_demand(demand)
    , m_filter(filter)
    , m_connectionName(connectionName)
    , m_frequenceQuery(connectionName)
    , m_pinyinQuery(connectionName)
{
    const bool organisation = IsOrganisation();
    if (organisation) {
        m_codeSql = OrganisationSql(filter);
        // The user's own subtree: his organisation and every organisation below it (the
        // filter's two marks, in this order).
        if (!orgPrefix.isEmpty())
            m_codeValues = QStringList{orgPrefix, Sql::BelowPattern(orgPrefix).toString()};
    } else {
        m_codeSql = CodeSql(table, filter);
        m_codeValues = QStringList{QStringLiteral("1")};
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
    m_spellings.clear();
    m_rows.clear();
    m_generation = NextGeneration();
    const QString context = QStringLiteral("代码集 ") + m_table;
    try {
        const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        const SqlReadOnlyScope readOnly(db);
        m_rows = ReadCodeRows(db, m_codeSql, m_codeValues);
    } catch (const DatabaseError &error) {
        // The views are told too: they show the (now empty) set rather than freed nodes.
        m_code.Rebuild(m_rows);
        throw DatabaseError(context + QStringLiteral(": ") + error.text());
    }
    if (IsOrganisation()) {
        try {
            for (const TCodeRow &row : std::as_const(m_rows))
                m_spellings.insert(row.Code, PinyinInitials(m_pinyinQuery, row.Name));
        } catch (const DatabaseError &error) {
            // As with a failed load: the views show an empty set.
            m_spellings.clear();
            m_rows.clear();
            m_code.Rebuild(m_rows);
            throw DatabaseError(context + QStringLiteral(": ") + error.text());
        }
    }
    m_code.Rebuild(m_rows);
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
    if (m_search.Generation() != m_generation || m_search.Generation() == 0)
        m_search.Load(m_rows, m_generation, m_spellings);
    return m_search;
}

void TOpenCodeItem::SwitchOffSearch()
{
    m_search.Clear();
}

int TOpenCodeItem::RememberUse(const TSelection &choice)
{
    if (choice.Group)
        return -1;
    return CodeFrequence::RememberUse(m_frequenceQuery.database(), m_table, m_demand, choice.Code,
                                      choice.Name);
}
