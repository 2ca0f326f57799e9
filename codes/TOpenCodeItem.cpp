#include "codes/TOpenCodeItem.h"

#include "codes/CodeFrequence.h"
#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/OdbcBulk.h"
#include "common/QueryHelpers.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <algorithm>
#include <atomic>
#include <optional>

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
           + QStringLiteral(" AND A.TABLENAME = ? AND A.DEMANDS = ?"
                            " ORDER BY A.IPOSITION ");
}

// Loads run read only (SqlTransaction.h): the code query carries a fragment stored in the
// database, and whatever it hides must not change anything. Rows are read in blocks of bound
// columns straight into their texts, make(reader, row, previous) giving the entry of each (previous:
// the entry before it, nullptr for the first), built in place in the list: a set of tens
// of thousands of codes is otherwise mostly a value object per field and the round trips Qt's
// driver adds around a statement. A query of few rows (few) goes with its savepoint in one round
// trip (SqlOneTripStatements); for tens of thousands the driver's mode for that costs more work
// on the rows than the round trip it saves, so the code query keeps the usual one.
enum class ResultSize { Few, Many };
template <typename Entry, typename Make>
QList<Entry> ReadRows(const QString &connectionName, const QString &sql, const QStringList &values,
                      ResultSize size, Make make)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const SqlReadOnlyScope readOnly(db);
    std::optional<SqlOneTripStatements> oneTrip;
    if (size == ResultSize::Few)
        oneTrip.emplace(db);
    // The reader's buffers are bound for a block of rows: a few rows need no block of a thousand.
    OdbcBulk::BlockReader reader(db, DialectAdapter::adapt(sql), values, size == ResultSize::Few ? 64 : 1024);
    if (!reader.usable())
        throw DatabaseError(reader.errorText());
    QList<Entry> entries;
    entries.reserve(std::max<qsizetype>(0, reader.resultRows()));
    while (reader.next()) {
        for (int r = 0; r < reader.rows(); ++r)
            entries.append(make(reader, r, entries.isEmpty() ? nullptr : &entries.constLast()));
    }
    if (!reader.errorText().isEmpty())
        throw DatabaseError(reader.errorText());
    return entries;
}

// The columns of both code queries, in this order.
enum CodeColumn { kCode, kSupCode, kName, kSpelling, kLeaf };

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
    m_frequenceSql = FrequenceSql(table, organisation);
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
        // Rows come grouped under their parents and most are leaves: a parent code or leaf
        // flag equal to the previous row's shares its text instead of taking a copy.
        const auto shared = [](const OdbcBulk::BlockReader &reader, int r, int column, const QString *last) {
            return last != nullptr && !last->isNull() && !reader.isNull(r, column) && reader.textView(r, column) == *last
                       ? *last
                       : reader.text(r, column);
        };
        m_rows = ReadRows<TCodeRow>(m_connectionName, m_codeSql, m_codeValues, ResultSize::Many,
                                    [&shared](const OdbcBulk::BlockReader &reader, int r, const TCodeRow *previous) {
                                        return TCodeRow{reader.text(r, kCode),
                                                        shared(reader, r, kSupCode, previous ? &previous->SupCode : nullptr),
                                                        reader.text(r, kName), reader.text(r, kSpelling),
                                                        shared(reader, r, kLeaf, previous ? &previous->Leaf : nullptr)};
                                    });
    } catch (const DatabaseError &error) {
        // The views are told too: they show the (now empty) set rather than freed nodes.
        m_rows.clear();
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
    m_frequence.clear();
    // Without a demand the list is the one stored under the empty text (never NULL).
    const QStringList values{m_table, m_demand.isNull() ? QStringLiteral("") : m_demand};
    try {
        m_frequence = ReadRows<TSelection>(m_connectionName, m_frequenceSql, values, ResultSize::Few,
                                           [](const OdbcBulk::BlockReader &reader, int r, const TSelection *) {
                                               return TSelection{reader.text(r, 0), reader.text(r, 1), false};
                                           });
    } catch (const DatabaseError &error) {
        throw DatabaseError(QStringLiteral("常用代码 ") + m_table + QStringLiteral(": ") + error.text());
    }
}

QList<TSelection> TOpenCodeItem::FrequentCodes()
{
    QList<TSelection> entries;
    for (const TSelection &stored : std::as_const(m_frequence)) {
        const TNodeInfos *node = m_code.Node(stored.Code);
        // Only codes of the loaded set: a code filtered out by the demand or no longer in use
        // is not offered, and a grouping code never is.
        if (!node || node->IsGroup())
            continue;
        entries.append(stored);
    }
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
    return CodeFrequence::RememberUse(QSqlDatabase::database(m_connectionName, false), m_table, m_demand, choice.Code,
                                      choice.Name);
}
