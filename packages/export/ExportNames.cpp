/*
 * Builds the parts of a full package's name: checks the kind character, gives its caption, strips
 * characters a file name cannot hold from an organisation name, and checks that an organisation
 * code can name a folder. PackageBaseName then joins these into the base name.
 */
#include "packages/export/ExportNames.h"

namespace ExportNames {

bool IsFullPackageMode(QChar mode)
{
    return mode == QLatin1Char(kUpload) || mode == QLatin1Char(kReturn)
        || mode == QLatin1Char(kTransferOut);
}

QString ModeCaption(QChar mode)
{
    if (mode == QLatin1Char(kUpload))
        return QStringLiteral("信息上报");
    if (mode == QLatin1Char(kReturn))
        return QStringLiteral("信息返还");
    if (mode == QLatin1Char(kTransferOut))
        return QStringLiteral("整建制转出");
    return {};
}

QString SafeFileNamePart(const QString &name)
{
    static const QString kDropped = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // Characters are dropped, not replaced, so "A/B:C" becomes "ABC".
        if (c == QChar(u'\0') || kDropped.contains(c))
            continue;
        safe.append(c);
    }
    return safe;
}

bool IsFileSafeCode(const QString &code)
{
    return !code.isEmpty() && code != QLatin1String(".") && code != QLatin1String("..")
        && !code.contains(QChar(u'/')) && !code.contains(QChar(u'\\'))
        && !code.contains(QChar(u'\0'));
}

QString PackageBaseName(const QString &orgName, const QString &orgCode, QChar mode,
                        const QDateTime &when)
{
    // The code is taken as it stands, so callers check it with IsFileSafeCode first. The caption
    // runs straight into the time with no separator.
    return SafeFileNamePart(orgName) + QChar(u'_') + orgCode + QChar(u'_') + ModeCaption(mode)
        + when.toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

} // namespace ExportNames
