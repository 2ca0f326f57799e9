/*
 * Runs the SQL follow-ups of a receive on the members whose organisation (A0160) is the package
 * organisation or lies below it. Step names the current stage, records it and shows it on the
 * progress sink. Run executes one statement; on a DatabaseError it records the current label with
 * the error text instead of throwing, so later statements still run. RunBeforeMatching covers the
 * stages up to the party positions. After the leadership matching, RedoPartyPositions and
 * NumberLeaders finish the work; NumberLeaders drops D30_TMP, after which UnmatchedLeaders answers
 * 0.
 */
#include "packages/predecessor/PredecessorFollowUps.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/SqlNames.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Appended after a table prefix such as "C01." so that the text reads "C01.A0000 IN (...)"; it
// needs :ORG and :BELOW, which Subtree supplies.
const QString kMembersUnder = u"A0000 IN (SELECT A0000 FROM A01 WHERE (A0160 = :ORG OR A0160 LIKE :BELOW))"_s;

// One kind of placeholder dues rows (C0432): which rows, the date whose month counts, whether
// the months after it or before it get a row, and the organisation columns.
struct TDuesKind
{
    // Progress text of this kind, and the prefix of any failure of its insert.
    QString label;
    // Written to C0432 of every row of this kind, bound as :KIND.
    QString kind;
    QString from;     // the rows, as alias R
    QString where;
    QString date;     // date column of R
    bool monthsAfter; // after the month up to 12, else from 1 to the month before
    // Column expressions written to D0107 and D0101 of each new row; they may name the aliases M
    // and O that the from text declares.
    QString orgCode;
    QString orgName;
};

} // namespace

// The year is kept as text because it is only concatenated into regular expressions and into the
// C0421 month codes.
TPredecessorFollowUps::TPredecessorFollowUps(QSqlDatabase db, QString orgCode, IProgressSink &progress, int year)
    : m_db(std::move(db)), m_org(std::move(orgCode)), m_progress(progress), m_year(QString::number(year))
{
}

Sql::Params TPredecessorFollowUps::Subtree() const
{
    // ORG is matched by equality and BELOW, from Sql::BelowPattern, with LIKE; every statement
    // built on kMembersUnder binds these two.
    return {{u"ORG"_s, QVariant(m_org)}, {u"BELOW"_s, Sql::BelowPattern(m_org)}};
}

void TPredecessorFollowUps::Step(const QString &label)
{
    // m_label is what Run puts in front of a failure, so a Run before any Step reports an empty
    // label.
    m_label = label;
    m_steps.append(label);
    m_progress.setText(label);
}

void TPredecessorFollowUps::Run(const QString &sql, const Sql::Params &params)
{
    try {
        Sql::Exec(m_db, sql, params);
    } catch (const DatabaseError &error) {
        // Only DatabaseError is caught: the failure is kept as label, full-width colon and error
        // text, and the caller goes on with its next statement.
        m_failures.append(m_label + u"："_s + error.text());
    }
}

void TPredecessorFollowUps::RunBeforeMatching()
{
    DevelopmentMembers();
    PlaceholderDues();
    UnitPositions();
    Step(u"正在处理班子成员"_s);
    // Entries of D30_TMP that already carry a member (D3004A) are removed, so the rows left are
    // the ones UnmatchedLeaders counts and the matching must resolve.
    if (Sql::LiveTableExists(m_db, u"D30_TMP"_s))
        Run(u"DELETE FROM D30_TMP WHERE D3004A <> '' AND  D3004A IS NOT NULL "_s);
    // Copies each organisation's name D0101 into D0107A of every D30 row with a matching D01 row,
    // overwriting it, before PartyPositions builds its texts from D0107A.
    Run(u"update D30 set D0107A = D0101 from D01 where D30.D0107 = D01.D0107"_s);
    Step(u"正在处理党内职务"_s);
    // An empty list adds no member filter, so every member of the subtree is covered.
    PartyPositions({});
}

void TPredecessorFollowUps::DevelopmentMembers()
{
    Step(u"正在处理发展党员信息"_s);
    // First fills an empty C0184 of existing C01 rows from C02.C0201, then inserts a C01 row for
    // members that have C02 data but no C01 row at all; because the update runs first, the insert
    // only reaches members without any row.
    Run(u"UPDATE C01 SET C0184 = C02.C0201 FROM C02 WHERE C01.A0000 = C02.A0000 AND C02.C0201 <> '' "
        "AND (C01.C0184 IS NULL OR C01.C0184 = '') AND C01."_s + kMembersUnder, Subtree());
    Run(u"INSERT INTO C01 (A0000, C0184, C0101) SELECT DISTINCT C02.A0000, C02.C0201, '' FROM C02 "
        "WHERE C02.C0201 <> '' AND NOT EXISTS (SELECT 1 FROM C01 WHERE C01.A0000 = C02.A0000) AND C02."_s + kMembersUnder,
        Subtree());
}

