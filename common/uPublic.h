#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The folder of the running executable with a trailing '/'.
QString ProgramFolder();

// The values of statistics.ini, section "ValidDataBase", with the defaults of a missing key
// filled in. Password and VersionTypeText are already unscrambled. Never log Password.
struct TDatabaseConfig
{
    QString Provider;
    QString Driver;
    QString ServerName;
    QString Database;
    QString LogId;
    QString Password;
    QString Port;
    QString UserName;
    QString VersionTypeText;
    QString KBVersionNo;
    // The numbers are converted in this order; the first that is no 32-bit integer stops the
    // conversion, so it and the ones after it stay empty (TSystemInfo keeps what it held).
    std::optional<std::int32_t> Fetch;
    std::optional<std::int32_t> ChangeDegree;
    std::optional<std::int32_t> InitRecordCount;
};

// Reads the settings file (SettingsFilePath(): $MARROWFIELD_INI or statistics.ini in the
// program folder, or the path given) and answers its values. Of the run's session it sets
// AppPath (always the program folder), AppDrive, CurrentServer and CurrentDatabase; nothing
// else. The deployment kind and the numbers go into TSystemInfo through TakeSettings.
TDatabaseConfig ReadDatabaseConfig();
TDatabaseConfig ReadDatabaseConfig(const QString &iniPath);

// Only this exact text selects the SQL Server form of the connection string.
inline constexpr char kSqlServerProvider[] = "SQLOLEDB.1";

// The ADO connection string: the SQL Server form for Provider "SQLOLEDB.1", the ODBC form for
// every other provider. Holds the password: never show or log it.
QString ConnectionString(const TDatabaseConfig &config);
