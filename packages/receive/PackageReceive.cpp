/*
 * Drives one package receive from the receive window or the command line. Run checks the package
 * again, then hands types other than "0" and "1" to the registered receivers through
 * RunOwnReceiver, and runs full packages itself inside one SqlTransaction. For a full package the
 * order is: lock, TFullPackageReceive::Run, the INCREMENTVERSION row, dropping the temporary
 * tables, commit, then the log row, the messages and the photo copy. m_error carries the reason
 * through these steps, so ErrorText and the prompts show the same text.
 */
#include "packages/receive/PackageReceive.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "common/uLogInsert.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageChecks.h"
#include "packages/receive/PackageReceivers.h"
#include "packages/receive/ReceivePhotos.h"

#include <QSet>

#include <algorithm>

namespace {

using namespace Qt::Literals::StringLiterals;

// Only types "0" and "1" are received here; every other type that passed the checks goes to
// RunOwnReceiver.
bool IsFullPackage(const QString &type)
{
    return type == u"0"_s || type == u"1"_s;
}

// TableEffectsOf takes QMap arguments, so the per-table counts are copied across from the
// receive's hashes.
QMap<QString, qint64> ByTable(const QHash<QString, qint64> &counts)
{
    QMap<QString, qint64> byTable;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byTable.insert(it.key(), it.value());
    return byTable;
}

QList<TTableEffect> Effects(const TFullPackageReceive &receive)
{
    return TableEffectsOf(ByTable(receive.Removed()), ByTable(receive.Added()));
}

} // namespace

QString ReceiveDoneText()
{
    return u"操作成功,请您重新启动本系统！"_s;
}

void TPackageReceive::WriteLog(const QSqlDatabase &db, const TChosenPackage &package,
                               const TReceiveRequest &request, bool completed)
{
    // A failed log insert is only shown to the user; it never changes the outcome, which is
    // settled by then. Status 0 means completed and 1 means anything else.
    try {
        TLogInsert log(db.connectionName());
        log.SetUser(request.LoginUserId);
        log.WritePackageOperation(u"信息接收"_s, package.OrgCode, QString(), QString(), completed ? 0 : 1);
    } catch (const DatabaseError &error) {
        m_prompter.ShowInfo(u"操作日志未能写入："_s + error.text());
    }
}

TReceiveOutcome TPackageReceive::RunOwnReceiver(const TChosenPackage &package, QSqlDatabase db,
                                                const TReceiveRequest &request, TReceiveReport *report)
{
    TPackageReceiveContext context;
    context.db = db;
    context.workFolder = package.WorkFolder();
    context.packageOrgCode = package.OrgCode;
    context.packageVersion = package.Version;
    context.loginOrgCode = request.LoginOrgCode;
    context.photoRoot = request.PhotoRoot;
    context.reader = package.Reader();
    context.prompter = &m_prompter;
    context.progress = &m_progress;
    context.checkOnly = request.CheckOnly;
    context.report = report;
    const PackageReceivers &receivers = PackageReceivers::instance();
    // A type "5" package uses the incremental slot and any other type uses the collection slot. An
    // empty slot is treated as NotAvailable without being called.
    const PackageReceivers::Receiver &receiver =
        package.Type == u"5"_s ? receivers.ReceiveIncrementalPackage : receivers.ReceiveCollectionPackage;
    const TReceiverResult result = receiver ? receiver(context) : TReceiverResult::NotAvailable;
    if (result == TReceiverResult::NotAvailable) {
        m_error = PackageTypeNotReceivableText();
        return TReceiveOutcome::Failed; // said by the receiver; nothing changed, nothing logged
    }
    // The receiver has said how it ended; only the log row is ours (a dry run leaves none).
    if (!request.CheckOnly)
        WriteLog(db, package, request, result == TReceiverResult::Done);
    // Failed is the answer for every result other than Done and Cancelled.
    return result == TReceiverResult::Done        ? TReceiveOutcome::Done
           : result == TReceiverResult::Cancelled ? TReceiveOutcome::Cancelled
                                                  : TReceiveOutcome::Failed;
}

