/*
 * Turns values from a package into file and folder names. Each builder answers empty rather than
 * give a name it cannot vouch for, so a caller must take an empty answer as a refusal.
 */
#include "packages/increment/ReceivedFileNames.h"

#include <QChar>
#include <QStringList>

namespace ReceivedFileNames {

bool IsSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.isNull())
            return false;
    }
    return true;
}

QString MemberPhotoName(const QString &memberId)
{
    if (!IsSafeName(memberId))
        return {};
    QString name = memberId;
    name.replace(u'^', u'@');
    return name + QStringLiteral(".jpg");
}

QString OrgPhotoFolder(const QString &photoRoot, const QString &orgCode)
{
    if (photoRoot.isEmpty() || orgCode.isEmpty())
        return {};
    QString folder = photoRoot;
    // Trailing slashes are cut so that levels join with a single one: root "/srv/photo//" with
    // code "001.002" gives "/srv/photo/001/002", while "001..002" has an empty level and gives
    // empty.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    for (const QString &level : orgCode.split(u'.')) {
        if (!IsSafeName(level))
            return {};
        folder += u'/' + level;
    }
    return folder;
}

bool IsInSubtree(const QString &code, const QString &orgCode)
{
    if (orgCode.isEmpty())
        return false;
    return code == orgCode || code.startsWith(orgCode + u'.');
}

QString OrgNameForFile(const QString &orgName)
{
    QString name;
    for (const QChar c : orgName) {
        // Unlike the other functions, this one drops characters instead of refusing: "A/B:C"
        // becomes "ABC".
        if (!c.isNull() && !QStringView(u"/\\:*?\"<>|").contains(c))
            name += c;
    }
    return name;
}

} // namespace ReceivedFileNames
