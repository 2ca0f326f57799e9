#pragma once

#include "common/uSystemInfo.h"

#include <QSqlDatabase>
#include <QString>

class IPrompter;

// The launcher's login (TfrmLoginTool's button) and the check before every module start.
// Unlike the system tools' login it writes no log row and loads no metadata: the launcher only
// needs to know who the user is, so that it can start the modules in his name.
class TLauncherLogin
{
public:
    static inline const QString kRefusedMessage = QStringLiteral("用户名或密码不正确");

    TLauncherLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter);

    // Checks the pair (identifier without regard to case, digest of the password exactly as
    // typed, user in use) and fills the user record, the typed password included. The
    // administrator belongs to the root organisation (empty when the database has none); any
    // other user needs his organisation in D01. Accepted: the session's login values are filled.
    // Refused: "用户名或密码不正确". Database errors rise as DatabaseError.
    bool Login(const QString &typedUserId, const QString &typedPassword);

private:
    bool CheckUser(const QString &userId, const QString &passwordDigest);

    QSqlDatabase m_db;
    TUser &m_user;
    IPrompter &m_prompter;
};

// Whether the logged-in user is still there and in use with the stored password digest. No
// row: "用户名密码不正确，请重新登录"; a database error: "数据库未启动或连接设置错误". Both answer
// false; nothing rises.
bool CheckLogin(const QSqlDatabase &connection, const TUser &user, IPrompter &prompter);
