#pragma once

#include <QSqlDatabase>
#include <QString>

class IPrompter;

// How a password change ended; the dialog focuses the field the refusal is about.
enum class TPasswordChangeResult {
    Changed,
    EmptyPassword,
    BlankEdge,
    Mismatch,
    WrongOldPassword,
    Failed,
};

// The logged-in user changes his own password: the old one is checked as the login checks it
// (its digest as typed), the new one stored as the login will digest it. Only the row stored
// exactly under the user's name changes, and only while it still holds the old digest.
class TPasswordChange
{
public:
    static inline const QString kEmptyMessage = QStringLiteral("密码不能为空");
    static inline const QString kMismatchMessage = QStringLiteral("重复密码和新密码不一致");
    static inline const QString kWrongOldMessage = QStringLiteral("原有密码不正确");
    static inline const QString kChangedMessage = QStringLiteral("密码修改成功");
    static inline const QString kFailedPrefix = QStringLiteral("密码修改失败：");

    // userLog: the logged-in user as stored (TUser::UserLog).
    TPasswordChange(const QSqlDatabase &db, QString userLog, IPrompter &prompter);

    // Checks, changes and says the outcome through the prompter (a database error as such).
    TPasswordChangeResult Change(const QString &oldPassword, const QString &newPassword,
                                 const QString &confirmation);

private:
    QSqlDatabase m_db;
    QString m_userLog;
    IPrompter &m_prompter;
};
