/*
 * Receives an unpacked collection package into the live tables. CollectReceiver first checks the
 * organisation outside any transaction. Its Run then executes inside ReceiveInTransaction: it
 * copies each table's XML rows into session temporary tables, refuses members outside the
 * organisation, drops members the database already knows, adjusts party-group rows and appends the
 * temporaries to the live tables. Refusal, cancellation and database failures leave Run as
 * TReceiveRefusal, TReceiveCancelled and DatabaseError exceptions. Photos are only queued in a
 * TFilesAfterCommit handed to EndReceive. Check must run first, because it sets the organisation
 * kind that ImportTable and DealPhoto read.
 */
#include "packages/collect/CollectReceive.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "packages/format/recordset/RecordSet.h"
#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/increment/FilesAfterCommit.h"
#include "packages/increment/IncrementQuery.h"
#include "packages/increment/ReceivedFileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString kPartyGroup = QStringLiteral("711");

// Example: A01 becomes A01_CJTMP. Every statement below reaches the copies through this suffix.
QString TmpTable(const QString &table)
{
    return table + QStringLiteral("_CJTMP");
}

class CollectReceiver
{
public:
    // The table list is fixed at construction from the variant. Run and every helper walk it in
    // the same order.
    CollectReceiver(const TCollectReceiveRequest &request, const QSqlDatabase &db, IProgressSink &progress,
                    TCollectReceiveOutcome &outcome)
        : m_request(request)
        , m_db(db)
        , m_progress(progress)
        , m_outcome(outcome)
        , m_tables(CollectionTables(request.variant))
    {
    }

    // The checks that need no transaction; the message when the package is refused.
    QString Check()
    {
        // The lookup runs even for an empty code; the empty code is refused right after.
        QSqlQuery org = IncrementQuery::Run(m_db, QStringLiteral("select D0121 from D01 where D0107 = :O"),
                                            {{QStringLiteral("O"), m_request.orgCode}});
        if (m_request.orgCode.isEmpty() || !org.next())
            return QStringLiteral("当前机构在库中不存在！");
        m_kind = org.value(0).toString().trimmed();
        // Only three kinds are accepted: 631, 632 and kPartyGroup. The kind is trimmed before
        // comparing.
        if (m_kind != u"631" && m_kind != u"632" && m_kind != kPartyGroup)
            return QStringLiteral("该上报功能只能接收 党支部、联合党支部或党小组 数据");
        return {};
    }

    // Every step writes to the temporaries. Nothing reaches the live tables until the ImportTable
    // loop, after the member checks and deletions have run on the copies.
    void Run()
    {
        BuildTmpTable();
        m_progress.setText(QStringLiteral("正在导入数据包数据..."));
        for (const QString &table : m_tables) {
            // Gives the interface a chance to cancel once per table in each pass.
            Step();
            DataImportTmp(table);
        }
        RequireOwnMembers();
        m_progress.setText(QStringLiteral("正在处理数据包数据..."));
        DealImportData();
        for (const QString &table : m_tables) {
            Step();
            ImportTable(table);
        }
        m_progress.setText(QStringLiteral("正在处理照片数据..."));
        DealPhoto();
        UnBuildTmpTable();
    }

    const TFilesAfterCommit &Files() const { return m_files; }

private:
    void Step()
    {
        m_progress.processEvents();
        if (m_progress.cancelled())
            throw TReceiveCancelled{};
    }

    // "where 1 = 2" copies only the column list and order. That order is what lets ImportTable
    // insert with select * and no column list.
    void BuildTmpTable()
    {
        for (const QString &table : m_tables) {
            // Temporary tables of this session: two receives side by side do not meet, and
            // nothing is left behind when the receive dies.
            Sql::Exec(m_db, QStringLiteral("CREATE TEMP TABLE ") + TmpTable(table)
                                + QStringLiteral(" ON COMMIT DROP as select * from ") + table + QStringLiteral(" where 1 = 2 "));
        }
    }

    void UnBuildTmpTable()
    {
        for (const QString &table : m_tables)
            Sql::Exec(m_db, QStringLiteral(" drop table  ") + TmpTable(table));
    }

