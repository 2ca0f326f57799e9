/*
 * Tests for reading and writing the statistics.ini settings file, for the connection text built
 * from it, and for several shared helpers: the dialect rewrite of the table list, quick-search
 * filters, secret scrubbing in error texts, the registry lookup of the database home folder and
 * the single-instance lock. ReadDatabaseConfig parses the file and, as a side effect, fills the
 * process-wide Session with server, database and program folder. TSystemInfo::TakeSettings then
 * copies the numeric settings from that config, so the tests always read first and take settings
 * second. Environment variables that steer file locations are changed for a test and then set
 * back.
 */
#include "common/DataSetFilter.h"
#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/QueryHelpers.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "common/Scrambler.h"
#include "common/SingleInstance.h"
#include "common/Session.h"
#include "common/SettingsFile.h"
#include "common/uPublic.h"
#include "common/uSystemInfo.h"
#include "tests/support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A statistics.ini in a temporary folder, written as the bytes a real one holds.
class IniFixture : public ::testing::Test
{
protected:
    // Writes the given bytes unchanged, with no encoding step, so a test controls line endings and
    // GBK bytes exactly. Truncate lets a loop reuse the one file without earlier cases leaking in.
    // A failed open is only an expectation, so the path is still returned.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("statistics.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // The fixture only ever writes statistics.ini, so this path names a file that is never there.
    QString missing() const { return m_dir.filePath(QStringLiteral("nothing.ini")); }

    // Removed with the fixture, so each test starts with an empty folder.
    QTemporaryDir m_dir;
};

// The lines must bring their own CRLF endings. An empty argument gives a file holding only the
// section header, which the cases use for a key that is absent.
QByteArray section(const QByteArray &lines)
{
    return "[ValidDataBase]\r\n" + lines;
}

} // namespace

