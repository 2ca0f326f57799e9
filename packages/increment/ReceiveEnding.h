#pragma once

#include "packages/increment/MemberMoves.h"

#include <QString>
#include <QStringList>

#include <functional>

class IPrompter;
class QSqlDatabase;
class TFilesAfterCommit;

// What every package receive that writes files after its commit tells its caller, whatever
// else its outcome holds.
struct TReceiveEnding
{
    bool ok = false;
    bool cancelled = false;
    QString error;               // why it failed
    QStringList filesNotWritten; // files or folders that could not be written after the commit
    QStringList filesWritten;    // files and folders written after the commit (checked only: that would be)
    QList<TMemberMove> membersMoved; // checked only: the members the receive would move
};

// What a receiver throws from inside its transaction: a refusal with the text to show, or the
// user's stop.
struct TReceiveRefusal
{
    QString text;
};

struct TReceiveCancelled
{
};

// Runs 'receive' in one transaction on 'db', committed unless only checking (a dry run also
// notes the members the receive would move). A refusal or a database error rolls back and
// lands in ending.error; a stop rolls back, sets ending.cancelled and answers false, and the
// receive then ends without a message.
bool ReceiveInTransaction(const QSqlDatabase &db, bool checkOnly, TReceiveEnding &ending,
                          const std::function<void()> &receive);

// The texts a receiver ends with when its rows are in.
struct TReceiveEndingTexts
{
    QString done;               // everything written
    QString doneButNotWritten;  // followed by the files that could not be written, one a line
};

// How a receive ends once its transaction is over (committed, or rolled back in a dry run or
// after the failure in ending.error). A failure clears the counts (clearCounts), says
// "接收失败" with the reason and answers -1. Otherwise the files are listed; a dry run stops
// there silently, a real receive writes them, says so and answers 1. A cancelled receive
// never gets here: it ends without a message.
int EndReceive(TReceiveEnding &ending, bool checkOnly, const TFilesAfterCommit &files,
               const TReceiveEndingTexts &texts, IPrompter &prompter,
               const std::function<void()> &clearCounts);
