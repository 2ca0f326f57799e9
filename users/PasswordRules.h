#pragma once

#include <QString>

// The login digests a password exactly as typed. A password that begins or ends with a blank
// could be stored in one form and typed in another, so new passwords are refused with blanks
// at either edge; what is stored is then always what the user types at the login.
namespace PasswordRules {

inline const QString kBlankEdgeMessage = QStringLiteral("密码的开头和结尾不能有空格！");

// Whether the text begins or ends with a blank (any white space).
inline bool HasBlankEdge(const QString &password)
{
    return !password.isEmpty() && (password.front().isSpace() || password.back().isSpace());
}

} // namespace PasswordRules