TEST_F(IniFixture, MissingFileGivesTheDefaultsAndTheOdbcForm)
{
    TSystemInfo info;
    // With no file, every field takes its built-in default, and Session is still updated from
    // those defaults.
    const TDatabaseConfig c = ReadDatabaseConfig(missing());
    info.TakeSettings(c);
    EXPECT_EQ(c.Provider, QStringLiteral("MSDASQL.1"));
    EXPECT_EQ(c.UserName, QStringLiteral("admin"));
    EXPECT_EQ(c.KBVersionNo, QStringLiteral("4.1"));
    EXPECT_EQ(c.VersionTypeText, QStringLiteral("vtSingle"));
    // The built-in password is a stored (scrambled) text like any other.
    EXPECT_EQ(c.Password.size(), 2);
    // The password is compared in its stored form: encoding the decoded default back to GBK must
    // give exactly the unscrambled bytes.
    EXPECT_EQ(GbkText::encode(c.Password), UnscrambleText("kb"));
    // The provider is not the exact SQL-server one, so the ODBC form is built, with the password
    // put in as it stands.
    EXPECT_EQ(ConnectionString(c),
              QStringLiteral("Provider=MSDASQL.1;DRIVER={KingbaseES ODBC driver};Extended "
                             "Properties='';Password=")
                  + c.Password
                  + QStringLiteral(";Persist Security Info=True;UID=sa;MaxVarcharSize=8000;"
                                   "DATABASE=KOLM;SERVER=(local);PORT=54321;"));
    EXPECT_EQ(info.Fetch, 5000);
    EXPECT_EQ(info.ChangeDegree, 10);
    EXPECT_EQ(info.InitRecordCount, 1000);
    EXPECT_EQ(Session().CurrentServer, QStringLiteral("(local)"));
    EXPECT_EQ(Session().CurrentDatabase, QStringLiteral("KOLM"));
    EXPECT_EQ(Session().AppPath, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // AppDrive is the root folder on this platform.
    EXPECT_EQ(Session().AppDrive, QStringLiteral("/"));
    // Reading the settings asks nothing of the network: the address is the start-up's business.
    EXPECT_TRUE(Session().LocalIP.isEmpty());
}

TEST_F(IniFixture, ReadsADeployedFileWithKeysInAnyCaseAndGbkText)
{
    // Key names appear here in other casings than the writer uses, and one key is unknown and
    // ignored. The password and version type are scrambled, and the database name is raw GBK
    // bytes, as a deployed file holds them.
    const QByteArray file = section(
        "provider=MSDASQL.1\r\ndriver={KingbaseES 6 ODBC driver}\r\nSERVERNAME=127.0.0.1\r\n"
        "database=" + GbkText::encode(QStringLiteral("党建库")) + "\r\nlogid=ADMIN\r\n"
        "LOGPASSWORD=" + ScrambleText("s3cret-pw!") + "\r\nport=5433\r\nKbVersionNo=6.1\r\n"
        "VersionType=" + ScrambleText("vtNetWorkServer") + "\r\nUnknownKey=x\r\n");
    const TDatabaseConfig c = ReadDatabaseConfig(write(file));
    EXPECT_EQ(c.Password, QStringLiteral("s3cret-pw!"));
    EXPECT_EQ(c.VersionTypeText, QStringLiteral("vtNetWorkServer"));
    EXPECT_EQ(c.Database, QStringLiteral("党建库"));
    EXPECT_EQ(c.KBVersionNo, QStringLiteral("6.1"));
    EXPECT_EQ(Session().CurrentServer, QStringLiteral("127.0.0.1"));
    // Each decoded value goes into the connection text verbatim, including the non-ASCII database
    // name.
    EXPECT_EQ(ConnectionString(c),
              QStringLiteral("Provider=MSDASQL.1;DRIVER={KingbaseES 6 ODBC driver};Extended "
                             "Properties='';Password=s3cret-pw!;Persist Security Info=True;"
                             "UID=ADMIN;MaxVarcharSize=8000;DATABASE=党建库;SERVER=127.0.0.1;"
                             "PORT=5433;"));
}

TEST(SettingsFile, EveryKeyKeepsItsValueAndAMissingKeyGivesItsDefault)
{
    // For every key: the value an absent key yields and a value to store and read back.
    const struct
    {
        TSettingKey key;
        QString missing; // what a file without the key gives
        QString value;
    } keys[] = {
        {TSettingKey::Provider, QStringLiteral("MSDASQL.1"), QStringLiteral("SQLOLEDB.1")},
        {TSettingKey::Driver, QStringLiteral("{KingbaseES ODBC driver}"), QStringLiteral("{KingbaseES 6 ODBC driver}")},
        {TSettingKey::ServerName, QStringLiteral("(local)"), QStringLiteral("127.0.0.1")},
        {TSettingKey::Database, QStringLiteral("KOLM"), QStringLiteral("党建库")},
        {TSettingKey::LogId, QStringLiteral("sa"), QStringLiteral("ADMIN")},
        {TSettingKey::LogPassword, GbkText::decode(UnscrambleText("kb")), QStringLiteral("口令-Zq9!")},
        {TSettingKey::Port, QStringLiteral("54321"), QStringLiteral("5433")},
        {TSettingKey::UserName, QStringLiteral("admin"), QStringLiteral("操作员")},
        {TSettingKey::VersionType, QStringLiteral("vtSingle"), QStringLiteral("vtNetWorkClient")},
        {TSettingKey::KBVersionNo, QStringLiteral("4.1"), QStringLiteral("6.1")},
        {TSettingKey::Fetch, QStringLiteral("5000"), QStringLiteral("200")},
        {TSettingKey::InitRecordCount, QStringLiteral("1000"), QStringLiteral("30")},
        {TSettingKey::ChangeDegree, QStringLiteral("10"), QStringLiteral("4")},
        {TSettingKey::ArchivePassword, QString::fromLatin1(kDefaultArchivePassword), QStringLiteral("新口令")},
        {TSettingKey::ArchiveUnpackLimitMB, QStringLiteral("32768"), QStringLiteral("512")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statistics.ini"));
    TSettingsFile written;
    // Before Save the file does not exist yet, so each Load sees an empty file and gives the
    // default. The same written object also proves a key is absent until its SetValue.
    for (const auto &k : keys) {
        SCOPED_TRACE(SettingEntry(k.key).key);
        EXPECT_EQ(TSettingsFile::Load(path).Value(k.key), k.missing);
        EXPECT_FALSE(written.Contains(k.key));
        ASSERT_EQ(written.SetValue(k.key, k.value), TSettingWrite::Stored);
    }
    ASSERT_TRUE(written.Save(path));
    // It holds the database password: nobody but its owner reads it.
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is loaded afresh, so the values come only from the bytes on disk.
    const TSettingsFile read = TSettingsFile::Load(path);
    for (const auto &k : keys) {
        const TSettingEntry &entry = SettingEntry(k.key);
        SCOPED_TRACE(entry.key);
        EXPECT_TRUE(read.Contains(k.key));
        EXPECT_EQ(read.Value(k.key), k.value);
        // The line an unscrambled value would make, built with the key spelling from the table.
        // This checks that Save writes that exact spelling for the plain keys.
        const QByteArray plainLine = QByteArray(entry.key) + '=' + GbkText::encode(k.value) + "\r\n";
        // Scrambled values never stand in the file as typed; the others stand there as GBK.
        EXPECT_EQ(bytes.contains(plainLine), !entry.scrambled);
    }
}

// ToBytes is the exact file content: section header, then one CRLF line per key in the order each
// was first set, values in GBK, the password scrambled.
TEST(SettingsFile, WritesTheBytesTheWindowsProgramsRead)
{
    TSettingsFile settings;
    ASSERT_EQ(settings.SetValue(TSettingKey::ServerName, QStringLiteral("127.0.0.1")), TSettingWrite::Stored);
    ASSERT_EQ(settings.SetValue(TSettingKey::Database, QStringLiteral("党建库")), TSettingWrite::Stored);
    ASSERT_EQ(settings.SetValue(TSettingKey::LogPassword, QStringLiteral("pw")), TSettingWrite::Stored);
    // Setting a key again replaces it in place.
    ASSERT_EQ(settings.SetValue(TSettingKey::ServerName, QStringLiteral("10.0.0.2")), TSettingWrite::Stored);
    // ServerName keeps its first position ahead of Database, although its value was set last.
    EXPECT_EQ(settings.ToBytes(), "[ValidDataBase]\r\nServerName=10.0.0.2\r\nDatabase=\xb5\xb3\xbd\xa8\xbf\xe2\r\n"
                                  "LogPassword=" + ScrambleText("pw") + "\r\n");
}

// Each rejected value must leave the earlier stored value and the bytes untouched, and the answer
// names the reason.
TEST(SettingsFile, RefusesAValueItCouldNotGiveBackAndKeepsTheFileAsItWas)
{
    // One byte n scrambles to n - 9: ")" becomes a blank, which an INI line cannot end in.
    ASSERT_EQ(ScrambleText(")"), QByteArray(" "));
    // NotInLine covers a leading blank, a line break, surrounding quotes and a scrambled text that
    // ends in a blank. NotGbk covers characters the test expects to have no GBK form.
    const struct
    {
        TSettingKey key;
        QString value;
        TSettingWrite answer;
    } cases[] = {
        {TSettingKey::LogPassword, QStringLiteral(")"), TSettingWrite::NotInLine},
        {TSettingKey::ServerName, QStringLiteral(" host"), TSettingWrite::NotInLine},
        {TSettingKey::LogId, QStringLiteral("a\nb"), TSettingWrite::NotInLine},
        {TSettingKey::Database, QStringLiteral("\"db\""), TSettingWrite::NotInLine},
        {TSettingKey::Database, QStringLiteral("库\U0001F600"), TSettingWrite::NotGbk},
        {TSettingKey::ArchivePassword, QStringLiteral("한"), TSettingWrite::NotGbk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TSettingsFile settings;
        // A value is stored first so there is something the refused write could damage.
        ASSERT_EQ(settings.SetValue(c.key, QStringLiteral("kept")), TSettingWrite::Stored);
        const QByteArray before = settings.ToBytes();
        EXPECT_EQ(settings.SetValue(c.key, c.value), c.answer);
        EXPECT_EQ(settings.ToBytes(), before);
    }
}

TEST(SettingsFile, TheRunsFileIsTheOneTheEnvironmentNamesElseTheOneBesideTheProgram)
{
    {
        // With the variable cleared for this block, the path falls back to statistics.ini beside
        // the program.
        const ScopedEnvironment unset("MARROWFIELD_INI", QByteArray());
        EXPECT_EQ(SettingsFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/statistics.ini"));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run-7.ini"));
    TSettingsFile settings;
    ASSERT_EQ(settings.SetValue(TSettingKey::ServerName, QStringLiteral("192.0.2.8")), TSettingWrite::Stored);
    // Saved first, so that the argument-less ReadDatabaseConfig below finds the file the
    // environment names.
    ASSERT_TRUE(settings.Save(path));
    const ScopedEnvironment chosen("MARROWFIELD_INI", QFile::encodeName(path));
    EXPECT_EQ(SettingsFilePath(), path);
    // With no argument, ReadDatabaseConfig reads SettingsFilePath(), and it updates Session just
    // as the explicit form does.
    EXPECT_EQ(ReadDatabaseConfig().ServerName, QStringLiteral("192.0.2.8"));
    EXPECT_EQ(Session().CurrentServer, QStringLiteral("192.0.2.8"));
    // The program folder stays the program folder, wherever the settings are.
    EXPECT_EQ(Session().AppPath, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST(ConnectionString, OnlyTheExactSqlServerProviderSelectsTheSqlServerForm)
{
    TDatabaseConfig c;
    c.Driver = QStringLiteral("{D}");
    c.ServerName = QStringLiteral("srv");
    c.Database = QStringLiteral("db");
    c.LogId = QStringLiteral("sa");
    c.Password = QStringLiteral("pw");
    c.Port = QStringLiteral("1");

    c.Provider = QStringLiteral("SQLOLEDB.1");
    EXPECT_EQ(ConnectionString(c),
              QStringLiteral("Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;;User "
                             "ID=sa;Initial Catalog=db;Data Source=srv;Use Procedure for "
                             "Prepare=1;Auto Translate=True;Packet Size=4096;Workstation ID=srv;"
                             "Use Encryption for Data=False;Tag with column collation when "
                             "possible=False"));
    // Lower case, a trailing blank, a missing version or an empty text all give the ODBC form. The
    // provider is echoed exactly as given.
    for (const char *odbc : {"sqloledb.1", "SQLOLEDB.1 ", "SQLOLEDB", ""}) {
        c.Provider = QLatin1String(odbc);
        EXPECT_TRUE(ConnectionString(c).startsWith(QStringLiteral("Provider=") + c.Provider
                                                   + QStringLiteral(";DRIVER={D};")))
            << odbc;
    }
}

// The stored value is unscrambled, trimmed and then matched by exact name. A missing key gives
// vtSingle, while an empty or unknown name gives vtUnknown.
TEST_F(IniFixture, VersionTypeIsTrimmedAndLookedUpByName)
{
    struct Case
    {
        std::optional<QByteArray> stored; // plain text before scrambling; nullopt: no key
        TVersionType expected;
    };
    const Case cases[] = {
        {std::nullopt, vtSingle},
        {QByteArray(" vtArea "), vtArea},
        {QByteArray("vtNetWorkClient"), vtNetWorkClient},
        {QByteArray("vtarea"), vtUnknown}, // names compare with case
        {QByteArray(""), vtUnknown},
        {QByteArray("vtPlanet"), vtUnknown},
    };
    for (const Case &c : cases) {
        // A case with no stored text writes the header alone.
        const QByteArray line =
            c.stored ? QByteArray("VersionType=" + ScrambleText(*c.stored) + "\r\n") : QByteArray();
        // Scrambled bytes may end in a blank, which the INI reader would trim; such a text
        // cannot be stored and is not a case here.
        if (c.stored) {
            // This guards the case table itself: each chosen text must survive the INI reader's
            // trimming after scrambling.
            ASSERT_TRUE(IniFile::canStore(ScrambleText(*c.stored))) << c.stored->constData();
        }
        const TDatabaseConfig config = ReadDatabaseConfig(write(section(line)));
        EXPECT_EQ(VersionTypeFromText(config.VersionTypeText), c.expected)
            << (c.stored ? c.stored->constData() : "(missing)");
    }
}

// Fetch, ChangeDegree and InitRecordCount are read in that order. The first value that fails to
// parse keeps its default, and every later number becomes 0. With "Fetch=abc", Fetch stays 5000
// while the valid 7 and 9 become 0. An empty InitRecordCount is a bad number, so its 1000 is lost.
// Signs are accepted, a value beyond 32 bits counts as bad, and a missing key keeps its default.
TEST_F(IniFixture, ABadNumberStopsTheNumbersAfterIt)
{
    struct Case
    {
        QByteArray lines;
        int fetch, changeDegree, initRecordCount;
    };
    const Case cases[] = {
        {"Fetch=abc\r\nChangeDegree=7\r\nInitRecordCount=9\r\n", 5000, 0, 0},
        {"Fetch=100\r\nChangeDegree=7x\r\nInitRecordCount=9\r\n", 100, 0, 0},
        {"Fetch=100\r\nChangeDegree=7\r\nInitRecordCount=\r\n", 100, 7, 0},
        {"Fetch=99999999999\r\n", 5000, 0, 0}, // beyond 32 bits
        {"Fetch=-3\r\nChangeDegree=+4\r\n", -3, 4, 1000},
    };
    for (const Case &c : cases) {
        // A fresh record for each case, because TakeSettings overwrites only what it reads.
        TSystemInfo info;
        info.TakeSettings(ReadDatabaseConfig(write(section(c.lines))));
        EXPECT_EQ(info.Fetch, c.fetch) << c.lines.constData();
        EXPECT_EQ(info.ChangeDegree, c.changeDegree) << c.lines.constData();
        EXPECT_EQ(info.InitRecordCount, c.initRecordCount) << c.lines.constData();
    }
}

// instance() points at the most recently constructed record and becomes null when that record is
// destroyed. No record may be alive when this test begins.
TEST(SystemInfo, TheLastCreatedRecordIsTheProcessWideOne)
{
    EXPECT_EQ(TSystemInfo::instance(), nullptr);
    {
        TSystemInfo info;
        EXPECT_EQ(TSystemInfo::instance(), &info);
        EXPECT_EQ(info.Fetch, 5000);
        EXPECT_EQ(info.VersionType, vtSingle);
        EXPECT_TRUE(info.User.UserLog.isEmpty());
    }
    EXPECT_EQ(TSystemInfo::instance(), nullptr);
}

TEST(DialectAdapter, RewritesTheInformationSchemaTableListOutsideQuotes)
{
    // The view name is taken from the adapter itself, so the expectations follow whatever it
    // holds.
    const QString view = QLatin1String(DialectAdapter::kInformationTablesView);
    const struct
    {
        QString sql;
        QString expected;
    } cases[] = {
        {QStringLiteral("select * from INFORMATION_SCHEMA.TABLES where TNAME = 'A01'"),
         QStringLiteral("select * from ") + view + QStringLiteral(" where TNAME = 'A01'")},
        {QStringLiteral("SELECT 1 FROM information_schema . tables,x"),
         QStringLiteral("SELECT 1 FROM ") + view + QStringLiteral(",x")},
        {QStringLiteral("SELECT 'INFORMATION_SCHEMA.TABLES', \"information_schema.tables\""),
         QStringLiteral("SELECT 'INFORMATION_SCHEMA.TABLES', \"information_schema.tables\"")},
        {QStringLiteral("SELECT 'it''s' FROM Information_Schema.Tables"),
         QStringLiteral("SELECT 'it''s' FROM ") + view},
        {QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLESPACES"),
         QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLESPACES")},
        {QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS"),
         QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS")},
        {QStringLiteral("SELECT 'unclosed INFORMATION_SCHEMA.TABLES"),
         QStringLiteral("SELECT 'unclosed INFORMATION_SCHEMA.TABLES")},
    };
    // Matching ignores case and blanks around the dot. Text in single or double quotes, including
    // doubled quotes and an unclosed quote, is left alone. TABLESPACES and COLUMNS are other names
    // and stay unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(DialectAdapter::adapt(c.sql), c.expected) << c.sql.toStdString();
}

TEST(DataSetFilter, EvaluatesTheFilterSyntaxOfQuickSearches)
{
    const QHash<QString, QVariant> row = {
        {QStringLiteral("CODE"), QStringLiteral("1203")},
        {QStringLiteral("CODE_ABR2"), QStringLiteral("中共党员")},
        {QStringLiteral("USEFUL"), QStringLiteral("0")},
        {QStringLiteral("ORG NAME"), QStringLiteral("It's")},
        {QStringLiteral("D0127"), QVariant()},
    };
    // Field names match without regard to case, and an unknown field gives nullopt rather than a
    // value.
    const auto lookup = [&](const QString &field) -> std::optional<QVariant> {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return std::nullopt;
    };
    const struct
    {
        const char *filter;
        bool matches;
    } cases[] = {
        {"", true},
        {"CODE LIKE '%20%' or CODE_ABR2 like '%党%' or CODE_SPELLING LIKE '%x%'", true},
        {"code like '12*'", true},
        {"CODE LIKE '%99%'", false},
        {"USEFUL = 0 AND CODE > 999", true},  // numbers compare as numbers
        {"CODE < '2'", true},                 // text compares as text
        {"USEFUL <> 0", false},
        {"[ORG NAME] = 'it''s'", true},        // without regard to case
        {"D0127 = NULL", true},
        {"D0127 <> NULL OR (CODE >= 1203 AND CODE <= 1203)", true},
        {"NOSUCHFIELD = 1 OR USEFUL != '1'", true},
        {"NOSUCHFIELD = 1", false},
    };
    // Every case must parse. Among them, LIKE accepts both % and * as wildcards, NULL compares
    // equal to a null value, and a comparison on an unknown field is false without failing the
    // whole filter.
    for (const auto &c : cases) {
        const auto filter = DataSetFilter::parse(QString::fromUtf8(c.filter));
        ASSERT_TRUE(filter.has_value()) << c.filter;
        EXPECT_EQ(filter->matches(lookup), c.matches) << c.filter;
    }
    // Incomplete comparisons, an unclosed quote or parenthesis, an unknown operator, LIKE with a
    // number, a NULL ordering or a missing field name make parse return nothing.
    for (const char *bad : {"CODE", "CODE =", "CODE = 'open", "(CODE = 1", "CODE LIKE 12",
                            "CODE = 1 AND", "CODE ! 1", "CODE > NULL", "= 1"})
        EXPECT_FALSE(DataSetFilter::parse(QLatin1String(bad)).has_value()) << bad;
}

TEST(DatabaseError, ErrorTextsLoseThePassword)
{
    // The registered secret is removed wherever it appears. Values after Password= and after PWD =
    // are removed as well, while UID stays.
    RegisterSecret(QStringLiteral("Zq9!pass"));
    const QString text = ScrubSecrets(QStringLiteral(
        "login failed for DRIVER={x};Password=other;UID=a and PWD = y; also Zq9!pass here"));
    EXPECT_FALSE(text.contains(QStringLiteral("Zq9!pass")));
    EXPECT_FALSE(text.contains(QStringLiteral("other")));
    EXPECT_FALSE(text.contains(QStringLiteral(" y;")));
    EXPECT_TRUE(text.contains(QStringLiteral("UID=a")));
    // The error's what() text is scrubbed too, not just the output of ScrubSecrets.
    EXPECT_FALSE(QString::fromStdString(DatabaseError(QStringLiteral("x Zq9!pass")).what())
                     .contains(QStringLiteral("Zq9!pass")));
}

TEST(KingbaseHomeFolder, ReadsTheRegistryAndFallsBackBesideTheProgram)
{
    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("registry.reg"));
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A registry export in its usual text form. Only a string "home" value under the asked version
    // counts.
    file.write("Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\r\n"
               "\"home\"=\"/opt/Kingbase/ES/V6\"\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BASESOFT\\KingbaseES\\7.0]\r\n"
               "\"home\"=dword:00000001\r\n");
    file.close();
    const QByteArray previous = qgetenv("MARROWFIELD_REGISTRY");
    // The lookup reads the file this variable names.
    qputenv("MARROWFIELD_REGISTRY", QFile::encodeName(registry));
    Session().AppPath = QStringLiteral("/opt/Marrowfield/");
    const QString fallback = QStringLiteral("/opt/Marrowfield/Kingbase/4.1/bin");
    // An empty version gives an empty folder, with no fallback.
    EXPECT_EQ(KingbaseHomeFolder(QString()), QString());
    EXPECT_EQ(KingbaseHomeFolder(QStringLiteral("6.1")), QStringLiteral("/opt/Kingbase/ES/V6"));
    // Any version without a string value falls back to Kingbase/4.1/bin under AppPath, whatever
    // version was asked.
    EXPECT_EQ(KingbaseHomeFolder(QStringLiteral("9.9")), fallback);
    EXPECT_EQ(KingbaseHomeFolder(QStringLiteral("7.0")), fallback); // not a text value
    qputenv("MARROWFIELD_REGISTRY", previous);
}

TEST(CheckRunningInstance, TheSecondHolderIsToldAndTheFirstKeepsTheLock)
{
    QTemporaryDir runtime;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // A fresh name for each run, so a lock file left in the folder cannot affect the result.
    const QString name = QStringLiteral("Test") + QUuid::createUuid().toString(QUuid::Id128);
    RecordingPrompter prompter;
    EXPECT_EQ(InstanceLockPath(name), runtime.filePath(name + QStringLiteral(".lock")));
    // The first check finds no other copy: it returns false, shows nothing and keeps its lock.
    EXPECT_FALSE(CheckRunningInstance(name, prompter));
    EXPECT_TRUE(prompter.isEmpty());
    // A lock is per open file, so a second check in this process meets the first one's lock.
    EXPECT_TRUE(CheckRunningInstance(name, prompter));
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Cressetholm维护程序已经运行"));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
    // Later checks keep seeing the held lock.
    EXPECT_TRUE(CheckRunningInstance(name, prompter));

    // A link planted where the lock file goes is not followed.
    const QString planted = QStringLiteral("Planted") + QUuid::createUuid().toString(QUuid::Id128);
    const QString target = runtime.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, InstanceLockPath(planted)));
    // The check returns false, so the start goes on, and the link's target is never created.
    EXPECT_FALSE(CheckRunningInstance(planted, prompter));
    EXPECT_FALSE(QFileInfo::exists(target));
    qputenv("XDG_RUNTIME_DIR", previous);
}

// Without $XDG_RUNTIME_DIR the lock lives in a folder of the user's own in the shared temporary
// folder. Whoever else could write there could hold our lock (or make us lock a file of theirs),
// so a folder or lock file that is not privately ours is not used: the start goes on unchecked,
// and nothing is locked or created.
TEST(CheckRunningInstance, WithoutARuntimeFolderOnlyAPrivateFolderOfTheUserIsUsed)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    // With TMPDIR pointed at the temporary folder, the lock folder is marrowfield-<uid> inside it.
    const QString folder = InstanceLockFolder();
    ASSERT_EQ(folder, temp.filePath(QStringLiteral("marrowfield-%1").arg(::getuid())));
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QString name = QStringLiteral("Lock");
    const QByteArray lockBytes = QFile::encodeName(InstanceLockPath(name));
    const uid_t stranger = 65534; // nobody

    const struct
    {
        const char *label;
        std::function<bool()> prepare; // false: the situation cannot be made here
        bool usable;
    } cases[] = {
        {"missing: made private", [] { return true; }, true},
        {"private already", [&] { return ::mkdir(folderBytes.constData(), 0700) == 0; }, true},
        {"open to others", [&] { return ::mkdir(folderBytes.constData(), 0777) == 0
                                        && ::chmod(folderBytes.constData(), 0777) == 0; }, false},
        {"a link to a private folder", [&] {
             const QByteArray elsewhere = QFile::encodeName(temp.filePath(QStringLiteral("elsewhere")));
             return ::mkdir(elsewhere.constData(), 0700) == 0
                 && ::symlink(elsewhere.constData(), folderBytes.constData()) == 0; }, false},
        {"another user's folder", [&] { return ::getuid() == 0 && ::mkdir(folderBytes.constData(), 0700) == 0
                                              && ::chown(folderBytes.constData(), stranger, stranger) == 0; }, false},
        {"another user's lock file", [&] {
             if (::getuid() != 0 || ::mkdir(folderBytes.constData(), 0700) != 0)
                 return false;
             const int fd = ::open(lockBytes.constData(), O_CREAT | O_WRONLY, 0666);
             const bool made = fd >= 0 && ::fchown(fd, stranger, stranger) == 0;
             if (fd >= 0)
                 ::close(fd);
             return made; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Clear whatever an earlier case left: a folder, a link in its place, or the link's target
        // folder.
        QDir(folder).removeRecursively();
        QFile::remove(folder); // a link left by the case before
        QDir(temp.filePath(QStringLiteral("elsewhere"))).removeRecursively();
        // Cases that hand files to another user can be prepared only as root. Elsewhere they are
        // skipped, and the assertion makes sure only that reason leads to a skip.
        if (!c.prepare()) {
            ASSERT_NE(::getuid(), 0U) << "the case could not be prepared";
            continue; // another user's files can be made only as root
        }
        RecordingPrompter prompter;
        // The first check is false both when the lock is taken and when the folder is refused.
        EXPECT_FALSE(CheckRunningInstance(name, prompter));
        // A lock held by the first check makes the second one see a running copy.
        EXPECT_EQ(CheckRunningInstance(name, prompter), c.usable);
        // lstat examines a link itself rather than what it points to.
        struct stat st {};
        ASSERT_EQ(::lstat(folderBytes.constData(), &st), 0);
        // A usable folder ends up a real directory with exactly owner-only access, including one
        // the check created itself.
        if (c.usable) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700U);
        } else {
            // A refused folder gives no prompt and creates no lock at a link's target.
            EXPECT_TRUE(prompter.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("elsewhere/Lock.lock"))));
        }
    }
}