    // The rows of T.xml, each column into the live column of the same name.
    void DataImportTmp(const QString &table)
    {
        // A table without its XML file is skipped, so its temporary stays empty and adds no rows.
        const QString path = m_request.workFolder + u'/' + table + QStringLiteral(".xml");
        if (!QFileInfo(path).isFile())
            return;
        RecordSet rows;
        if (!rows.loadXml(path))
            throw TReceiveRefusal{table + QStringLiteral(".xml: ") + rows.errorString()};
        const QStringList live = IncrementQuery::LiveColumns(m_db, table);
        QStringList columns;
        QList<int> fields;
        for (int f = 0; f < rows.fieldCount(); ++f) {
            // Field names are upper-cased before matching. Fields with no live column are dropped,
            // and a repeated name keeps only its first field.
            const QString name = rows.field(f).name.toUpper();
            if (live.contains(name) && !columns.contains(name)) {
                columns.append(name);
                fields.append(f);
            }
        }
        // No matching column or no rows means nothing to insert.
        if (columns.isEmpty() || rows.rowCount() == 0)
            return;
        QList<QStringList> texts;
        texts.reserve(rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList values;
            for (const int f : fields) {
                const QVariant value = rows.value(r, f);
                // Null stays a null string. Every other value is turned into text by its field
                // type for the bulk insert.
                values.append(value.isNull() ? QString() : RecordSetValueText::format(value, rows.field(f).type));
            }
            texts.append(std::move(values));
        }
        QString error;
        if (!OdbcBulk::InsertRows(m_db, TmpTable(table), columns, texts, &error))
            throw DatabaseError(table + QStringLiteral(": ") + error);
    }

    // The package carries the members of its own organisation (or of the groups below it).
    void RequireOwnMembers()
    {
        // Only the first stray member is reported. A member with no organisation code counts as
        // stray.
        QSqlQuery stray = IncrementQuery::Run(m_db, QStringLiteral("select A0000, A0160 from A01_CJTMP where A0160 is null or not (A0160 = :O or A0160 LIKE :BELOW)"),
                                              {{QStringLiteral("O"), m_request.orgCode},
                                               {QStringLiteral("BELOW"), Sql::BelowPattern(m_request.orgCode)}});
        if (stray.next())
            throw TReceiveRefusal{QStringLiteral("人员 %1 的组织 %2 不在数据包组织 %3 之下")
                                      .arg(stray.value(0).toString(), stray.value(1).toString(), m_request.orgCode)};
    }

    void DealImportData()
    {
        // A package member counts as known when an A01 row has the same a0101, a0107 and a0104.
        const QString known = QStringLiteral(" where a0000 in (select a.A0000 from A01_CJTMP a,A01 b where a.a0101 = b.a0101 and a.a0107 = b.a0107 and a.a0104 = b.a0104)");
        // The dependent tables are cleaned first. Their subquery reads A01_CJTMP, which still
        // holds the known members until the last delete.
        for (const QString &table : m_tables) {
            if (table != u"A01")
                Sql::Exec(m_db, QStringLiteral("delete from ") + TmpTable(table) + known);
        }
        // The rows removed from A01_CJTMP become membersSkipped.
        m_outcome.membersSkipped = Sql::Exec(m_db, QStringLiteral("delete from A01_CJTMP") + known);
    }

    void ImportTable(const QString &table)
    {
        const bool group = m_kind == kPartyGroup;
        const bool everyAdjustment = m_request.variant == TCollectVariant::ReceiveWindow;
        if (table == u"A01") {
            if (group) {
                // For a party group, the original code is first saved in A0160A. The last four
                // characters are then cut from A0160, for example 0010020003 becoming 001002.
                Sql::Exec(m_db, QStringLiteral("update A01_CJTMP  set A0160A = A0160"));
                Sql::Exec(m_db, QStringLiteral("update A01_CJTMP  set A0160 = LEFT(A0160,LENGTH(A0160)-4)"));
            }
            // The sort-number offset and the C-table adjustments run only in the ReceiveWindow
            // variant.
            if (everyAdjustment) {
                // Takes the organisation's highest sortid. Example: with 57 already used, package
                // numbers 1 to 3 become 58 to 60. With no numbered member, sortid is left
                // unchanged.
                QSqlQuery last = IncrementQuery::Run(m_db, QStringLiteral("select sortid from A01 where A0160 = :O  and sortid is not null order by sortid desc"),
                                                     {{QStringLiteral("O"), m_request.orgCode}});
                if (last.next())
                    Sql::Exec(m_db, QStringLiteral("update A01_CJTMP  set sortid = sortid + :OFFSET"),
                              {{QStringLiteral("OFFSET"), last.value(0).toLongLong()}});
            }
        } else if (group && everyAdjustment) {
            if (table == u"C02") {
                // Cuts four characters from non-empty codes in the same way as for A01. Then, for
                // C02 and C03, the matching name is filled from D01 by that shortened code.
                Sql::Exec(m_db, QStringLiteral("update c02_CJTMP set c0257 = LEFT(c0257,LENGTH(c0257)-4) where c0257 <>'' and c0257 is not null"));
                Sql::Exec(m_db, QStringLiteral("update c02_CJTMP set c0257a = d01.d0101 from d01 where c0257 =d01.d0107 and c0257 <>'' and c0257 is not null"));
            } else if (table == u"C01") {
                Sql::Exec(m_db, QStringLiteral("update c01_CJTMP set c0104 = LEFT(c0104,LENGTH(c0104)-4) where c0104 <>'' and c0104 is not null"));
            } else if (table == u"C03") {
                Sql::Exec(m_db, QStringLiteral("update c03_CJTMP set c0301 = LEFT(c0301,LENGTH(c0301)-4) where c0301 <>'' and c0301 is not null"));
                Sql::Exec(m_db, QStringLiteral("update c03_CJTMP set c0301a = d01.d0101 from d01 where c0301 =d01.d0107 and c0301 <>'' and c0301 is not null"));
            }
        }
        const int rows = Sql::Exec(m_db, QStringLiteral("insert into ") + table + QStringLiteral(" select * from ") + TmpTable(table));
        // Only positive row counts are added, so a table that received nothing gets no entry.
        if (rows > 0)
            m_outcome.rowsInserted[table] += rows;
        if (table == u"A01")
            m_outcome.membersReceived = rows;
    }

