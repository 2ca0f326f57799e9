
/*
 * Converts a predecessor package into this database by passing every listed table T through a
 * scratch copy T_TMP. Run first creates and loads every T_TMP; for A01, it clears the package
 * organisation's local rows before loading. It then removes local rows of members the package
 * brings, applies each table's rules and merges it into T, and ends with passes over the whole
 * database. Every statement goes through Exec, which binds the package organisation as ORG/BELOW.
 * A01_TMP, A02_TMP and D30_TMP outlive their merge because later rules and the leader matching
 * read them.
 */
#include "packages/predecessor/PredecessorConversion.h"

#include "packages/predecessor/PredecessorTables.h"
#include "packages/predecessor/PredecessorValues.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/format/recordset/RecordSet.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

// "column is O or lies below O" with the parameters ORG<n> and BELOW<n>.
QString Under(const QString &column, const QString &n = QString())
{
    // Example: Under("D0107") gives "(D0107 = :ORG OR D0107 LIKE :BELOW)", and Under("C03.C0323",
    // "2") uses :ORG2 and :BELOW2, so one statement can test two columns against the subtree.
    return u"(%1 = :ORG%2 OR %1 LIKE :BELOW%2)"_s.arg(column, n);
}

bool StartsWith(const QString &table, QChar letter)
{
    return table.startsWith(letter, Qt::CaseInsensitive);
}

bool IsNumericColumn(const QSqlField &field)
{
    // Only integer and floating types count. For text, dates and any other type, LoadRows binds
    // the converted value unchanged.
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The members below the package organisation, as a sub-select.
const QString kMembersUnder = u"A0000 IN (SELECT A0000 FROM A01 WHERE (A0160 = :ORG OR A0160 LIKE :BELOW))"_s;

} // namespace

TPredecessorConversion::TPredecessorConversion(QSqlDatabase db, TableFile tableFile, QString orgCode,
                                               IProgressSink &progress)
    : m_db(std::move(db)), m_tableFile(std::move(tableFile)), m_org(std::move(orgCode)), m_progress(progress)
{
}

int TPredecessorConversion::Exec(const QString &sql)
{
    return Exec(sql, {});
}

int TPredecessorConversion::Exec(const QString &sql, const Sql::Params &extra)
{
    // A statement may name the package organisation's subtree (ORG/BELOW, ORG2/BELOW2); only the
    // parameters its text names are bound.
    static const QRegularExpression placeholder(u":([A-Z][A-Z0-9_]*)"_s);
    // Extra parameters come first. Example: a statement built from Under(x) and Under(y, "2")
    // names ORG, BELOW, ORG2 and BELOW2, so all four are added, with ORG and ORG2 both holding
    // m_org. Other captured names, such as :A0000, must come in extra.
    Sql::Params params = extra;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(sql);
    QStringList named;
    while (it.hasNext())
        named.append(it.next().captured(1));
    for (const QString &n : {QString(), u"2"_s}) {
        if (named.contains(u"ORG"_s + n))
            params.append({u"ORG"_s + n, QVariant(m_org)});
        if (named.contains(u"BELOW"_s + n))
            params.append({u"BELOW"_s + n, Sql::BelowPattern(m_org)});
    }
    return Sql::Exec(m_db, sql, params);
}

