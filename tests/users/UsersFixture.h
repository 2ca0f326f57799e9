#pragma once

#include "users/LoginStructure.h"
#include "users/LoginValues.h"
#include "tests/metadata/ScratchConnection.h"

#include "common/MD5_2.h"
#include "common/Session.h"
#include "common/uLogInsert.h"

#include <gtest/gtest.h>

#include <memory>

// Every test starts a run of its own: no login values, no model held from an earlier login,
// and an operation-log writer whose user the login sets.
class UsersTest : public ::testing::Test
{
protected:
    void SetUp() override { Forget(); }
    void TearDown() override
    {
        TLogMuti::setInstance(nullptr);
        m_log.reset();
        Forget();
    }

    // The writer on the scratch copy, standing for the data module's.
    TLogMuti &LogOn(const ScratchConnection &scratch)
    {
        m_log = std::make_unique<TLogMuti>(scratch.db().connectionName());
        TLogMuti::setInstance(m_log.get());
        return *m_log;
    }

    // A user row as the user management writes it: the digest of the password.
    static void AddUser(const ScratchConnection &scratch, const QString &userId,
                        const QString &password, const QString &orgCode, const QString &useful = QStringLiteral("0"))
    {
        scratch.exec(QStringLiteral("INSERT INTO PLATUSER (USERID, USERNAME, USERPWD, ORGCODE, REMARK, USEFUL) "
                                    "VALUES (:id, :name, :pwd, :org, '', :useful)"),
                     {{QStringLiteral("id"), userId},
                      {QStringLiteral("name"), QString(QStringLiteral("用户") + userId)},
                      {QStringLiteral("pwd"), TMd5Digest::DigestText(password)},
                      {QStringLiteral("org"), orgCode},
                      {QStringLiteral("useful"), useful}});
    }

private:
    static void Forget()
    {
        Session().ClearLogin();
        ResetLoginStructure();
    }

    std::unique_ptr<TLogMuti> m_log;
};
