/*
 * Lists the REPORT_LIMIT rows as TReportUser values and deletes all rows of one user. Each row's
 * state text comes from its LG, ZT and HZ flags through ReportUsageState, which checks them in
 * that order.
 */
#include "sysmaint/ReportUsage.h"

#include "common/SqlQuery.h"

namespace {

// A flag counts only when it reads "1" after trimming, so " 1" is set, while "2", empty text or a
// null column is not.
bool IsSet(const QString &flag) { return flag.trimmed() == QLatin1String("1"); }

} // namespace

QString ReportUsageState(const QString &lg, const QString &zt, const QString &hz)
{
    // The first set flag wins: with LG and ZT both "1", the answer is the LG text.
    if (IsSet(lg))
        return QStringLiteral("正在录改报表");
    if (IsSet(zt))
        return QStringLiteral("正在直统报表");
    if (IsSet(hz))
        return QStringLiteral("正在汇总报表");
    return QStringLiteral("正在浏览报表");
}

TReportUsage::TReportUsage(const QSqlDatabase &db)
    : m_db(db)
{
}

QList<TReportUser> TReportUsage::Load() const
{
    TAdoQuery query = Sql::Open(m_db, QStringLiteral("select * from REPORT_LIMIT"));
    QList<TReportUser> users;
    for (query.first(); !query.eof(); query.next()) {
        const auto text = [&](const char *column) { return query.value(QLatin1String(column)).toString(); };
        users.append({text("userid"), text("ip"), text("begintime"), text("endtime"),
                      ReportUsageState(text("LG"), text("ZT"), text("HZ"))});
    }
    return users;
}

int TReportUsage::Delete(const QString &userId) const
{
    return Sql::Exec(m_db, QStringLiteral("delete from REPORT_LIMIT where userid =:USERID"),
                     {{QStringLiteral("USERID"), Sql::Text(userId)}});
}