TConversionResult TPredecessorConversion::Run(const QStringList &tables)
{
    // Reset so that a second Run on the same object starts from an empty result.
    m_result = {};
    {
        TAdoQuery count = Sql::Open(m_db, u"SELECT COUNT(A0000) AS COUNT FROM A01"_s);
        count.first();
        m_result.membersBefore = count.value(0).toInt();
    }
    // step counts finished tables for the progress sink. Cancellation is checked only before a
    // table starts.
    int step = 0;
    for (const QString &table : tables) {
        if (m_progress.cancelled()) {
            m_result.cancelled = true;
            return m_result;
        }
        m_progress.setText(u"正在转换信息集 "_s + table + u"..."_s);
        // ClearOldRows uses the freshly emptied A01_TMP as a scratch list and empties it again, so
        // it must run after A01_TMP is created and before its rows are loaded.
        RecreateTempTable(table);
        if (table == u"A01"_s)
            ClearOldRows(tables);
        LoadRows(table);
        Exec(u"analyse "_s + PredecessorTempTable(table));
        m_progress.setValue(++step);
    }
    // Example: D0107 '0010002' gets parent '001'; a three-character code gets GREATEST(-1, 0) = 0
    // and so an empty parent.
    if (tables.contains(u"D01"_s))
        // The root's code is shorter than a level: its parent is empty (the server refuses a
        // negative length).
        Exec(u"UPDATE D01_TMP SET D0127 = SUBSTR(D0107, 1, GREATEST(LENGTH(D0107) - 4, 0)) "_s);

    // Members the package brings replace the local rows of their tables, except that the
    // package's rows of a member who is an ordinary member here give way to the local ones.
    for (const QString &table : tables) {
        if (StartsWith(table, u'D') || !Sql::LiveColumnExists(m_db, table, u"A0000"_s))
            continue;
        const QString temp = PredecessorTempTable(table);
        // The order of the three deletes matters. First, local rows of members whose package
        // status is '1' to '5' go. Next, package rows of members whose local row survived with
        // status '1' to '5' go from the temp table. Last, local rows of every member still in
        // A01_TMP go. When the table is A01, the second delete removes those members from A01_TMP
        // itself. The third delete here, and in tables after A01 in the list, then leaves their
        // local rows alone.
        Exec(u"DELETE FROM "_s + table + u" WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE A01_TMP.A0159 IN ('1', '2', '3', '4', '5') )"_s);
        Exec(u"DELETE FROM "_s + temp + u" WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A01.A0159 IN ('1', '2', '3', '4', '5'))"_s);
        Exec(u"DELETE FROM "_s + table + u" WHERE A0000 IN (SELECT A0000 FROM A01_TMP)"_s);
    }

    // Every temp table is loaded by now, so the rules of any table may read A01_TMP or A02_TMP
    // whatever the list order.
    for (const QString &table : tables) {
        if (m_progress.cancelled()) {
            m_result.cancelled = true;
            return m_result;
        }
        ApplyRules(table);
        Merge(table);
    }
    // These passes work on the merged live tables and need every table merged first.
    AfterAllTables();
    PartyGroups();
    StatusFixes();
    Finish();
    return m_result;
}

void TPredecessorConversion::RecreateTempTable(const QString &table)
{
    const QString temp = PredecessorTempTable(table);
    // Dropping and recreating keeps the temp table's columns equal to the live table's; WHERE 1 =
    // 2 copies the structure with no rows.
    if (Sql::LiveTableExists(m_db, temp))
        Exec(u"DROP TABLE "_s + temp);
    Exec(u"CREATE TABLE "_s + temp + u" AS SELECT * FROM "_s + table + u" WHERE 1 = 2"_s);
    if ((StartsWith(table, u'A') || StartsWith(table, u'C')) && Sql::LiveColumnExists(m_db, table, u"A0000"_s))
        Exec(u"CREATE INDEX "_s + table + u"_TMP_INDEX_A0000 ON "_s + temp + u"(A0000) "_s);
}

