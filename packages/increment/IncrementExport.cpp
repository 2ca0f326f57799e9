/*
 * Builds an incremental report package for one organisation and clears the change log it covers.
 * Inside one repeatable-read transaction, Run writes each change type's log rows to XML, an info
 * file carrying the version counter, the changed rows of each export table, and, when asked, the
 * photos and organisation-life attachments. It then packs the folder into a hidden file beside the
 * save folder. Only after that does it advance the counter, empty INCREMENT and commit, and only
 * then rename the archive to its .sue name. Failures are thrown as ExportFailure, Cancelled or
 * DatabaseError and caught in Run, which removes the partial archive and returns false before any
 * commit.
 */
#include "packages/increment/IncrementExport.h"

#include "common/UserPlaces.h"
#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "metadata/OpenStructure.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/format/recordset/RecordSet.h"
#include "packages/increment/IncrementQuery.h"
#include "packages/increment/IncrementTables.h"
#include "packages/increment/ReceivedFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Raised inside the export for a failure that is not the database's.
struct ExportFailure
{
    QString text;
};

// Thrown by the cancel check; it is caught on its own so that a cancel sets the error text without
// prompting the user.
struct Cancelled
{
};

// The column list of a table as the information-set structure gives it: stored items that are
// not the organisation's own, and that the live table has. Empty when the structure does not
// hold the table.
QString ExportColumns(const QSqlDatabase &db, const TOpenStructure &structure, const QString &table,
                      QString *businessType)
{
    // A table the structure lacks returns empty and leaves businessType untouched, and Run then
    // skips the table.
    const TDBTable *set = structure.FindTable(table);
    if (set == nullptr)
        return {};
    *businessType = set->Business() != nullptr ? set->Business()->BusinessType : QString();
    const QStringList live = IncrementQuery::LiveColumns(db, table);
    QStringList columns;
    for (int i = 0; i < set->FieldCount(); ++i) {
        const TDBField *field = set->Fields(i);
        if (IsSelfDefined(field->OwnerType) || field->IsComputed())
            continue;
        // Field names are upper-cased here, so a field matches only when LiveColumns gives that
        // name in upper case.
        if (!live.contains(field->FieldName.toUpper()))
            continue;
        // Each column is qualified with the table name as passed in, for example table A01 with
        // fields a0101 and a0104 giving "A01.A0101,A01.A0104".
        columns.append(table + u'.' + field->FieldName.toUpper());
    }
    return columns.join(u',');
}

