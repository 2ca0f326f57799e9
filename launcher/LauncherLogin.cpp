#include "launcher/LauncherLogin.h"

#include "common/DatabaseError.h"
#include "common/MD5_2.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/uDMMain.h"
#include "users/LoginValues.h"

namespace {

const QString kUserQuery = QStringLiteral("SELECT * FROM PLATUSER WHERE LOWER(USERID) = LOWER(:USERID) "
                                          "AND USERPWD = :USERPWD AND USEFUL=0 ");

TAdoQuery UserRows(const QSqlDatabase &db, const QString &userId, const QString &digest)
{
    return Sql::Open(db, kUserQuery, {{QStringLiteral("USERID"), userId}, {QStringLiteral("USERPWD"), digest}});
}

} // namespace

TLauncherLogin::TLauncherLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter)
    : m_db(connection)
    , m_user(user)
    , m_prompter(prompter)
{
}

bool TLauncherLogin::CheckUser(const QString &userId, const QString &passwordDigest)
{
    TAdoQuery query = UserRows(m_db, userId, passwordDigest);
    if (query.isEmpty())
        return false;
    // Two users whose identifiers differ only in case may share a password; the one stored
    // exactly as typed is meant.
    query.first();
    if (!query.locate(QStringLiteral("USERID"), userId))
        query.first();
    m_user.UserName = query.value(QStringLiteral("USERNAME")).toString();
    m_user.Password = query.value(QStringLiteral("USERPWD")).toString();
    m_user.UserLog = query.value(QStringLiteral("USERID")).toString();
    const QString orgCode = query.value(QStringLiteral("ORGCODE")).toString();

    // The launcher looks the organisation up whether or not it is in use: it starts modules
    // that decide for themselves what a user of a dissolved organisation may see.
    if (m_user.UserLog == QLatin1String(kAdministratorUserId))
        query = Sql::Open(m_db, QStringLiteral(" select d0107, d0101 from d01 where d0127 = '' "));
    else
        query = Sql::Open(m_db, QStringLiteral(" select d0107, d0101 from d01 where d0107 = :D0107 "),
                          {{QStringLiteral("D0107"), orgCode}});
    query.first();
    m_user.PartyOrgID = query.eof() ? QString() : query.value(0).toString();
    m_user.OrgName = query.eof() ? QString() : query.value(1).toString();
    return m_user.UserLog == QLatin1String(kAdministratorUserId) || !m_user.PartyOrgID.isEmpty();
}

bool TLauncherLogin::Login(const QString &typedUserId, const QString &typedPassword)
{
    const QString digest = TMd5Digest::DigestText(typedPassword);
    if (!CheckUser(typedUserId, digest)) {
        m_user = TUser{};
        m_prompter.ShowInfo(kRefusedMessage);
        return false;
    }
    // Kept in memory only: the module starts log the user in with it.
    m_user.LoginPassword = typedPassword;
    LoadLoginValues(m_db, m_user.UserLog);
    return true;
}

bool CheckLogin(const QSqlDatabase &connection, const TUser &user, IPrompter &prompter)
{
    try {
        if (UserRows(connection, user.UserLog, user.Password).isEmpty()) {
            prompter.ShowInfo(QStringLiteral("用户名密码不正确，请重新登录"));
            return false;
        }
        return true;
    } catch (const DatabaseError &) {
        prompter.ShowInfo(TDMComPty::kConnectFailedMessage);
        return false;
    }
}
