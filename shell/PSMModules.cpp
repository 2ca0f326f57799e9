/*
 * Keeps the table of the four picture modules and turns a picture name of that table into a file
 * path under the program folder.
 */
#include "shell/PSMModules.h"

#include <QDir>

const std::array<TPSMModuleInfo, kPSMModuleCount> &PSMModules()
{
    static const std::array<TPSMModuleInfo, kPSMModuleCount> modules{{
        {TPSMModule::UserManagement, "Image12", "用户管理", "Picture\\21.jpg", "Picture\\11.jpg", false},
        {TPSMModule::DataPackages, "Image14", "数据包管理", "Picture\\23.jpg", "Picture\\13.jpg", false},
        {TPSMModule::SystemMaintenance, "Image15", "系统维护", "Picture\\24.jpg", "Picture\\14.jpg", true},
        {TPSMModule::Database, "img4", "数据库管理", "Picture\\26.jpg", "Picture\\16.jpg", true},
    }};
    return modules;
}

const TPSMModuleInfo &PSMModuleInfo(TPSMModule module)
{
    // Indexes by the enum value, so the rows must stay in enum order; at() throws for a value
    // outside the table.
    return PSMModules().at(static_cast<std::size_t>(module));
}

QString PSMPicturePath(const QString &programFolder, const char *pictureName)
{
    QString relative = QString::fromUtf8(pictureName);
    // For example, Picture\21.jpg in folder /opt/tools gives /opt/tools/Picture/21.jpg.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(programFolder).filePath(relative);
}
