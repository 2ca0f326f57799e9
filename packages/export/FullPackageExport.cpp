/*
 * Runs one full-package export, from the request checks to the commit, and reports the result as a
 * TFullExportOutcome instead of throwing. run checks the request and builds the package in a
 * private working folder, inside one REPEATABLE READ transaction. It keeps one cursor per planned
 * table open over the whole subtree while walking the organisations in code order. It then packs
 * the folder beside its target under a hidden name, records the version, performs any transfer-out
 * removal, clears the change log, renames the file and commits. Every failure or cancel travels as
 * a Stop or DatabaseError to the one catch block at the end of run.
 */
#include "packages/export/FullPackageExport.h"

#include "common/UserPlaces.h"
#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureDBManager.h"
#include "packages/export/ExportNames.h"
#include "packages/export/ExportTables.h"
#include "packages/export/SubtreeRows.h"
#include "packages/export/TransferOut.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/archive/PackedEntries.h"
#include "packages/format/datafile/DataFileWriter.h"
#include "packages/format/datafile/QryXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The packer speaks through a prompter; the export gives its words back in the outcome, so the
// window or the command line says them once, with the export's own message around them.
class CapturingPrompter final : public IPrompter
{
public:
    // Only the last message is kept; ShowInfo and ShowText overwrite each other.
    void ShowInfo(const QString &text, const QString &) override { said = text; }
    // Any question from the packer is answered no.
    bool AskConfirm(const QString &, bool, const QString &) override { return false; }
    void ShowText(const QString &text) override { said = text; }
    QString said;
};

// The caller's sink, also answering cancelled() when the caller's own cancel function does, so
// that the packer, which polls only its sink, stops as well.
class CancelAwareSink final : public IProgressSink
{
public:
    CancelAwareSink(IProgressSink &inner, std::function<bool()> cancelled)
        : m_inner(inner), m_cancelled(std::move(cancelled))
    {
    }
    void setText(const QString &text) override { m_inner.setText(text); }
    void setRange(int minimum, int maximum) override { m_inner.setRange(minimum, maximum); }
    void setValue(int value) override { m_inner.setValue(value); }
    void processEvents() override { m_inner.processEvents(); }
    bool cancelled() const override
    {
        // Either source stops the run; a null function counts as never cancelled.
        return m_inner.cancelled() || (m_cancelled && m_cancelled());
    }

private:
    IProgressSink &m_inner;
    std::function<bool()> m_cancelled;
};

// Rows per FETCH of a table's cursor: large enough that round trips do not count, small
// enough that the blocks of all tables together stay a few megabytes.
constexpr int kBlockRows = 2000;
// The packer's level number: fastest.
constexpr int kPackLevel = 2;

// Thrown to leave run early: empty text becomes a cancel in the outcome, any other text becomes
// the error message.
struct Stop
{
    QString text; // empty: cancelled
};