// A01_TMP serves as a scratch list. Local members under the package organisation are copied into
// it, except those with a C03 row (joined to D01 on C0301) whose non-empty C0323 lies outside the
// subtree; their rows stay untouched.
void TPredecessorConversion::ClearOldRows(const QStringList &tables)
{
    // The local members of the package organisation who were not transferred to an
    // organisation outside it make way for the package's rows.
    Exec(u"INSERT INTO A01_TMP SELECT A01.* FROM A01 WHERE "_s + Under(u"A01.A0160"_s)
         + u" AND NOT EXISTS (SELECT 1 FROM C03 JOIN D01 ON C03.C0301 = D01.D0107 "
           "WHERE C03.A0000 = A01.A0000 AND C03.C0323 <> '' AND NOT "_s
         + Under(u"C03.C0323"_s, u"2"_s) + u")"_s);
    // cleared stops a table from being emptied twice, since D03, D30 and C04 are requested once
    // per listed table. A table missing from the database is skipped.
    QStringList cleared;
    const auto clear = [this, &cleared](const QString &table) {
        if (cleared.contains(table) || !Sql::LiveTableExists(m_db, table))
            return;
        cleared.append(table);
        if (StartsWith(table, u'D')) {
            if (Sql::LiveColumnExists(m_db, table, u"D0107"_s))
                Exec(u"DELETE FROM "_s + table + u" WHERE "_s + Under(u"D0107"_s));
        } else if (Sql::LiveColumnExists(m_db, table, u"A0000"_s)) {
            Exec(u"DELETE FROM "_s + table + u" WHERE A0000 IN (SELECT A0000 FROM A01_TMP)"_s);
        }
    };
    for (const QString &table : tables) {
        clear(table);
        // Any listed organisation table also clears D03 and D30; any other listed table clears
        // C04.
        if (StartsWith(table, u'D')) {
            clear(u"D03"_s);
            clear(u"D30"_s);
        } else {
            clear(u"C04"_s);
        }
    }
    // The scratch list is emptied so that LoadRows fills A01_TMP with package rows only.
    Exec(u"DELETE FROM A01_TMP"_s);
}

void TPredecessorConversion::LoadRows(const QString &table)
{
    const QString path = m_tableFile(table);
    if (path.isEmpty())
        return;
    RecordSet rows;
    if (!rows.loadXml(path))
        throw DatabaseError(u"数据包中的文件 "_s + table + u".xml 无法读取："_s + rows.errorString());
    const QSqlRecord live = m_db.record(table);
    QStringList columns;
    QStringList placeholders;
    QList<bool> numeric;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        // Names are written into the statement text. A column that is not a plain identifier, or
        // is absent from the live table, therefore aborts the whole conversion.
        const QString column = rows.field(i).name.trimmed().toUpper();
        const int liveIndex = live.indexOf(column);
        if (!Sql::IsPlainIdentifier(column) || liveIndex < 0)
            throw DatabaseError(u"数据包中的信息项 "_s + table + u"."_s + rows.field(i).name + u" 在数据库中不存在"_s);
        columns.append(column);
        placeholders.append(u"?"_s);
        numeric.append(IsNumericColumn(live.field(liveIndex)));
    }
    if (columns.isEmpty())
        return;
    QSqlQuery insert(m_db);
    const QString sql = u" INSERT INTO "_s + PredecessorTempTable(table) + u"( "_s + columns.join(u", "_s)
                        + u" ) VALUES( "_s + placeholders.join(u", "_s) + u")"_s;
    // The statement is prepared once and executed per row; column i of the file binds to position
    // i.
    if (!insert.prepare(sql))
        throw DatabaseError(ErrorText(insert.lastError()));
    for (rows.first(); !rows.eof(); rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            QVariant value = PredecessorValue(columns.at(i), rows.field(i).type, rows.value(i));
            // A text of the file for a numeric column of ours: an empty one is no value.
            if (numeric.at(i) && value.typeId() == QMetaType::QString)
                value = value.toString().isEmpty() ? QVariant() : QVariant(value.toString().toDouble());
            insert.bindValue(i, value);
        }
        if (!insert.exec())
            throw DatabaseError(u"数据包中的信息集 "_s + table + u" 无法写入："_s + ErrorText(insert.lastError()));
    }
}

