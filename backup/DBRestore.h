#pragma once

#include "backup/DetachedRemoval.h"
#include "common/uPublic.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProgressSink;
class IPrompter;

struct TRestoreRequest
{
    TDatabaseConfig config;
    QString backupFile;
    QString photoFolder;     // the web application's photo folder; empty when none is installed
    QString archivePassword;
    QString programFolder;   // where the upgrade programs and the statistics module live
};

// The restore of a ".dwbf" backup over the configured database and the top organisation's
// photos.
//
// The backup is unpacked into a private working folder and its dump restored by the server's
// restore program in one transaction: a restore that fails leaves the database as it was, and
// then nothing else changes ("信息恢复失败"). Only after a successful restore are the photos
// replaced (the new tree is renamed into place and the old one, moved aside by one rename, is
// removed by a detached process, so the user does not wait for the disk), the derived
// report limits cleared, the login organisation taken from the restored database, the
// statistics module's check folder removed and the upgrade programs run for databases older
// than 2011-09-01. The views the dump holds are dropped and made again by the restore itself,
// inside its transaction.
class TDBRestore
{
public:
    TDBRestore(IPrompter &prompter, IProgressSink &progress) : m_prompter(prompter), m_progress(progress) {}

    // The question before a restore.
    static QString Question(const QString &loginOrgName);

    // 'db' is a connection to the configured database, used after the restore. True when the
    // database was restored ("数据恢复成功，请重新登陆系统" has been said); the caller ends the
    // program then.
    bool Run(const TRestoreRequest &request, const QSqlDatabase &db);

    // The upgrade programs that ran (for the tests and the log).
    const QStringList &upgradesRun() const { return m_upgrades; }

    // Waits until the photos the last restore replaced are removed (for tests and benchmarks;
    // the program itself does not wait).
    void waitForOldPhotosRemoved() { m_oldPhotos.wait(); }

    // Names of the old photo trees in 'photoFolder' that wait for removal (hidden folders a
    // restore moved aside; more than one when an earlier removal was interrupted).
    static QStringList OldPhotoTrees(const QString &photoFolder);
    static constexpr char kOldPhotosPrefix[] = ".001.old-";

private:
    bool Fail(const QString &reason);
    bool ReplaceTopPhotos(const QString &unpacked, const QString &photoFolder);
    void RunUpgrades(const QSqlDatabase &db, const QString &programFolder);

    IPrompter &m_prompter;
    IProgressSink &m_progress;
    QStringList m_upgrades;
    TDetachedRemoval m_oldPhotos;
};
