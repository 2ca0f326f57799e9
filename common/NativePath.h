#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

// Paths cross between Qt's texts and std::filesystem in the file-name encoding of the system.
inline std::filesystem::path toNativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString fromNativePath(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