void TPredecessorConversion::ApplyRules(const QString &table)
{
    static const QStringList newGuid{u"D03"_s, u"D05"_s, u"D16"_s, u"D30"_s, u"A02"_s, u"A06"_s,
                                     u"A08"_s, u"A14"_s, u"A98"_s, u"C06"_s, u"C20"_s};
    const QString temp = PredecessorTempTable(table);
    if (newGuid.contains(table))
        Exec(u" update "_s + temp + u" set Guid = sys_guid() "_s);
    if (table == u"A01"_s) {
        RulesA01();
    } else if (table == u"A02"_s) {
        RulesA02();
    } else if (table == u"C09"_s) {
        RulesC09();
    } else if (table == u"A14"_s) {
        // Dates come from A1407A. Eight characters are taken as they are, and six get '15'
        // appended ('201003' becomes '20100315'); other lengths leave A1407 as loaded.
        Exec(u" update A14_TMP set A1407 = A1407A  where length(A1407A) = 8"_s);
        Exec(u" update A14_TMP set A1407 = A1407A ||'15'  where length(A1407A) = 6"_s);
        Exec(u" delete from  A14_TMP where A1404 is null or A1404='' "_s);
    } else if (table == u"D05"_s) {
        Exec(u" delete from  D05_TMP where D0501 is null or D0501='' "_s);
    } else if (table == u"D01"_s) {
        RulesD01();
    } else if (table == u"C03"_s) {
        RulesC03();
    } else if (table == u"C62"_s) {
        // Rows with neither C6206 nor C6212 go; the A columns then record with 1 or 0 which of the
        // two is filled.
        Exec(u"DELETE FROM C62_TMP WHERE (C6206 IS NULL OR C6206 = '') AND (C6212 IS NULL OR C6212 = '')"_s);
        Exec(u"UPDATE C62_TMP SET C6212A = CASE WHEN C6212 IS NULL OR C6212 = '' THEN 0 ELSE 1 END"_s);
        Exec(u"UPDATE C62_TMP SET C6206A = CASE WHEN C6206 IS NULL OR C6206 = '' THEN 0 ELSE 1 END"_s);
    } else if (table == u"C12"_s) {
        Exec(u"DELETE FROM C12_TMP WHERE C1201 IS NULL OR C1201 = ''"_s);
        Exec(u"UPDATE C12_TMP SET C1201A = CASE WHEN C1201 IS NULL OR C1201 = '' THEN 0 ELSE 1 END"_s);
    } else if (table == u"A06"_s) {
        Exec(u" delete from  A06_TMP where A0624 ='' "_s);
    } else if (table == u"C06"_s) {
        Exec(u" delete from  C06_TMP where C0601 ='' and C0603 ='' "_s);
    } else if (table == u"D16"_s) {
        Exec(u" delete from  D16_TMP where (D1601A ='' or D1601A is null) and  (D1631 ='' or D1631 is null) "_s);
    } else if (table == u"D30"_s) {
        RulesD30();
    }
}

void TPredecessorConversion::Merge(const QString &table)
{
    const QString temp = PredecessorTempTable(table);
    // Entries without a member stay in D30_TMP, which Merge keeps for TLeaderMatching to offer.
    if (table == u"D30"_s) {
        // Only entries tied to a member: both conditions must hold.
        Exec(u"INSERT INTO D30 SELECT * FROM D30_TMP WHERE   D3004A <> '' AND  D3004A IS NOT NULL "_s);
    } else if (table == u"A02"_s) {
        // A02 rows whose A0215 begins with 'H' stay out of A02; RulesD30 turned them into D30
        // entries.
        Exec(u"INSERT INTO A02 SELECT * FROM A02_TMP WHERE A0215 NOT LIKE 'H%' "_s);
    } else {
        Exec(u"INSERT INTO "_s + table + u" SELECT * FROM "_s + temp);
    }
    if (table == u"A01"_s) {
        // receivedMembers is ordered by A0000, and DevelopmentSteps runs only after A01 itself is
        // merged.
        TAdoQuery members = Sql::Open(m_db, u"SELECT A0000 FROM A01_TMP ORDER BY A0000"_s);
        for (members.first(); !members.eof(); members.next())
            m_result.receivedMembers.append(members.value(0).toString());
        DevelopmentSteps();
    }
    // Only organisations inside the package subtree get a D03 row, with D0301 = 1 and a new GUID.
    if (table == u"D01"_s) {
        // One organisation term per received organisation.
        Exec(u"INSERT INTO D03(D0107,D0301,D0304,D0334,D0371,D0394,D0397,GUID) "
             "SELECT D0107,1,ISNULL(D0171,''),D0174,D0177,D0178,D0179,sys_guid() FROM D01_TMP WHERE "_s
             + Under(u"D0107"_s));
    }
    // A01_TMP and A02_TMP are read by later rules and dropped in Finish; D30_TMP stays for the
    // leader matching.
    if (table != u"A01"_s && table != u"A02"_s && table != u"D30"_s)
        Exec(u"DROP TABLE "_s + temp);
}

