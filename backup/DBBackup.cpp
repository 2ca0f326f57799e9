#include "backup/DBBackup.h"

#include "backup/BackupPlaces.h"
#include "backup/DBRestore.h"
#include "backup/ServerPrograms.h"
#include "backup/TableCounts.h"

#include "packages/format/archive/FileCompress.h"

#include "common/DatabaseError.h"
#include "common/FolderFunctions.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The web application leaves folders ending in "temp" in its photo tree; they are no photos.
void RemoveTempFolders(const QString &photoFolder)
{
    for (const QString &folder : ListSubFolders(photoFolder)) {
        if (folder.endsWith(QLatin1String("temp")))
            DeleteFolder(folder);
    }
    // Nor are the old trees a restore moved aside and whose removal has not ended (it was
    // interrupted, or still runs): they would go into the backup as hidden folders.
    for (const QString &name : TDBRestore::OldPhotoTrees(photoFolder))
        DeleteFolder(QDir(photoFolder).filePath(name));
}

} // namespace

bool TDBBackup::Fail(const QString &reason)
{
    m_prompter.ShowText(QStringLiteral("处理错误:") + reason);
    m_prompter.ShowText(QStringLiteral("信息备份失败"));
    return false;
}

bool TDBBackup::Run(const TBackupRequest &request, const QSqlDatabase &db)
{
    m_report = {};
    m_backupFile = BackupFilePath(request.chosenPath);
    QString name = BackupNameOf(request.chosenPath);
    if (name.isEmpty())
        name = QStringLiteral("backup");

    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work)
        return Fail(QStringLiteral("无法建立工作文件夹"));
    const QString pack = work->filePath(QStringLiteral("pack"));
    if (!QDir().mkpath(pack))
        return Fail(QStringLiteral("无法建立工作文件夹"));

    // The photos are packed straight from their folder (grafted in as "photo"), not copied
    // into the working folder first: the packing reads each photo once, and nothing is left
    // to delete afterwards. They are packed on a thread of their own while the server's dump
    // runs, so the two take the time of the longer one, not of both.
    QList<TGraftedFolder> grafts;
    if (!request.photoFolder.isEmpty() && QFileInfo(request.photoFolder).isDir()) {
        RemoveTempFolders(request.photoFolder);
        grafts.append({QStringLiteral("photo"), request.photoFolder});
    }
    if (m_progress.cancelled())
        return false;
    TPackAhead packing(m_prompter, &m_progress);
    if (!packing.Start(grafts, work->filePath(QStringLiteral("photo.run"))))
        return Fail(QStringLiteral("无法建立工作文件夹"));

    m_progress.setText(QStringLiteral("正在备份数据库......."));
    try {
        if (!WriteTableCounts(QDir(pack).filePath(QString::fromLatin1(kTableCountsFile)), CountBusinessTables(db)))
            return Fail(QStringLiteral("无法写入各表的行数"));
    } catch (const DatabaseError &error) {
        return Fail(error.text());
    }
    const QString dump = QDir(pack).filePath(name + QStringLiteral(".bf"));
    const ProgramOutcome dumped = TServerPrograms(request.config, &m_progress).Dump(dump);
    if (dumped.ending == ProgramOutcome::Ending::Cancelled)
        return false;
    if (!dumped.succeeded() || QFileInfo(dump).size() <= 0) {
        m_prompter.ShowInfo(QStringLiteral("数据库备份出错!"));
        return false;
    }

    m_progress.setText(QStringLiteral("正在压缩数据......."));
    const QFileInfo target(m_backupFile);
    if (!QDir().mkpath(target.absolutePath()))
        return Fail(QStringLiteral("无法建立保存路径：") + target.absolutePath());
    // Beside the target, so that the final rename stays on one file system.
    const QString partial = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The dump is compressed already: deflating it again would cost time and gain nothing.
    if (!packing.Finish(pack, partial, request.archivePassword, {QFileInfo(dump).fileName()})
        || !QFileInfo::exists(partial)) {
        QFile::remove(partial);
        return m_progress.cancelled() ? false : Fail(QStringLiteral("压缩备份文件失败"));
    }

    if (request.verify) {
        m_report = VerifyBackup(partial, request.config, request.archivePassword, db, &m_progress);
        if (!m_report.ok) {
            QFile::remove(partial);
            m_prompter.ShowText(QStringLiteral("备份校验未通过，原有的备份文件未被替换：\n") + m_report.Table());
            m_prompter.ShowText(QStringLiteral("信息备份失败"));
            return false;
        }
    }

    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(m_backupFile).constData()) != 0) {
        QFile::remove(partial);
        return Fail(QStringLiteral("无法写入备份文件：") + m_backupFile);
    }
    m_prompter.ShowInfo(QStringLiteral("信息备份完成"));
    return true;
}
