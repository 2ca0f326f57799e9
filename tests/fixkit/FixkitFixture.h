#pragma once

#include "fixkit/CarriedFiles.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace FixkitFixture {

inline const QString kFirstKey = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1");
inline const QString kSecondKey = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{5F4E3D2C-1B0A-4987-A6B5-C4D3E2F1A0B9}_is1");

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A registry file of its own (named by MARROWFIELD_REGISTRY for the fixture's life) that records
// an installation folder under one of the uninstall keys, with the installation's two parts.
class Installation
{
public:
    // key: the uninstall key that records the folder; empty for a registry without it.
    // partNames: the spelling of the installation's two folders.
    explicit Installation(const QString &key = kFirstKey,
                          const QStringList &partNames = {QStringLiteral("systemmanager"),
                                                          QStringLiteral("reportmanager")})
        : m_registryPath(m_dir.filePath(QStringLiteral("registry.reg"))),
          m_registry("MARROWFIELD_REGISTRY", QFile::encodeName(m_registryPath))
    {
        m_install = m_dir.filePath(QStringLiteral("site")) + QLatin1Char('/');
        for (const QString &part : partNames)
            QDir().mkpath(m_install + part);
        QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n";
        if (!key.isEmpty()) {
            text += "[" + key.toUtf8() + "]\r\n\"InstallLocation\"=\"" + m_install.toUtf8() + "\"\r\n";
        }
        writeFile(m_registryPath, text);
    }

    QString folder() const { return m_install; }
    QString registryPath() const { return m_registryPath; }
    void writeRegistry(const QByteArray &text) const { writeFile(m_registryPath, text); }

private:
    QTemporaryDir m_dir;
    QString m_registryPath;
    ScopedEnvironment m_registry;
    QString m_install;
};

// A folder standing in for the resources the program carries.
class Carried
{
public:
    Carried()
    {
        for (const char *name : {"Ledgerhall", "LedgerhallTool", "statcore", "statnew", "statmanager"})
            writeFile(m_dir.filePath(QLatin1String(name)), bytesOf(QLatin1String(name)));
        writeFile(m_dir.filePath(QStringLiteral("statistics")),
                  QByteArray("[ValidDataBase]\r\nDATABASE=TARNBROOK\r\n"));
    }
    static QByteArray bytesOf(const QString &name)
    {
        // Large enough to be written in several blocks.
        return (QStringLiteral("carried ") + name + QLatin1Char('\n')).toUtf8().repeated(20000);
    }
    TCarriedFiles files() const { return TCarriedFiles(m_dir.path()); }
    void remove(const char *name) const { QFile::remove(m_dir.filePath(QLatin1String(name))); }

private:
    QTemporaryDir m_dir;
};

} // namespace FixkitFixture