void TPredecessorConversion::RulesA01()
{
    Exec(u" update A01_TMP set A0193A = 0 "_s);
    Exec(u" update A01_TMP set A0107 = A0107A  where length(A0107A) = 8"_s);
    Exec(u" update A01_TMP set A0107 = A0107A ||'15'  where length(A0107A) = 6"_s);
    // SORTID numbers members within each A0160 by A0101, then A0000. Example: two members of one
    // organisation, 'B' and 'A', get 2 and 1.
    Exec(u"UPDATE A01_TMP SET SORTID = R.N FROM (SELECT A0000, ROW_NUMBER() OVER (PARTITION BY A0160 "
         "ORDER BY A0101, A0000) AS N FROM A01_TMP) R WHERE A01_TMP.A0000 = R.A0000"_s);
}

void TPredecessorConversion::RulesA02()
{
    Exec(u" DELETE FROM A02_TMP WHERE A0215 IS NULL OR A0215='' "_s);
    // Only 'H' rows keep A0203, which RulesD30 uses as the entry's organisation.
    Exec(u" UPDATE A02_TMP SET A0203=NULL  WHERE A0215 NOT LIKE 'H%' "_s);
    Exec(u"UPDATE A02_TMP SET A0201A = A0201  WHERE A0201A ='' or A0201A is null"_s);
}

void TPredecessorConversion::RulesC09()
{
    Exec(u"DELETE FROM C09_TMP WHERE C0921 IS NULL OR C0921 = ''"_s);
    Exec(u"UPDATE C09_TMP SET C0900A = sys_guid()"_s);
    // Rows whose C0921 starts with '2' move C0903 into C0903B and record the member's received
    // A0160 in C0903C; rows starting with '1' record it in C0903A.
    Exec(u"UPDATE C09_TMP SET C0903B = C0903, C0903 = '', C0903C = (SELECT A0160 FROM A01_TMP "
         "WHERE A01_TMP.A0000 = C09_TMP.A0000) WHERE C0921 LIKE '2%'"_s);
    Exec(u"UPDATE C09_TMP SET C0903A = (SELECT A0160 FROM A01_TMP WHERE A01_TMP.A0000 = C09_TMP.A0000) "
         "WHERE C0921 LIKE '1%'"_s);
    // Only rows with a date: both conditions must hold.
    Exec(u"UPDATE C09_TMP SET C0942 = C0904 || '000000' WHERE C0904 <>'' AND C0904 IS not NULL"_s);
}

void TPredecessorConversion::RulesD01()
{
    Exec(u" update   D01_TMP set  USEFUL ='0' "_s);
    Exec(u"UPDATE D01_TMP SET D0101 = REPLACE(REPLACE(D0101, CHR(13), ''), CHR(10), '')"_s);
}

