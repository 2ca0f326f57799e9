/*
 * Restores a backup over the configured database: the archive is unpacked into a private work
 * folder, its dump restored by the server's restore program, and only after that succeeds are the
 * top organisation's photos swapped in, the session's login organisation refreshed, report limits
 * cleared, the statistics check folder deleted and old databases upgraded. The messages tell
 * failures before the restore from failures after it. Photo trees are swapped by renames inside
 * the photo folder; the replaced tree is removed by a TDetachedRemoval process, or here when that
 * cannot start.
 */
#include "backup/DBRestore.h"

#include "backup/BackupPlaces.h"
#include "backup/BackupVerify.h"
#include "backup/ServerPrograms.h"

#include "upkeep/StatisticsFolders.h"

#include "packages/format/archive/FileCompress.h"

#include "common/CommandLine.h"
#include "common/DatabaseError.h"
#include "common/DirectoryFile.h"
#include "common/FolderFunctions.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SqlQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Notes whether the unpacking said anything, so that a silent refusal (another password) can
// be worded here.
class TNotingPrompter final : public IPrompter
{
public:
    explicit TNotingPrompter(IPrompter &inner) : m_inner(inner) {}
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override
    {
        said = true;
        m_inner.ShowInfo(text, caption);
    }
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override
    {
        said = true;
        return m_inner.AskConfirm(text, yesNo, caption);
    }
    void ShowText(const QString &text) override
    {
        said = true;
        m_inner.ShowText(text);
    }
    // Set by any of the three calls and never reset, so one instance serves one unpacking.
    bool said = false;

private:
    IPrompter &m_inner;
};

// std::rename also moves folders, and it fails across file systems, which is when ReplaceTopPhotos
// falls back to copying.
bool Rename(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// With an empty organisation name the question starts straight with the warning.
QString TDBRestore::Question(const QString &loginOrgName)
{
    QString text;
    if (!loginOrgName.isEmpty())
        text = QStringLiteral("库中党组织为 ") + loginOrgName + QStringLiteral(",");
    return text + QStringLiteral("此操作会覆盖当前库中所有的组织及人员信息,确定要恢复吗?\r\n恢复过程中请不要进行其他操作。");
}

bool TDBRestore::Fail(const QString &reason)
{
    if (!reason.isEmpty())
        m_prompter.ShowText(reason);
    m_prompter.ShowInfo(QStringLiteral("信息恢复失败"));
    return false;
}

bool TDBRestore::Run(const TRestoreRequest &request, const QSqlDatabase &db)
{
    // Cleared first so upgradesRun lists only this run's programs.
    m_upgrades.clear();
    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work)
        return Fail(QStringLiteral("无法建立工作文件夹"));
    const QString unpacked = work->filePath(QStringLiteral("backup"));

    m_progress.setText(QStringLiteral("正在解压备份......."));
    TNotingPrompter noting(m_prompter);
    if (!UnpackArchive(request.backupFile, unpacked, request.archivePassword, noting, &m_progress)) {
        // A cancel, or a failure the unpacking already explained through the noting prompter, ends
        // quietly; only a silent failure gets the password wording.
        if (m_progress.cancelled() || noting.said)
            return false;
        m_prompter.ShowInfo(QStringLiteral("备份文件无法打开：密码不符，或不是本系统的备份文件"));
        return false;
    }
    const QString dump = FindDumpFile(unpacked);
    if (dump.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("选择路径不正确"));
        return false;
    }
    // The last point at which a cancel leaves database and photos untouched.
    if (m_progress.cancelled())
        return false;

    m_progress.setText(QStringLiteral("正在恢复数据库......."));
    const TServerPrograms programs(request.config, &m_progress);
    const ProgramOutcome restored = programs.Restore(dump);
    if (!restored.succeeded()) {
        if (!restored.started())
            return Fail(QStringLiteral("找不到数据库的恢复程序 restorew（数据库程序文件夹：")
                        + KingbaseHomeFolder(request.config.KBVersionNo) + QStringLiteral("）。数据库未被改动。"));
        return Fail(QStringLiteral("恢复程序出错（退出码 %1），数据库保持恢复前的状态。").arg(restored.exitCode));
    }

    // The database is the backup's now: what follows goes with it.
    m_progress.setText(QStringLiteral("正在恢复照片......."));
    // An empty photo folder skips the photos; a photo failure is reported with the database
    // already restored.
    if (!request.photoFolder.isEmpty() && !ReplaceTopPhotos(unpacked, request.photoFolder))
        return Fail(QStringLiteral("数据库已恢复，但照片无法恢复到 ") + request.photoFolder);

    try {
        // The top organisation is the D01 row whose D0127 is null or empty; its D0107 and D0101
        // become the session's login code and name. With no such row the session stays as it was.
        TAdoQuery top = Sql::Open(db, QStringLiteral("select D0107,D0101 from D01 where (D0127 is null) or (D0127='') "));
        if (!top.isEmpty()) {
            Session().LoginOrgCode = top.value(QStringLiteral("D0107")).toString();
            Session().LoginOrgName = top.value(QStringLiteral("D0101")).toString();
            Session().LoginParentOrg.clear();
        }
        // A DatabaseError from here on is caught below and reported as a follow-up failure, since
        // the restore itself has succeeded.
        Sql::Exec(db, QStringLiteral("delete from report_limit"));
        DeleteFolder(StatisticsCheckFolder(request.programFolder));
        RunUpgrades(db, request.programFolder);
    } catch (const DatabaseError &error) {
        return Fail(QStringLiteral("数据库已恢复，其后的整理出错：") + error.text());
    }
    m_prompter.ShowInfo(QStringLiteral("数据恢复成功，请重新登陆系统"));
    return true;
}

