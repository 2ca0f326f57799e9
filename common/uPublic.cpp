/*
 * Reads the database settings into a TDatabaseConfig and builds the ADO connection string from it.
 * ReadDatabaseConfig loads the settings file, copies each text key and converts the numeric ones
 * through readNumbers. It then records the program folder, the file-system root and the chosen
 * server and database in the shared session. ConnectionString only formats: it picks one of two
 * layouts by the provider text.
 */
#include "common/uPublic.h"

#include "common/Session.h"
#include "common/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// The numbers are converted in a fixed order; the first value that is not a 32-bit integer
// stops the conversion, and the ones after it stay unread.
void readNumbers(const TSettingsFile &settings, TDatabaseConfig &c)
{
    // Pointers to members let one loop fill the three optional fields in the listed order;
    // reordering this array changes which numbers survive a bad value.
    const std::pair<TSettingKey, std::optional<std::int32_t> TDatabaseConfig::*> numbers[] = {
        {TSettingKey::Fetch, &TDatabaseConfig::Fetch},
        {TSettingKey::ChangeDegree, &TDatabaseConfig::ChangeDegree},
        {TSettingKey::InitRecordCount, &TDatabaseConfig::InitRecordCount},
    };
    for (const auto &[key, field] : numbers) {
        bool ok = false;
        // Trimmed and parsed in base 10: " 42 " gives 42, while "4k", an empty text or a value
        // beyond 32 bits fails and ends the loop.
        const int value = settings.Value(key).trimmed().toInt(&ok, 10);
        if (!ok)
            return;
        // Only a successful conversion engages the optional; an unread field stays empty, so
        // TakeSettings keeps its old number.
        c.*field = value;
    }
}

} // namespace

QString ProgramFolder()
{
    // Without a QCoreApplication, the executable's path is read from /proc/self/exe and cut before
    // its last '/'; for example, /opt/app/bin/tool gives /opt/app/bin.
    QString folder = QCoreApplication::instance() != nullptr
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    // A folder that already ends with '/', such as the root, is left as it is, so the separator is
    // never doubled.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TDatabaseConfig ReadDatabaseConfig()
{
    return ReadDatabaseConfig(SettingsFilePath());
}

TDatabaseConfig ReadDatabaseConfig(const QString &iniPath)
{
    const TSettingsFile settings = TSettingsFile::Load(iniPath);
    TDatabaseConfig c;
    // Text keys are copied exactly as the settings reader answers them, without trimming.
    c.Provider = settings.Value(TSettingKey::Provider);
    c.Driver = settings.Value(TSettingKey::Driver);
    c.ServerName = settings.Value(TSettingKey::ServerName);
    c.Database = settings.Value(TSettingKey::Database);
    c.LogId = settings.Value(TSettingKey::LogId);
    c.Password = settings.Value(TSettingKey::LogPassword);
    c.Port = settings.Value(TSettingKey::Port);
    c.UserName = settings.Value(TSettingKey::UserName);
    c.VersionTypeText = settings.Value(TSettingKey::VersionType);
    c.KBVersionNo = settings.Value(TSettingKey::KBVersionNo);
    readNumbers(settings, c);

    // The session is filled as a side effect of every reading, so a second call with another file
    // overwrites CurrentServer and CurrentDatabase.
    TSession &session = Session();
    session.AppPath = ProgramFolder();
    session.AppDrive = QDir::rootPath();
    session.CurrentServer = c.ServerName;
    session.CurrentDatabase = c.Database;
    return c;
}

QString ConnectionString(const TDatabaseConfig &c)
{
    // An exact, case-sensitive comparison: "sqloledb.1" falls through to the ODBC form.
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
    // Every other provider, an empty one included, gets the ODBC layout with DRIVER, UID and PORT;
    // for example, Port "5432" ends the text with ";PORT=5432;".
    return QStringLiteral("Provider=") + c.Provider + QStringLiteral(";DRIVER=") + c.Driver
        + QStringLiteral(";Extended Properties=''") + QStringLiteral(";Password=") + c.Password
        + QStringLiteral(";Persist Security Info=True") + QStringLiteral(";UID=") + c.LogId
        + QStringLiteral(";MaxVarcharSize=8000") + QStringLiteral(";DATABASE=") + c.Database
        + QStringLiteral(";SERVER=") + c.ServerName + QStringLiteral(";PORT=") + c.Port
        + QStringLiteral(";");
}
