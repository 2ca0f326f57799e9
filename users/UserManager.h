#pragma once

#include "users/UserViewer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class IPrompter;

// One row of the user list: the PLATUSER columns and the organisation's name.
struct TUserRow
{
    QString UserId;
    QString UserName;
    QString OrgName;
    QString Remark;
    QString Useful;   // "0" may log in
    QString Password; // the stored digest
    QString OrgCode;

    bool Usable() const { return Useful == QLatin1String("0"); }
};

// What the user dialog hands over when "确认" is pressed, as typed.
struct TUserForm
{
    bool isNew = true;
    QString loginName;
    QString name;
    QString password;     // a new password, or the stored digest left as it was
    QString confirmation;
    QString unit;
    QString orgCode;      // the organisation of a new user
    bool usable = true;
    QString storedDigest; // a change: the digest the password fields were filled with
};

// The users of PLATUSER with their MenuPurview rows, as the user management keeps them. Every
// value is bound; every change is one transaction, so a user never exists without his seven
// rights rows, nor rights rows without their user.
class TUserManager
{
public:
    static inline const QString kChooseOrganisationMessage = QStringLiteral("请先选择党组织");
    static inline const QString kPartyGroupMessage = QStringLiteral("党小组不可以创建用户");
    static inline const QString kOutOfReachMessage = QStringLiteral("无权在该党组织下创建用户");
    static inline const QString kEmptyPasswordMessage = QStringLiteral("密码不能为空！");
    static inline const QString kEmptyLoginMessage = QStringLiteral("登录用户名不能为空！");
    static inline const QString kLoginCharactersMessage = QStringLiteral("登录名只能为数字和字母！");
    static inline const QString kLoginTooLongMessage = QStringLiteral("登录用户名不能超过50个字符！");
    static inline const QString kEmptyNameMessage = QStringLiteral("姓名不能为空！");
    static inline const QString kNameTooLongMessage = QStringLiteral("姓名不能超过50个字符！");
    static inline const QString kUnitTooLongMessage = QStringLiteral("所在单位不能超过50个字符！");
    static inline const QString kEmptyConfirmationMessage = QStringLiteral("请重新输入密码！");
    static inline const QString kMismatchMessage = QStringLiteral("两次输入的密码不一致,请重新输入密码！");
    static inline const QString kAdministratorFieldsMessage = QStringLiteral("只有管理员可以修改姓名和密码！");
    static inline const QString kChooseUserToDeleteMessage = QStringLiteral("请先选择要删除的用户");
    static inline const QString kDeleteSelfMessage = QStringLiteral("不能删除当前登录用户");
    static constexpr int kMaxLength = 50;
    static constexpr int kMenuCount = 7;
    // The organisation kind (D0121) of a party group, which holds no users.
    static inline const QString kPartyGroupKind = QStringLiteral("711");

    TUserManager(const QSqlDatabase &db, TUserViewer viewer, IPrompter &prompter);

    const TUserViewer &viewer() const { return m_viewer; }

    // The users of the organisation the viewer may see, in the order the database gives them:
    // the administrator sees every user but "admin", anybody else only users strictly below his
    // own organisation. An empty code lists every user the viewer may see. Users whose
    // organisation is not in D01 are not listed. Database errors rise as DatabaseError.
    QList<TUserRow> ListUsers(const QString &orgCode) const;
    // The user stored exactly under the name, when the viewer may see him. Errors rise.
    std::optional<TUserRow> FindUser(const QString &loginName) const;

    // Whether a new user may be made in the organisation: it exists and is in use, is no party
    // group, and lies within the viewer's reach. The message, or empty. Errors rise.
    QString CheckNewUserOrganisation(const QString &orgCode) const;

    // "确认" of the user dialog: the checks, the digest of a new password (as typed; one with a
    // blank at either edge is refused), then SaveUser. The message that stops it, or empty when
    // the user was saved. A database error comes back as "保存失败：" and its text.
    QString SubmitUser(const TUserForm &form);

    // Checks and writes; password and confirmation are digests. An empty answer means saved.
    QString SaveUser(bool isNew, const QString &useful, const QString &unit, const QString &confirmation,
                     const QString &password, const QString &name, const QString &loginName,
                     const QString &orgCode = QString());

    // "删除用户": refuses an empty choice and the logged-in user, asks (Yes/No), then removes the
    // user and his rights in one transaction. Every refusal and failure is said; true when the
    // user is gone.
    bool DeleteUser(const QString &loginName);

    static QString ExistsMessage(const QString &loginName)
    {
        return QStringLiteral("登录名[") + loginName + QStringLiteral("]已存在！");
    }
    static QString UnknownUserMessage(const QString &loginName)
    {
        return QStringLiteral("用户[") + loginName + QStringLiteral("]不存在！");
    }
    static QString DeleteQuestion(const QString &loginName)
    {
        return QStringLiteral("确定要删除用户'") + loginName + QStringLiteral("'吗");
    }

private:
    QList<TUserRow> Query(const QString &condition, const QString &orgCode, const QString &loginName) const;
    QString Validate(bool isNew, const QString &confirmation, const QString &password, const QString &name,
                     const QString &unit, const QString &loginName) const;

    QSqlDatabase m_db;
    TUserViewer m_viewer;
    IPrompter &m_prompter;
};
