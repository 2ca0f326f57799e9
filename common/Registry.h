#pragma once

#include <QByteArray>
#include <QHash>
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
//
// The file is UTF-8 (with or without a byte-order mark) or UTF-16LE with its mark, as regedit
// writes it. Lines: "[key]" opens a key and, implicitly, its parents; "[-key]" removes a key with
// its subkeys; "name"=... or @=... (the default value) sets a value of the open key, "name"=-
// removes it; ";" starts a comment line. Value data: "text" (a plain string, with \\ and \"
// escapes), dword:xxxxxxxx, hex:bytes (binary), hex(n):bytes for the other types (2 expandable
// string, 7 multi-string, b qword, ...), hex bytes separated by commas and continued on the next
// line after a trailing backslash. A file that breaks any of this counts as an empty registry.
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
// Both read the file at filePath() afresh, so a changed file counts at once.
bool keyExists(const QString &rootKey, const QString &keyPath);
std::optional<Value> readValue(const QString &rootKey, const QString &keyPath, const QString &name);

// One registry file, read whole.
class Hive
{
public:
    // A missing, unreadable or malformed file gives an empty hive (no keys at all).
    static Hive load(const QString &path);
    static Hive parse(const QByteArray &fileBytes);

    bool isEmpty() const { return m_keys.isEmpty(); }
    // A key exists when the file names it or one of its subkeys; the root keys always exist.
    bool keyExists(const QString &rootKey, const QString &keyPath) const;
    // name "" is the key's default value (written @ in the file).
    std::optional<Value> value(const QString &rootKey, const QString &keyPath,
                               const QString &name) const;

private:
    friend class HiveParser;
    // Keyed by the case-folded full path ("hkey_local_machine\\software\\..."); values keyed by
    // the case-folded value name.
    QHash<QString, QHash<QString, Value>> m_keys;
};

} // namespace Registry
