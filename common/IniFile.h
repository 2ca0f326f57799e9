#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// An INI file read and written as raw bytes, the way the Windows profile functions treat
// statistics.ini: section and key names match without regard to case, values lose the blanks
// around them and one pair of enclosing quotes, the first occurrence of a key wins. Values stay
// bytes because some of them are scrambled and may hold any byte but CR, LF and NUL.
class IniFile
{
public:
    // Reads the file; a missing or unreadable file gives an empty IniFile (every key missing).
    static IniFile load(const QString &path);
    static IniFile parse(const QByteArray &bytes);

    std::optional<QByteArray> value(const QByteArray &section, const QByteArray &key) const;
    QByteArray value(const QByteArray &section, const QByteArray &key,
                     const QByteArray &fallback) const;

    // Replaces the first occurrence of the key in the section or appends it. Refuses (false)
    // a value that the reader would not give back unchanged: CR, LF, NUL, blanks at either end,
    // or enclosing quotes.
    bool setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    static bool canStore(const QByteArray &value);

    // CR LF line ends, one blank line between sections.
    QByteArray toBytes() const;
    // Writes atomically with the given permissions (owner-only for settings with secrets).
    bool save(const QString &path, QFileDevice::Permissions permissions) const;

private:
    struct Section
    {
        QByteArray name;
        QList<std::pair<QByteArray, QByteArray>> entries;
    };
    QList<Section> m_sections;
};
