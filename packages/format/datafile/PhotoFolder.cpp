#include "packages/format/datafile/PhotoFolder.h"

#include "packages/format/datafile/OrgPaths.h"
#include "common/Registry.h"

namespace {

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kFirstKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1");
const QString kSecondKey = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{5F4E3D2C-1B0A-4987-A6B5-C4D3E2F1A0B9}_is1");
const QString kValueName = QStringLiteral("InstallLocation");
const QString kPhotoBelowInstall = QStringLiteral("qrlService/applications/qrlWeb.war/photo");

QString plainString(const QString &key)
{
    const std::optional<Registry::Value> value = Registry::readValue(kRoot, key, kValueName);
    if (!value || value->type != Registry::ValueType::String)
        return {};
    QString text = value->text;
    if (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

// The ordinary read of a string value also accepts an expandable string (unexpanded).
QString anyString(const QString &key)
{
    const std::optional<Registry::Value> value = Registry::readValue(kRoot, key, kValueName);
    if (!value
        || (value->type != Registry::ValueType::String
            && value->type != Registry::ValueType::ExpandString))
        return {};
    return value->text;
}

} // namespace

QString PhotoFolderLookup(bool wow64Process)
{
    QString install;
    if (wow64Process) {
        install = plainString(kFirstKey);
        if (install.isEmpty())
            install = plainString(kSecondKey);
    } else {
        if (Registry::keyExists(kRoot, kFirstKey))
            install = anyString(kFirstKey);
        // Only a value actually found under the second key replaces the first one's.
        if (Registry::keyExists(kRoot, kSecondKey)) {
            const QString second = anyString(kSecondKey);
            if (!second.isEmpty())
                install = second;
        }
    }
    if (install.isEmpty())
        return {};
    // The installer records the folder with a trailing separator; one is added if it did not.
    return OrgPaths::withTrailingSeparator(install) + kPhotoBelowInstall;
}

QString PhotoFolder()
{
    return PhotoFolderLookup(false);
}

QString DefaultPhotoFolder()
{
    return QStringLiteral("/opt/Marrowfield（单机版）/qrlService/applications/qrlWeb.war/photo");
}
