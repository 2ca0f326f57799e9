/*
 * Writes a settings file for the test server through the programs' own settings writer, and builds
 * the environment that points a started program at such a file or at none. write always names the
 * file statistics.ini inside a temporary folder. writeTo takes any path and stores the values one
 * key at a time.
 */
#include "tests/support/TestSettings.h"

#include "common/SettingsFile.h"

QString TestSettings::write(const QTemporaryDir &dir) const
{
    return writeTo(dir.filePath(QStringLiteral("statistics.ini")));
}

QString TestSettings::writeTo(const QString &path) const
{
    const std::pair<TSettingKey, QString> values[] = {
        {TSettingKey::Provider, QStringLiteral("MSDASQL.1")},
        {TSettingKey::Driver, QStringLiteral("{KingbaseES 6 ODBC driver}")},
        {TSettingKey::ServerName, server},
        {TSettingKey::Database, database},
        {TSettingKey::LogId, user},
        {TSettingKey::Port, port},
        {TSettingKey::KBVersionNo, QStringLiteral("6.1")},
        {TSettingKey::LogPassword, password},
        {TSettingKey::VersionType, versionType},
    };
    TSettingsFile settings;
    for (const auto &[key, value] : values) {
        // The first value the writer does not report as Stored ends the write, so no partial file
        // is saved and the caller gets an empty path.
        if (settings.SetValue(key, value) != TSettingWrite::Stored)
            return QString();
    }
    return settings.Save(path) ? path : QString();
}

QProcessEnvironment ProgramEnvironment(const QString &iniPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (iniPath.isEmpty())
        env.remove(QStringLiteral("MARROWFIELD_INI"));
    else
        env.insert(QStringLiteral("MARROWFIELD_INI"), iniPath);
    return env;
}