void TPredecessorConversion::RulesC03()
{
    // New keys replace the package's before the rows below are copied, so each copy gets its own
    // sys_guid.
    Exec(u"UPDATE C03_TMP SET C0300 = sys_guid()"_s);
    Exec(u"UPDATE C03_TMP SET C0323A = (SELECT D0101 FROM D01 WHERE D01.D0107 = C03_TMP.C0323) "
         "WHERE (C0323A IS NULL OR C0323A = '') AND C0323 <> ''"_s);
    // Members transferred out and back in on the same day.
    TAdoQuery sameDay = Sql::Open(m_db, u"SELECT DISTINCT A0000 FROM C03_TMP WHERE C0317 <> '' AND C0304 = C0317 ORDER BY A0000"_s);
    for (sameDay.first(); !sameDay.eof(); sameDay.next())
        m_result.transferredBack.append(sameDay.value(0).toString());
    // A row with an outgoing date also stands for the member's going out.
    Exec(u"INSERT INTO C03_TMP(C0300,C0300A,C0317,C0321,C0327,C0327A,C0323,C0323A,A0000) "
         "SELECT sys_guid(),0,C0317,C0321,C0327,C0327A,C0323,C0323A,A0000 FROM C03_TMP WHERE C0317 <> ''"_s);
    // Received members of status '6' get an outgoing row dated '20101231', with C0321, C0327 and
    // C0327A empty, when their C03_TMP rows carry no outgoing date and their C0304 does not begin
    // with 2011.
    Exec(u"INSERT INTO C03_TMP(C0300,C0300A,C0317,C0321,C0327,C0327A,C0323,C0323A,A0000) "
         "SELECT sys_guid(),0,'20101231','','','',C03_TMP.C0323,C03_TMP.C0323A,A01_TMP.A0000 "
         "from A01_TMP left join C03_TMP on A01_TMP.a0000 = C03_TMP.a0000 where a0159 ='6'  and "
         "(C03_TMP.C0317 is null or C03_TMP.c0317 ='') and c0304  not like '2011%'"_s);
    // Added rows keep C0300A = 0. Every original row, NULL included, becomes 1 and then loses its
    // outgoing fields, which now live in the added rows.
    Exec(u" UPDATE C03_TMP SET C0300A = 1  WHERE C0300A <> 0 or C0300A is null"_s);
    Exec(u" UPDATE C03_TMP SET C0317='',C0321='',C0327='',C0327A=''  WHERE  C0300A =1 "_s);
    // Example: an outgoing row with C0317 '20100315' gets C0328 '20100315000000'; an incoming row
    // uses C0304 instead.
    Exec(u"UPDATE C03_TMP SET C0328 = CASE WHEN C0300A = 0 THEN C0317 ELSE C0304 END || '000000'"_s);
}

void TPredecessorConversion::RulesD30()
{
    Exec(u"DELETE FROM D30_TMP WHERE D3004 IS NULL OR D3004 = ''"_s);
    // Next, HAVING COUNT(*) = 1 returns no row unless exactly one A01_TMP member of the entry's
    // own organisation has that name. The EXISTS guard keeps the update from writing NULL into
    // D3004A in every other case.
    Exec(u" update D30_TMP set D0301 = 1 "_s);
    // The one received member of the entry's own organisation with that name.
    Exec(u"UPDATE D30_TMP SET D3004A = (SELECT MIN(A0000) FROM A01_TMP WHERE A01_TMP.A0101 = D30_TMP.D3004 "
         "AND A01_TMP.A0160 = D30_TMP.D0107 HAVING COUNT(*) = 1) WHERE EXISTS (SELECT 1 FROM A01_TMP "
         "WHERE A01_TMP.A0101 = D30_TMP.D3004 AND A01_TMP.A0160 = D30_TMP.D0107 HAVING COUNT(*) = 1)"_s);
    Exec(u"DELETE FROM D30_TMP WHERE D3004A <> '' AND D3004A NOT IN (SELECT A0000 FROM A01_TMP)"_s);
    // Entries still without a member: the namesakes of at least status '4' below the entry's
    // organisation; exactly one is taken, none drops the entry, several leave it for the matching.
    const QString namesakes =
        u"FROM A01_TMP WHERE A01_TMP.A0101 = D30_TMP.D3004 AND A01_TMP.A0159 >= '4' AND "
        "(A01_TMP.A0160 = D30_TMP.D0107 OR A01_TMP.A0160 LIKE REPLACE(REPLACE(REPLACE(D30_TMP.D0107, '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '.%')"_s;
    // In the namesake test, backslash, % and _ in the entry's code are escaped before '.%' is
    // appended, so they match only themselves. A0159 >= '4' compares text.
    const QString unmatched = u"(D3004A IS NULL OR D3004A = '')"_s;
    // Example: one namesake fills D3004A. Two leave it empty, and the delete below keeps that
    // entry because namesakes exist.
    Exec(u"UPDATE D30_TMP SET D3004A = (SELECT MIN(A0000) "_s + namesakes + u") WHERE "_s + unmatched
         + u" AND (SELECT COUNT(*) "_s + namesakes + u") = 1"_s);
    Exec(u"DELETE FROM D30_TMP WHERE "_s + unmatched + u" AND NOT EXISTS (SELECT 1 "_s + namesakes + u")"_s);
    // A02_TMP exists only when A02 was listed. Its 'H' rows replace D30 entries with the same
    // organisation, member and A0215, rebuilt from A02 and joined to A01_TMP for the name.
    if (Sql::LiveTableExists(m_db, u"A02_TMP"_s)) {
        Exec(u"DELETE FROM D30_TMP  WHERE (D0107,D3004A,D3007) IN (SELECT A0203,A0000,A0215 FROM A02_TMP WHERE  A0215 LIKE 'H%')"_s);
        Exec(u"INSERT INTO D30_TMP(GUID,D3004,D3004A,D3011,D3014,D3017,D3021,D0107,D3007,D0301) "
             "SELECT sys_guid(),A01_TMP.A0101,A02_TMP.A0000,A0217,A0221,A0243,A0265,A0203,A0215,1 "
             "FROM A02_TMP JOIN A01_TMP ON A01_TMP.A0000 = A02_TMP.A0000 "
             "WHERE A0215 LIKE 'H%' AND A0203 <> '' AND A0203 IS NOT NULL"_s);
    }
}

