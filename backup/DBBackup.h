#pragma once

#include "backup/BackupVerify.h"
#include "common/uPublic.h"

#include <QSqlDatabase>
#include <QString>

class IProgressSink;
class IPrompter;

// What one backup needs: the connection settings, the file the user chose (with or without
// ".dwbf"), the web application's photo folder (empty when none is installed) and the
// archive password.
struct TBackupRequest
{
    TDatabaseConfig config;
    QString chosenPath;
    QString photoFolder;
    QString archivePassword;
    bool verify = true;
};

// The backup of the whole database with its photos into one ".dwbf" file.
//
// Everything is made in a private working folder: the dump by the server's dump program, which
// is waited for and whose exit code and file are checked; the row counts of the business
// tables beside it; a copy of the photo tree. The archive is written beside the target under a
// temporary name, verified when asked, and renamed over the target only then, so an earlier
// backup of the same name survives every failure. Messages: "数据库备份出错!" when the dump
// failed, "信息备份失败" (after the reason) for any other failure, "信息备份完成" at the end.
// 'db' is the job's connection (counting rows, making the scratch database of the
// verification). True when the backup file is in place.
class TDBBackup
{
public:
    TDBBackup(IPrompter &prompter, IProgressSink &progress) : m_prompter(prompter), m_progress(progress) {}

    bool Run(const TBackupRequest &request, const QSqlDatabase &db);

    // The verification of the last run, when it was asked for.
    const TVerifyReport &verifyReport() const { return m_report; }
    // The backup file of the last run.
    const QString &backupFile() const { return m_backupFile; }

private:
    bool Fail(const QString &reason);

    IPrompter &m_prompter;
    IProgressSink &m_progress;
    TVerifyReport m_report;
    QString m_backupFile;
};
