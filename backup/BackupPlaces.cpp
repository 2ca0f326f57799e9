/*
 * Derives backup names and places: a proposed name from organisation and time, the file path and
 * shown name from what the user chose, and the two default output folders below the program
 * folder.
 */
#include "backup/BackupPlaces.h"

#include "common/UserPlaces.h"

#include <QFileInfo>

namespace {

const QString kOutputFolder = QStringLiteral("信息输出/备份信息");
const QString kAutoOutputFolder = QStringLiteral("信息输出/自动备份信息");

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
    // The test ignores case, so "X.DWBF" loses its extension and becomes "X.dwbf", while "X" just
    // gets ".dwbf".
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

QString BackupOutputFolder(const QString &programFolder)
{
    return OutputFolder(programFolder, kOutputFolder);
}

QString AutoBackupOutputFolder(const QString &programFolder)
{
    return OutputFolder(programFolder, kAutoOutputFolder);
}