TReceiveOutcome TPackageReceive::Run(const TChosenPackage &package, QSqlDatabase db,
                                     const TReceiveRequest &request, TReceiveReport *report)
{
    m_error.clear();
    // Each refusal records the reason, shows it and yields Failed, so every early exit reports in
    // the same way.
    const auto refuse = [this](const QString &message) {
        m_error = message;
        m_prompter.ShowInfo(message);
        return TReceiveOutcome::Failed;
    };
    try {
        QString message = PackageCheckMessage(package, db, request.LoginOrgCode);
        // The content check runs only when the type checks passed, so the first failing message is
        // the one returned.
        if (message.isEmpty())
            message = PackageContentMessage(package, db);
        if (!message.isEmpty())
            return refuse(message);
        // Skipped columns are recorded before the type dispatch, so they are reported for every
        // package type.
        if (report)
            report->SkippedColumns = SkippedColumns(package, db);
    } catch (const DatabaseError &error) {
        return refuse(error.text());
    }

    if (!IsFullPackage(package.Type))
        return RunOwnReceiver(package, db, request, report);

    // photoOrgs is kept outside the receive's scope because the photos are copied only after the
    // transaction has ended.
    TReceiveOutcome outcome = TReceiveOutcome::Failed;
    QStringList photoOrgs;
    try {
        // Commit is called only for a Done outcome without CheckOnly. Every other path, including
        // exceptions and the refusal on the lock, leaves the transaction uncommitted.
        SqlTransaction transaction(db);
        // One receive at a time: a second one is refused at once instead of waiting for the
        // first, and the lock ends with the transaction, however that ends.
        try {
            Sql::Exec(db, u"LOCK TABLE INCREMENTVERSION IN EXCLUSIVE MODE NOWAIT"_s);
        } catch (const DatabaseError &) {
            return refuse(u"另一个数据包正在接收，请等它结束后再试。"_s);
        }
        const TMemberMoveWatch moves(db, request.CheckOnly);

        const Sql::Params org{{u"ORG"_s, Sql::Text(package.OrgCode)}};
        {
            TFullPackageReceive receive(package, db, m_progress);
            outcome = receive.Run();
            m_error = receive.ErrorText();
            if (outcome == TReceiveOutcome::Done) {
                // The version row is replaced by a delete and an insert keyed by the package
                // organisation. An empty package version is stored as 10, so "12" stores 12 and ""
                // stores 10.
                Sql::Exec(db, u"delete from INCREMENTVERSION where D0107 = :ORG"_s, org);
                Sql::Exec(db, u"insert into INCREMENTVERSION  values (:ORG, :VERSION)"_s,
                          {{u"ORG"_s, Sql::Text(package.OrgCode)},
                           {u"VERSION"_s, package.Version.isEmpty() ? 10 : package.Version.toInt()}});
                // The photo organisations are read before the commit, while the receive's state is
                // still there.
                photoOrgs = receive.PhotoOrgCodes();
                if (report) {
                    report->Tables = Effects(receive);
                    if (request.CheckOnly)
                        report->Moves = moves.Moves();
                }
            }
            // The temporary tables are dropped inside the transaction whatever Run answered, as
            // long as nothing threw.
            receive.DropTempTables();
        }
        if (outcome == TReceiveOutcome::Done && !request.CheckOnly)
            transaction.Commit();
    } catch (const DatabaseError &error) {
        // A database error at any stage turns the outcome into Failed, with the error text as the
        // reason, and skips the commit.
        outcome = TReceiveOutcome::Failed;
        m_error = error.text();
    }

    if (request.CheckOnly)
        return outcome == TReceiveOutcome::Done ? outcome : (refuse(m_error), TReceiveOutcome::Failed);

    // The log row is written only after the transaction has ended, so it records the final
    // outcome.
    WriteLog(db, package, request, outcome == TReceiveOutcome::Done);
    if (outcome == TReceiveOutcome::Cancelled) {
        m_prompter.ShowInfo(u"操作已取消！"_s);
        return outcome;
    }
    if (outcome == TReceiveOutcome::Failed) {
        m_prompter.ShowInfo(m_error.isEmpty() ? u"操作失败！"_s : u"操作失败！\n"_s + m_error);
        return outcome;
    }
    {
        m_progress.setText(u"正在移动照片，请稍后..."_s);
        // Without a photo root the copy is skipped, and the note and message appear only when the
        // package actually names photo organisations.
        if (request.PhotoRoot.isEmpty()) {
            if (!photoOrgs.isEmpty() && report)
                report->Notes << u"未找到照片目录，照片没有复制。"_s;
            if (!photoOrgs.isEmpty())
                m_prompter.ShowInfo(u"未找到照片目录，照片没有复制。"_s);
        } else {
            // Photo failures are listed one per line and do not change the Done outcome, because
            // the data is already committed.
            const QStringList failures = CopyPackagePhotos(package.WorkFolder(), package.OrgCode, photoOrgs,
                                                           request.PhotoRoot);
            if (!failures.isEmpty())
                m_prompter.ShowInfo(u"以下照片未能复制：\n"_s + failures.join(u"\n"_s));
        }
        m_prompter.ShowInfo(ReceiveDoneText());
    }
    return outcome;
}
