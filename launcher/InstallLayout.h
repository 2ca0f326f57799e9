#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Where the launcher finds the other parts of an installation, and the rules about them.
//
// The launcher lives in <install>/systemmanager/ beside Ledgerhall; the statistics module in
// <install>/reportmanager/, the web container's settings in <install>/qrlService/conf/.

// The install folder: the program folder with its first "systemmanager/" (any case) removed;
// the program folder itself when it has none. Ends in '/'.
QString InstallFolder(const QString &programFolder);

// The web container's settings file of the installation.
QString WebContainerSettingsFile(const QString &installFolder);

// The port from the settings file's lines: for every line holding "URIEncoding", the text from
// its first "port=" up to its first "center" without every "port=" and double quote, trimmed;
// the last such line wins. A line without "center" gives an empty port (the web container
// writes its connector lines with a centre attribute; one without is not a connector we know).
QString WebPortFromLines(const QStringList &lines);
// The same for the installation's file; empty when it is missing or unreadable.
QString WebContainerPort(const QString &installFolder);

// The web application's login address with the escaped user identifier and password.
QString WebAddress(const QString &port, const QString &userId, const QString &password);

// The statistics module of the installation (reportmanager/statdesk).
QString StatisticsModulePath(const QString &installFolder);

// The web application needs a screen of at least 1024 x 768.
bool ScreenLargeEnough(const QSize &screen);
inline const QString kScreenTooSmallMessage = QStringLiteral("分辨率设置不能小于为 1024 * 768 以上");
