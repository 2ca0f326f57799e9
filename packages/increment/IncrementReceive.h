#pragma once

#include "common/SqlQuery.h"
#include "packages/increment/ReceiveEnding.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IPrompter;
class IProgressSink;

// What the receive window knows of an incremental package (type "5") once it is unpacked.
struct TIncrementReceiveRequest
{
    QString workFolder;      // the unpacked package (info.xml, the record-set files, photo/, orglife/)
    QString packageOrgCode;  // orgcode of info.xml
    // IVERSION of info.xml. When given, the receive checks it against INCREMENTVERSION and
    // raises the counter by one in its own transaction; empty leaves the counter alone.
    QString packageVersion;
    QString photoRoot;       // the web application's photo folder
    // Runs every check and every statement, then rolls the transaction back instead of
    // committing and writes no file: the outcome says what a receive would have done.
    bool checkOnly = false;
};

// ok, cancelled, error and the files (photos and attachment folders) as TReceiveEnding.
struct TIncrementReceiveOutcome : TReceiveEnding
{
    QMap<QString, qint64> rowsDeleted;  // per table, the rows the change lists removed
    QMap<QString, qint64> rowsInserted; // per table, the rows of the package's files
};

// One SQL statement with its bound values; empty text means nothing to run.
struct TBoundStatement
{
    QString sql;
    Sql::Params params;
};

// The DELETE of one change entry for table T: O organisation code, F deletion flag ("1"), M
// member identifier, K dues month (C0421), S large-dues key (C2001); M, K and S may be empty.
TBoundStatement IncrementalDeleteStatement(const QString &table, const QString &orgCode,
                                           const QString &deleteFlag, const QString &memberId,
                                           const QString &duesKey, const QString &largeDuesKey);

// Receives an incremental package in one transaction: the deletions the change lists ask for,
// the rows of every table file, and (after the commit) the photos and the attachment folders
// of the records the package carries, each written under a temporary name and renamed into
// place. Change entries and rows of organisations outside the package organisation's subtree,
// and names that cannot be file names, refuse the package. Answers 1 after "接收成功", -1 after
// "接收失败" (or silently when cancelled); the outcome says why. Checked only, a receive that
// would succeed says nothing and answers 1; a refusal is said as in a real receive.
int ReceiveIncrementalPackage(const TIncrementReceiveRequest &request, const QSqlDatabase &db,
                              IProgressSink &progress, IPrompter &prompter,
                              TIncrementReceiveOutcome *outcome = nullptr);

// The version checks of the receive window for type "5", without changing anything: empty
// when the package follows the last one received, else the message to show.
QString CheckIncrementalVersion(const QSqlDatabase &db, const QString &packageOrgCode,
                                const QString &packageVersion, const QString &loginOrgCode);
