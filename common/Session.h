#pragma once

#include <QString>

// What one run of a program knows about where it runs and who uses it, in one record instead
// of loose process-wide texts. The settings reader, the start-up and the login fill it; windows
// and logic read it. Single-threaded like the rest of the program: a worker thread takes the
// values it needs with it instead of reading the record.
struct TSession
{
    // Left by reading the settings (ReadDatabaseConfig).
    QString AppPath;         // the program folder with a trailing '/'
    QString AppDrive;        // the root of AppPath's file system: "/" on Linux
    QString CurrentServer;   // "ServerName" of statistics.ini
    QString CurrentDatabase; // "Database" of statistics.ini

    // Asked for at start-up by the programs that need it (the server-machine rule, the log rows).
    QString LocalIP; // the machine's IPv4 address (GetLocalIP); empty when it cannot be found

    // Left by a successful login (LoadLoginValues). The backup and restore windows may replace
    // LoginOrgCode and LoginOrgName.
    QString LoginUserId;    // USERID as stored
    QString LoginUserName;  // USERNAME
    QString LoginUserPwd;   // USERPWD (the stored digest)
    QString LoginOrgCode;   // ORGCODE; empty for "-1"; for "admin" the root organisation
                            // (empty without one)
    QString LoginOrgName;   // D0101 of LoginOrgCode; empty when there is no such organisation
    QString LoginParentOrg; // D0127 of LoginOrgCode; unchanged when there is none

    // Made once after connecting (InitGlobalSettings).
    QString LongDateFormat; // Qt form of "yyyy-mm-dd hh:nn:ss"
    QString HelpFilePath;   // program folder + "Ledgerhall2010.chm"

    // Empties the login values (a new login, or a test that starts afresh).
    void ClearLogin();
};

// The record of this run.
TSession &Session();

// Empties the whole record, as at the start of a run. Tests call it between cases.
void ResetSession();
