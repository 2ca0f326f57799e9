#pragma once

#include <QString>

#include <optional>

// The "info.txt" of a collection package: four lines the collection program writes in the
// Windows code page (GBK).
struct TCollectInfo
{
    QString orgName;  // line 1
    QString orgCode;  // line 2
    QString created;  // line 3
    QString persons;  // line 4
};

// Reads folder/info.txt. Empty, with "数据包类型不正确！" in error, when the file is missing or
// has fewer than four lines: a package that cannot say whose it is is not received.
std::optional<TCollectInfo> ReadCollectInfo(const QString &folder, QString *error);
