// Reading the login values of the user who logged in.

#include "users/LoginValues.h"

#include "common/Session.h"
#include "common/SqlQuery.h"

namespace {

// The ORGCODE that stands for "no organisation".
const QString kNoOrganisation = QStringLiteral("-1");

} // namespace

void LoadLoginValues(const QSqlDatabase &connection, const QString &userId)
{
    // The identifier travels as a parameter, never inside the statement's text.
    TAdoQuery query = Sql::Open(
        connection,
        QStringLiteral("SELECT userid,username,USERPWD,ORGCODE,REMARK,USEFUL from PLATUSER "
                       "where lcase(USERID)=:USERID AND USEFUL=0 "),
        {{QStringLiteral("USERID"), userId.toLower()}});
    if (!query.isEmpty()) {
        // Identifiers that differ only in case are different users: the row stored exactly
        // as asked is the one who logged in, so it wins over the first row.
        query.first();
        if (!query.locate(QStringLiteral("userid"), userId))
            query.first();
        Session().LoginUserName = query.value(QStringLiteral("username")).toString();
        Session().LoginUserPwd = query.value(QStringLiteral("USERPWD")).toString();
        Session().LoginUserId = query.value(QStringLiteral("userid")).toString();
        Session().LoginOrgCode = query.value(QStringLiteral("ORGCODE")).toString();
        if (Session().LoginOrgCode == kNoOrganisation)
            Session().LoginOrgCode.clear();
    }

    if (Session().LoginUserId == QLatin1String(kAdministratorUserId)) {
        query = Sql::Open(connection,
                          QStringLiteral("SELECT d0107 from d01 where d0127='' and USEFUL=0 "));
        // The administrator belongs to the root organisation and to no other: without a root
        // in use he has no organisation, as his user record says, rather than the code his
        // row happens to hold.
        query.first();
        Session().LoginOrgCode = query.eof() ? QString() : query.value(0).toString();
    }

    Session().LoginOrgName.clear();
    query = Sql::Open(connection,
                      QStringLiteral("SELECT d0101,d0127 from d01 where d0107=:D0107 and USEFUL=0 "),
                      {{QStringLiteral("D0107"), Session().LoginOrgCode}});
    if (!query.isEmpty()) {
        query.first();
        Session().LoginOrgName = query.value(0).toString();
        Session().LoginParentOrg = query.value(1).toString();
    }
}
