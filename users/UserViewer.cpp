/*
 * Turns the viewer's login and organisation code into reach and visibility rules, with the
 * administrator test coming first in both.
 */
#include "users/UserViewer.h"

#include "users/AccessRules.h"

bool TUserViewer::IsAdministrator() const
{
    return TAccessRules::IsAdministrator(userLog);
}

bool TUserViewer::Reaches(const QString &code) const
{
    if (IsAdministrator())
        return true;
    if (orgCode.isEmpty())
        return false;
    // With orgCode 001, the codes 001 and 001.002 pass, while 0010 and "001." fail.
    return code == orgCode || (code.startsWith(orgCode + QLatin1Char('.')) && code.size() > orgCode.size() + 1);
}

QString TUserViewer::VisibleUsers(const QString &alias, Sql::Params &params) const
{
    if (IsAdministrator())
        return alias + QStringLiteral(".USERID<>'admin'");
    params.append({QStringLiteral("BELOW"), BelowPattern()});
    return alias + QStringLiteral(".ORGCODE like :BELOW");
}