// The transaction of the run: rolled back unless committed, also when the run ends early.
class RunTransaction
{
public:
    // Throws DatabaseError if the connection is not open or no transaction starts. m_open is set
    // only after the begin succeeds, so the destructor never rolls back a transaction it did not
    // start.
    explicit RunTransaction(QSqlDatabase db) : m_db(std::move(db))
    {
        Sql::RequireOpen(m_db);
        if (!m_db.transaction())
            throw DatabaseError(ErrorText(m_db.lastError()));
        m_open = true;
        // The first statement of the transaction, so the one snapshot covers everything read.
        Sql::Exec(m_db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    }
    ~RunTransaction()
    {
        // Runs on every exit that did not commit, including a Stop or DatabaseError thrown out of
        // run's try block.
        if (m_open)
            m_db.rollback();
    }
    void Commit()
    {
        if (!m_db.commit())
            throw DatabaseError(ErrorText(m_db.lastError()));
        // Cleared only after a successful commit, so a failed commit still ends in a rollback.
        m_open = false;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// A dot-prefixed name with a random 64-bit hex suffix, such as ".name.sue.9f3c01.part". The
// unfinished file stays out of normal listings, and two runs with the same base name do not share
// a file.
QString HiddenPartName(const QString &folder, const QString &baseName)
{
    return folder + QStringLiteral("/.") + baseName + QStringLiteral(".sue.")
        + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
}

} // namespace

struct FullPackageExporter::Run
{
    QSqlDatabase db;
    const TFullExportRequest &request;
    IProgressSink &progress;
    TFullExportOutcome outcome;

    // Events are pumped first so that a pending cancel click can register before cancelled() is
    // asked.
    void checkCancel() const
    {
        progress.processEvents();
        if (progress.cancelled())
            throw Stop{};
    }

    static void fail(const QString &text) { throw Stop{text}; }
};

FullPackageExporter::FullPackageExporter(QSqlDatabase db, TFullExportRequest request)
    : m_db(std::move(db)), m_request(std::move(request))
{
}

FullPackageExporter::~FullPackageExporter() = default;

TFullExportOutcome FullPackageExporter::run(IProgressSink &progress, std::function<bool()> cancelled)
{
    CancelAwareSink sink(progress, std::move(cancelled));
    // run refers to the request and the sink; its outcome fills in as the export proceeds and is
    // returned on every path.
    Run run{m_db, m_request, sink, {}};
    const TFullExportRequest &request = m_request;
    // This trimmed code is used everywhere below: in the name, the bound parameters and the
    // removal.
    const QString code = request.orgCode.trimmed();
    QString partPath;
    QString finalPath;
    try {
        // All request checks come before any folder, file or transaction exists, so failing here
        // leaves nothing behind.
        if (!ExportNames::IsFullPackageMode(request.mode))
            Run::fail(QStringLiteral("未知的数据包类型：") + QString(request.mode));
        if (request.outputFolder.isEmpty())
            Run::fail(QStringLiteral("请选择保存路径！"));
        if (request.orgName.isEmpty())
            Run::fail(QStringLiteral("当前库中没有数据！"));
        if (!ExportNames::IsFileSafeCode(code))
            Run::fail(QStringLiteral("组织代码不能用作文件夹名：") + code);
        const QFileInfo output(request.outputFolder);
        if (!output.isDir() || !output.isWritable())
            Run::fail(QStringLiteral("保存位置不存在或不可写：") + request.outputFolder);
        // Made absolute so that the part file and the final file are named in the same folder for
        // the rename.
        const QString outputFolder = output.absoluteFilePath();

        const QDateTime when = request.when.isValid() ? request.when : QDateTime::currentDateTime();
        const QString baseName = ExportNames::PackageBaseName(request.orgName, code, request.mode, when);
        const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
        if (!work)
            Run::fail(QStringLiteral("无法建立工作文件夹"));
        const QString packageFolder = work->path() + QChar(u'/') + baseName;
        if (!QDir().mkpath(packageFolder))
            Run::fail(QStringLiteral("无法建立文件夹：") + packageFolder);

        // Opened before the model is loaded and the plan is checked, so metadata, row counts and
        // rows all come from one snapshot.
        RunTransaction transaction(m_db);
        std::shared_ptr<const TOpenStructure> model = request.model;
        if (!model)
            model = TStructureDBManager(m_db).LoadStructure();
        const QList<TExportTable> plan = ExportTablePlan(*model, m_db);

        // Each organisation's data file goes from memory to a thread that deflates it while the
        // next organisation's rows are read; the packer joins the runs in at their places. The
        // working folder holds only the index and the photos.
        TPackedEntries dataFiles(work->path() + QStringLiteral("/data-files.run"), kPackLevel);
        QString startError;
        if (!dataFiles.Start(&startError))
            Run::fail(startError);
        TQryXml xml(true);
        xml.SetPath(packageFolder + QChar(u'/'), request.withPhotos ? request.photoRoot : QString());
        // Each organisation's data file goes to dataFiles in memory instead of onto disk; a
        // failure is prefixed and stops that organisation's save.
        xml.SetOrgSink([&dataFiles](const QStringList &relative, QByteArray bytes, QString *error) {
            if (dataFiles.Add(relative, std::move(bytes), error))
                return true;
            *error = QStringLiteral("数据包压缩失败：") + *error;
            return false;
        });
        xml.SetInfo(QStringLiteral("orgcode"), code);
        xml.SetInfo(QStringLiteral("orgname"), request.orgName);
        xml.SetInfo(QStringLiteral("outtime"), when.toString(QStringLiteral("yyyyMMdd")));
        xml.SetInfo(QStringLiteral("outtype"), QString(request.mode));
        xml.SetInfo(QStringLiteral("outphoto"), request.withPhotos ? QStringLiteral("1") : QStringLiteral("0"));

        const Sql::Params org{{QStringLiteral("C"), code}};
        TAdoQuery version =
            Sql::Open(m_db, QStringLiteral("select IVERSION from INCREMENTVERSION where D0107 = :C"), org);
        // A missing INCREMENTVERSION row means a first export: the package says 100, and the row
        // is inserted only after packing succeeds.
        const bool firstVersion = version.isEmpty();
        xml.SetInfo(QStringLiteral("IVERSION"),
                    firstVersion ? QStringLiteral("100")
                                 : QString::number(version.value(QStringLiteral("IVERSION")).toLongLong()));

        const Sql::Params subtree{{QStringLiteral("C"), code}, {QStringLiteral("BELOW"), Sql::BelowPattern(code)}};
        // Uses the same subtree filter and COLLATE "C" order as ExportSubtreeQuery, so this walk
        // meets organisations in the order the cursors deliver their rows.
        TAdoQuery orgs = Sql::Open(
            m_db,
            QStringLiteral(" SELECT D0101, D0107 FROM D01 WHERE D0107 = :C OR D0107 LIKE :BELOW "
                           " ORDER BY D0107 COLLATE \"C\" "),
            subtree);
        if (orgs.isEmpty())
            Run::fail(QStringLiteral("当前库中没有组织") + code);
        run.outcome.orgCount = orgs.recordCount();
        TAdoQuery members = Sql::Open(
            m_db,
            QStringLiteral("SELECT COUNT(*) AS N FROM A01 WHERE A01.A0160 IN "
                           "(SELECT D0107 FROM D01 WHERE D0107 = :C OR D0107 LIKE :BELOW)"),
            subtree);
        // Counts the members of the whole subtree; the count is written as "psncount" once the
        // rows are done.
        run.outcome.memberCount = members.value(QStringLiteral("N")).toLongLong();

        // One cursor per table for the whole subtree, all open side by side and read a block at
        // a time as the organisations are walked: a few statements instead of one per
        // organisation and table, and memory for one block of each table.
        std::vector<std::unique_ptr<SubtreeRows>> tables;
        tables.reserve(size_t(plan.size()));
        for (const TExportTable &table : plan) {
            run.checkCancel();
            try {
                // Cursors are named by position (export_rows_0, export_rows_1, ...), so each is
                // distinct within the transaction. Building one also reads its first block, and a
                // DatabaseError is reported with the table's name.
                tables.push_back(std::make_unique<SubtreeRows>(
                    m_db, QStringLiteral("export_rows_%1").arg(tables.size()), ExportSubtreeQuery(table),
                    subtree, kBlockRows));
            } catch (const DatabaseError &error) {
                Run::fail(table.name + QStringLiteral("：") + error.text());
            }
            // The structure is the cursor's columns without the leading organisation key.
            if (!xml.AddStructure(table.name, tables.back()->record()))
                Run::fail(xml.ErrorText());
        }

        sink.setRange(0, run.outcome.orgCount);
        int done = 0;
        for (orgs.first(); !orgs.eof(); orgs.next()) {
            const QString orgCode = orgs.value(QStringLiteral("D0107")).toString();
            const QString orgName = orgs.value(QStringLiteral("D0101")).toString();
            run.checkCancel();
            xml.AddOrg(orgCode, orgName);
            sink.setValue(++done);
            sink.setText(QStringLiteral("正在导出[") + orgName + QStringLiteral("]数据..."));
            // For every organisation the tables are visited in plan order. takeInto consumes only
            // the leading rows keyed to this organisation, and a negative result fails the write.
            for (qsizetype t = 0; t < plan.size(); ++t) {
                run.checkCancel();
                SubtreeRows &rows = *tables[size_t(t)];
                const bool written = xml.AddTableRows(plan[t].name, [&](DataFileWriter &out, QString *readError) {
                    return rows.takeInto(orgCode, out, readError) >= 0;
                });
                if (!written)
                    Run::fail(plan[t].name + QStringLiteral("：") + xml.ErrorText());
            }
            if (!xml.SaveOrg(QStringLiteral("data.xml")))
                Run::fail(xml.ErrorText());
        }
        // After the last organisation every cursor must be exhausted. A leftover row means the
        // cursor's order and the organisation list disagreed, so the export fails instead of
        // dropping the row.
        for (qsizetype t = 0; t < plan.size(); ++t) {
            QString error;
            if (!tables[size_t(t)]->allTaken(&error))
                Run::fail(plan[t].name + QStringLiteral("：") + error);
        }
        // Destroying the readers closes their cursors before the transaction goes on to its
        // writes.
        tables.clear();
        xml.SetInfo(QStringLiteral("psncount"), QString::number(run.outcome.memberCount));
        if (!xml.SaveInfo())
            Run::fail(xml.ErrorText());
        run.checkCancel();

        sink.setText(QStringLiteral("正在压缩数据包..."));
        CapturingPrompter packer;
        partPath = HiddenPartName(outputFolder, baseName);
        // Packs the folder and the deflated data runs into the hidden part file; packer collects
        // any message for the error text.
        if (!TFileCompress(packer, &sink).CompressFolder(packageFolder, dataFiles, partPath, true, ArchivePassword())) {
            QFile::remove(partPath);
            // A cancel during packing is reported as a cancel, not as a packing failure.
            if (sink.cancelled())
                throw Stop{};
            Run::fail(QStringLiteral("数据包压缩失败") + (packer.said.isEmpty() ? QString() : QStringLiteral("：") + packer.said));
        }
        if (!QFileInfo(partPath).isFile())
            Run::fail(QStringLiteral("数据包压缩失败：没有生成文件"));
        run.checkCancel();

        // Database writes start only once the package file exists, so every earlier failure needs
        // nothing undone but the rollback.
        if (firstVersion)
            Sql::Exec(m_db, QStringLiteral("insert into INCREMENTVERSION (D0107, IVERSION) values (:C, 100)"), org);
        if (request.mode == QLatin1Char(ExportNames::kTransferOut)) {
            // A failed removal does not stop the export: it is recorded in the outcome, and the
            // package and the cleared change log still go through.
            try {
                RemoveTransferredOrganisation(m_db, code, when.toString(QStringLiteral("yyyyMMdd")));
            } catch (const DatabaseError &error) {
                run.outcome.removalFailed = true;
                run.outcome.removalError = error.text();
            }
        }
        Sql::Exec(m_db, QStringLiteral("delete from increment"));

        finalPath = outputFolder + QChar(u'/') + baseName + QStringLiteral(".sue");
        // partPath is cleared only after a successful rename, so the cleanup below still removes a
        // part file left by a failed rename.
        if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
            Run::fail(QStringLiteral("无法保存数据包：") + finalPath);
        partPath.clear();
        // If the commit fails, the renamed package is deleted, because the rollback undoes the
        // version row and the change-log clearing it depended on.
        try {
            transaction.Commit();
        } catch (...) {
            QFile::remove(finalPath);
            throw;
        }
        run.outcome.ok = true;
        run.outcome.packagePath = finalPath;
    } catch (const Stop &stop) {
        run.outcome.cancelled = stop.text.isEmpty();
        run.outcome.errorText = stop.text;
    } catch (const DatabaseError &error) {
        run.outcome.errorText = error.text();
    } catch (const std::exception &error) {
        run.outcome.errorText = QString::fromLocal8Bit(error.what());
    }
    if (!partPath.isEmpty())
        QFile::remove(partPath);
    // A run that did not finish reports no path and no removal failure, even if the removal had
    // already failed before a later error.
    if (!run.outcome.ok) {
        run.outcome.packagePath.clear();
        run.outcome.removalFailed = false;
        run.outcome.removalError.clear();
    }
    return run.outcome;
}
