#pragma once

#include "packages/receive/FullPackageReceive.h"
#include "packages/receive/ReceiveReport.h"

#include <QSqlDatabase>
#include <QString>

class IPrompter;
class IProgressSink;
class TChosenPackage;

struct TReceiveRequest
{
    QString LoginUserId;
    QString LoginOrgCode;
    QString PhotoRoot;      // the web application's photo folder; empty: photos are not copied
    bool CheckOnly = false; // run everything, report what it would do, change nothing
};

// The receive behind the window's OK button and `ledgerhall-cli receive-package`, for a package
// that TChosenPackage read. It checks the package again (the eight checks and its content),
// then runs the receive of its type in one transaction on 'db' (the worker's connection):
// the rows, the version row in INCREMENTVERSION and, for types "5" and "9", the receivers of
// PackageReceivers.h. Only after the commit are the photos copied and "操作成功,请您重新启动本系统！"
// said; a failure or cancel rolls everything back ("操作失败！" with the reason, "操作已取消！").
// The log row (数据包管理 / 信息接收) is written after the transaction ended, status 0 for a
// completed receive, 1 otherwise. A second receive while one runs is refused at once.
//
// With CheckOnly the receive runs to its end inside the transaction, 'report' is filled, and
// everything is rolled back: no log row, no photos, no message but a refusal.
class TPackageReceive
{
public:
    TPackageReceive(IPrompter &prompter, IProgressSink &progress) : m_prompter(prompter), m_progress(progress) {}

    TReceiveOutcome Run(const TChosenPackage &package, QSqlDatabase db, const TReceiveRequest &request,
                        TReceiveReport *report = nullptr);

    // The reason of the last failure or refusal (empty after success).
    QString ErrorText() const { return m_error; }

private:
    TReceiveOutcome RunOwnReceiver(const TChosenPackage &package, QSqlDatabase db, const TReceiveRequest &request,
                                   TReceiveReport *report);
    void WriteLog(const QSqlDatabase &db, const TChosenPackage &package, const TReceiveRequest &request,
                  bool completed);

    IPrompter &m_prompter;
    IProgressSink &m_progress;
    QString m_error;
};

// The message after a completed full receive.
QString ReceiveDoneText();
