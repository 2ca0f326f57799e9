#include "packages/collect/CollectInfo.h"

#include "common/GbkText.h"

#include <QFile>
#include <QStringList>

std::optional<TCollectInfo> ReadCollectInfo(const QString &folder, QString *error)
{
    const QString wrongType = QStringLiteral("数据包类型不正确！");
    QFile file(folder + QStringLiteral("/info.txt"));
    // The file is four short lines; anything far larger is no info file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        if (error != nullptr)
            *error = wrongType;
        return std::nullopt;
    }
    QString text = GbkText::decode(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A final line break ends the fourth line; it does not make a fifth.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 4) {
        if (error != nullptr)
            *error = wrongType;
        return std::nullopt;
    }
    return TCollectInfo{lines.at(0).trimmed(), lines.at(1).trimmed(), lines.at(2).trimmed(),
                        lines.at(3).trimmed()};
}
