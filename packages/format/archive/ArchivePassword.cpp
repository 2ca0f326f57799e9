#include "packages/format/archive/FileCompress.h"

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/Scrambler.h"

#include <QCoreApplication>

QString ArchivePassword(const QString &iniPath)
{
    // Stored scrambled like the database password, so that it is not in plain sight; every
    // installation that exchanges packages must use the same one, hence the shared default.
    const std::optional<QByteArray> stored =
        IniFile::load(iniPath).value("ValidDataBase", "ArchivePassword");
    if (!stored || stored->isEmpty())
        return QString::fromLatin1(kDefaultArchivePassword);
    return GbkText::decode(UnscrambleText(*stored));
}

QString ArchivePassword()
{
    return ArchivePassword(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/statistics.ini"));
}
