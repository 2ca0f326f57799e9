#pragma once

#include "common/IniFile.h"

#include <QString>

// statistics.ini, the one settings file of every program, in one place: which keys it has,
// how each is stored and what a missing one means (the table in SettingsFile.cpp), where the
// file is, and one reader and writer on top of IniFile. The file stays as the Windows programs
// wrote it: GBK bytes, CR LF, scrambled values as raw bytes.

// The password every package archive and backup carries unless the installation sets another
// one under "ArchivePassword". All installations that exchange packages must agree on it.
inline constexpr char kDefaultArchivePassword[] = "Kq4#Tz8!Mw2&Rb6%";

// Every key the programs read or write.
enum class TSettingKey {
    Provider,
    Driver,
    ServerName,
    Database,
    LogId,
    LogPassword,
    Port,
    UserName,
    VersionType,
    KBVersionNo,
    Fetch,
    InitRecordCount,
    ChangeDegree,
    ArchivePassword,
    ArchiveUnpackLimitMB,
};

// One row of the key table.
struct TSettingEntry
{
    TSettingKey id;
    const char *section;
    const char *key;       // as written; read without regard to case, as Windows reads it
    const char *fallback;  // what a missing key gives
    bool scrambled;        // stored as ScrambleText of the GBK bytes
    bool fallbackIsStored; // the fallback is itself a stored form and is unscrambled like one
    bool emptyIsMissing;   // an empty stored value gives the fallback too
};

const TSettingEntry &SettingEntry(TSettingKey key);

// The settings file of this run: $MARROWFIELD_INI when set (the full path of the file, so that
// side-by-side runs and tests each have their own), else statistics.ini in the program folder.
QString SettingsFilePath();

// What became of a value handed to TSettingsFile::SetValue.
enum class TSettingWrite {
    Stored,
    NotGbk,    // the text holds characters GBK cannot store
    NotInLine, // its stored bytes cannot live in an INI line (CR, LF, NUL; blanks or quotes at
               // the ends)
};

class TSettingsFile
{
public:
    // A missing or unreadable file reads as a file without keys: every value is its fallback.
    static TSettingsFile Load(const QString &path);

    // The value as the programs use it: decoded from GBK, unscrambled where stored scrambled,
    // the fallback where missing.
    QString Value(TSettingKey key) const;
    // Whether the file holds the key at all.
    bool Contains(TSettingKey key) const;

    // Stores the value as the programs use it (scrambling it where the table says so); replaces
    // the key where it is, appends it otherwise, so keys keep the order they were first set in.
    // Nothing changes unless the answer is Stored.
    TSettingWrite SetValue(TSettingKey key, const QString &value);

    QByteArray ToBytes() const { return m_ini.toBytes(); }
    // Written atomically and readable by the owner only: it holds the database password.
    bool Save(const QString &path) const;

private:
    IniFile m_ini;
};
