/*
 * Finds places the programs can write to. OutputFolder tries the program folder first and falls
 * back to a per-user data folder, while PrivateWorkFolder makes a fresh temporary folder under a
 * per-user cache folder. Both create their folders with mkpath before checking or using them.
 */
#include "common/UserPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool WritableFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so the writability check after it is
    // what decides.
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString UserFolder(QStandardPaths::StandardLocation location)
{
    QString folder = QStandardPaths::writableLocation(location);
    // When Qt reports no such location, the home folder's .local/share is used instead, so a path
    // is always produced.
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/Marrowfield");
}

} // namespace

QString OutputFolder(const QString &programFolder, const QString &relative)
{
    const QString beside = QDir(programFolder).filePath(relative);
    if (WritableFolder(beside))
        return beside;
    // Only tried when the folder beside the program cannot be made or written; an empty string
    // tells the caller neither worked.
    const QString own = UserFolder(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + relative;
    return WritableFolder(own) ? own : QString();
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
