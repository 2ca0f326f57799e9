#pragma once

#include "packages/format/datafile/PackageInfo.h"
#include "packages/predecessor/PredecessorConversion.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProgressSink;
class IPrompter;

// The package types of the predecessor system a site receives: both are return packages.
inline constexpr char16_t kPredecessorReturnType[] = u"信息返还";
inline constexpr char16_t kPredecessorOrgReturnType[] = u"组织数据返还";

// Choosing a predecessor package (the list row of the window): the file must exist, its
// manifest must read, and its type must be one of the two return types. The message of a
// refusal is the window's own; it is also shown through the prompter.
struct TPredecessorChoice
{
    bool accepted = false;
    QString message;
    TPackageInfo info;
};
TPredecessorChoice ChoosePredecessorPackage(const QString &path, IPrompter &prompter);

// What a receive is told.
struct TPredecessorRequest
{
    QString packagePath;
    QString archiver = QStringLiteral("qzv.qzv"); // the archiver program (full path in tests)
    QString password;                              // empty: the installation's archive password
    bool checkOnly = false;                        // convert, then roll back
    QString userId;                                // whose organisation a "信息返还" sets
    int changeDegree = 10;                         // Part of the settings: when to tidy after
    int initRecordCount = 1000;
    QString photoFolder;                           // for the tidy
    bool tidy = true;
};

// How a receive went, step by step.
struct TPredecessorOutcome
{
    enum class Result { Done, Refused, Failed, Cancelled };
    Result result = Result::Failed;
    QString error;               // why it failed (also shown)
    TConversionResult conversion;
    int unmatchedLeaders = 0;    // entries left for the leadership matching
    QStringList steps;           // the follow-up steps run after the commit, in order
    QStringList failures;        // follow-up statements that failed, each with its step
    qint64 elapsedMs = 0;
    // What Finish needs from Receive.
    TPredecessorRequest request;
    TPackageInfo info;
    qint64 startedMs = 0;
    bool done() const { return result == Result::Done; }
};

// The receive of a predecessor package (the logic of TfrmImport). It runs in two halves with the
// leadership matching between them, because the matching asks the user:
//   Receive: refuse a database with organisations; unpack (the archiver's exit code and every
//     listed table's file checked, else "接收失败！" and nothing changed); in one transaction the
//     conversion and the receive record; after the commit the follow-up steps up to the
//     party positions. With checkOnly the transaction is rolled back and nothing follows.
//   Finish: the party positions of the matched leaders again, the leaders' order, the message
//     with the time taken, the tidy when the package is large, the login organisation.
// Each half runs on the connection given (a worker job's own); messages go to the prompter.
// Finish takes what Receive answered, so the two halves may run as two jobs.
class TPredecessorReceive
{
public:
    TPredecessorReceive(QSqlDatabase db, IPrompter &prompter, IProgressSink &progress);

    TPredecessorOutcome Receive(const TPredecessorRequest &request);
    TPredecessorOutcome Finish(const TPredecessorOutcome &received, const QStringList &matchedMembers);

    // "数据转换成功！用时 " with the time as h 小时 n 分 s 秒 (hours only from an hour on).
    static QString ElapsedMessage(qint64 elapsedMs);

private:
    QSqlDatabase m_db;
    IPrompter &m_prompter;
    IProgressSink &m_progress;
};

// The operation-log row of a receive that was attempted (a refusal before it writes none): a
// package operation "接收《Ashgrove》信息" on the package organisation, failed unless done.
// Answers the database error's text when the row could not be written, else an empty text.
QString WritePredecessorLog(const QString &connectionName, const QString &userId, const TPredecessorOutcome &outcome);