    // The package's picture tree goes below the organisation's MemberPic folder.
    void DealPhoto()
    {
        // Without a picture folder, no photos are queued.
        const QString source = m_request.workFolder + QStringLiteral("/picture");
        if (!QFileInfo(source).isDir())
            return;
        QString code = m_request.orgCode;
        // Matches the A01 move of a party group's members to the parent code, but only for
        // ReceiveWindow.
        if (m_kind == kPartyGroup && m_request.variant == TCollectVariant::ReceiveWindow)
            code.chop(4);
        const QString folder = ReceivedFileNames::OrgPhotoFolder(m_request.photoRoot, code);
        if (folder.isEmpty())
            throw TReceiveRefusal{QStringLiteral("组织编码不能用作文件夹名：%1").arg(code)};
        const QDir base(source);
        // Hidden files are included and symbolic links are not. The relative subfolder path is
        // kept below MemberPic.
        QDirIterator files(source, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Only records the copy; the file is written later by whatever processes m_files after
            // the commit.
            m_files.AddCopy(path, folder + QStringLiteral("/MemberPic/") + base.relativeFilePath(path));
        }
    }

    const TCollectReceiveRequest &m_request;
    QSqlDatabase m_db;
    IProgressSink &m_progress;
    TCollectReceiveOutcome &m_outcome;
    QStringList m_tables;
    QString m_kind;
    TFilesAfterCommit m_files;
};

} // namespace

QStringList CollectionTables(TCollectVariant variant)
{
    QStringList tables = {QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("A06"),
                          QStringLiteral("A08"), QStringLiteral("A14"), QStringLiteral("A98"),
                          QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03"),
                          QStringLiteral("C06")};
    // Only the ReceiveWindow variant adds C12 and C62, after the shared ten tables.
    if (variant == TCollectVariant::ReceiveWindow)
        tables << QStringLiteral("C12") << QStringLiteral("C62");
    return tables;
}

int ReceiveCollectionPackage(const TCollectReceiveRequest &request, const QSqlDatabase &db,
                             IProgressSink &progress, IPrompter &prompter,
                             TCollectReceiveOutcome *outcome)
{
    TCollectReceiveOutcome local;
    // Without a caller outcome, a local one collects the results. Either way it is reset first, so
    // stale counts never carry over.
    TCollectReceiveOutcome &result = outcome != nullptr ? *outcome : local;
    result = {};
    CollectReceiver receiver(request, db, progress, result);
    QString refused;
    // A database failure during Check is kept as the error rather than thrown. The transaction
    // below is then skipped, and EndReceive gets the error.
    try {
        refused = receiver.Check();
    } catch (const DatabaseError &error) {
        result.error = error.text();
    }
    // A refusal is shown at once and answers -1 without starting a transaction.
    if (!refused.isEmpty()) {
        result.error = refused;
        prompter.ShowInfo(refused);
        return -1;
    }
    if (result.error.isEmpty() && !ReceiveInTransaction(db, request.checkOnly, result, [&receiver] { receiver.Run(); }))
        return -1;
    return EndReceive(result, request.checkOnly, receiver.Files(),
                      {QStringLiteral("接收完成！"), QStringLiteral("接收完成！\n以下照片未能写入：\n")}, prompter,
                      [&result] {
                          result.membersReceived = 0;
                          result.membersSkipped = 0;
                          result.rowsInserted.clear();
                      });
}
