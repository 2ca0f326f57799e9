#pragma once

#include "common/uPublic.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class IProgressSink;
class IPrompter;

// The backup the launcher offers once per logon after a successful login. It is the system
// tools' backup (backup/DBBackup.h): dumped, verified by a restore into a scratch database,
// written beside the target and renamed over the same day's file, so a failed dump or
// verification is reported and the earlier file of that day stays.

inline const QString kAutoBackupQuestion = QStringLiteral("是否进行自动备份？");

// The question, at most once per logon: false without asking when the mark of this logon is
// already there; otherwise the mark is made and the user's answer given.
bool AutoBackupWanted(IPrompter &prompter);

// "DataBak_" + date as yyyyMMdd + ".dwbf" in the automatic backup folder of the program
// folder (backup/BackupPlaces.h); empty when no such folder can be made.
QString AutoBackupFile(const QString &programFolder, const QDate &day);

// What the backup needs; settings and photo folder as the system tools' backup reads them.
struct TAutoBackupRequest
{
    TDatabaseConfig config;
    QString programFolder;
    QString photoFolder;
    QString archivePassword;
    QDate day;
};

// Runs the backup as a job (on the worker's connection 'db'); messages through the prompter,
// "信息备份完成" at the end. True when the day's file is in place.
bool RunAutoBackup(const TAutoBackupRequest &request, const QSqlDatabase &db, IPrompter &prompter,
                   IProgressSink &progress);
