#pragma once

#include <QString>

#include <array>

// The four picture modules of the system tools' main window, left to right.
enum class TPSMModule {
    UserManagement,
    DataPackages,
    SystemMaintenance,
    Database,
};

inline constexpr int kPSMModuleCount = 4;

struct TPSMModuleInfo
{
    TPSMModule module;
    const char *imageName;       // the picture control of the window
    const char *caption;         // what the module's picture shows (UTF-8)
    const char *selectedPicture; // file below the program folder, '\' as the system writes it
    const char *normalPicture;
    bool administratorOnly;      // only the user "admin" may open it
};

// The modules in their order on the window.
const std::array<TPSMModuleInfo, kPSMModuleCount> &PSMModules();
const TPSMModuleInfo &PSMModuleInfo(TPSMModule module);

// A picture name of the table ("Picture\21.jpg") as a path below the program folder
// (AppPath + "Picture/21.jpg"). Names come from the table only, never from outside.
QString PSMPicturePath(const QString &programFolder, const char *pictureName);

// The window's other pictures, made by the project's picture generator like the module pictures.
inline constexpr char kPSMBackgroundPicture[] = "Picture\\PSMMain.jpg";
inline constexpr char kPSMStripPicture[] = "Picture\\PSMStrip.jpg";