void TPredecessorFollowUps::PlaceholderDues()
{
    // Kinds run in this order, each as its own step. C03 rows are split by C0300A (0 or 1). The
    // C02 and C01 kinds take the organisation from the member's A0160 or from C0104, and its name
    // from D01 through a LEFT JOIN, so a missing D01 row leaves the name NULL.
    const QList<TDuesKind> kinds{
        {u"正在处理转出人员"_s, u"1"_s, u"C03 R"_s, u"R.C0300A = 0 AND R.C0323 <> ''"_s, u"R.C0317"_s, true, u"R.C0323"_s, u"R.C0323A"_s},
        {u"正在处理转入人员"_s, u"2"_s, u"C03 R"_s, u"R.C0300A = 1 AND R.C0301 <> ''"_s, u"R.C0304"_s, false, u"R.C0301"_s, u"R.C0301A"_s},
        {u"正在处理流入人员"_s, u"4"_s, u"C09 R"_s, u"R.C0903C <> ''"_s, u"R.C0904"_s, false, u"R.C0903C"_s, u"R.C0903B"_s},
        {u"正在处理流出人员"_s, u"3"_s, u"C09 R"_s, u"R.C0903A <> ''"_s, u"R.C0904"_s, true, u"R.C0903A"_s, u"R.C0903"_s},
        {u"正在处理出党人员"_s, u"6"_s, u"C02 R JOIN A01 M ON M.A0000 = R.A0000 LEFT JOIN D01 O ON O.D0107 = M.A0160"_s,
         u"R.C0221 <> ''"_s, u"R.C0221"_s, true, u"M.A0160"_s, u"O.D0101"_s},
        {u"正在处理预备党员"_s, u"5"_s, u"C01 R LEFT JOIN D01 O ON O.D0107 = R.C0104"_s, u"R.C0187 <> ''"_s, u"R.C0187"_s, false,
         u"R.C0104"_s, u"O.D0101"_s},
    };
    for (const TDuesKind &kind : kinds) {
        Step(kind.label);
        // The month is characters 5 and 6 of a date "yyyyMMdd" of the current year; a date of
        // another shape gives no month (the test guards the cast, whatever order the server
        // evaluates the conditions in).
        const QString month = u"CASE WHEN %1 ~ :YEARDATE2 THEN CAST(SUBSTR(%1, 5, 2) AS INTEGER) ELSE 0 END"_s.arg(kind.date);
        // YEARDATE and YEARDATE2 carry the same pattern, each used once in the statement: the
        // year, then two month digits starting with 0 or 1, then two day digits starting with 0 to
        // 3.
        Sql::Params params = Subtree();
        params.append({u"KIND"_s, QVariant(kind.kind)});
        params.append({u"YEAR"_s, QVariant(m_year)});
        params.append({u"YEARDATE"_s, QVariant(u"^"_s + m_year + u"[01][0-9][0-3][0-9]$"_s)});
        params.append({u"YEARDATE2"_s, QVariant(u"^"_s + m_year + u"[01][0-9][0-3][0-9]$"_s)});
        // generate_series gives one candidate per month 1 to 12 for each source row; the
        // comparison keeps the months strictly after or strictly before the date's month, so that
        // month itself never gets a row. Example: a date in March of the current year gives months
        // 4 to 12 (nine rows, C0421 ending in 04 to 12) with monthsAfter, otherwise months 1 and
        // 2. A date of another year fails :YEARDATE and gives none. Both amounts are 0.0, and LPAD
        // makes the month two digits.
        Run(u"insert into c04 (A0000,C0401,C0404,D0107,C0432,D0101,C0421) SELECT R.A0000, 0.0, 0.0, "_s + kind.orgCode
                + u", :KIND, "_s + kind.orgName + u", :YEAR || LPAD(CAST(N.M AS TEXT), 2, '0') FROM "_s + kind.from
                + u" CROSS JOIN generate_series(1, 12) AS N(M) WHERE "_s + kind.where + u" AND "_s + kind.date
                + u" ~ :YEARDATE AND R."_s + kMembersUnder + u" AND N.M "_s + (kind.monthsAfter ? u">"_s : u"<"_s)
                + u" ("_s + month + u")"_s,
            params);
    }
}

void TPredecessorFollowUps::UnitPositions()
{
    Step(u"正在处理单位职务"_s);
    // With the KZ27 code table present, an empty A0217 falls back to the CODE_NAME of A0215;
    // without it only A0217 is used and the join is left out.
    const bool codes = Sql::LiveTableExists(m_db, u"KZ27"_s);
    const QString position = codes ? u"COALESCE(NULLIF(P.A0217, ''), K.CODE_NAME, '')"_s : u"COALESCE(P.A0217, '')"_s;
    const QString join = codes ? u" LEFT JOIN KZ27 K ON K.CODE = P.A0215"_s : QString();
    // Positions in one unit joined with "、", units with ",".
    Run(u"UPDATE A01 SET A0199A = SUBSTR(T.TXT, 1, 2000) FROM (SELECT A0000, STRING_AGG(UNIT_TEXT, ',' ORDER BY FIRST_SORT) AS TXT "
        "FROM (SELECT P.A0000, MIN(COALESCE(P.SORTID, 0)) AS FIRST_SORT, COALESCE(P.A0201A, '') || STRING_AGG("_s
            + position + u", '、' ORDER BY P.SORTID) AS UNIT_TEXT FROM A02 P"_s + join
            + u" GROUP BY P.A0000, P.A0201A) U GROUP BY A0000) T WHERE A01.A0000 = T.A0000 "
              "AND (A01.A0199A IS NULL OR A01.A0199A = '') AND A01."_s + kMembersUnder,
        Subtree());
}