// Builds the new 001 tree beside the target, moves the current one aside under a hidden random
// name, then renames the new tree into place, renaming the old one back if that step fails. When
// the backup holds no photo/001, the current tree is still moved aside and nothing replaces it, so
// the photos match the backup.
bool TDBRestore::ReplaceTopPhotos(const QString &unpacked, const QString &photoFolder)
{
    const QString target = QDir(photoFolder).filePath(QStringLiteral("001"));
    const QString source = QDir(unpacked).filePath(QStringLiteral("photo/001"));
    QString fresh;
    if (QFileInfo(source).isDir()) {
        if (!QDir().mkpath(photoFolder))
            return false;
        // Auto-removal is off because this folder is renamed into the target and must outlive the
        // object.
        QTemporaryDir beside(photoFolder + QStringLiteral("/.001.restore-XXXXXX"));
        if (!beside.isValid())
            return false;
        beside.setAutoRemove(false);
        fresh = beside.path();
        // The unpacked tree is ours alone: on one file system it is renamed into place (over the
        // empty folder just made) rather than copied file by file.
        if (!Rename(source, fresh) && !TDirectoryFile::CopyFolder(source, fresh)) {
            DeleteFolder(fresh);
            return false;
        }
    }
    QString old;
    if (QFileInfo(target).isDir()) {
        // E.g. random value 0x2a gives ".001.old-0000002a".
        old = photoFolder + QLatin1Char('/') + QLatin1String(kOldPhotosPrefix)
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!Rename(target, old)) {
            DeleteFolder(fresh);
            return false;
        }
    }
    if (!fresh.isEmpty() && !Rename(fresh, target)) {
        if (!old.isEmpty())
            Rename(old, target);
        DeleteFolder(fresh);
        return false;
    }
    // The new tree is in place: the old one (and any an interrupted removal left) goes in the
    // background, or here when no process can take it.
    const QStringList aside = OldPhotoTrees(photoFolder);
    if (!aside.isEmpty() && !m_oldPhotos.start(photoFolder, aside)) {
        for (const QString &name : aside)
            DeleteFolder(QDir(photoFolder).filePath(name));
    }
    return true;
}

QStringList TDBRestore::OldPhotoTrees(const QString &photoFolder)
{
    // Hidden is needed because the prefix starts with a dot; NoSymLinks keeps a link with that
    // name out of the removal.
    return QDir(photoFolder).entryList({QLatin1String(kOldPhotosPrefix) + QLatin1Char('*')},
                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
}

void TDBRestore::RunUpgrades(const QSqlDatabase &db, const QString &programFolder)
{
    TAdoQuery version = Sql::Open(db, QStringLiteral("SELECT MAX(MODIFYDATE) AS TT FROM VERSIONINFO"));
    const QString newest = version.value(QStringLiteral("TT")).toString();
    // A plain text comparison, so it orders values correctly only when they are written as eight
    // digits like the constant; at or past it nothing runs.
    if (newest.compare(QLatin1String("20110901")) >= 0)
        return;
    // The programs run in this fixed order; a missing or non-executable one is skipped, a found
    // one is recorded before it runs, and a failure is only reported, so the rest still run.
    for (const char *name : {"Hollinsway", "Brackenrig", "Fenmarsh"}) {
        const QFileInfo program(QDir(programFolder).filePath(QString::fromLatin1(name)));
        if (!program.isFile() || !program.isExecutable())
            continue;
        m_upgrades << program.fileName();
        const ProgramOutcome outcome = RunProgramWithLimits(program.absoluteFilePath(), {}, std::nullopt, {{}, &m_progress});
        if (!outcome.succeeded())
            m_prompter.ShowText(QStringLiteral("升级程序 %1 出错（退出码 %2）").arg(program.fileName()).arg(outcome.exitCode));
    }
}
