/*
 * Keeps the run's one record as a function-local static made on first use; ResetSession overwrites
 * it with a default record.
 */
#include "common/Session.h"

void TSession::ClearLogin()
{
    LoginUserId.clear();
    LoginUserName.clear();
    LoginUserPwd.clear();
    LoginOrgCode.clear();
    LoginOrgName.clear();
    LoginParentOrg.clear();
}

TSession &Session()
{
    static TSession session;
    return session;
}

void ResetSession()
{
    Session() = TSession{};
}
