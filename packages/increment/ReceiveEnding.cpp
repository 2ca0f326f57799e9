/*
 * Every receive ends in two calls, in this order. ReceiveInTransaction runs the receive and turns
 * whatever it throws into the ending; EndReceive then reads ending.error to choose between the
 * failure message and the file writes.
 */
#include "packages/increment/ReceiveEnding.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/SqlTransaction.h"
#include "packages/increment/FilesAfterCommit.h"

bool ReceiveInTransaction(const QSqlDatabase &db, bool checkOnly, TReceiveEnding &ending,
                          const std::function<void()> &receive)
{
    try {
        SqlTransaction transaction(db);
        const TMemberMoveWatch moves(db, checkOnly);
        receive();
        if (!checkOnly)
            transaction.Commit();
        // Read while the transaction object is still in scope, so in a dry run the receive's
        // changes are still visible to the comparison. A throw skips this line and leaves
        // membersMoved empty.
        ending.membersMoved = moves.Moves();
    } catch (const TReceiveCancelled &) {
        ending.cancelled = true;
        ending.error = QStringLiteral("已取消");
        // Only a stop answers false. A refusal or a database error answers true with ending.error
        // set, so the caller still goes on to EndReceive.
        return false;
    } catch (const TReceiveRefusal &refusal) {
        ending.error = refusal.text;
    } catch (const DatabaseError &error) {
        ending.error = error.text();
    }
    return true;
}

int EndReceive(TReceiveEnding &ending, bool checkOnly, const TFilesAfterCommit &files,
               const TReceiveEndingTexts &texts, IPrompter &prompter,
               const std::function<void()> &clearCounts)
{
    if (!ending.error.isEmpty()) {
        if (clearCounts)
            clearCounts();
        prompter.ShowInfo(QStringLiteral("接收失败\n") + ending.error);
        return -1;
    }
    // Filled in before the dry-run exit, so a checked receive still reports the files it would
    // write.
    ending.filesWritten = files.Targets();
    if (checkOnly) { // rolled back: nothing to write, nothing to say
        ending.ok = true;
        return 1;
    }
    // The database is committed; now the files, then the message.
    ending.filesNotWritten = files.Apply();
    ending.ok = true;
    if (!ending.filesNotWritten.isEmpty())
        prompter.ShowInfo(texts.doneButNotWritten + ending.filesNotWritten.join(u'\n'));
    else
        prompter.ShowInfo(texts.done);
    return 1;
}
