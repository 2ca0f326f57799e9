#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The machine registry of the Windows build, kept on Linux as a text file in the .reg style:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\basesoft\KingbaseES\6.1]
//   "home"="/opt/Kingbase/ES/V6"
//   "path"=hex(2):25,00,...        (an expandable string, stored as UTF-16LE bytes)
//   "count"=dword:0000000a
//
// Its path comes from $MARROWFIELD_REGISTRY (default /etc/marrowfield/registry.reg). Keys match
// without regard to case, as on Windows; each value keeps its type, so callers that accept only
// a plain string can tell it from an expandable one.
namespace Registry {

enum class ValueType { String, ExpandString, MultiString, DWord, QWord, Binary, Other };

struct Value
{
    ValueType type = ValueType::Other;
    QString text;        // String, ExpandString (unexpanded), MultiString joined with '\n'
    QByteArray bytes;    // the raw data for every type
    quint64 number = 0;  // DWord, QWord
};

QString filePath();

// rootKey: "HKEY_LOCAL_MACHINE" (or "HKLM"); keyPath: "SOFTWARE\\basesoft\\KingbaseES\\6.1".
bool keyExists(const QString &rootKey, const QString &keyPath);
std::optional<Value> readValue(const QString &rootKey, const QString &keyPath, const QString &name);

} // namespace Registry
