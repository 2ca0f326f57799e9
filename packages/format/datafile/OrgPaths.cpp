/*
 * Builds the on-disk folder of an organisation inside a package from its dotted code, and refuses
 * package codes that could lead out of the package folder.
 */
#include "packages/format/datafile/OrgPaths.h"

namespace OrgPaths {

namespace {

bool isSafeFolderName(const QString &name)
{
    return name != QLatin1StringView(".") && name != QLatin1StringView("..")
        && !name.contains(QChar(u'/')) && !name.contains(QChar(u'\0'));
}

} // namespace

QString codeToPath(const QString &code)
{
    QString path = code;
    path.replace(QChar(u'.'), QChar(u'/'));
    return path;
}

QString orgFolder(const QString &packageFolder, const QString &packageOrgCode,
                  const QString &code)
{
    if (!isSafeFolderName(packageOrgCode) || code.contains(QChar(u'\0')))
        return {};
    const QString top = packageFolder + packageOrgCode + QChar(u'/');
    if (code == packageOrgCode)
        return top;
    // Skips the package code and its dot: "/p/", "001" and "001.002.003" give "/p/001/002/003/".
    return top + codeToPath(code.mid(packageOrgCode.size() + 1)) + QChar(u'/');
}

QString withTrailingSeparator(const QString &path)
{
    // An empty path stays empty rather than becoming the root "/".
    if (path.isEmpty() || path.endsWith(QChar(u'/')))
        return path;
    return path + QChar(u'/');
}

} // namespace OrgPaths
