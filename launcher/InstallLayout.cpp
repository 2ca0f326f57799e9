/*
 * Derives the install folder from the launcher's program folder. From that folder it builds the
 * paths of the web container settings and the statistics module, and it reads the web port from
 * the settings. It also forms the web login address and holds the screen-size rule.
 */
#include "launcher/InstallLayout.h"

#include "launcher/LauncherText.h"

#include <QDir>
#include <QFile>

QString InstallFolder(const QString &programFolder)
{
    // cleanPath drops any trailing slash and the added '/' restores one, so "/opt/x/SystemManager"
    // becomes "/opt/x/SystemManager/" and then "/opt/x/".
    QString folder = QDir::cleanPath(programFolder) + QLatin1Char('/');
    const QString marker = QStringLiteral("systemmanager/");
    const qsizetype at = folder.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at >= 0)
        folder.remove(at, marker.size());
    return folder;
}

QString WebContainerSettingsFile(const QString &installFolder)
{
    return QDir(installFolder).filePath(QStringLiteral("qrlService/conf/webcontainer-mbeans.xml"));
}

QString WebPortFromLines(const QStringList &lines)
{
    const QString portKey = QStringLiteral("port=");
    QString port;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("URIEncoding")))
            continue;
        const qsizetype from = line.indexOf(portKey);
        const qsizetype to = line.indexOf(QLatin1String("center"));
        // A bad line clears the port, so it overrides a good line above it.
        if (from < 0 || to < 0 || to < from) {
            port.clear();
            continue;
        }
        // For a line URIEncoding="GBK" port="8080" center="x" the slice is port="8080" and the
        // port is 8080.
        QString value = line.mid(from, to - from);
        value.remove(portKey);
        value.remove(QLatin1Char('"'));
        port = value.trimmed();
    }
    return port;
}

QString WebContainerPort(const QString &installFolder)
{
    QFile file(WebContainerSettingsFile(installFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        lines << QString::fromUtf8(line);
    return WebPortFromLines(lines);
}

QString WebAddress(const QString &port, const QString &userId, const QString &password)
{
    return QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/desklogin.jsp?lid=") + UnicodeEscaped(userId)
        + QStringLiteral("&lpass=") + UnicodeEscaped(password);
}

QString StatisticsModulePath(const QString &installFolder)
{
    return QDir(installFolder).filePath(QStringLiteral("reportmanager/statdesk"));
}

bool ScreenLargeEnough(const QSize &screen)
{
    // Both sides must reach the minimum, so 1280 x 720 fails.
    return screen.width() >= 1024 && screen.height() >= 768;
}
