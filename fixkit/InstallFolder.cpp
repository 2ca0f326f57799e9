/*
 * Locates the installation through two registry uninstall entries and resolves its part folders,
 * matching names without regard to case.
 */
#include "fixkit/InstallFolder.h"

#include "common/MachineFunctions.h"

#include <QDir>

namespace {

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kFirstKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1");
const QString kSecondKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{5F4E3D2C-1B0A-4987-A6B5-C4D3E2F1A0B9}_is1");
const QString kValueName = QStringLiteral("InstallLocation");

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString InstallFolder()
{
    // The first key is asked first; only an empty answer falls back to the second, so the first
    // wins when both exist.
    QString folder = ReadRegistryString64(kRoot, kFirstKey, kValueName);
    if (folder.isEmpty())
        folder = ReadRegistryString64(kRoot, kSecondKey, kValueName);
    return folder;
}

QString InstallSubfolder(const QString &installFolder, const QString &name)
{
    // A base without a trailing '/' gets one, so "/opt/x" and "/opt/x/" give the same subfolders.
    const QString base = withSeparator(installFolder);
    const QStringList present = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : present) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return base + entry + QLatin1Char('/');
    }
    // When no entry matches, or the base cannot be listed, the given name is used as it is, for
    // example "/opt/x/systemmanager/".
    return base + name + QLatin1Char('/');
}
