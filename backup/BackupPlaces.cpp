#include "backup/BackupPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kOutputFolder = QStringLiteral("信息输出/备份信息");
const QString kAutoOutputFolder = QStringLiteral("信息输出/自动备份信息");

bool WritableFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString UserFolder(QStandardPaths::StandardLocation location)
{
    QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/Marrowfield");
}

} // namespace

QString DefaultBackupName(const QString &orgName, const QDateTime &when)
{
    return orgName + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral("信息备份V10");
}

QString BackupFilePath(const QString &chosenPath)
{
    const QString extension = QString::fromLatin1(kBackupExtension);
    QString base = chosenPath;
    if (base.endsWith(extension, Qt::CaseInsensitive))
        base.chop(extension.size());
    return base + extension;
}

QString BackupNameOf(const QString &chosenPath)
{
    QString name = QFileInfo(chosenPath).fileName();
    const QString extension = QString::fromLatin1(kBackupExtension);
    if (name.endsWith(extension, Qt::CaseInsensitive))
        name.chop(extension.size());
    return name;
}

namespace {

// The output folder below the program folder, else below the user's own data folder.
QString OutputFolder(const QString &programFolder, const QString &relative)
{
    const QString beside = QDir(programFolder).filePath(relative);
    if (WritableFolder(beside))
        return beside;
    const QString own = UserFolder(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + relative;
    return WritableFolder(own) ? own : QString();
}

} // namespace

QString BackupOutputFolder(const QString &programFolder)
{
    return OutputFolder(programFolder, kOutputFolder);
}

QString AutoBackupOutputFolder(const QString &programFolder)
{
    return OutputFolder(programFolder, kAutoOutputFolder);
}

std::unique_ptr<QTemporaryDir> PrivateWorkFolder()
{
    const QString parent = UserFolder(QStandardPaths::CacheLocation);
    if (!QDir().mkpath(parent))
        return nullptr;
    // QTemporaryDir makes the folder with mkdtemp: new, and readable by its owner only.
    auto folder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/work-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}