void TPredecessorFollowUps::PartyPositions(const QStringList &members)
{
    const bool codes = Sql::LiveTableExists(m_db, u"KZ27"_s);
    // Same fallback as in UnitPositions: from D3011 to the KZ27 name of D3007.
    const QString position = codes ? u"COALESCE(NULLIF(P.D3011, ''), K.CODE_NAME, '')"_s : u"COALESCE(P.D3011, '')"_s;
    const QString join = codes ? u" LEFT JOIN KZ27 K ON K.CODE = P.D3007"_s : QString();
    Sql::Params params = Subtree();
    QString only;
    // Each member is bound as its own parameter :M0, :M1 and so on, so the IDs never enter the SQL
    // text; the resulting filter is appended to both statements below.
    if (!members.isEmpty()) {
        QStringList names;
        for (int i = 0; i < members.size(); ++i) {
            names.append(u":M%1"_s.arg(i));
            params.append({u"M%1"_s.arg(i), QVariant(members.at(i))});
        }
        only = u" AND A01.A0000 IN ("_s + names.join(u","_s) + u")"_s;
    }
    // Builds A0199B per member (D3004A): each organisation's D0107A followed by its positions
    // joined with '、' in SORTID, then D3007 order. Organisations are joined with ',' in D0107
    // order and the result is cut to 2000 characters. It is written only where A0199B is still
    // empty, and rows with an empty D3004A take no part.
    Run(u"UPDATE A01 SET A0199B = SUBSTR(T.TXT, 1, 2000) FROM (SELECT D3004A, STRING_AGG(ORG_TEXT, ',' ORDER BY ORG) AS TXT "
        "FROM (SELECT P.D3004A, P.D0107 AS ORG, COALESCE(P.D0107A, '') || STRING_AGG("_s
            + position + u", '、' ORDER BY P.SORTID, P.D3007) AS ORG_TEXT FROM D30 P"_s + join
            + u" WHERE P.D3004A <> '' GROUP BY P.D3004A, P.D0107, P.D0107A) U GROUP BY D3004A) T "
              "WHERE A01.A0000 = T.D3004A AND (A01.A0199B IS NULL OR A01.A0199B = '') AND A01."_s + kMembersUnder + only,
        params);
    // Sets each D30 row's D3000 to its organisation name plus its own position, cut to 500
    // characters. The position is read through a second copy P of the row, found by GUID, so that
    // the optional KZ27 join can apply. Unlike A0199B, D3000 is overwritten.
    Run(u"UPDATE D30 SET D3000 = SUBSTR(COALESCE(D30.D0107A, '') || (SELECT "_s + position + u" FROM D30 P"_s + join
            + u" WHERE P.GUID = D30.GUID LIMIT 1), 1, 500) WHERE D30.D3004A IN (SELECT A0000 FROM A01 WHERE "
              "(A0160 = :ORG OR A0160 LIKE :BELOW)"_s + only + u")"_s,
        params);
}

void TPredecessorFollowUps::RedoPartyPositions(const QStringList &members)
{
    // With no matched members nothing runs and no step is recorded.
    if (members.isEmpty())
        return;
    Step(u"正在处理班子成员党内职务"_s);
    // The entries the matching brought into D30 still lack their organisation's name.
    Run(u"update D30 set D0107A = D0101 from D01 where D30.D0107 = D01.D0107 AND (D30.D0107A IS NULL OR D30.D0107A = '')"_s);
    // Only listed members get A0199B built, and only where it is still empty.
    PartyPositions(members);
}

void TPredecessorFollowUps::NumberLeaders()
{
    Step(u"正在整理班子成员顺序"_s);
    // Numbers each organisation's leaders 1, 2 and so on by D3004, then GUID, which keeps ties in
    // a fixed order; earlier SORTID values are replaced.
    Run(u"UPDATE D30 SET SORTID = R.N FROM (SELECT GUID, ROW_NUMBER() OVER (PARTITION BY D0107 ORDER BY D3004, GUID) AS N "
        "FROM D30) R WHERE D30.GUID = R.GUID"_s);
    // Because D30_TMP is dropped here, UnmatchedLeaders answers 0 from now on.
    if (Sql::LiveTableExists(m_db, u"D30_TMP"_s))
        Run(u"DROP TABLE D30_TMP"_s);
}

int TPredecessorFollowUps::UnmatchedLeaders() const
{
    if (!Sql::LiveTableExists(m_db, u"D30_TMP"_s))
        return 0;
    // Not run through Run, so a DatabaseError reaches the caller. After RunBeforeMatching, the
    // rows counted here are only entries without a member.
    TAdoQuery count = Sql::Open(m_db, u"SELECT COUNT(*) FROM D30_TMP"_s);
    count.first();
    return count.value(0).toInt();
}
