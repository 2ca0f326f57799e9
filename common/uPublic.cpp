#include "common/uPublic.h"

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/MachineFunctions.h"
#include "common/Scrambler.h"
#include "common/uSystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString AppPath;
QString AppDrive;
QString LocalIP;
QString CurrentServer;
QString CurrentDatabase;

namespace {

constexpr char kSection[] = "ValidDataBase";

// Stored form of the password used when "LogPassword" is missing. It goes through the
// unscrambler like a stored value, so an installation may rely on the same default.
constexpr char kDefaultStoredLogPassword[] = "kb";

QString readText(const IniFile &ini, const char *key, const char *fallback)
{
    return GbkText::decode(ini.value(kSection, key, fallback));
}

// The numeric settings are converted in a fixed order; the first value that is not a 32-bit
// integer stops the conversion, and the ones after it keep what they held.
void readNumbers(const IniFile &ini, TSystemInfo *info)
{
    struct Number
    {
        const char *key;
        const char *fallback;
        std::int32_t TSystemInfo::*field;
    };
    static const Number numbers[] = {
        {"Fetch", "5000", &TSystemInfo::Fetch},
        {"ChangeDegree", "10", &TSystemInfo::ChangeDegree},
        {"InitRecordCount", "1000", &TSystemInfo::InitRecordCount},
    };
    for (const Number &n : numbers) {
        bool ok = false;
        const int value = readText(ini, n.key, n.fallback).trimmed().toInt(&ok, 10);
        if (!ok)
            return;
        if (info != nullptr)
            info->*n.field = value;
    }
}

} // namespace

QString ProgramFolder()
{
    QString folder = QCoreApplication::instance() != nullptr
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TDatabaseConfig ReadDatabaseConfig()
{
    return ReadDatabaseConfig(ProgramFolder() + QStringLiteral("statistics.ini"),
                              TSystemInfo::instance());
}

TDatabaseConfig ReadDatabaseConfig(const QString &iniPath, TSystemInfo *info)
{
    const IniFile ini = IniFile::load(iniPath);
    TDatabaseConfig c;
    c.Provider = readText(ini, "Provider", "MSDASQL.1");
    c.Driver = readText(ini, "DRIVER", "{KingbaseES ODBC driver}");
    c.ServerName = readText(ini, "ServerName", "(local)");
    c.Database = readText(ini, "Database", "KOLM");
    c.LogId = readText(ini, "LogId", "sa");
    c.Password = GbkText::decode(UnscrambleText(ini.value(kSection, "LogPassword",
                                                          kDefaultStoredLogPassword)));
    c.Port = readText(ini, "PORT", "54321");
    c.UserName = readText(ini, "UserName", "admin");
    // The default kind is plain text; only a stored value is scrambled.
    const std::optional<QByteArray> versionType = ini.value(kSection, "VersionType");
    c.VersionTypeText = versionType ? GbkText::decode(UnscrambleText(*versionType))
                                    : QStringLiteral("vtSingle");
    c.KBVersionNo = readText(ini, "KBVersionNo", "4.1");

    AppPath = ProgramFolder();
    AppDrive = QDir::rootPath();
    LocalIP = GetLocalIP();
    CurrentServer = c.ServerName;
    CurrentDatabase = c.Database;
    readNumbers(ini, info);
    return c;
}

QString ConnectionString(const TDatabaseConfig &c)
{
    if (c.Provider == QLatin1String(kSqlServerProvider)) {
        return QStringLiteral("Provider=") + c.Provider + QStringLiteral(";Password=") + c.Password
            + QStringLiteral(";Persist Security Info=True;") + QStringLiteral(";User ID=") + c.LogId
            + QStringLiteral(";Initial Catalog=") + c.Database + QStringLiteral(";Data Source=")
            + c.ServerName + QStringLiteral(";Use Procedure for Prepare=1")
            + QStringLiteral(";Auto Translate=True") + QStringLiteral(";Packet Size=4096")
            + QStringLiteral(";Workstation ID=") + c.ServerName
            + QStringLiteral(";Use Encryption for Data=False")
            + QStringLiteral(";Tag with column collation when possible=False");
    }
    return QStringLiteral("Provider=") + c.Provider + QStringLiteral(";DRIVER=") + c.Driver
        + QStringLiteral(";Extended Properties=''") + QStringLiteral(";Password=") + c.Password
        + QStringLiteral(";Persist Security Info=True") + QStringLiteral(";UID=") + c.LogId
        + QStringLiteral(";MaxVarcharSize=8000") + QStringLiteral(";DATABASE=") + c.Database
        + QStringLiteral(";SERVER=") + c.ServerName + QStringLiteral(";PORT=") + c.Port
        + QStringLiteral(";");
}
