/*
 * Decides once per logon whether to back up, names the day's backup file and runs the system
 * tools' verified backup into it.
 */
#include "launcher/AutoBackup.h"

#include "launcher/LogonMarker.h"

#include "backup/BackupPlaces.h"
#include "backup/DBBackup.h"

#include "common/Prompter.h"

#include <QDir>

bool AutoBackupWanted(IPrompter &prompter)
{
    // Without a fresh logon mark, the user is not asked at all.
    if (!TakeLogonMarker())
        return false;
    return prompter.AskConfirm(kAutoBackupQuestion, true);
}

QString AutoBackupFile(const QString &programFolder, const QDate &day)
{
    const QString folder = AutoBackupOutputFolder(programFolder);
    if (folder.isEmpty())
        return {};
    // A day of 7 May 2013 gives DataBak_20130507 followed by kBackupExtension, inside that folder.
    return QDir(folder).filePath(QStringLiteral("DataBak_") + day.toString(QStringLiteral("yyyyMMdd"))
                                 + QLatin1String(kBackupExtension));
}

bool RunAutoBackup(const TAutoBackupRequest &request, const QSqlDatabase &db, IPrompter &prompter,
                   IProgressSink &progress)
{
    const QString file = AutoBackupFile(request.programFolder, request.day);
    // Without a folder nothing is dumped; the two messages report the failure and false is
    // returned.
    if (file.isEmpty()) {
        prompter.ShowText(QStringLiteral("处理错误:无法建立自动备份信息文件夹"));
        prompter.ShowText(QStringLiteral("信息备份失败"));
        return false;
    }
    TBackupRequest backup;
    backup.config = request.config;
    backup.chosenPath = file;
    backup.photoFolder = request.photoFolder;
    backup.archivePassword = request.archivePassword;
    backup.verify = true;
    return TDBBackup(prompter, progress).Run(backup, db);
}
