#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Who is using the statistics reports at the moment (REPORT_LIMIT, filled by the statistics
// module), and removing a stale entry.
struct TReportUser
{
    QString UserId;
    QString Ip;
    QString BeginTime;
    QString EndTime;
    QString State;
};

// "正在录改报表" when LG is "1", else "正在直统报表" for ZT, else "正在汇总报表" for HZ, else
// "正在浏览报表".
QString ReportUsageState(const QString &lg, const QString &zt, const QString &hz);

class TReportUsage
{
public:
    explicit TReportUsage(const QSqlDatabase &db);
    // Every row. Rises.
    QList<TReportUser> Load() const;
    // Removes every row of the user; answers how many. Rises.
    int Delete(const QString &userId) const;

private:
    QSqlDatabase m_db;
};