void TPredecessorConversion::DevelopmentSteps()
{
    // The highest development step of every received member in the party or on the way in.
    Exec(u"DELETE FROM Dv_Step WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE A0159 IN ('1','2','3','4','5'))"_s);
    // The delete comes first so the insert leaves one row per member. Status '1' gives MaxStep 1,
    // '2' gives 5, '3' gives 11, '4' gives 18 and '5' gives 19.
    Exec(u"INSERT INTO Dv_Step (A0000,MaxStep,UpdateTime) SELECT A0000, CASE A0159 WHEN '1' THEN 1 "
         "WHEN '2' THEN 5 WHEN '3' THEN 11 WHEN '4' THEN 18 ELSE 19 END, CURRENT_DATE FROM A01_TMP "
         "WHERE A0159 IN ('1','2','3','4','5')"_s);
}

void TPredecessorConversion::AfterAllTables()
{
    // The smallest D0107 of the whole D01 is taken as the root and gets an empty parent.
    Exec(u" UPDATE D01 SET D0127 = '' WHERE D0107 IN (  SELECT MIN(D0107) AS MN FROM D01 ) "_s);
    Exec(u"UPDATE D30 SET D0107A = (SELECT D0101 FROM D01 WHERE D01.D0107 = D30.D0107) "
         "WHERE D0107A IS NULL OR D0107A = ''"_s);
}

void TPredecessorConversion::PartyGroups()
{
    // A party group holds no members of its own: they belong to the branch above it, and the
    // group's code is kept beside.
    const QString group = u"(SELECT D0107 FROM D01 WHERE D0121 = '711')"_s;
    // Example: A0160 '00100020003' becomes '0010002'; a code of four characters or fewer becomes
    // empty.
    const QString parent = u"SUBSTR(%1, 1, GREATEST(LENGTH(%1) - 4, 0))"_s;
    // A0160A keeps the group's code, and only members under the package organisation move.
    Exec(u"UPDATE A01 SET A0160A = A0160, A0160 = "_s + parent.arg(u"A0160"_s) + u" WHERE A0160 IN "_s + group
         + u" AND "_s + Under(u"A0160"_s));
    // shorten moves the code to the parent for rows of members under the package organisation. It
    // then refreshes the name from D01 for each such row whose code is a known organisation; an
    // empty name skips that refresh.
    const auto shorten = [&](const QString &table, const QString &code, const QString &name) {
        Exec(u"UPDATE "_s + table + u" SET "_s + code + u" = "_s + parent.arg(code) + u" WHERE "_s + code
             + u" IN "_s + group + u" AND "_s + kMembersUnder);
        if (!name.isEmpty())
            Exec(u"UPDATE "_s + table + u" SET "_s + name + u" = (SELECT D0101 FROM D01 WHERE D01.D0107 = "_s
                 + table + u"."_s + code + u") WHERE "_s + code + u" IN (SELECT D0107 FROM D01) AND "_s + kMembersUnder);
    };
    shorten(u"C03"_s, u"C0323"_s, u"C0323A"_s);
    shorten(u"C03"_s, u"C0301"_s, u"C0301A"_s);
    shorten(u"C09"_s, u"C0903A"_s, u"C0903"_s);
    shorten(u"C09"_s, u"C0903C"_s, u"C0903B"_s);
    shorten(u"C01"_s, u"C0104"_s, QString());
    shorten(u"C02"_s, u"C0257"_s, u"C0257A"_s);
}

