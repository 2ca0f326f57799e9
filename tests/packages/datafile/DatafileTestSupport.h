#pragma once

#include "common/GbkText.h"
#include "common/Prompter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QString fixturePath(const QString &relative)
{
    return QStringLiteral(DATAFILE_FIXTURES "/") + relative;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An XML text as the Windows programs store it: GBK bytes with CR LF line ends.
inline QByteArray gbkLines(const QStringList &lines)
{
    return GbkText::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Every file below a folder, relative to it and sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList found;
    const QDir root(folder);
    const QStringList entries = root.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString path = root.filePath(entry);
        if (QFileInfo(path).isDir()) {
            const QStringList inner = filesBelow(path);
            for (const QString &file : inner)
                found.append(entry + QLatin1Char('/') + file);
        } else {
            found.append(entry);
        }
    }
    found.sort();
    return found;
}

// Remembers what logic code would have shown the user.
class RecordingPrompter final : public IPrompter
{
public:
    void ShowInfo(const QString &text, const QString &) override { messages.append(text); }
    bool AskConfirm(const QString &text, bool, const QString &) override
    {
        messages.append(text);
        return true;
    }
    void ShowText(const QString &text) override { messages.append(text); }
    QStringList messages;
};
