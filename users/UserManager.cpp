/*
 * Lists, finds, creates, edits and deletes PLATUSER rows, limited to the users the viewer may see.
 * Query is the one reader, joining each user to his organisation's name in d01; ListUsers and
 * FindUser narrow it. SubmitUser prepares a form, digesting a newly typed password and stopping
 * non-administrators from changing name or password, then hands over to SaveUser, which runs
 * Validate and, for a new user, CheckNewUserOrganisation before writing in one transaction.
 * DeleteUser removes a user and his menu rights after confirmation; refusals come back as message
 * texts or through the prompter.
 */
#include "users/UserManager.h"

#include "users/PasswordRules.h"

#include "common/DatabaseError.h"
#include "common/MD5_2.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "common/uLogInsert.h"

#include <QRegularExpression>

namespace {

const QString kSaveFailedPrefix = QStringLiteral("保存失败：");
const QString kDeleteFailedPrefix = QStringLiteral("删除用户失败：");
// USEFUL holds "0" for a usable user and "1" otherwise; the login only accepts "0".
const QString kUsefulYes = QStringLiteral("0");
const QString kUsefulNo = QStringLiteral("1");

// The login name is held to what its field lets through, also where no field filters the keys
// (the command line): ASCII letters and digits.
bool IsPlainLoginName(const QString &loginName)
{
    // Built once and anchored at both ends, so "ab1" passes while "ab-1" or an empty text fails.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(loginName).hasMatch();
}

// The dialog names the user it saves as the operation log's user; no row is written.
void SetLogUser(const QString &userLog)
{
    if (TLogMuti *log = TLogMuti::instance())
        log->SetUser(userLog);
}

} // namespace

TUserManager::TUserManager(const QSqlDatabase &db, TUserViewer viewer, IPrompter &prompter)
    : m_db(db)
    , m_viewer(std::move(viewer))
    , m_prompter(prompter)
{
}

QList<TUserRow> TUserManager::Query(const QString &condition, const QString &orgCode, const QString &loginName) const
{
    Sql::Params params;
    // The inner join drops users whose ORGCODE names no d01 row, so such users never appear here,
    // nor to FindUser.
    QString sql = QStringLiteral("SELECT a.*,b.d0101 FROM PLATUSER a,d01 b where a.orgcode = b.d0107 and ")
                  + m_viewer.VisibleUsers(QStringLiteral("a"), params) + QLatin1Char(' ');
    if (!orgCode.isEmpty()) {
        sql += QStringLiteral("and a.ORGCODE = :ORGCODE ");
        params.append({QStringLiteral("ORGCODE"), orgCode});
    }
    // isNull rather than isEmpty: ListUsers passes a null QString to mean no filter, while any
    // non-null name adds an exact match on USERID.
    if (!loginName.isNull()) {
        sql += QStringLiteral("and a.USERID = :USERID ");
        params.append({QStringLiteral("USERID"), loginName});
    }
    // condition is appended as is after the filters, so callers pass whole clauses such as an
    // ORDER BY.
    sql += condition;

    TAdoQuery query = Sql::Open(m_db, sql, params);
    QList<TUserRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        TUserRow row;
        row.UserId = query.value(QStringLiteral("USERID")).toString();
        row.UserName = query.value(QStringLiteral("USERNAME")).toString();
        row.OrgName = query.value(QStringLiteral("d0101")).toString();
        row.Remark = query.value(QStringLiteral("REMARK")).toString();
        row.Useful = query.value(QStringLiteral("USEFUL")).toString();
        row.Password = query.value(QStringLiteral("USERPWD")).toString();
        row.OrgCode = query.value(QStringLiteral("ORGCODE")).toString();
        rows.append(row);
    }
    return rows;
}

QList<TUserRow> TUserManager::ListUsers(const QString &orgCode) const
{
    // Without an organisation (the command line's whole list) the rows come in a fixed order.
    return Query(orgCode.isEmpty() ? QStringLiteral("order by a.ORGCODE, a.USERID") : QString(), orgCode, QString());
}