void TPredecessorConversion::StatusFixes()
{
    // Every status fix below is limited to members under the package organisation.
    const QString members = u" AND "_s + kMembersUnder;
    Exec(u"delete  from c03 where a0000 in (select a0000 from c09 where  c0921 like '2%') and c0328 like '%000000'"_s + members);
    Exec(u"UPDATE A01 SET A0159 = '8' WHERE A0159 IN ('4','5') AND A0000 IN (SELECT A0000 FROM C09 WHERE C0921 LIKE '1%')"_s + members);
    const QString leaving = u"UPDATE A01 SET A0159 = '%1' WHERE A0159 = '6' AND A0000 IN (SELECT A0000 FROM C02 WHERE C0231 IN (%2))"_s;
    // Each of these updates starts from A0159 = '6', so the first that matches wins. A member with
    // C0231 '261' and an outgoing C03 row ends as '61', not '64'.
    Exec(leaving.arg(u"61"_s, u"'261'"_s) + members);
    Exec(leaving.arg(u"62"_s, u"'211','212','213'"_s) + members);
    Exec(leaving.arg(u"63"_s, u"'231','232'"_s) + members);
    Exec(u"UPDATE A01 SET A0159 = '64' WHERE A0159 = '6' AND A0000 IN (SELECT A0000 FROM C03 WHERE C0317 <> '')"_s + members);
    // Members at '8' first get A0159A '4', then '5' when C02 has a C0217.
    Exec(u"UPDATE A01 SET A0159A = '4' WHERE A0159 = '8'"_s + members);
    Exec(u"UPDATE A01 SET A0159A = '5' WHERE A0159 = '8' AND A0000 IN (SELECT A0000 FROM C02 WHERE C0217 <> '')"_s + members);
    Exec(u"UPDATE A01 SET A0159A = A0159 WHERE A0159 IN ('1','2','3','4','5')"_s + members);
    Exec(u"UPDATE A01 SET A0159A = '5' WHERE (A0159A IS NULL OR A0159A = '') AND A0159 LIKE '6%'"_s + members);
    Exec(u"UPDATE C02 SET C0257A = (SELECT D0101 FROM D01 WHERE D01.D0107 = C02.C0257) "
         "WHERE (C0257A IS NULL OR C0257A = '') AND C0257 <> ''"_s + members);
}

void TPredecessorConversion::Finish()
{
    // The temporary tables of this database (the catalogue of the connection, whatever its name).
    for (const QString &temp : {u"A01_TMP"_s, u"A02_TMP"_s})
        if (Sql::LiveTableExists(m_db, temp))
            Exec(u"DROP TABLE "_s + temp);
    // This runs after StatusFixes, so '64' overrides the codes set there for these members, each
    // bound by A0000 without the subtree limit.
    for (const QString &member : std::as_const(m_result.transferredBack))
        Exec(u"UPDATE A01 SET A0159 = '64' WHERE A0000 = :A0000"_s, {{u"A0000"_s, QVariant(member)}});
}
