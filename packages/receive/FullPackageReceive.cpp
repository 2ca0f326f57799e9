#include "packages/receive/FullPackageReceive.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/ProgressSink.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/receive/BoundedQueue.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageChecks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMetaType>
#include <QSqlField>
#include <QSqlRecord>
#include <QScopeGuard>

#include <thread>

Q_LOGGING_CATEGORY(lcReceive, "marrowfield.receive")
// Where a receive's time goes, phase by phase; off unless asked for
// (QT_LOGGING_RULES="marrowfield.receive.timing.debug=true").
Q_LOGGING_CATEGORY(lcReceiveTiming, "marrowfield.receive.timing", QtWarningMsg)

namespace {

using namespace Qt::Literals::StringLiterals;

// A table's rows gather across organisations and go to the bulk insert in blocks of this many
// rows or characters, whichever comes first: few statements for many small organisations, and
// memory bounded by one block per table.
// Each statement costs the server a fixed share (parse, plan, the driver's savepoint), so
// blocks are large; a table's block takes at most 2 MB, 25 tables 50 MB.
constexpr int kRowsPerBlock = 10000;
constexpr qsizetype kCharsPerBlock = 1024 * 1024;
// How many characters of read rows may wait for the writer: enough for the reading thread to
// stay a few blocks ahead, little against the memory goal.
constexpr qsizetype kCharsAhead = 4 * kCharsPerBlock;

// The subtree condition on a code column, with :O and :BELOW bound.
QString Below(const QString &column)
{
    return u"("_s + column + u" = :O OR "_s + column + u" LIKE :BELOW)"_s;
}

bool Begins(const QString &table, QStringView prefix)
{
    return table.startsWith(prefix, Qt::CaseInsensitive);
}

bool IsOneOf(const QString &table, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (table.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Tables whose member rows DealOldPersonData settles rather than DelOldDate.
bool IsMemberSubTable(const QString &t)
{
    return Begins(t, u"A") || Begins(t, u"C") || IsOneOf(t, {u"MFAMILY", u"DV_STEP"}) || Begins(t, u"DV_INFO");
}

bool IsLifeTable(const QString &t)
{
    return IsOneOf(t, {u"FACTMEMBERS", u"SHOULDMEMBERS", u"DLIFEACCESSORIES"});
}

// Says how long each phase took, on the timing category.
class PhaseClock
{
public:
    PhaseClock() { m_timer.start(); }
    void lap(const char *phase) { qCDebug(lcReceiveTiming, "%s: %lld ms", phase, m_timer.restart()); }

private:
    QElapsedTimer m_timer;
};

const QString kLeaving = u"(A0159 LIKE '6%' or A0159 in ('11','21','31','41','51'))"_s;
const QString kOrdinary = u"(A0159 NOT LIKE '6%' and A0159 NOT IN ('11','21','31','41','51'))"_s;

} // namespace

TFullPackageReceive::TFullPackageReceive(const TChosenPackage &package, QSqlDatabase db,
                                         IProgressSink &progress)
    : m_package(package), m_reader(*package.Reader()), m_db(std::move(db)), m_progress(progress),
      m_org(package.OrgCode)
{
}

bool TFullPackageReceive::Upload() const
{
    return m_package.Type == QLatin1String("0");
}

QString TFullPackageReceive::TempName(const QString &table) const
{
    return table + m_package.TempSuffix.toUpper();
}

int TFullPackageReceive::Exec(const QString &sql, const QString &countAs)
{
    const int rows = sql.contains(u":BELOW"_s)
        ? Sql::Exec(m_db, sql, {{u"O"_s, Sql::Text(m_org)}, {u"BELOW"_s, Sql::BelowPattern(m_org)}})
        : Sql::Exec(m_db, sql);
    if (!countAs.isEmpty() && rows > 0)
        m_removed[countAs] += rows;
    return rows;
}

bool TFullPackageReceive::Cancelled()
{
    m_progress.processEvents();
    return m_progress.cancelled();
}

bool TFullPackageReceive::TempTableExists(const QString &name) const
{
    return m_temps.contains(name.toUpper());
}

void TFullPackageReceive::CreateTempTables()
{
    // Temporary tables live in the session's own schema: another receive, another program and a
    // permanent table of the same name are never touched, and the server drops them with the
    // session, also when the process is killed.
    const auto make = [this](const QString &name, const QString &definition) {
        Sql::Exec(m_db, u"DROP TABLE IF EXISTS pg_temp."_s + name);
        Sql::Exec(m_db, u"CREATE TEMPORARY TABLE "_s + name + definition);
        m_temps << name.toUpper();
    };
    make(u"A01_TMP1"_s, u" as select * from A01 where 1 = 2"_s);
    make(u"A01_TMP"_s, u" as select * from A01 where 1 = 2"_s);
    make(u"A01_TMP2"_s, u" (A0000 varchar(100))"_s);
    if (!Upload())
        return;
    for (const QString &table : m_tables) {
        const QString temp = TempName(table);
        if (!m_temps.contains(temp))
            make(temp, u" as select * from "_s + table + u" where 1 = 2"_s);
    }
}

void TFullPackageReceive::DropTempTables()
{
    for (const QString &temp : std::as_const(m_temps)) {
        try {
            Sql::Exec(m_db, u"DROP TABLE IF EXISTS pg_temp."_s + temp);
        } catch (const DatabaseError &error) {
            qCWarning(lcReceive) << "temporary table not dropped:" << temp << error.text();
        }
    }
    m_temps.clear();
}

void TFullPackageReceive::PrepareInsertTemplates()
{
    m_templates.clear();
    for (const QString &table : std::as_const(m_tables)) {
        Template t;
        t.Table = table;
        t.Target = table == u"A01"_s ? u"A01_TMP"_s : TempName(table);
        const QSqlRecord live = Sql::Open(m_db, u"SELECT * FROM "_s + table + u" WHERE 1 = 2"_s).record();
        if (!m_reader.OpenTable(m_reader.TableName(int(m_tables.indexOf(table)))))
            throw DatabaseError(u"数据包中的表【"_s + table + u"】无法读取。"_s);
        for (int f = 0; f < m_reader.FieldCount(); ++f) {
            const int column = live.indexOf(m_reader.Fields(f)->Name().trimmed());
            if (column < 0)
                continue; // the live table lacks it: it takes no part
            const QString name = live.fieldName(column).toUpper();
            if (t.Columns.contains(name))
                continue;
            if (!Sql::IsPlainIdentifier(name))
                throw DatabaseError(u"列名不正确："_s + name);
            const int type = live.field(column).metaType().id();
            t.NotText.append(type != QMetaType::QString && type != QMetaType::QChar);
            t.Fields.append(f);
            t.Columns.append(name);
            if (table == u"D01"_s && name == u"D0107"_s)
                t.CodeColumn = int(t.Columns.size()) - 1;
        }
        t.Pending = OdbcBulk::TextRows(int(t.Columns.size()));
        m_templates.append(t);
    }
    // A return deletes an organisation's old rows when its members have been read; reading
    // A01 first makes sure that deletion never meets rows this receive has just written.
    if (!Upload()) {
        std::stable_partition(m_templates.begin(), m_templates.end(),
                              [](const Template &t) { return t.Table == u"A01"_s; });
    }
}

void TFullPackageReceive::DelOldDate()
{
    for (const QString &t : std::as_const(m_tables)) {
        if (t == u"DLIFE"_s)
            continue;
        if (IsLifeTable(t))
            Exec(u"Delete FROM "_s + t + u" WHERE DLIFECODE IN ( SELECT distinct DLIFECODE FROM DLIFE WHERE "_s
                 + Below(u"D0107"_s) + u")"_s, t);
        else if (t == u"C04"_s)
            Exec(u"DELETE FROM C04 WHERE "_s + Below(u"D0107"_s), t);
        else if (t == u"A01"_s)
            Exec(u"DELETE FROM A01 WHERE "_s + Below(u"A0160"_s), t);
        else if (IsMemberSubTable(t))
            continue;
        else if (Begins(t, u"D"))
            Exec(u"DELETE FROM "_s + t + u" WHERE "_s + Below(u"D0107"_s), t);
        else
            Exec(u"DELETE FROM "_s + t + u" WHERE A0000 IN (SELECT A0000 FROM A01_TMP1 WHERE "_s + Below(u"A0160"_s)
                 + u") and A0000 not in (select a0000 from a01 where not "_s + Below(u"a01.a0160"_s) + u")"_s, t);
    }
    Exec(u"DELETE FROM DLIFE WHERE "_s + Below(u"D0107"_s), u"DLIFE"_s);
}

void TFullPackageReceive::DelOldRetrunDate()
{
    // Every organisation the package carries gives up its old rows before any of the package's
    // rows (A01 aside, which waits in A01_TMP) is written, so the deletion never meets a row
    // this receive has written. One statement per table covers all the organisations.
    const QString orgs = u"RECEIVE_ORGS"_s;
    Sql::Exec(m_db, u"DROP TABLE IF EXISTS pg_temp."_s + orgs);
    Sql::Exec(m_db, u"CREATE TEMPORARY TABLE "_s + orgs + u" (CODE varchar(100))"_s);
    m_temps << orgs;
    OdbcBulk::TextRows codes(1);
    for (int index = 0; index < m_reader.OrgCount(); ++index) {
        m_reader.SetOrgIndex(index);
        codes.append(m_reader.OrgCode());
    }
    QString error;
    if (!OdbcBulk::InsertRows(m_db, orgs, {u"CODE"_s}, codes, {true}, &error))
        throw DatabaseError(error);
    // The received members of those organisations, found once for every table instead of once
    // per table; with their count known the server deletes by a hash of them rather than
    // probing a table's index once per member.
    const QString members = u"RECEIVE_MEMBERS"_s;
    Sql::Exec(m_db, u"DROP TABLE IF EXISTS pg_temp."_s + members);
    Sql::Exec(m_db, u"CREATE TEMPORARY TABLE "_s + members + u" AS SELECT distinct A0000 FROM A01_TMP WHERE A0160 IN "
                        u"(SELECT CODE FROM "_s + orgs + u")"_s);
    m_temps << members;
    Sql::Exec(m_db, u"ANALYZE "_s + orgs);
    Sql::Exec(m_db, u"ANALYZE "_s + members);
    const QString inOrgs = u" IN (SELECT CODE FROM "_s + orgs + u")"_s;
    const auto run = [&](const QString &table, const QString &sql) {
        const int rows = Sql::Exec(m_db, sql);
        if (rows > 0)
            m_removed[table] += rows;
    };
    for (const QString &t : std::as_const(m_tables)) {
        if (t == u"DLIFE"_s)
            continue;
        if (IsLifeTable(t))
            run(t, u"Delete FROM "_s + t + u" WHERE DLIFECODE IN ( SELECT distinct DLIFECODE FROM DLIFE WHERE D0107"_s
                       + inOrgs + u")"_s);
        else if (t == u"C04"_s)
            run(t, u"DELETE FROM C04 WHERE D0107"_s + inOrgs);
        else if (t == u"A01"_s)
            run(t, u"DELETE FROM A01 WHERE A0160"_s + inOrgs);
        else if (IsMemberSubTable(t) || !Begins(t, u"D"))
            run(t, u"DELETE FROM "_s + t + u" WHERE A0000 IN (SELECT A0000 FROM "_s + members + u")"_s);
        else
            run(t, u"DELETE FROM "_s + t + u" WHERE D0107"_s + inOrgs);
    }
    run(u"DLIFE"_s, u"DELETE FROM DLIFE WHERE D0107"_s + inOrgs);
}

// What the reading thread hands to the writing one, in the order it was read: the start of an
// organisation, a block of a table's rows, a refusal of the package, or the end of the rows.
struct TFullPackageReceive::ReadPiece
{
    enum class Kind { Org, Rows, Failure, End };
    Kind kind = Kind::End;
    QString text;                  // Org: its name; Failure: the message
    int templateIndex = -1;        // Rows
    OdbcBulk::TextRows rows{0};    // Rows
    int org = -1;                  // the organisation being read when the piece was made

    static ReadPiece Org(const QString &name, int org) { return {Kind::Org, name, -1, OdbcBulk::TextRows(0), org}; }
    static ReadPiece Failure(const QString &error, int org)
    {
        return {Kind::Failure, error, -1, OdbcBulk::TextRows(0), org};
    }
};

bool TFullPackageReceive::Flush(const Template &t, const OdbcBulk::TextRows &rows)
{
    if (rows.isEmpty())
        return true;
    QString error;
    QElapsedTimer writing;
    writing.start();
    const bool written = OdbcBulk::InsertRows(m_db, t.Target, t.Columns, rows, t.NotText, &error);
    m_writeNs += writing.nsecsElapsed();
    m_writeNsByTable[t.Table] += writing.nsecsElapsed();
    if (!written) {
        m_error = u"表【"_s + t.Table + u"】的数据无法写入："_s + error;
        return false;
    }
    if (!Upload() && t.Table != u"A01"_s)
        m_added[t.Table] += rows.rowCount();
    return true;
}

// On the reading thread: touches only the package reader and the templates' pending rows, never
// the database connection or the progress sink. False when the rows cannot be received ('error'
// says why) or when the writer stopped taking them ('error' empty).
bool TFullPackageReceive::ReadTableRows(int index, int org, TBoundedQueue<ReadPiece> &queue, QString *error)
{
    Template &t = m_templates[index];
    if (t.Columns.isEmpty()) {
        // Nothing of the table can be written; rows of it cannot be received.
        m_reader.First();
        if (!m_reader.Eof()) {
            *error = u"表【"_s + t.Table + u"】的数据无法写入：没有列"_s;
            return false;
        }
        return true;
    }
    const bool family = t.Table == u"MFAMILY"_s;
    const qsizetype width = t.Columns.size();
    for (m_reader.First(); !m_reader.Eof(); m_reader.Next()) {
        for (qsizetype c = 0; c < width; ++c) {
            QStringView value = m_reader.Value(t.Fields.at(c)).trimmed();
            if (value.isEmpty() && family && t.NotText.at(c))
                value = u"0";
            t.Pending.append(value);
        }
        if (t.CodeColumn >= 0) {
            const QString code = t.Pending.value(t.Pending.rowCount() - 1, t.CodeColumn).toString();
            if (!IsWellFormedOrgCode(code) || !IsInSubtree(code, m_org)) {
                *error = u"数据包中的党组织编码【"_s + code + u"】不正确或不在【"_s + m_org + u"】之下，不能接收。"_s;
                return false;
            }
        }
        if (t.Pending.rowCount() >= kRowsPerBlock || t.Pending.chars() >= kCharsPerBlock) {
            const qsizetype weight = t.Pending.chars();
            ReadPiece piece{ReadPiece::Kind::Rows, {}, index, std::exchange(t.Pending, OdbcBulk::TextRows(int(width))),
                            org};
            if (!queue.put(std::move(piece), weight))
                return false;
        }
    }
    return true;
}

// On the reading thread: every organisation's rows of the chosen tables, gathered into blocks,
// then what is left of each table, then the end. The members (A01 alone) are read without
// walking the rest of each file: MalformedDataFile checks those files when it matters.
void TFullPackageReceive::ReadAhead(bool a01, TBoundedQueue<ReadPiece> &queue)
{
    const bool upload = Upload();
    const auto chosen = [&](const Template &t) { return upload || (t.Table == u"A01"_s) == a01; };
    const QString members = m_reader.TableName(int(m_tables.indexOf(u"A01"_s)));
    const int lastOrg = m_reader.OrgCount() - 1;
    int org = 0;
    try {
        QString error;
        for (; org <= lastOrg; ++org) {
            m_reader.SetOrgIndex(org);
            if (!queue.put(ReadPiece::Org(m_reader.OrgName(), org), 0))
                return;
            // No table is current while the file opens, so opening it loads no rows of the
            // previous organisation's last table.
            m_reader.CloseTable();
            const bool opened = a01 && !upload ? m_reader.OpenOrgAt(u"data.xml"_s, members)
                                               : m_reader.OpenOrg(u"data.xml"_s);
            if (!opened && QFile::exists(m_reader.OrgFolder() + u"data.xml"_s)) {
                queue.put(ReadPiece::Failure(u"数据文件格式不正确："_s + m_reader.OrgCode(), org), 0);
                return;
            }
            for (int i = 0; i < int(m_templates.size()); ++i) {
                const Template &t = m_templates.at(i);
                if (!chosen(t) || !m_reader.OpenTable(m_reader.TableName(int(m_tables.indexOf(t.Table)))))
                    continue;
                if (!ReadTableRows(i, org, queue, &error)) {
                    if (!error.isEmpty())
                        queue.put(ReadPiece::Failure(error, org), 0);
                    return;
                }
            }
        }
        org = lastOrg;
        for (int i = 0; i < int(m_templates.size()); ++i) {
            Template &t = m_templates[i];
            if (!chosen(t) || t.Pending.isEmpty())
                continue;
            const qsizetype weight = t.Pending.chars();
            if (!queue.put({ReadPiece::Kind::Rows, {}, i, std::exchange(t.Pending, OdbcBulk::TextRows(t.Pending.columns())),
                            lastOrg},
                           weight))
                return;
        }
        queue.put({}, 0);
    } catch (const std::exception &failure) {
        queue.put(ReadPiece::Failure(u"数据包读取失败："_s + QString::fromLocal8Bit(failure.what()), org), 0);
    }
}

QString TFullPackageReceive::MalformedDataFile(int lastOrg)
{
    for (int org = 0; org <= lastOrg && org < m_reader.OrgCount(); ++org) {
        m_reader.SetOrgIndex(org);
        m_reader.CloseTable();
        if (!m_reader.OpenOrg(u"data.xml"_s) && QFile::exists(m_reader.OrgFolder() + u"data.xml"_s))
            return u"数据文件格式不正确："_s + m_reader.OrgCode();
    }
    return {};
}

TReceiveOutcome TFullPackageReceive::ReadOrganisations(bool a01, bool steps)
{
    // A thread reads and decodes the data files while this one waits for the server to write
    // the previous block; the pieces arrive in reading order, so the statements, the progress
    // steps and the cancel checks come in the order a single thread would give them.
    TBoundedQueue<ReadPiece> queue(kCharsAhead);
    std::thread reading([&] { ReadAhead(a01, queue); });
    const auto joined = qScopeGuard([&] {
        queue.stop();
        reading.join();
    });
    for (;;) {
        ReadPiece piece = queue.take();
        switch (piece.kind) {
        case ReadPiece::Kind::Org:
            if (steps) {
                m_progress.setValue(++m_step);
                m_progress.setText(u"正在导入组织["_s + piece.text + u"]..."_s);
            }
            if (Cancelled())
                return TReceiveOutcome::Cancelled;
            break;
        case ReadPiece::Kind::Rows:
            if (!Flush(m_templates.at(piece.templateIndex), piece.rows)) {
                m_failedOrg = piece.org;
                return TReceiveOutcome::Failed;
            }
            break;
        case ReadPiece::Kind::Failure:
            m_error = piece.text;
            m_failedOrg = piece.org;
            return TReceiveOutcome::Failed;
        case ReadPiece::Kind::End:
            return TReceiveOutcome::Done;
        }
    }
}

void TFullPackageReceive::AfterTableRows()
{
    // What the text does after each organisation's rows of a table is done once after the
    // last: the GUID fill and the duplicate removal give the same rows either way, and once
    // keeps the cost linear in the package's rows.
    if (m_tables.contains(u"C03"_s))
        Sql::Exec(m_db, u"update "_s + (Upload() ? TempName(u"C03"_s) : u"C03"_s)
                            + u" set C0300 =  sys_guid() where C0300 ='' or C0300 is null"_s);
    if (m_tables.contains(u"A08"_s))
        Sql::Exec(m_db, u"update "_s + (Upload() ? TempName(u"A08"_s) : u"A08"_s)
                            + u" set guid =  sys_guid() where guid ='' or guid is null"_s);
    for (const QString &t : std::as_const(m_tables))
        RemoveDuplicateRows(t);
}

void TFullPackageReceive::RemoveDuplicateRows(const QString &t)
{
    if (m_package.TempSuffix.isEmpty() || !IsOneOf(t, {u"A98", u"A02", u"A08", u"A06", u"C06", u"A14"}))
        return;
    const QString temp = TempName(t);
    if (!TempTableExists(temp) || !Sql::LiveColumnExists(m_db, t, u"GUID"_s))
        return;
    TAdoQuery count = Sql::Open(m_db, u"select count(*) as iCount from "_s + t);
    count.first();
    if (count.value(0).toLongLong() <= 1)
        return;
    const QString twice = temp + m_package.TempSuffix.toUpper();
    Sql::Exec(m_db, u"DROP TABLE IF EXISTS pg_temp."_s + twice);
    Sql::Exec(m_db, u"update "_s + temp + u" set guid=''"_s);
    Sql::Exec(m_db, u"create temporary table "_s + twice + u" as select distinct * from "_s + temp);
    Sql::Exec(m_db, u"update "_s + twice + u" set guid=sys_guid()"_s);
    Sql::Exec(m_db, u"delete from "_s + temp);
    Sql::Exec(m_db, u"insert into "_s + temp + u" select * from "_s + twice);
    Sql::Exec(m_db, u"drop table pg_temp."_s + twice);
}

void TFullPackageReceive::RenewGuids()
{
    // Only the temporary tables this package has, and only where they have the column.
    static const char16_t *const kTables[] = {u"D30", u"D05", u"D03", u"D16", u"FACTMEMBERS", u"SHOULDMEMBERS",
                                              u"A02", u"A06", u"A08", u"A14", u"A98", u"C06", u"C20"};
    for (const char16_t *table : kTables) {
        const QString t = QString::fromUtf16(table);
        if (!m_tables.contains(t) || !Sql::LiveColumnExists(m_db, t, u"GUID"_s))
            continue;
        Sql::Exec(m_db, u"update "_s + TempName(t) + u" set Guid =  sys_guid()"_s);
    }
}

void TFullPackageReceive::DealOldPersonData()
{
    const auto twoStatements = [this](const QString &t) {
        Exec(u"DELETE FROM "_s + t + u" WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE "_s + kOrdinary + u")"_s, t);
        Sql::Exec(m_db, u"DELETE FROM "_s + TempName(t) + u" WHERE A0000 IN (SELECT distinct A0000 FROM "_s + t
                            + u") AND A0000 IN (SELECT A0000 FROM A01_TMP WHERE "_s + kLeaving + u")"_s);
    };
    const bool hasC03 = m_tables.contains(u"C03"_s);
    for (const QString &t : std::as_const(m_tables)) {
        if (t == u"DLIFE"_s || IsLifeTable(t) || t == u"DV_SETTING"_s || t == u"A01"_s
            || (Begins(t, u"D") && !Begins(t, u"DV")))
            continue;
        if (t == u"C03"_s) {
            const QString keep = u"INSERT INTO C03_TMP  SELECT C03.*  FROM C03 LEFT JOIN C03_TMP ON C03.A0000 = C03_TMP.A0000"
                                 u"    LEFT JOIN A01 ON C03.A0000 = A01.A0000  WHERE A0159 ='66' AND C03.C0300 NOT IN "
                                 u"(SELECT C0300 FROM C03_TMP)"_s;
            qCDebug(lcReceive).noquote() << keep;
            Sql::Exec(m_db, keep);
            Sql::Exec(m_db, u" DELETE FROM C03_TMP WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE A0159 ='66') AND "
                            u"C0300 IN (SELECT C0300 FROM C03 WHERE C03.A0000 = C03_TMP.A0000) "_s);
        } else if (IsMemberSubTable(t)) {
            twoStatements(t);
        } else {
            twoStatements(t);
            continue;
        }
        if (hasC03)
            Sql::Exec(m_db, u"DELETE FROM C03_TMP WHERE C0300 IN (SELECT C0300 FROM C03)"_s);
    }
}

void TFullPackageReceive::MergeTempTables()
{
    for (const QString &t : std::as_const(m_tables)) {
        m_progress.setValue(++m_step);
        if (t == u"D01"_s)
            Sql::Exec(m_db, u"UPDATE "_s + TempName(t) + u" SET D0127 = SUBSTR(D0107, 1, LENGTH(D0107) - 4) "_s);
        const int rows = Sql::Exec(m_db, u" INSERT INTO "_s + t + u" SELECT distinct * FROM "_s + TempName(t));
        m_added[t] += rows;
    }
    Sql::Exec(m_db, u" UPDATE D01 SET D0127 = '' WHERE D0107 IN (  SELECT MIN(D0107) AS MN FROM D01 ) "_s);
}

void TFullPackageReceive::MergeReturn()
{
    m_added[u"A01"_s] += Sql::Exec(m_db, u"INSERT INTO A01 SELECT distinct  * FROM A01_TMP"_s);
    Sql::Exec(m_db, u" UPDATE D01 SET D0127 = '' WHERE D0107 IN (  SELECT MIN(D0107) AS MN FROM D01 ) "_s);
}

void TFullPackageReceive::ReadPhotoOrgs()
{
    m_photoOrgs.clear();
    if (m_package.OutPhoto == u"0"_s || !m_tables.contains(u"D01"_s))
        return;
    TAdoQuery rows = Sql::Open(m_db, u"SELECT D0107 FROM "_s + (Upload() ? TempName(u"D01"_s) : u"D01"_s)
                                         + u" WHERE "_s + Below(u"D0107"_s) + u" ORDER BY D0107"_s,
                               {{u"O"_s, Sql::Text(m_org)}, {u"BELOW"_s, Sql::BelowPattern(m_org)}});
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString code = rows.value(0).toString().trimmed();
        if (IsWellFormedOrgCode(code) && IsInSubtree(code, m_org))
            m_photoOrgs << code;
    }
}

TReceiveOutcome TFullPackageReceive::Run()
{
    const bool upload = Upload();
    const int orgCount = m_reader.OrgCount();
    m_tables.clear();
    for (int t = 0; t < m_reader.TableCount(); ++t)
        m_tables << m_reader.TableName(t).trimmed().toUpper();
    m_step = 0;
    m_progress.setText(u"正在导入数据..."_s);
    m_progress.setRange(0, upload ? orgCount + 15 : orgCount + 4);
    PhaseClock clock;
    const auto rowsLap = [&](const char *phase) {
        qCDebug(lcReceiveTiming, "  of which writing rows: %lld ms", m_writeNs / 1000000);
        for (auto table = m_writeNsByTable.cbegin(); table != m_writeNsByTable.cend(); ++table)
            qCDebug(lcReceiveTiming, "    %s: %lld ms", qPrintable(table.key()), table.value() / 1000000);
        m_writeNs = 0;
        m_writeNsByTable.clear();
        clock.lap(phase);
    };
    // The members pass reads A01 without checking the rest of each data file. A fault found
    // after it gives way to a malformed data file, as when every file was checked whole first:
    // of a package with several faults, the same one is reported.
    bool membersReadAhead = false;
    const auto failed = [&](int lastOrg) {
        const QString malformed = membersReadAhead ? MalformedDataFile(lastOrg) : QString();
        if (!malformed.isEmpty())
            m_error = malformed;
        return TReceiveOutcome::Failed;
    };
    try {
        for (const QString &table : std::as_const(m_tables)) {
            // The content checks ran at choosing; the catalogue is asked again here, inside the
            // transaction, so a table dropped meanwhile is not written blindly.
            if (!Sql::IsPlainIdentifier(table) || !Sql::LiveTableExists(m_db, table)) {
                m_error = u"数据包中的表【"_s + table + u"】在数据库中不存在。"_s;
                return TReceiveOutcome::Failed;
            }
        }
        // The merge's DISTINCT and the deletions' hashes hold a whole package's members: in
        // memory they take one pass, spilled to disk several.
        Sql::Exec(m_db, u"SET LOCAL work_mem = '64MB'"_s);
        CreateTempTables();
        PrepareInsertTemplates();
        m_progress.setValue(m_step += 2);
        clock.lap("temporary tables and insert templates");

        Sql::Exec(m_db, u" INSERT INTO A01_TMP1 SELECT A01.* FROM A01 WHERE "_s + Below(u"A01.A0160"_s),
                  {{u"O"_s, Sql::Text(m_org)}, {u"BELOW"_s, Sql::BelowPattern(m_org)}});
        clock.lap("old members kept aside");
        if (upload) {
            DelOldDate();
            clock.lap("old rows deleted");
        } else if (m_tables.contains(u"A01"_s)) {
            // A return reads every organisation's members first; their old rows then go at once.
            membersReadAhead = true;
            const TReceiveOutcome members = ReadOrganisations(true, false);
            if (members == TReceiveOutcome::Failed)
                return failed(m_failedOrg);
            if (members != TReceiveOutcome::Done)
                return members;
            m_failedOrg = orgCount - 1; // every later fault comes after all the files were read
            rowsLap("members read and written");
            DelOldRetrunDate();
            clock.lap("old rows deleted");
        }
        const TReceiveOutcome rows = ReadOrganisations(false, true);
        if (rows == TReceiveOutcome::Failed)
            return failed(orgCount - 1);
        if (rows != TReceiveOutcome::Done)
            return rows;
        rowsLap("rows read and written");
        AfterTableRows();
        clock.lap("identifiers filled and duplicates removed");
        if (upload) {
            RenewGuids();
            DealOldPersonData();
            clock.lap("identifiers renewed and old member rows settled");
        }
        m_progress.setValue(++m_step);
        m_progress.setText(u"正在进行最后的数据处理..."_s);
        if (Cancelled())
            return TReceiveOutcome::Cancelled;
        if (upload)
            MergeTempTables();
        else
            MergeReturn();
        clock.lap("merged");
        ReadPhotoOrgs();
        clock.lap("photo organisations read");
        m_progress.setValue(m_step = std::max(m_step, upload ? orgCount + 15 : orgCount + 4));
        return TReceiveOutcome::Done;
    } catch (const DatabaseError &error) {
        m_error = error.text();
        return failed(m_failedOrg);
    }
}
