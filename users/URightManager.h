#pragma once

// The logged-in user and the rights manager that builds the in-use selection at login.

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "common/uSystemInfo.h" // TUser: the logged-in user, owned by TSystemInfo::User

#include <QSqlDatabase>
#include <QString>

#include <memory>

// Rights managers build, once per run at login, the in-use selection over the metadata model.
// They are short-lived: create one, give it the connection, call LoadCustomStructure, drop it.
class IRightManager
{
public:
    virtual ~IRightManager() = default;

    // The connection every query of the manager runs on.
    virtual void SetConnection(const QSqlDatabase &connection) = 0;
    // A new in-use selection over the given model; the caller owns it. The identifier names the
    // SYS_OPERATE row that must be readable (the login passes "1"). Database errors rise as
    // DatabaseError.
    virtual std::unique_ptr<TCustomStructure>
    LoadCustomStructure(const QString &identifier, const std::shared_ptr<TOpenStructure> &model) = 0;
};

// The rights manager over a live connection (the shared connection in the programs).
class TRightDBManager final : public IRightManager
{
public:
    TRightDBManager() = default;
    explicit TRightDBManager(const QSqlDatabase &connection) : m_db(connection) {}

    void SetConnection(const QSqlDatabase &connection) override { m_db = connection; }
    std::unique_ptr<TCustomStructure>
    LoadCustomStructure(const QString &identifier,
                        const std::shared_ptr<TOpenStructure> &model) override;

private:
    QSqlDatabase m_db;
};
