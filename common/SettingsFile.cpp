#include "common/SettingsFile.h"

#include "common/GbkText.h"
#include "common/Scrambler.h"
#include "common/uPublic.h"

#include <QFileDevice>

#include <array>

namespace {

constexpr char kSection[] = "ValidDataBase";

// Every key of statistics.ini. The fallbacks are those of the Windows programs; "kb" is the
// stored form of the database password used when none is set, unscrambled like a stored value
// so an installation may rely on the same default. VersionType's fallback is plain text: only a
// stored kind is scrambled.
constexpr std::array<TSettingEntry, 15> kSettings{{
    {TSettingKey::Provider, kSection, "Provider", "MSDASQL.1", false, false, false},
    {TSettingKey::Driver, kSection, "DRIVER", "{KingbaseES ODBC driver}", false, false, false},
    {TSettingKey::ServerName, kSection, "ServerName", "(local)", false, false, false},
    {TSettingKey::Database, kSection, "Database", "KOLM", false, false, false},
    {TSettingKey::LogId, kSection, "LogId", "sa", false, false, false},
    {TSettingKey::LogPassword, kSection, "LogPassword", "kb", true, true, false},
    {TSettingKey::Port, kSection, "PORT", "54321", false, false, false},
    {TSettingKey::UserName, kSection, "UserName", "admin", false, false, false},
    {TSettingKey::VersionType, kSection, "VersionType", "vtSingle", true, false, false},
    {TSettingKey::KBVersionNo, kSection, "KBVersionNo", "4.1", false, false, false},
    {TSettingKey::Fetch, kSection, "Fetch", "5000", false, false, false},
    {TSettingKey::InitRecordCount, kSection, "InitRecordCount", "1000", false, false, false},
    {TSettingKey::ChangeDegree, kSection, "ChangeDegree", "10", false, false, false},
    // An empty archive password would leave packages unprotected; it means "not set".
    {TSettingKey::ArchivePassword, kSection, "ArchivePassword", kDefaultArchivePassword, true,
     false, true},
    // The most an archive may unpack to, in MiB (32 GiB): room for a county's backup with its
    // photos, a wall against an archive of a few KB that unpacks to the whole disk.
    {TSettingKey::ArchiveUnpackLimitMB, kSection, "ArchiveUnpackLimitMB", "32768", false, false,
     true},
}};

} // namespace

const TSettingEntry &SettingEntry(TSettingKey key)
{
    for (const TSettingEntry &entry : kSettings) {
        if (entry.id == key)
            return entry;
    }
    Q_UNREACHABLE(); // every key has its row; the settings test walks them all
}

QString SettingsFilePath()
{
    const QString chosen = qEnvironmentVariable("MARROWFIELD_INI");
    if (!chosen.isEmpty())
        return chosen;
    return ProgramFolder() + QStringLiteral("statistics.ini");
}

TSettingsFile TSettingsFile::Load(const QString &path)
{
    TSettingsFile file;
    file.m_ini = IniFile::load(path);
    return file;
}

QString TSettingsFile::Value(TSettingKey key) const
{
    const TSettingEntry &entry = SettingEntry(key);
    std::optional<QByteArray> stored = m_ini.value(entry.section, entry.key);
    if (stored && stored->isEmpty() && entry.emptyIsMissing)
        stored.reset();
    if (!stored) {
        if (!entry.fallbackIsStored)
            return QString::fromLatin1(entry.fallback);
        stored = QByteArray(entry.fallback);
    }
    return GbkText::decode(entry.scrambled ? UnscrambleText(*stored) : *stored);
}

bool TSettingsFile::Contains(TSettingKey key) const
{
    const TSettingEntry &entry = SettingEntry(key);
    return m_ini.value(entry.section, entry.key).has_value();
}

TSettingWrite TSettingsFile::SetValue(TSettingKey key, const QString &value)
{
    const TSettingEntry &entry = SettingEntry(key);
    const QByteArray bytes = GbkText::encode(value);
    // A '?' in place of a character would be stored without a word.
    if (GbkText::decode(bytes) != value)
        return TSettingWrite::NotGbk;
    if (!m_ini.setValue(entry.section, entry.key, entry.scrambled ? ScrambleText(bytes) : bytes))
        return TSettingWrite::NotInLine;
    return TSettingWrite::Stored;
}

bool TSettingsFile::Save(const QString &path) const
{
    return m_ini.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
