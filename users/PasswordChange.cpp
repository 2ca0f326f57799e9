/*
 * Changes the logged-in user's own password. Change refuses, each with its own message, a
 * blank-only new password, one with a blank edge, or a differing confirmation, all before touching
 * the database. It then digests both passwords and runs one update matched on user and old digest,
 * so zero changed rows means refusal.
 */
#include "users/PasswordChange.h"

#include "users/PasswordRules.h"

#include "common/DatabaseError.h"
#include "common/MD5_2.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"

TPasswordChange::TPasswordChange(const QSqlDatabase &db, QString userLog, IPrompter &prompter)
    : m_db(db)
    , m_userLog(std::move(userLog))
    , m_prompter(prompter)
{
}

TPasswordChangeResult TPasswordChange::Change(const QString &oldPassword, const QString &newPassword,
                                              const QString &confirmation)
{
    // Trimming only decides emptiness: "  " is refused as empty, while the password itself is
    // never trimmed.
    if (newPassword.trimmed().isEmpty()) {
        m_prompter.ShowInfo(kEmptyMessage);
        return TPasswordChangeResult::EmptyPassword;
    }
    if (PasswordRules::HasBlankEdge(newPassword)) {
        m_prompter.ShowInfo(PasswordRules::kBlankEdgeMessage);
        return TPasswordChangeResult::BlankEdge;
    }
    if (newPassword != confirmation) {
        m_prompter.ShowInfo(kMismatchMessage);
        return TPasswordChangeResult::Mismatch;
    }
    const Sql::Params params{{QStringLiteral("NEWPWD"), TMd5Digest::DigestText(newPassword)},
                             {QStringLiteral("USERID"), m_userLog},
                             {QStringLiteral("OLDPWD"), TMd5Digest::DigestText(oldPassword)}};
    try {
        // One statement checks the old digest and stores the new one, for this user's row only.
        const int changed = Sql::Exec(m_db,
                                      QStringLiteral("update PLATUSER set USERPWD=:NEWPWD "
                                                     "where USERID=:USERID and lcase(USERPWD)=:OLDPWD"),
                                      params);
        // Zero rows also results when no row is stored under m_userLog; both cases are reported as
        // a wrong old password.
        if (changed == 0) {
            m_prompter.ShowInfo(kWrongOldMessage);
            return TPasswordChangeResult::WrongOldPassword;
        }
    } catch (const DatabaseError &error) {
        m_prompter.ShowInfo(kFailedPrefix + error.text());
        return TPasswordChangeResult::Failed;
    }
    m_prompter.ShowInfo(kChangedMessage);
    return TPasswordChangeResult::Changed;
}
