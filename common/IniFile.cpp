/*
 * Reads, edits and writes INI text as raw bytes. parse builds sections and their key/value pairs
 * in file order, and value looks them up case-insensitively. setValue changes the first match or
 * appends, and toBytes writes the sections back with CRLF line ends. save writes through
 * QSaveFile.
 */
#include "common/IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Example: `  "a b"  ` gives `a b`, while `"a'` keeps its quotes because the ends differ.
QByteArray unquote(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    Section *current = nullptr;
    // Splitting on '\n' and dropping a trailing '\r' reads files with either line end.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            continue;
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            // Example: "[Db]" has ']' at 3, so mid(1, 2) gives "Db"; "[Main" without ']' takes the
            // rest, "Main".
            const QByteArray name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            ini.m_sections.append(Section{name, {}});
            // The pointer is taken anew after each append, since appending may move the sections
            // in memory.
            current = &ini.m_sections.last();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before any section, or without '=', are ignored.
        if (current == nullptr || eq < 0)
            continue;
        // Split at the first '=', so a value may itself hold '='.
        current->entries.append({line.left(eq).trimmed(), unquote(line.mid(eq + 1))});
    }
    return ini;
}

std::optional<QByteArray> IniFile::value(const QByteArray &section, const QByteArray &key) const
{
    // Windows merges repeated sections; the first occurrence of a key wins.
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const auto &[k, v] : s.entries) {
            if (sameName(k, key))
                return v;
        }
    }
    return std::nullopt;
}

QByteArray IniFile::value(const QByteArray &section, const QByteArray &key,
                          const QByteArray &fallback) const
{
    return value(section, key).value_or(fallback);
}

// Allows only values that parse reads back unchanged: no line break or NUL, no surrounding
// whitespace (trimmed away) and no matching quotes at both ends (stripped). Example: `"x"` is
// refused, `a"` accepted.
bool IniFile::canStore(const QByteArray &value)
{
    if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        return false;
    if (value != value.trimmed())
        return false;
    return unquote(value) == value;
}

bool IniFile::setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    if (!canStore(value))
        return false;
    // The first occurrence is changed, as it is the one value() reads.
    for (Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (auto &entry : s.entries) {
            if (sameName(entry.first, key)) {
                entry.second = value;
                return true;
            }
        }
    }
    for (Section &s : m_sections) {
        if (sameName(s.name, section)) {
            s.entries.append({key, value});
            return true;
        }
    }
    // A section not yet present is added at the end.
    m_sections.append(Section{section, {{key, value}}});
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Section &s : m_sections) {
        // A blank line separates sections.
        if (!out.isEmpty())
            out += "\r\n";
        out += '[' + s.name + "]\r\n";
        for (const auto &[k, v] : s.entries)
            out += k + '=' + v + "\r\n";
    }
    return out;
}

bool IniFile::save(const QString &path, QFileDevice::Permissions permissions) const
{
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrow the permissions before any secret reaches the disk.
    file.setPermissions(permissions);
    if (file.write(toBytes()) < 0)
        return false;
    // The permissions are set once more on the committed path itself.
    return file.commit() && QFile::setPermissions(path, permissions);
}
