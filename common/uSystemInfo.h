#pragma once

#include <QString>

#include <cstdint>

struct TDatabaseConfig;

// The deployment kind written (scrambled) into statistics.ini as "VersionType". The value is one
// byte; a text that names none of the kinds leaves an out-of-range value, which every check
// treats like any kind other than vtSingle.
enum TVersionType : std::uint8_t {
    vtSingle = 0,
    vtNetWorkClient = 1,
    vtNetWorkServer = 2,
    vtArea = 3,
};

// The value that stands for "no known kind": outside the four names.
inline constexpr TVersionType vtUnknown = static_cast<TVersionType>(0xFF);

// Looks the text up among the value names after trimming it; letters must match exactly, as
// the stored names are written by our own tools. Anything else, the empty text included, gives
// vtUnknown. (A missing key never gets here: the settings reader answers "vtSingle" for it.)
TVersionType VersionTypeFromText(const QString &text);
QString VersionTypeName(TVersionType type);

// The logged-in user; filled by the login, empty until then.
struct TUser
{
    QString UserName;      // USERNAME
    QString UserLog;       // USERID as stored (the login name)
    QString Password;      // USERPWD (the stored digest)
    QString OrgName;       // D0101 of the user's organisation
    QString PartyOrgID;    // D0107 of the user's organisation
    QString LoginPassword; // as typed; kept in memory only, never written anywhere
};

// The one process-wide record of a run: created at start-up before the data module, freed at
// the end. While one exists, TSystemInfo::instance() answers it.
class TSystemInfo
{
public:
    TSystemInfo();
    ~TSystemInfo();
    TSystemInfo(const TSystemInfo &) = delete;
    TSystemInfo &operator=(const TSystemInfo &) = delete;

    static TSystemInfo *instance();

    // Takes what a reading of the settings found: the deployment kind (the trimmed text looked
    // up by name) and the numbers that were read; a number left unread keeps its value.
    void TakeSettings(const TDatabaseConfig &config);

    TUser User;
    TVersionType VersionType = vtSingle;
    std::int32_t Fetch = 5000;
    std::int32_t InitRecordCount = 0;
    std::int32_t ChangeDegree = 0;

private:
    TSystemInfo *m_previous = nullptr;
};
