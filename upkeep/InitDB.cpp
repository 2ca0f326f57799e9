/*
 * Gates the initialisation in order: the user must be "admin", the statistics module must not be
 * running, and the user must confirm twice. Only then do the clearing procedure and the
 * report-period statements run in one transaction. Folders are removed only after a successful
 * commit, so a refusal, a cancel or a database failure leaves every file in place.
 */
#include "upkeep/InitDB.h"

#include "upkeep/StatisticsFolders.h"

#include "common/DatabaseError.h"
#include "common/FolderFunctions.h"
#include "common/MachineFunctions.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QDir>

TInitResult InitDB(const QSqlDatabase &db, const TInitRequest &request, IPrompter &prompter)
{
    // The comparison is exact and case-sensitive.
    if (request.userLog != QLatin1String("admin")) {
        prompter.ShowInfo(QStringLiteral("你没有该操作权限，只有管理员可以进行该操作"));
        return TInitResult::Refused;
    }
    // The statistics module may hold unsaved work: it is asked to be closed, never ended here.
    if (ProcessExists(QStringLiteral("statdesk.exe"))) {
        prompter.ShowInfo(QStringLiteral("如果要进行“初始化”请先关闭“统计报表”模块！！"));
        return TInitResult::Refused;
    }
    if (!prompter.AskConfirm(QStringLiteral("如果要初始化，系统中已有的党组织、党员、申请入党人员、\r\n报表的所有信息将被删除，您确定要初始化吗？"))
        || !prompter.AskConfirm(QStringLiteral("是否确认初始化，初始化后所有原有数据都无法恢复了？")))
        return TInitResult::Cancelled;

    try {
        SqlTransaction transaction(db);
        // The procedure is called through a SELECT; its result is not read.
        Sql::Open(db, QStringLiteral("SELECT PRO_CLEARINFO()"));
        Sql::Exec(db, QStringLiteral("insert into t_rpt_duration (orgid,durname,label,begintime,endtime,connection)  values ('','2011年度','2011年度','20110101','20111231','当前数据库')"));
        Sql::Exec(db, QStringLiteral("update  t_dict_user_parameter set defaultval ='20110101' where lower(paraname) ='rptdurationbegin'"));
        Sql::Exec(db, QStringLiteral("update  t_dict_user_parameter set defaultval ='20111231' where lower(paraname) ='rptdurationend'"));
        transaction.Commit();
    } catch (const DatabaseError &error) {
        // The error text is shown first, then the general failure notice, and the caller is told
        // Failed.
        prompter.ShowText(error.text());
        prompter.ShowInfo(QStringLiteral("初始化过程出错！"));
        return TInitResult::Failed;
    }

    if (!request.photoFolder.isEmpty()) {
        // Only the "001" and "root" subfolders are removed; mkpath then makes sure the photo
        // folder itself exists again.
        DeleteFolder(QDir(request.photoFolder).filePath(QStringLiteral("001")));
        DeleteFolder(QDir(request.photoFolder).filePath(QStringLiteral("root")));
        QDir().mkpath(request.photoFolder);
    }
    // Runs whether or not a photo folder is installed.
    DeleteFolder(StatisticsCheckFolder(request.programFolder));
    prompter.ShowInfo(QStringLiteral("初始化完成,请重新启动系统"));
    return TInitResult::Done;
}
