/*
 * Holds the fixed table of the main window's commands and finds a command by its control name. The
 * table lists each module's buttons grouped by module in strip order, then the four items of the
 * information-set menu; the main window builds its controls from it, and both the dispatcher and
 * the window walk it in this order when deciding what to show. Pointers handed out point into this
 * static table, so they stay valid for the whole run.
 */
#include "shell/PSMCommands.h"

#include <array>

namespace {

using M = TPSMModule;
using K = TPSMCommandKind;
using C = TPSMCheck;

// The bound must equal the number of entries, since a larger bound would leave zero-filled entries
// with null names at the end of the table.
const std::array<TPSMCommand, 20> kCommands{{
    {"btnUserManage", "用户管理", M::UserManagement, K::Button, C::None, "TfrmUserRightNew", ""},
    {"btnModifyPassword", "修改密码", M::UserManagement, K::Button, C::None, "TfrmModifyPassword", ""},
    {"btnRoleUser", "用户权限管理", M::UserManagement, K::Button, C::None, "TfrmRoleUser", ""},

    {"btnUpload", "信息上报", M::DataPackages, K::Button, C::ServerMachine, "TfrmExportUpdata", "0"},
    {"btnReturn", "信息返还", M::DataPackages, K::Button, C::ServerMachine, "TfrmExportUpdata", "1"},
    // The whole-organisation transfer out: the window itself lets only the administrator on.
    {"btnTransferOut", "整建制转出", M::DataPackages, K::Button, C::ServerMachine, "TfrmExportUpdata", "2"},
    {"btnReceive", "信息接收", M::DataPackages, K::Button, C::ServerMachine, "TfrmImportUpdata", ""},
    {"btnIncrement", "信息增量上报", M::DataPackages, K::Button, C::ServerMachine, "TfrmIncrement", ""},
    {"btnReceiveAshgrove", "接收《Ashgrove》数据包", M::DataPackages, K::Button, C::None, "TfrmImport", "6"},

    {"btnFeeSet", "党费交纳初始日期", M::SystemMaintenance, K::Button, C::None, "TfrmFeeSet", ""},
    {"btnInfoSet", "信息集设定", M::SystemMaintenance, K::MenuButton, C::None, "", ""},
    {"btnReportInfo", "报表使用情况", M::SystemMaintenance, K::Button, C::None, "TfrmReportInfo", ""},

    {"btnDBBackup", "信息库备份", M::Database, K::Button, C::ServerMachine, "TfrmDBBackup", ""},
    {"btnDBResume", "信息库恢复", M::Database, K::Button, C::ServerMachine, "TfrmDBResume", ""},
    {"btnInitDB", "初始化", M::Database, K::Button, C::Administrator, kInitDBOperation, ""},
    {"btnInfoTidy", "信息整理", M::Database, K::Button, C::None, kInfoTidyOperation, ""},

    {"mniCodeOpen", "代码维护", M::SystemMaintenance, K::MenuItem, C::None, "TfrmCodeOpen", ""},
    {"mniOpenStructure", "信息集维护", M::SystemMaintenance, K::MenuItem, C::None, "TfrmOpenStructure", ""},
    {"mniSendArchitect", "信息集下发", M::SystemMaintenance, K::MenuItem, C::None, "TfrmSendArchitect", ""},
    {"mniImportArchitect", "信息集接收", M::SystemMaintenance, K::MenuItem, C::None, "TfrmImportArchitect", "8"},
}};

} // namespace

std::span<const TPSMCommand> PSMCommands()
{
    return kCommands;
}

// Scans the table front to back and returns the first entry whose name matches exactly, so
// "btnInitDB" finds the Database entry while "btninitdb" gives null.
const TPSMCommand *FindPSMCommand(const QString &name)
{
    for (const TPSMCommand &command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}
