#pragma once

#include "common/uSystemInfo.h"

#include <QSqlDatabase>
#include <QString>

class IPrompter;

// Checking a user against PLATUSER and everything a successful login leaves behind: the user
// record, the login values, the operation log's user and, the first time in a run, the
// metadata model with the in-use selection. The login window and the command-line companion
// both log in through it.
class TUserLogin
{
public:
    static inline const QString kRefusedMessage = QStringLiteral("用户名或密码不正确");

    // The user record is usually TSystemInfo::instance()->User.
    TUserLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter);

    // Checks the pair (identifier without regard to case, digest exactly, user in use) and
    // fills the user record. A user other than "admin" needs an organisation in use. The first
    // success of the run loads the model and the in-use selection. Database errors rise as
    // DatabaseError.
    bool LoginUser(const QString &userId, const QString &passwordDigest);

    // The login button: digests the password exactly as typed (never trimmed), logs in, fills
    // the login values and names the user in the operation log. A refusal says
    // "用户名或密码不正确" through the prompter and answers false. Database errors rise.
    bool Login(const QString &typedUserId, const QString &typedPassword);

    // The rule of the login window's show event: every kind but vtSingle becomes a network
    // client.
    static void ApplyVersionTypeOnShow(TSystemInfo &info);

private:
    QSqlDatabase m_db;
    TUser &m_user;
    IPrompter &m_prompter;
};
