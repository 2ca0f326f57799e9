#pragma once

#include <QString>

class TSystemInfo;

// Process-wide values left behind by reading the settings. They keep the state of the last
// ReadDatabaseConfig.
extern QString AppPath;         // the program folder with a trailing '/'
extern QString AppDrive;        // the root of AppPath's file system: "/" on Linux
extern QString LocalIP;         // the machine's IPv4 address (GetLocalIP)
extern QString CurrentServer;   // "ServerName" of statistics.ini
extern QString CurrentDatabase; // "Database" of statistics.ini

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
};

// Reads AppPath + "statistics.ini" and sets the process-wide values above; the numeric
// settings go into the process-wide TSystemInfo when one exists.
TDatabaseConfig ReadDatabaseConfig();
// The same for a settings file elsewhere and a record of the caller's choosing (may be null).
// AppPath still becomes the program folder.
TDatabaseConfig ReadDatabaseConfig(const QString &iniPath, TSystemInfo *info);

// Only this exact text selects the SQL Server form of the connection string.
inline constexpr char kSqlServerProvider[] = "SQLOLEDB.1";

// The ADO connection string: the SQL Server form for Provider "SQLOLEDB.1", the ODBC form for
// every other provider. Holds the password: never show or log it.
QString ConnectionString(const TDatabaseConfig &config);
