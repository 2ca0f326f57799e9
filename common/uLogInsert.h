#pragma once

#include "common/AdoQuery.h"

#include <QString>

#include <array>
#include <memory>

// Writes one row of the operation log (table LOGINFO) per call, at once, with the server's
// clock as LOGTIME. A database error (for example a missing LOGINFO) rises as DatabaseError;
// the operation that was logged has already happened by then.
class TLogInsert
{
public:
    explicit TLogInsert(const QString &connectionName);

    void SetUser(const QString &loginName) { m_user = loginName; }
    QString GetUser() const { return m_user; }

    // A whole-database operation: LOGTABLE "ALL", LOGTABLECAPTION "所有信息".
    void WriteOperation(const QString &operate, const QString &action, const QString &target,
                        int status);
    // A package operation: LOGOPERATE "数据包管理".
    void WritePackageOperation(const QString &action, const QString &target, const QString &table,
                               const QString &tableCaption, int status);

private:
    void writeRow();

    TAdoQuery m_query;
    QString m_user;
    // The pending row; cleared after each write.
    QString m_operate;
    QString m_action;
    QString m_target;
    QString m_table;
    QString m_tableCaption;
    QString m_errorInfo;
    int m_status = 0;
};

// The process-wide set of log writers, created by the data module when the connection opens.
// All writers carry the same user; rows go through the first.
class TLogMuti
{
public:
    explicit TLogMuti(const QString &connectionName);

    void SetUser(const QString &loginName);
    QString GetUser() const;
    TLogInsert &Writer() { return *m_writers.front(); }

    // The data module's writer while it exists; null otherwise.
    static TLogMuti *instance();
    static void setInstance(TLogMuti *logMuti);

private:
    std::array<std::unique_ptr<TLogInsert>, 4> m_writers;
};