std::optional<TUserRow> TUserManager::FindUser(const QString &loginName) const
{
    if (loginName.isEmpty())
        return std::nullopt;
    const QList<TUserRow> rows = Query(QString(), QString(), loginName);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

QString TUserManager::CheckNewUserOrganisation(const QString &orgCode) const
{
    // An empty code and a code with no in-use d01 row both get the choose-organisation message; a
    // party-group kind and a code outside the viewer's reach each get their own message.
    if (orgCode.isEmpty())
        return kChooseOrganisationMessage;
    TAdoQuery query = Sql::Open(m_db, QStringLiteral("select d0121 from d01 where d0107 = :D0107 and USEFUL=0 "),
                                {{QStringLiteral("D0107"), orgCode}});
    if (query.isEmpty())
        return kChooseOrganisationMessage;
    query.first();
    if (query.value(0).toString() == kPartyGroupKind)
        return kPartyGroupMessage;
    if (!m_viewer.Reaches(orgCode))
        return kOutOfReachMessage;
    return {};
}

QString TUserManager::SubmitUser(const TUserForm &form)
{
    const QString useful = form.usable ? kUsefulYes : kUsefulNo;
    // The viewer's login name becomes the log's user before any refusal, so even a refused save
    // sets it.
    SetLogUser(m_viewer.userLog);
    if (form.password.trimmed().isEmpty())
        return kEmptyPasswordMessage;

    QString password = form.password;
    QString confirmation = form.confirmation;
    // An existing user whose password field still equals the stored digest keeps that digest.
    // Anything else is treated as a newly typed password. Example: editing only the unit leaves
    // password equal to storedDigest, so nothing is digested and the UPDATE writes the same digest
    // back.
    if (form.isNew || form.password != form.storedDigest) {
        // A new password: stored as the login will digest it, as typed.
        if (PasswordRules::HasBlankEdge(password))
            return PasswordRules::kBlankEdgeMessage;
        password = TMd5Digest::DigestText(password);
        // An empty confirmation stays empty, so Validate reports it as missing rather than as a
        // mismatch.
        confirmation = confirmation.isEmpty() ? QString() : TMd5Digest::DigestText(confirmation);
    }

    // Name, login name and unit are trimmed, the password never.
    const QString loginName = form.loginName.trimmed();
    const QString name = form.name.trimmed();
    if (!form.isNew) {
        std::optional<TUserRow> stored;
        try {
            stored = FindUser(loginName);
        } catch (const DatabaseError &error) {
            return kSaveFailedPrefix + error.text();
        }
        if (!stored)
            return UnknownUserMessage(loginName);
        // Only the administrator changes a user's name and password; the others keep the
        // work unit and the usable mark to themselves.
        if (!m_viewer.IsAdministrator() && (name != stored->UserName || password != stored->Password))
            return kAdministratorFieldsMessage;
    }
    // An existing user's organisation is passed on but only checked and written for a new user;
    // the UPDATE leaves ORGCODE as stored.
    return SaveUser(form.isNew, useful, form.unit.trimmed(), confirmation, password, name, loginName,
                    form.orgCode);
}

QString TUserManager::Validate(bool isNew, const QString &confirmation, const QString &password,
                               const QString &name, const QString &unit, const QString &loginName) const
{
    // The checks run in a fixed order and only the first failure is returned: an empty login name
    // hides every later problem.
    if (loginName.isEmpty())
        return kEmptyLoginMessage;
    if (password.isEmpty())
        return kEmptyPasswordMessage;
    if (!IsPlainLoginName(loginName))
        return kLoginCharactersMessage;
    if (loginName.size() > kMaxLength)
        return kLoginTooLongMessage;
    if (name.isEmpty())
        return kEmptyNameMessage;
    if (name.size() > kMaxLength)
        return kNameTooLongMessage;
    if (unit.size() > kMaxLength)
        return kUnitTooLongMessage;
    // Exact as to case: "Bob" and "bob" are two users, as USERID, the key, says.
    if (isNew && Sql::AnyRow(m_db, QStringLiteral("SELECT * FROM PLATUSER WHERE USERID=:USERID"),
                             {{QStringLiteral("USERID"), loginName}}))
        return ExistsMessage(loginName);
    // The confirmation is checked only after the duplicate lookup, so a taken login name is
    // reported before a missing confirmation.
    if (confirmation.isEmpty())
        return kEmptyConfirmationMessage;
    if (password != confirmation)
        return kMismatchMessage;
    return {};
}

QString TUserManager::SaveUser(bool isNew, const QString &useful, const QString &unit, const QString &confirmation,
                               const QString &password, const QString &name, const QString &loginName,
                               const QString &orgCode)
{
    try {
        // Validate runs inside the try because its duplicate check queries the database.
        const QString refusal = Validate(isNew, confirmation, password, name, unit, loginName);
        if (!refusal.isEmpty())
            return refusal;
        if (isNew) {
            const QString organisation = CheckNewUserOrganisation(orgCode);
            if (!organisation.isEmpty())
                return organisation;
        }

        // The transaction opens only after every check has passed; the changed != 1 return leaves
        // it uncommitted.
        SqlTransaction transaction(m_db);
        const Sql::Params user{{QStringLiteral("USERID"), loginName}};
        if (isNew) {
            Sql::Exec(m_db,
                      QStringLiteral("INSERT INTO PLATUSER(USERID,USERNAME,USERPWD,ORGCODE,REMARK,USEFUL) "
                                     "VALUES(:USERID,:USERNAME,:USERPWD,:ORGCODE,:REMARK,:USEFUL)"),
                      {{QStringLiteral("USERID"), loginName},
                       {QStringLiteral("USERNAME"), Sql::Text(name)},
                       {QStringLiteral("USERPWD"), password},
                       {QStringLiteral("ORGCODE"), orgCode},
                       {QStringLiteral("REMARK"), Sql::Text(unit)},
                       {QStringLiteral("USEFUL"), useful}});
            // MenuPurview rows already stored under this login name are removed before the fresh
            // kMenuCount rows go in, so a new user never inherits old rights.
            Sql::Exec(m_db, QStringLiteral("delete from MenuPurview where userid = :USERID"), user);
            // Every new user starts with the full right to every menu.
            for (int menu = 0; menu < kMenuCount; ++menu) {
                // Purview "0" shows as both marks checked in the rights grid.
                Sql::Exec(m_db,
                          QStringLiteral("insert into MenuPurview (userid,menuid,purview) "
                                         "values (:USERID,:MENUID,'0')"),
                          {{QStringLiteral("USERID"), loginName}, {QStringLiteral("MENUID"), QString::number(menu)}});
            }
        } else {
            const int changed = Sql::Exec(
                m_db,
                QStringLiteral("UPDATE PLATUSER SET REMARK=:REMARK, USEFUL=:USEFUL, USERNAME=:USERNAME, "
                               "USERPWD=:USERPWD WHERE USERID=:USERID"),
                {{QStringLiteral("REMARK"), Sql::Text(unit)},
                 {QStringLiteral("USEFUL"), useful},
                 {QStringLiteral("USERNAME"), Sql::Text(name)},
                 {QStringLiteral("USERPWD"), password},
                 {QStringLiteral("USERID"), loginName}});
            // Exactly one row must change; zero means no row is stored under that exact login
            // name.
            if (changed != 1)
                return UnknownUserMessage(loginName);
        }
        transaction.Commit();
        return {};
    } catch (const DatabaseError &error) {
        return kSaveFailedPrefix + error.text();
    }
}

bool TUserManager::DeleteUser(const QString &loginName)
{
    if (loginName.isEmpty()) {
        m_prompter.ShowInfo(kChooseUserToDeleteMessage);
        return false;
    }
    // The comparison is exact, so only the viewer's own login is refused here; a name differing
    // only in case is another user.
    if (loginName == m_viewer.userLog) {
        m_prompter.ShowInfo(kDeleteSelfMessage);
        return false;
    }
    try {
        // FindUser applies the viewer's visibility condition, so a user outside the viewer's reach
        // reads as unknown and cannot be deleted.
        if (!FindUser(loginName)) {
            m_prompter.ShowInfo(UnknownUserMessage(loginName));
            return false;
        }
        if (!m_prompter.AskConfirm(DeleteQuestion(loginName), true))
            return false;
        SqlTransaction transaction(m_db);
        const Sql::Params user{{QStringLiteral("USERID"), loginName}};
        // The user's row goes first, and the menu rights follow, in the same transaction, only
        // when exactly one row was removed.
        const int removed = Sql::Exec(m_db, QStringLiteral("Delete from PLATUSER where userID=:USERID"), user);
        if (removed != 1) {
            m_prompter.ShowInfo(UnknownUserMessage(loginName));
            return false;
        }
        Sql::Exec(m_db, QStringLiteral("Delete from MenuPurview where userid=:USERID"), user);
        transaction.Commit();
        return true;
    } catch (const DatabaseError &error) {
        m_prompter.ShowInfo(kDeleteFailedPrefix + error.text());
        return false;
    }
}
