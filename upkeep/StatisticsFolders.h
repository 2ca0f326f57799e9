#pragma once

#include <QRegularExpression>
#include <QString>

// The statistics module's check folder, which goes when the database is replaced or emptied:
// the program folder without "systemmanager/" (any case), followed by "reportmanager/ChkTmp".
inline QString StatisticsCheckFolder(const QString &programFolder)
{
    QString folder = programFolder;
    folder.remove(QRegularExpression(QStringLiteral("systemmanager/"), QRegularExpression::CaseInsensitiveOption));
    return folder + QStringLiteral("reportmanager/ChkTmp");
}
