/*
 * Runs the quick and the full information tidy against the server, and words their outcomes. Every
 * writing statement goes through TTidyRunner, which adds a failing statement's error to the shared
 * TTidyOutcome and lets the next statement run. A failing read (a table list, or a query walked
 * row by row) raises DatabaseError instead, and that ends the pass. InfoTidy works in a fixed
 * order: fixed repairs, photo temp folders, orphaned and empty-coded organisations, members
 * without an organisation, member rows without a member, field repairs, leadership renumbering and
 * date stamps. ranToEnd is set only when the last step has been reached.
 */
#include "upkeep/InfoTidy.h"

#include "upkeep/BusinessTables.h"

#include "common/DatabaseError.h"
#include "common/FolderFunctions.h"
#include "common/ProgressSink.h"
#include "common/SqlQuery.h"

#include <QDateTime>

namespace {

// Runs one statement of the tidy; a failure is noted and the tidy goes on.
class TTidyRunner
{
public:
    // Both are held by reference, so the database and the outcome must outlive the runner; each
    // tidy builds it over its own local outcome.
    TTidyRunner(const QSqlDatabase &db, TTidyOutcome &outcome) : m_db(db), m_outcome(outcome) {}

    void Exec(const QString &sql, const Sql::Params &params = {})
    {
        // Only DatabaseError is caught; any other exception leaves the runner and the tidy.
        try {
            Sql::Exec(m_db, sql, params);
        } catch (const DatabaseError &error) {
            m_outcome.failures << error.text();
        }
    }

private:
    const QSqlDatabase &m_db;
    TTidyOutcome &m_outcome;
};

// Every ASCII character but "/" and the digits, as chr(n) joined with "||".
QString StrayCharacters()
{
    QStringList parts;
    // 47 is "/" and 48 to 57 are the digits, so 117 of the 128 codes remain, giving
    // "chr(0)||chr(1)||...||chr(127)" with those eleven left out.
    for (int n = 0; n <= 127; ++n) {
        if (n <= 46 || n >= 58)
            parts << QStringLiteral("chr(%1)").arg(n);
    }
    return parts.join(QStringLiteral("||"));
}

// The statements run in this order, and each one sees what the earlier ones changed. A0160A is
// copied before A0160 is shortened by four characters. C0323A, C0301A, C0903 and C0903B are looked
// up in D01 by codes that have already been shortened.
const char *const kFixedStatements[] = {
    "vacuum full",
    "Analyze",
    "delete  from c03 where a0000 in (select a0000 from c09 where  c0921 like '2%') and c0328 like '%000000'",
    "delete  from c03 where a0000 in (select a0000 from A01 where  (A0159A = '1' or A0159A = '2' or A0159A = '3' ) and A0159 <>'4' and A0159 <>'5') and a0000 not in( select a0000 from a01 where a0159a in ('4','5')) ",
    "INSERT INTO C03 SELECT A0000,'','','','','','','','','',NEWID(),'',1,'',null,''  FROM A01 WHERE A0000 NOT IN (SELECT A0000 FROM C03) AND (A0159 ='4' OR A0159 ='5')  ",
    "update c02 set c0218='15' where c0231='221' ",
    "update c02 set c0218='2' where c0231='222' ",
    " update d16 set SORTID =W.CC FROM ( SELECT A.d1601a,a.sortid, COUNT(B.sortid) AS CC,A.D0107 FROM D16 A, D16 B WHERE A.d1601a >= B.d1601a and A.D0107 =b.D0107  GROUP BY A.D0107, a.d1601a,A.sortid  ) W  WHERE W.d1601a = D16.d1601a and w.D0107 = D16.D0107 and (d16.d0107 in (    select d0107 from d16 WHERE SORTID ='1' group by   d0107,sortid having(count(D0107)>1) )  or   D16.D0107 not in (select d0107 from d16 where sortid ='1'))",
    "UPDATE A01 SET A0160A = A0160 FROM D01 WHERE D01.D0107 =A01.A0160 AND D01.D0121 ='711'",
    "UPDATE A01 SET A0160 = LEFT(A0160,LENGTH(A0160)-4) FROM D01 WHERE D01.D0107 =A01.A0160 AND D01.D0121 ='711'",
    "UPDATE C03 SET C0323 = LEFT(C0323,LENGTH(C0323)-4) FROM D01 WHERE D01.D0107 =C03.C0323 AND D01.D0121 ='711'",
    "UPDATE C03 SET C0323A = D0101 FROM D01 WHERE D01.D0107 =C03.C0323 ",
    "UPDATE C03 SET C0301 = LEFT(C0301,LENGTH(C0301)-4) FROM D01 WHERE D01.D0107 =C03.C0301 AND D01.D0121 ='711'",
    "UPDATE C03 SET C0301A = D0101 FROM D01 WHERE D01.D0107 =C03.C0301 ",
    "UPDATE C09 SET C0903A = LEFT(C0903A,LENGTH(C0903A)-4) FROM D01 WHERE D01.D0107 =C09.C0903A AND D01.D0121 ='711'",
    "UPDATE C09 SET C0903 = D0101 FROM D01 WHERE D01.D0107 =C09.C0903A ",
    "UPDATE C09 SET C0903C = LEFT(C0903C,LENGTH(C0903C)-4) FROM D01 WHERE D01.D0107 =C09.C0903C AND D01.D0121 ='711'",
    "UPDATE C09 SET C0903B = D0101 FROM D01 WHERE D01.D0107 =C09.C0903C ",
    "UPDATE C01 SET C0104 = LEFT(C0104,LENGTH(C0104)-4) FROM D01 WHERE D01.D0107 =C01.C0104 AND D01.D0121 ='711'",
    "UPDATE C02 SET C0257 = LEFT(C0257,LENGTH(C0257)-4) FROM D01 WHERE D01.D0107 =C02.C0257 AND D01.D0121 ='711'",
    "UPDATE C02 SET C0257A = D0101 FROM D01 WHERE D01.D0107 =C02.C0257 ",
};

// Tables whose rows belong to a member through A0000; rows whose A0000 has no A01 row are deleted
// from each of them.
const char *const kMemberTables[] = {"A02", "A06", "A08", "A14", "A98", "C01", "C02", "C03", "C06", "C09", "C12", "C62"};

// Deletes the members of the organisation and its rows in every organisation table.
void DeleteOrganisation(const QSqlDatabase &db, TTidyRunner &run, IProgressSink &progress, const QString &code,
                        const QStringList &orgTables)
{
    // Only members filed under this exact code are deleted; each deletion is keyed by both A0000
    // and the code.
    TAdoQuery members = Sql::Open(db, QStringLiteral("SELECT A0000,A0101 FROM A01 WHERE A0160 = :CODE"),
                                  {{QStringLiteral("CODE"), code}});
    for (members.first(); !members.eof(); members.next()) {
        progress.setText(QStringLiteral("正在删除'") + members.value(QStringLiteral("A0101")).toString()
                         + QStringLiteral("'的信息..."));
        run.Exec(QStringLiteral("DELETE FROM A01 WHERE A0000 = :ID and A0160= :CODE"),
                 {{QStringLiteral("ID"), members.value(QStringLiteral("A0000"))}, {QStringLiteral("CODE"), code}});
    }
    // The table names come from BusinessTableNames and have passed its identifier check, so they
    // are spliced into the text; the code itself stays bound.
    for (const QString &table : orgTables)
        run.Exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE D0107 = :CODE"), {{QStringLiteral("CODE"), code}});
}

// Reads every row of one column as text into a list before the caller acts. The deletions that
// follow therefore never run while the same result is still being walked.
QStringList Column(TAdoQuery query, const QString &column)
{
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.value(column).toString();
    return values;
}

} // namespace

