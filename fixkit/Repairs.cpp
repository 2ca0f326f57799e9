/*
 * Builds the fixed table of repairs once and answers it whole or by number. Each entry pairs a
 * button and a caption with either SQL statements or carried files, plus a success text and an
 * explanation. Two helpers set the target part, the file name and the executable flag of each
 * carried file.
 */
#include "fixkit/Repairs.h"

namespace {

TCarriedFile program(const char *name)
{
    // A program keeps its carried name as its file name, goes to the system manager part and is
    // written executable.
    return {QLatin1String(name), TInstallPart::SystemManager, QLatin1String(name), true};
}

TCarriedFile reportLibrary(const char *name)
{
    // A report library gets ".pbd" appended to its file name, so "statcore" becomes statcore.pbd
    // in the report manager part; it is not executable.
    return {QLatin1String(name), TInstallPart::ReportManager,
            QLatin1String(name) + QStringLiteral(".pbd"), false};
}

QList<TRepair> makeRepairs()
{
    QList<TRepair> r;
    // Entries are appended in button order, and RepairNumber indexes by position, so each number
    // must equal its position plus one.
    r.append({1, QStringLiteral("btnBBSM14"),
              QStringLiteral("1. 报表说明第十四、十六、十七表其他列表校核错误处理"), TRepairKind::Sql,
              {QStringLiteral("update rptlistcheck set rptcol=7 where rptid='15101403' and rptcid='15001400' "),
               QStringLiteral("update rptlistcheck set rptcol=7 where rptid='15101601' and rptcid='15001600' "),
               QStringLiteral("update rptlistcheck set rptcol=7 where rptid='15101701' and rptcid='15001700' ")},
              {},
              QStringLiteral("操作成功，请重新校核第十四、十六、十七表说明"),
              QStringLiteral("报表说明第十四、十六、十七表的其他列表校核指向了错误的列，校核时报错。"
                             "处理后请重新校核第十四、十六、十七表说明。")});
    r.append({2, QStringLiteral("btn1"), QStringLiteral("2. 第24表C列统计出数问题"), TRepairKind::Sql,
              {QStringLiteral("update rptsql set startcolumn=8,endcolumn=8 where rptid='15002400' and startcolumn=7 and endcolumn=7 ")},
              {},
              QStringLiteral("操作成功，请重新直统24表"),
              QStringLiteral("第24表C列统计到了错误的列，出数不对。处理后请重新直统第24表。")});
    r.append({3, QStringLiteral("btn2"), QStringLiteral("3. 解决无对应单位接收报表时报错问题"), TRepairKind::Files,
              {},
              {reportLibrary("statcore"), reportLibrary("statnew"), reportLibrary("statmanager")},
              QStringLiteral("操作成功，请重新登录接收报表!"),
              QStringLiteral("接收报表时没有对应单位会报错。处理时更新统计模块的三个报表库文件，"
                             "请先关闭统计模块；处理后请重新登录接收报表。")});
    r.append({4, QStringLiteral("btn3"), QStringLiteral("4. 第一表接收上报后统计人数缺失处理"), TRepairKind::Files,
              {},
              {program("Ledgerhall")},
              QStringLiteral("操作成功，请下级单位重新生成上报数据包，上级单位重新接收！"),
              QStringLiteral("接收上报数据后第一表统计人数缺失。处理时更新系统工具程序，请先关闭系统工具；"
                             "处理后请下级单位重新生成上报数据包，上级单位重新接收。")});
    r.append({5, QStringLiteral("btnBB"), QStringLiteral("5. 报表上报封面错误处理"), TRepairKind::Sql,
              {QStringLiteral("delete from rptsetreportcover where rptsetid='1500' ")},
              {},
              QStringLiteral("操作成功！，请重新维护报表封面后上报"),
              QStringLiteral("报表上报封面内容错误。处理时删除报表的封面，处理后请重新维护报表封面后上报。")});
    r.append({6, QStringLiteral("btnBBFM"), QStringLiteral("6. 报表说明上报封面错误处理"), TRepairKind::Sql,
              {QStringLiteral("delete from rptsetreportcover where rptsetid='1510' ")},
              {},
              QStringLiteral("操作成功，请重新维护报表说明封面后上报"),
              QStringLiteral("报表说明上报封面内容错误。处理时删除报表说明的封面，处理后请重新维护报表说明封面后上报。")});
    r.append({7, QStringLiteral("Button1"), QStringLiteral("7. 处理双击桌面图标无反应"), TRepairKind::Files,
              {},
              {program("LedgerhallTool")},
              QStringLiteral("操作成功！"),
              QStringLiteral("双击桌面图标后没有反应。处理时更新桌面程序，请先关闭它；处理后请重新双击桌面图标。")});
    return r;
}

} // namespace

const QList<TRepair> &Repairs()
{
    // A function-local static, built once on first use; the language makes that initialisation
    // happen only once even under concurrent calls.
    static const QList<TRepair> repairs = makeRepairs();
    return repairs;
}

const TRepair *RepairNumber(int number)
{
    // The bounds come from the list's size, so 0, negative numbers and 8 give null; 3 answers the
    // entry at index 2.
    if (number < 1 || number > Repairs().size())
        return nullptr;
    return &Repairs().at(number - 1);
}
