#include "users/UserLogin.h"

#include "users/LoginStructure.h"
#include "users/LoginValues.h"
#include "users/URightManager.h"

#include "common/DatabaseError.h"
#include "common/MD5_2.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/uLogInsert.h"
#include "metadata/StructureDBManager.h"

namespace {

// The SYS_OPERATE row the in-use selection is read for.
const QString kOperatorIdentifier = QStringLiteral("1");

void SetLogUser(const QString &userName)
{
    if (TLogMuti *log = TLogMuti::instance())
        log->SetUser(userName);
}

// The model and the in-use selection are read once per run; later logins keep them, since the
// information-set editor changes them in memory as it writes.
void LoadStructuresOnce(const QSqlDatabase &db)
{
    if (LoginOpenStructure())
        return;
    std::shared_ptr<TOpenStructure> structure;
    {
        TStructureDBManager structureManager(db);
        structure = structureManager.LoadStructure();
    }
    if (!structure)
        throw DatabaseError(QStringLiteral("信息集结构读取失败"));
    std::unique_ptr<TCustomStructure> custom;
    {
        TRightDBManager rightManager;
        rightManager.SetConnection(db);
        custom = rightManager.LoadCustomStructure(kOperatorIdentifier, structure);
    }
    SetLoginStructure(std::move(structure), std::move(custom));
}

} // namespace

TUserLogin::TUserLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter)
    : m_db(connection)
    , m_user(user)
    , m_prompter(prompter)
{
}

bool TUserLogin::LoginUser(const QString &userId, const QString &passwordDigest)
{
    TAdoQuery query = Sql::Open(m_db,
                                QStringLiteral("SELECT * FROM PLATUSER WHERE LOWER(USERID) = LOWER(:USERID) "
                                               "AND USERPWD = :USERPWD AND USEFUL=0 "),
                                {{QStringLiteral("USERID"), userId},
                                 {QStringLiteral("USERPWD"), passwordDigest}});
    if (query.isEmpty()) {
        SetLogUser(userId);
        return false;
    }
    // Two users whose identifiers differ only in case may share a password; the one stored
    // exactly as typed is meant.
    query.first();
    if (!query.locate(QStringLiteral("USERID"), userId))
        query.first();

    m_user.UserName = query.value(QStringLiteral("USERNAME")).toString();
    m_user.Password = query.value(QStringLiteral("USERPWD")).toString();
    m_user.UserLog = query.value(QStringLiteral("USERID")).toString();
    m_user.PartyOrgID = query.value(QStringLiteral("ORGCODE")).toString();

    if (m_user.UserLog == QLatin1String(kAdministratorUserId)) {
        // The administrator belongs to the root organisation, whatever his row says; a
        // database without one leaves both empty.
        query = Sql::Open(m_db, QStringLiteral(" select d0107, d0101 from d01 where d0127 = '' and USEFUL=0 "));
        query.first();
        m_user.PartyOrgID = query.eof() ? QString() : query.value(0).toString();
        m_user.OrgName = query.eof() ? QString() : query.value(1).toString();
    } else {
        query = Sql::Open(m_db,
                          QStringLiteral(" select d0107, d0101 from d01 where d0107 = :D0107 "
                                         "and USEFUL=0 "),
                          {{QStringLiteral("D0107"), m_user.PartyOrgID}});
        query.first();
        m_user.PartyOrgID = query.eof() ? QString() : query.value(0).toString();
        m_user.OrgName = query.eof() ? QString() : query.value(1).toString();
        // Everything an ordinary user sees hangs below his organisation: without one in use
        // there is nothing he may work on.
        if (m_user.PartyOrgID.isEmpty())
            return false;
    }

    LoadStructuresOnce(m_db);
    return true;
}

bool TUserLogin::Login(const QString &typedUserId, const QString &typedPassword)
{
    const QString digest = TMd5Digest::DigestText(typedPassword);
    m_user.LoginPassword = typedPassword;
    if (!LoginUser(typedUserId, digest)) {
        m_prompter.ShowInfo(kRefusedMessage);
        return false;
    }
    // The values describe the user who was accepted: with the stored identifier, a user whose
    // identifier differs only in case cannot lend his organisation to another.
    LoadLoginValues(m_db, m_user.UserLog);
    SetLogUser(m_user.UserLog);
    return true;
}

void TUserLogin::ApplyVersionTypeOnShow(TSystemInfo &info)
{
    if (info.VersionType != vtSingle)
        info.VersionType = vtNetWorkClient;
}
