/*
 * Both commands build a TWorker on the shared connection and a THintFollower beside it, then run
 * the job through worker.run. The job's result is captured by reference into a local. The worker
 * lives in an inner block, so the cursor and hint are restored before the operation log is written
 * and the outcome is shown on the caller's prompter.
 */
#include "upkeep/gui/UpkeepActions.h"

#include "upkeep/InfoTidy.h"
#include "upkeep/InitDB.h"

#include "common/DatabaseError.h"
#include "common/HintLabel.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/uLogInsert.h"
#include "common/uPublic.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

namespace {

// Follows the job's hints on the main window's hint line while the worker runs.
class THintFollower
{
public:
    // The text connection uses the worker as its context, so it ends with the worker. The follower
    // is declared after the worker and therefore goes first, restoring the cursor and clearing the
    // hint.
    explicit THintFollower(TWorker &worker)
    {
        QObject::connect(&worker.progress(), &TForwardingProgressSink::textChanged, &worker, [](const QString &text) {
            // No hint label may exist; the hint is then skipped.
            if (IHintLabel *hint = HintLabel())
                hint->ShowHint(text);
        });
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THintFollower()
    {
        QApplication::restoreOverrideCursor();
        if (IHintLabel *hint = HintLabel())
            hint->ClearHint();
    }
};

// A log that cannot be written does not change the command's outcome; its error is only shown as
// text. The result code is 0 for success and 1 otherwise.
void WriteLog(const QString &userLog, const QString &action, bool ok, IPrompter &prompter)
{
    try {
        TLogInsert log(QString::fromLatin1(kSharedConnectionName));
        log.SetUser(userLog);
        log.WriteOperation(QStringLiteral("数据库管理"), action, QStringLiteral("数据库"), ok ? 0 : 1);
    } catch (const DatabaseError &error) {
        prompter.ShowText(QStringLiteral("操作日志无法写入：") + error.text());
    }
}

QString ProgramFolderOfSession()
{
    // Falls back to ProgramFolder() when the session has no AppPath.
    return Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
}

} // namespace

void RunInfoTidy(QWidget *, const QString &userLog, IPrompter &prompter)
{
    if (!prompter.AskConfirm(QStringLiteral("您确定要进行信息整理吗？")))
        return;
    TTidyOutcome outcome;
    {
        TWorker worker(prompter);
        worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
        THintFollower hints(worker);
        const QString photos = PhotoFolder();
        // The outcome is written through the reference; the job's return value reports success to
        // the worker.
        worker.run([&outcome, photos](TWorkContext &work) {
            outcome = InfoTidy(work.database(), photos, work.progress());
            return outcome.succeeded();
        });
    }
    WriteLog(userLog, QStringLiteral("信息整理"), outcome.succeeded(), prompter);
    prompter.ShowInfo(InfoTidyMessage(outcome));
}

void RunInitDB(QWidget *, const QString &userLog, IPrompter &prompter)
{
    // Stays Failed unless the job sets it, so a job that never assigns it is logged as a failure.
    TInitResult result = TInitResult::Failed;
    {
        TWorker worker(prompter);
        worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
        THintFollower hints(worker);
        const TInitRequest request{userLog, PhotoFolder(), ProgramFolderOfSession()};
        worker.run([&result, request](TWorkContext &work) {
            result = InitDB(work.database(), request, work.prompter());
            return result == TInitResult::Done;
        });
    }
    // Refused and Cancelled write no log row; only an attempt that reached the database is logged.
    if (result == TInitResult::Done || result == TInitResult::Failed)
        WriteLog(userLog, QStringLiteral("初始化"), result == TInitResult::Done, prompter);
    if (result == TInitResult::Done)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
