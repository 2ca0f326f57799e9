#include "packages/format/archive/FileCompress.h"

#include "common/SettingsFile.h"

QString ArchivePassword(const QString &iniPath)
{
    // Stored scrambled like the database password, so that it is not in plain sight; a missing
    // or empty value gives the shared default (the settings table says so).
    return TSettingsFile::Load(iniPath).Value(TSettingKey::ArchivePassword);
}

QString ArchivePassword()
{
    return ArchivePassword(SettingsFilePath());
}