// A table list that cannot be read is recorded and ends the tidy. An empty list returns with no
// failures but with ranToEnd false, so succeeded() is false either way.
TTidyOutcome QuickTidy(const QSqlDatabase &db, IProgressSink &progress)
{
    TTidyOutcome outcome;
    progress.setText(QStringLiteral("正在进行快速信息整理"));
    QStringList tables;
    try {
        tables = BusinessTableNames(db, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")});
    } catch (const DatabaseError &error) {
        outcome.failures << error.text();
        return outcome;
    }
    if (tables.isEmpty())
        return outcome;
    TTidyRunner run(db, outcome);
    // Table names are spliced because they passed the identifier check; a failed analysis is
    // recorded and the next table is analysed.
    for (const QString &table : std::as_const(tables))
        run.Exec(QStringLiteral("analyse ") + table);
    // Reached only after every table has been attempted, whether or not each analysis succeeded.
    outcome.ranToEnd = true;
    return outcome;
}

TTidyOutcome InfoTidy(const QSqlDatabase &db, const QString &photoFolder, IProgressSink &progress)
{
    TTidyOutcome outcome;
    // Writes go through run and only add to failures; a read failure from Sql::Open or
    // BusinessTableNames jumps to the catch below and leaves ranToEnd false.
    TTidyRunner run(db, outcome);
    try {
        progress.setText(QStringLiteral("正在进行信息整理"));
        for (const char *statement : kFixedStatements)
            run.Exec(QString::fromUtf8(statement));

        // The comparison is case-sensitive, so only subfolders whose path ends in lower-case
        // "temp" are removed.
        if (!photoFolder.isEmpty()) {
            for (const QString &folder : ListSubFolders(photoFolder)) {
                if (folder.endsWith(QLatin1String("temp")))
                    DeleteFolder(folder);
            }
        }

        // Read once and reused for every organisation deleted below.
        const QStringList orgTables = BusinessTableNames(db, {QStringLiteral("D")});
        progress.setText(QStringLiteral("正在检测“党组织”信息的完整性"));
        // Organisations whose parent is missing, with all their descendants.
        const QStringList orphans = Column(
            Sql::Open(db, QStringLiteral("SELECT D01.D0107 FROM D01, ( SELECT D0107  FROM  d01 where d0127 not in (select d0107 from d01) AND D0127 <>'' ) B "
                                         " WHERE D01.D0107 = B.D0107 OR D01.D0107 LIKE B.D0107 ||'.%' ORDER BY D01.D0107")),
            QStringLiteral("D0107"));
        // The query matches the organisation whose parent D0127 is non-empty and names no D0107,
        // plus every code that starts with that code and a "."; for an orphan X, both X and
        // X.anything are listed.
        for (const QString &code : orphans)
            DeleteOrganisation(db, run, progress, code, orgTables);

        progress.setText(QStringLiteral("正在检测“党组织”信息的完整性"));
        // Only an empty code matches: for "ABC" the last character is "C", while for "" the
        // substring is "". A NULL code gives NULL and is not selected.
        const QStringList emptyCodes = Column(
            Sql::Open(db, QStringLiteral("select d0107 from d01 where substr(d0107,length(d0107),1)='' ")), QStringLiteral("D0107"));
        for (const QString &code : emptyCodes)
            DeleteOrganisation(db, run, progress, code, orgTables);

        progress.setText(QStringLiteral("正在检测“党员所在党组织”信息的完整性"));
        // The left join keeps members whose A0160 finds no D01 row; each is deleted by its id and
        // its own code.
        TAdoQuery homeless = Sql::Open(db, QStringLiteral("SELECT A01.A0000,A01.A0101,A01.A0160 FROM A01 LEFT JOIN D01 ON D01.D0107=A01.A0160 WHERE D01.D0107 IS NULL"));
        for (homeless.first(); !homeless.eof(); homeless.next()) {
            progress.setText(QStringLiteral("正在删除'") + homeless.value(QStringLiteral("A0101")).toString() + QStringLiteral("'的信息..."));
            run.Exec(QStringLiteral("DELETE FROM A01 WHERE A0000 = :ID and A0160= :CODE"),
                     {{QStringLiteral("ID"), homeless.value(QStringLiteral("A0000"))},
                      {QStringLiteral("CODE"), homeless.value(QStringLiteral("A0160"))}});
        }

        progress.setText(QStringLiteral("正在检测子表信息的完整性"));
        progress.setText(QStringLiteral("正在处理冗余数据"));
        for (const char *name : kMemberTables) {
            const QString table = QString::fromLatin1(name);
            // The table name comes from the fixed list above; the subquery picks the rows whose
            // A0000 has no A01 row.
            run.Exec(QStringLiteral("delete from %1 where A0000 in (SELECT %1.A0000 FROM %1 LEFT JOIN A01 ON %1.A0000 = A01.A0000 WHERE  A01.A0000 ISNULL)").arg(table));
        }

        // Resets the parent code to the organisation's code without its last four characters
        // wherever the two differ, for example "00010002" gives "0001". Rows with an empty or NULL
        // parent, or with useful other than 1, are left alone.
        run.Exec(QStringLiteral("UPDATE D01 SET D0127 = substr(D0107,1,length(D0107)-4) WHERE (substr(D0107,1,length(D0107)-4) <> D0127) AND D0127 <>'' AND D0127 IS NOT NULL and useful=1"));
        const QString stray = StrayCharacters();
        // translate with an empty replacement removes every listed character, so the values keep
        // only digits, "/" and characters beyond ASCII.
        run.Exec(QStringLiteral("update rptreportdata set val = translate(val,") + stray
                 + QStringLiteral(", '') where reportid in (select reportid from rptreport where temid like '1200%' and temid like '%00')"));
        run.Exec(QStringLiteral("update D01  set d0101 = translate(d0101,") + stray + QStringLiteral(", '') where D0107 in (select d0107 from D01 )"));
        // Copies five columns from each organisation's D03 row with the greatest D0301 into its
        // D01 row.
        run.Exec(QStringLiteral("update D01 set D0171 = D0304,D0174=D0334,D0177=D0371,D0178=D0394,D0179=D0397 from  (select D03.* from D03,(SELECT D0107,max(D0301) as D0301 FROM D03  group by d0107 ORDER BY D0107) b   where D03.D0107 = b.D0107 and D03.D0301 = b.D0301 order by D03.d0107) w where D01.D0107 = w.D0107"));
        // The second statement only reaches rows still blank after A0159A was copied, that is,
        // where A0159A was also blank or NULL.
        run.Exec(QStringLiteral("UPDATE A01 SET A0159 = A0159A  WHERE A0159 ='' OR A0159 IS NULL"));
        run.Exec(QStringLiteral("UPDATE A01 SET A0159 = '5'  WHERE A0159 ='' OR A0159 IS NULL"));
        run.Exec(QStringLiteral("UPDATE C03 SET C0300A = '1'  WHERE C0304 <> ''"));

        // Every row of an organisation's leadership team gets its own number, in the order of
        // the old numbers, also when one member holds two positions.
        progress.setText(QStringLiteral("正在处理班子成员的排序"));
        // ctid breaks ties between equal old numbers, so the old sort ids 1, 1, 3 become 1, 2, 3
        // within one D0107.
        run.Exec(QStringLiteral("UPDATE D30 SET SORTID = W.N FROM (SELECT ctid AS ROWID, ROW_NUMBER() OVER (PARTITION BY D0107 ORDER BY SORTID, ctid) AS N FROM D30) W WHERE D30.ctid = W.ROWID"));

        // Runs one extra query per matching C03 row to find the member's greatest C0328 among the
        // rows flagged c0300A = '1'.
        TAdoQuery dates = Sql::Open(db, QStringLiteral("SELECT  C03.C0300,C03.A0000,C03.C0328 FROM C03,A01 WHERE C0321 IN ('003','004','005') and C03.A0000=A01.A0000 AND A01.A0159 LIKE '6%' "));
        for (dates.first(); !dates.eof(); dates.next()) {
            TAdoQuery latest = Sql::Open(db, QStringLiteral("SELECT C0328 as A FROM C03 WHERE  c0300A='1'  and A0000 = :ID  ORDER BY A DESC LIMIT 1"),
                                         {{QStringLiteral("ID"), dates.value(QStringLiteral("A0000"))}});
            // A member with no flagged row is skipped. The stamps are compared as text, which
            // orders fixed-width digit stamps the way their times run.
            if (latest.isEmpty() || latest.value(QStringLiteral("A")).toString() <= dates.value(QStringLiteral("C0328")).toString())
                continue;
            // The row is stamped with the current local time as fourteen digits and found by its
            // C0300 key.
            run.Exec(QStringLiteral("update C03 set C0328 = :NOW where C0300 = :ID"),
                     {{QStringLiteral("NOW"), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))},
                      {QStringLiteral("ID"), dates.value(QStringLiteral("C0300"))}});
        }
        // Set only when no read failed; statement failures have already been collected.
        outcome.ranToEnd = true;
    } catch (const DatabaseError &error) {
        // A list that cannot be read ends the tidy; what ran stays applied.
        outcome.failures << error.text();
    }
    return outcome;
}

// The three wordings: a clean run; a tidy cut short (no count, even when failures were recorded);
// a full run with failures, where two failed statements show the count 2.
QString InfoTidyMessage(const TTidyOutcome &outcome)
{
    if (outcome.succeeded())
        return QStringLiteral("信息整理完成");
    if (!outcome.ranToEnd)
        return QStringLiteral("信息整理出错");
    return QStringLiteral("信息整理出错（%1 条语句执行失败）").arg(outcome.failures.size());
}

QString QuickTidyMessage(const TTidyOutcome &outcome)
{
    // The quick tidy's message carries no count of failures.
    return outcome.succeeded() ? QStringLiteral("快速信息整理完成") : QStringLiteral("快速信息整理出错");
}