// The change query of a table: the rows the change log names, each once.
QString ChangeQuery(const QString &table, const QString &businessType, const QString &cols)
{
    // The order of the tests decides the query: the organisation-life tables come before the D
    // business type, and A01, C04 and C20 before the general A and C case, so C04 of type C gets
    // its own fee query rather than the member query.
    const QString t = table.toUpper();
    if (t == u"FACTMEMBERS" || t == u"SHOULDMEMBERS" || t == u"DLIFEACCESSORIES")
        return QStringLiteral(" SELECT DISTINCT ") + cols + QStringLiteral(" FROM ") + t
            + QStringLiteral(" INNER JOIN DLIFE ON ") + t + QStringLiteral(".DLIFECODE = DLIFE.DLIFECODE ")
            + QStringLiteral(" LEFT JOIN  INCREMENT ON INCREMENT.D0107 = DLIFE.D0107 AND DLIFE.DLIFECODE = INCREMENT.DLIFECODE")
            + QStringLiteral(" WHERE INCREMENT.INCTYPE = 'life'");
    if (t == u"DLIFE")
        return QStringLiteral("select DISTINCT ") + cols + QStringLiteral(" from ") + t
            + QStringLiteral(" LEFT JOIN  INCREMENT ON ") + t
            + QStringLiteral(".D0107 = INCREMENT.D0107   AND DLIFE.DLIFECODE = INCREMENT.DLIFECODE  where INCREMENT.INCTYPE = 'life'");
    if (businessType.compare(u"D", Qt::CaseInsensitive) == 0)
        return QStringLiteral("select DISTINCT ") + cols + QStringLiteral(" from ") + t
            + QStringLiteral(" LEFT JOIN  INCREMENT ON ") + t
            + QStringLiteral(".D0107 = INCREMENT.D0107  where INCREMENT.INCTYPE = 'org'");
    if (t == u"A01")
        return QStringLiteral(" SELECT DISTINCT ") + cols + QStringLiteral(" FROM A01 ")
            + QStringLiteral(" LEFT JOIN  INCREMENT ON INCREMENT.A0000 = A01.A0000 and INCREMENT.D0107 = A01.A0160 ")
            + QStringLiteral(" WHERE INCREMENT.INCTYPE = 'member' ");
    if (t == u"C04")
        return QStringLiteral(" SELECT DISTINCT ") + cols + QStringLiteral(" FROM C04 ")
            + QStringLiteral(" LEFT JOIN  INCREMENT ON INCREMENT.D0107 = C04.D0107 AND INCREMENT.A0000 = C04.A0000 AND  INCREMENT.C0421 = C04.C0421 ")
            + QStringLiteral(" WHERE INCREMENT.INCTYPE = 'fee'");
    if (t == u"C20")
        return QStringLiteral(" SELECT DISTINCT ") + cols + QStringLiteral(" FROM C20 ")
            + QStringLiteral(" LEFT JOIN  INCREMENT ON INCREMENT.D0107 = C20.D0107 AND INCREMENT.A0000 = C20.A0000 AND  INCREMENT.C2001 = C20.C2001  ")
            + QStringLiteral(" WHERE INCREMENT.INCTYPE = 'spfee'");
    // The other member-related tables join through A01 and keep only members whose A0159 is one of
    // the listed codes and who have a member log entry.
    if (businessType.compare(u"A", Qt::CaseInsensitive) == 0 || businessType.compare(u"C", Qt::CaseInsensitive) == 0)
        return QStringLiteral(" SELECT DISTINCT ") + cols + QStringLiteral(" FROM ") + t
            + QStringLiteral(" INNER JOIN A01 ON ") + t + QStringLiteral(".A0000 = A01.A0000 ")
            + QStringLiteral(" LEFT JOIN  INCREMENT ON INCREMENT.D0107 = A01.A0160 AND INCREMENT.A0000 = A01.A0000 ")
            + QStringLiteral(" WHERE ( A0159 = '1' or A0159 = '2' or A0159 ='3' or A0159 = '4' or A0159 = '5' or A0159 ='8') and INCREMENT.INCTYPE = 'member' ");
    // An empty query makes Run skip the table, so no file is written for it.
    return {};
}

void SaveRecordSet(const RecordSet &rows, const QString &path)
{
    if (!rows.saveXml(path))
        throw ExportFailure{rows.errorString()};
}

void CopyInto(const QString &source, const QString &target)
{
    // QFile::copy refuses to overwrite an existing file, so the target is removed first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw ExportFailure{QStringLiteral("文件复制失败：%1").arg(source)};
}

// The changed photos ("pic" entries not marked deleted) whose files exist.
void CopyPhotos(const QSqlDatabase &db, const QString &photoFolder, const QString &packageFolder)
{
    QSqlQuery rows = IncrementQuery::Run(db, QStringLiteral(" select * from increment where increment.inctype ='pic' and deltag ='0' order by d0107"));
    const QString target = packageFolder + QStringLiteral("/photo");
    while (rows.next()) {
        const QString code = rows.value(QStringLiteral("D0107")).toString();
        const QString member = rows.value(QStringLiteral("A0000")).toString();
        const QString org = ReceivedFileNames::OrgPhotoFolder(photoFolder, code);
        const QString name = ReceivedFileNames::MemberPhotoName(member);
        // A code unusable as a file name fails the whole export rather than skipping the photo.
        if (org.isEmpty() || name.isEmpty())
            throw ExportFailure{QStringLiteral("照片的组织编码或人员编码不能用作文件名：%1 %2").arg(code, member)};
        const QString source = org + QStringLiteral("/MemberPic/") + name;
        // A logged photo without a file is skipped without a message.
        if (!QFileInfo(source).isFile())
            continue;
        // The photo folder is created only when the first existing photo is found, so a package
        // with no photos has no such folder.
        if (!QDir().mkpath(target))
            throw ExportFailure{QStringLiteral("不能创建文件夹：%1").arg(target)};
        CopyInto(source, target + u'/' + name);
    }
}

