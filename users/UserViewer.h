#pragma once

#include "common/SqlQuery.h"

#include <QString>

// Who is looking at the users: the logged-in user as stored (UserLog) and his organisation
// (PartyOrgID). What he may see and change follows from these two alone.
struct TUserViewer
{
    QString userLog;
    QString orgCode;

    // The administrator is exactly "admin", as the login decides; "Admin" is an ordinary user.
    bool IsAdministrator() const;
    // The LIKE pattern of the organisations strictly below the viewer's own: his code, a dot and
    // at least one more level of three characters.
    QString BelowPattern() const { return orgCode + QStringLiteral(".___%"); }
    // Whether the organisation is one the viewer may give users to: any for the administrator,
    // his own and those below it for everybody else.
    bool Reaches(const QString &code) const;
    // The condition on PLATUSER (under the alias) that keeps the users the viewer may see:
    // every user but "admin" for the administrator, the users strictly below his organisation
    // for anybody else. Its value is added to the parameters.
    QString VisibleUsers(const QString &alias, Sql::Params &params) const;
};
