#pragma once

#include <QSqlDatabase>
#include <QString>

class IPrompter;

// The initialisation: empties the organisation, member, applicant and report data through the
// stored procedure PRO_CLEARINFO and resets the report period to 2011. Only for the
// administrator ("admin"); refused while the statistics module runs (it uses the same
// database); asks twice. The procedure and the report statements run in one transaction, so a
// failure leaves the database as it was; the photos of the organisations and the statistics
// module's check folder go only after the commit.
struct TInitRequest
{
    QString userLog;
    QString photoFolder;   // empty when none is installed
    QString programFolder; // where the statistics module's folders are
};

enum class TInitResult { Refused, Cancelled, Failed, Done };

// Messages through the prompter ("初始化完成,请重新启动系统" when done; the caller then ends the
// program and reloads nothing).
TInitResult InitDB(const QSqlDatabase &db, const TInitRequest &request, IPrompter &prompter);