// The attachments of the changed organisation-life records: the same records whose
// attachment rows go into DLIFEACCESSORIES.xml, so the receiver replaces exactly their folders.
void CopyAttachments(const QSqlDatabase &db, const QString &photoFolder, const QString &packageFolder)
{
    // This is the same join as the DLIFEACCESSORIES change query, so the attachments copied match
    // the attachment rows in the package.
    QSqlQuery rows = IncrementQuery::Run(db, QStringLiteral(
        " SELECT DISTINCT DLIFEACCESSORIES.DLIFECODE, DLIFEACCESSORIES.ACCCODE, DLIFE.D0107 FROM DLIFEACCESSORIES "
        " INNER JOIN DLIFE ON DLIFEACCESSORIES.DLIFECODE = DLIFE.DLIFECODE "
        " LEFT JOIN  INCREMENT ON INCREMENT.D0107 = DLIFE.D0107 AND DLIFE.DLIFECODE = INCREMENT.DLIFECODE "
        " WHERE INCREMENT.INCTYPE = 'life'"));
    const QString target = packageFolder + QStringLiteral("/orglife");
    while (rows.next()) {
        const QString record = rows.value(0).toString();
        const QString attachment = rows.value(1).toString();
        const QString code = rows.value(2).toString();
        const QString org = ReceivedFileNames::OrgPhotoFolder(photoFolder, code);
        if (org.isEmpty() || !ReceivedFileNames::IsSafeName(record) || !ReceivedFileNames::IsSafeName(attachment))
            throw ExportFailure{QStringLiteral("组织生活附件的编码不能用作文件名：%1 %2").arg(record, attachment)};
        const QString source = org + QStringLiteral("/orglife/") + record + u'/' + attachment;
        if (!QFileInfo(source).isFile())
            continue;
        if (!QDir().mkpath(target))
            throw ExportFailure{QStringLiteral("不能创建文件夹：%1").arg(target)};
        CopyInto(source, target + u'/' + attachment);
    }
}

