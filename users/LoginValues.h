#pragma once

// The values a successful login leaves for the whole run: the user as stored and his
// organisation. Many windows read them (the organisation above all); the backup and restore
// windows may replace LoginOrgCode and LoginOrgName.

#include <QSqlDatabase>
#include <QString>

extern QString LoginUserId;    // USERID as stored
extern QString LoginUserName;  // USERNAME
extern QString LoginUserPwd;   // USERPWD (the stored digest)
extern QString LoginOrgCode;   // ORGCODE; empty for "-1"; for "admin" the root organisation (empty without one)
extern QString LoginOrgName;   // D0101 of LoginOrgCode; empty when there is no such organisation
extern QString LoginParentOrg; // D0127 of LoginOrgCode; unchanged when there is none

// The stored identifier of the built-in administrator (case counts).
inline constexpr char kAdministratorUserId[] = "admin";

// Fills the login values for the user (matched without regard to case, in use only) on the
// given connection. Database errors rise as DatabaseError.
void LoadLoginValues(const QSqlDatabase &connection, const QString &userId);

// Empties every login value (a new run, or a test that starts afresh).
void ClearLoginValues();
