#pragma once

// The values a successful login leaves for the whole run: the user as stored and his
// organisation, kept in the session (common/Session.h, the Login* members). Many windows read
// them (the organisation above all).

#include <QSqlDatabase>
#include <QString>

// The stored identifier of the built-in administrator (case counts).
inline constexpr char kAdministratorUserId[] = "admin";

// Fills the session's login values for the user (matched without regard to case, in use only)
// on the given connection. Database errors rise as DatabaseError.
void LoadLoginValues(const QSqlDatabase &connection, const QString &userId);