// The session's transactions at the repeatable-read level while the object lives; the
// server's default level again afterwards (the connection may be the program's shared one).
class RepeatableReadSession
{
public:
    explicit RepeatableReadSession(const QSqlDatabase &db)
        : m_db(db)
    {
        Sql::Exec(m_db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    }
    ~RepeatableReadSession()
    {
        try {
            Sql::Exec(m_db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        } catch (const DatabaseError &error) {
            // A destructor cannot fail the export that has already ended; the log says it.
            qWarning("increment export: the isolation level was not reset: %s", qPrintable(error.text()));
        }
    }
    RepeatableReadSession(const RepeatableReadSession &) = delete;
    RepeatableReadSession &operator=(const RepeatableReadSession &) = delete;

private:
    QSqlDatabase m_db;
};

// Reads the organisation's counter, making the row of a first export. Answers the version the
// package carries, which is also the value the counter moves on from.
int ReadVersion(const QSqlDatabase &db, const QString &orgCode)
{
    // Example: on a first export no row exists, so 100 is inserted and returned; the commit then
    // sets the counter to 101, and the next package carries 101.
    QSqlQuery row = IncrementQuery::Run(db, QStringLiteral("select IVERSION from INCREMENTVERSION where D0107 = :O"),
                                        {{QStringLiteral("O"), orgCode}});
    if (row.next())
        return row.value(0).toInt();
    Sql::Exec(db, QStringLiteral("insert into INCREMENTVERSION  values ( :O ,100)"), {{QStringLiteral("O"), orgCode}});
    return 100;
}

} // namespace

TIncrementExport::TIncrementExport(IPrompter &prompter, IProgressSink &progress)
    : m_prompter(prompter)
    , m_progress(progress)
{
}

QString TIncrementExport::PackageName(const QString &orgName, const QDateTime &when)
{
    return ReceivedFileNames::OrgNameForFile(orgName) + QStringLiteral("_增量上报")
        + when.toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// Returns the first problem found as user text, or an empty string when the request can go ahead.
QString TIncrementExport::CheckRequest(const TIncrementExportRequest &request)
{
    if (request.saveFolder.isEmpty())
        return QStringLiteral("请选择保存路径！");
    if (request.orgName.isEmpty())
        return QStringLiteral("当前库中没有数据！");
    return {};
}

// Keeps the text for the caller, shows it to the user and returns false so that Run can return
// fail(...).
bool TIncrementExport::fail(const QString &text)
{
    m_error = text;
    m_prompter.ShowInfo(text);
    return false;
}

bool TIncrementExport::Run(const TIncrementExportRequest &request, const QSqlDatabase &db,
                           const TOpenStructure &structure)
{
    // Cleared first so a failed run leaves no path or version from an earlier success.
    m_packagePath.clear();
    m_version = 0;
    m_error.clear();
    const QString refused = CheckRequest(request);
    if (!refused.isEmpty())
        return fail(refused);
    if (!QFileInfo(request.saveFolder).isDir() && !QDir().mkpath(request.saveFolder))
        return fail(QStringLiteral("不能创建文件夹：%1").arg(request.saveFolder));

    // The package is assembled in a private temporary folder and never in the save folder itself.
    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work)
        return fail(QStringLiteral("不能创建临时文件夹"));
    const QString name = PackageName(request.orgName, request.now);
    const QString folder = work->path() + u'/' + name;
    const QString finalPath = QDir(request.saveFolder).absoluteFilePath(name + QStringLiteral(".sue"));
    QString partPath;
    // Lets the progress window handle events and turns a pressed cancel into a Cancelled throw,
    // which leaves the transaction uncommitted.
    const auto checkCancel = [this] {
        m_progress.processEvents();
        if (m_progress.cancelled())
            throw Cancelled{};
    };

    try {
        if (!QDir().mkpath(folder))
            throw ExportFailure{QStringLiteral("不能创建文件夹：%1").arg(folder)};
        // The whole export reads one snapshot, and the final DELETE of the change log reaches
        // only the entries in it. The level is set for the session before the transaction
        // begins: the ODBC driver runs each statement inside a savepoint of its own, where
        // SET TRANSACTION is refused.
        const RepeatableReadSession repeatableRead(db);
        // The transaction starts after the session level is set, so it reads at repeatable read.
        SqlTransaction transaction(db);

        // One XML file per change type is written even when that type has no entries.
        for (const QString &type : IncrementTables::ChangeTypes()) {
            RecordSet changes;
            IncrementQuery::Load(changes, db, QStringLiteral(" select * from increment WHERE inctype = :T"),
                                 {{QStringLiteral("T"), type}});
            SaveRecordSet(changes, folder + u'/' + type + QStringLiteral(".xml"));
        }

        TQryXml info(true);
        info.SetPath(folder + u'/', request.photoFolder);
        info.SetInfo(QStringLiteral("orgcode"), request.orgCode);
        info.SetInfo(QStringLiteral("orgname"), request.orgName);
        info.SetInfo(QStringLiteral("outtime"), request.now.toString(QStringLiteral("yyyyMMdd")));
        info.SetInfo(QStringLiteral("outtype"), QStringLiteral("5"));
        info.SetInfo(QStringLiteral("outphoto"), request.photos ? QStringLiteral("1") : QStringLiteral("0"));
        info.SetInfo(QStringLiteral("outorglife"), request.orglife ? QStringLiteral("1") : QStringLiteral("0"));
        // The version is read inside the transaction, so a first row inserted here is committed or
        // dropped with the rest.
        const int version = ReadVersion(db, request.orgCode);
        info.SetInfo(QStringLiteral("IVERSION"), QString::number(version));
        if (!info.SaveInfo())
            throw ExportFailure{info.ErrorText()};

        const auto &tables = IncrementTables::ExportTables();
        m_progress.setRange(0, static_cast<int>(tables.size()));
        int step = 0;
        for (const auto &table : tables) {
            // The step advances before the skip tests, so skipped tables still move the bar to its
            // end.
            m_progress.setValue(++step);
            if (table.orgLifeOnly && !request.orglife)
                continue;
            m_progress.setText(QStringLiteral("正在导出[") + table.label + QStringLiteral("]数据..."));
            checkCancel();
            QString businessType;
            const QString columns = ExportColumns(db, structure, table.table, &businessType);
            if (columns.isEmpty())
                continue;
            const QString sql = ChangeQuery(table.table, businessType, columns);
            if (sql.isEmpty())
                continue;
            RecordSet rows;
            IncrementQuery::Load(rows, db, sql);
            // An empty result writes no file for the table.
            if (rows.rowCount() > 0)
                SaveRecordSet(rows, folder + u'/' + table.table + QStringLiteral(".xml"));
        }
        if (request.photos)
            CopyPhotos(db, request.photoFolder, folder);
        if (request.orglife)
            CopyAttachments(db, request.photoFolder, folder);
        // This is the last cancel point before packing; after that only a failed pack checks for a
        // cancel.
        checkCancel();

        // The archive goes under a temporary name beside its place; PackArchive removes the
        // working folder whatever happens.
        {
            // The temporary file only reserves a unique hidden name beside the final place;
            // auto-removal is off, so it remains when the scope closes, and PackArchive writes
            // into it.
            QTemporaryFile part(QDir(request.saveFolder).absoluteFilePath(QStringLiteral(".") + name + QStringLiteral(".sue.part-XXXXXX")));
            if (!part.open())
                throw ExportFailure{QStringLiteral("不能写入文件夹：%1").arg(request.saveFolder)};
            part.setAutoRemove(false);
            partPath = part.fileName();
        }
        m_progress.setText(QStringLiteral("正在压缩数据包..."));
        const bool packed = PackArchive(folder, partPath, request.archivePassword, m_prompter, &m_progress);
        // A pack that failed or left an empty file checks for a cancel first, so a cancel during
        // packing is reported as cancelled and not as a failure.
        if (!packed || QFileInfo(partPath).size() <= 0) {
            checkCancel();
            throw ExportFailure{QStringLiteral("数据包压缩失败！")};
        }

        // The hook runs with the package already on disk but before the counter and log change.
        if (m_beforeCommit)
            m_beforeCommit();
        // The counter moves on and every INCREMENT row is deleted in the same transaction as the
        // reads, so both take effect only if the commit succeeds.
        Sql::Exec(db, QStringLiteral("update  INCREMENTVERSION  set  iversion= :V where D0107 = :O"),
                  {{QStringLiteral("V"), version + 1}, {QStringLiteral("O"), request.orgCode}});
        Sql::Exec(db, QStringLiteral("delete from increment"));
        transaction.Commit();
        // The version is recorded only after the commit has succeeded.
        m_version = version;
    } catch (const Cancelled &) {
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        m_error = QStringLiteral("已取消");
        return false;
    } catch (const ExportFailure &failure) {
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        return fail(failure.text);
    } catch (const DatabaseError &error) {
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        return fail(error.text());
    }

    // The rename comes after the commit; if it fails, the database is already committed and the
    // archive stays under its hidden name, which the message gives.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return fail(QStringLiteral("数据包已写为 %1，但不能改名为 %2").arg(partPath, finalPath));
    m_packagePath = finalPath;
    m_progress.setText(QStringLiteral("操作完成！"));
    m_prompter.ShowInfo(QStringLiteral("操作完成！"));
    return true;
}
