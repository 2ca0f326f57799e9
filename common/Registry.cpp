/*
 * Turns the bytes of a registry text file into a Hive and answers look-ups on it. Hive::parse
 * decodes the bytes with decodeFile, then HiveParser walks the lines, opening keys, creating their
 * parents and storing typed values in the hive's map of case-folded key paths. Any fault throws
 * away everything parsed so far. Look-ups build the same folded path with fullKey, so callers may
 * spell a root short or long and in any case.
 */
#include "common/Registry.h"

#include <QFile>
#include <QStringDecoder>


namespace Registry {

namespace {

// Compared with the first non-blank line after trimming, case included; any other first line fails
// the file.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// The full name of a root key, case-folded; empty for a name that is no root key.
QString rootName(const QString &name)
{
    const QString folded = name.trimmed().toCaseFolded();
    static const QHash<QString, QString> roots = {
        {QStringLiteral("hklm"), QStringLiteral("hkey_local_machine")},
        {QStringLiteral("hkcu"), QStringLiteral("hkey_current_user")},
        {QStringLiteral("hkcr"), QStringLiteral("hkey_classes_root")},
        {QStringLiteral("hku"), QStringLiteral("hkey_users")},
        {QStringLiteral("hkcc"), QStringLiteral("hkey_current_config")},
    };
    // Short names are tried first, then the full names, so " HKLM " and "HKEY_LOCAL_MACHINE" both
    // give "hkey_local_machine".
    if (roots.contains(folded))
        return roots.value(folded);
    for (const QString &full : roots)
        if (full == folded)
            return full;
    return {};
}

// "root\\a\\b" case-folded with the root spelled out; empty when a part is empty or the root
// is unknown. One trailing backslash of the key path is accepted, as the Windows calls do.
QString fullKey(const QString &rootKey, QString keyPath)
{
    const QString root = rootName(rootKey);
    if (root.isEmpty())
        return {};
    // Example: ("hklm", "Software\\X\\") gives "hkey_local_machine\\software\\x"; a leading or
    // doubled backslash leaves an empty part and so an empty result.
    if (keyPath.endsWith(QLatin1Char('\\')))
        keyPath.chop(1);
    if (keyPath.isEmpty())
        return root;
    const QStringList parts = keyPath.split(QLatin1Char('\\'));
    for (const QString &part : parts)
        if (part.isEmpty())
            return {};
    return root + QLatin1Char('\\') + keyPath.toCaseFolded();
}

// "root\\a\\b" from the text between the brackets of a key line.
QString keyFromSection(const QString &section)
{
    const qsizetype slash = section.indexOf(QLatin1Char('\\'));
    // A section without a backslash may only be a root key.
    if (slash < 0)
        return rootName(section);
    // Unlike fullKey, this refuses a section ending in a backslash, so "[HKLM\\a\\]" fails the
    // file.
    if (section.endsWith(QLatin1Char('\\')))
        return {};
    return fullKey(section.left(slash), section.mid(slash + 1));
}

QString decodeFile(const QByteArray &bytes, bool *ok)
{
    *ok = true;
    // Only the UTF-16LE mark selects UTF-16; any other file, including UTF-16 without a mark, is
    // decoded as UTF-8.
    if (bytes.startsWith("\xFF\xFE")) {
        // The mark is two bytes, so an odd total means the text ends in half a code unit.
        if (bytes.size() % 2 != 0) {
            *ok = false;
            return {};
        }
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        QString text = utf16(bytes.mid(2));
        *ok = !utf16.hasError();
        return text;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    *ok = !utf8.hasError();
    return text;
}

QString fromUtf16Le(const QByteArray &bytes, bool *ok)
{
    *ok = bytes.size() % 2 == 0;
    if (!*ok)
        return {};
    QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    return utf16(bytes);
}

QByteArray toUtf16LeWithZero(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    // Each UTF-16 unit goes low byte first, and two zero bytes close the text: "A" gives 41 00 00
    // 00.
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    out.append(2, '\0');
    return out;
}

quint64 littleEndian(const QByteArray &bytes)
{
    quint64 n = 0;
    // Walks from the last byte down, so the first byte ends up lowest: 0a 00 00 00 gives 10.
    // hexValue keeps the number only for sizes 4 and 8.
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes[i]);
    return n;
}

} // namespace

// Reads the lines of one file; the first fault ends the reading and empties the hive.
class HiveParser
{
public:
    explicit HiveParser(Hive &hive) : m_hive(hive) {}

    bool parse(const QString &text)
    {
        // Splitting on \n and dropping one trailing \r per line accepts both kinds of line end.
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        qsizetype i = 0;
        while (i < lines.size() && lines[i].trimmed().isEmpty())
            ++i;
        if (i >= lines.size() || lines[i].trimmed() != kHeader)
            return false;
        for (++i; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                if (!keyLine(line))
                    return false;
                continue;
            }
            QString logical = line;
            // Hex data goes on over the following lines while a line ends in a backslash.
            while (isHexValue(logical) && logical.endsWith(QLatin1Char('\\'))) {
                // Only the backslash is chopped, so the comma before it survives: "hex:00,01,"
                // followed by a line "02" becomes "hex:00,01,02". A file that ends on a continued
                // line fails.
                logical.chop(1);
                if (++i >= lines.size())
                    return false;
                logical += lines[i].trimmed();
            }
            // A value line before any key line, or after a key removal cleared m_current, fails
            // here because no key is open.
            if (!valueLine(logical))
                return false;
        }
        return true;
    }

private:
    static bool isHexValue(const QString &line)
    {
        // Only the data part can continue; a quoted name never ends a line.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        return eq >= 0 && line.mid(eq + 1).trimmed().startsWith(QLatin1String("hex"));
    }

    bool keyLine(const QString &line)
    {
        if (!line.endsWith(QLatin1Char(']')))
            return false;
        QString section = line.mid(1, line.size() - 2);
        const bool remove = section.startsWith(QLatin1Char('-'));
        if (remove)
            section.remove(0, 1);
        const QString key = keyFromSection(section);
        if (key.isEmpty())
            return false;
        if (remove) {
            const QString prefix = key + QLatin1Char('\\');
            // The backslash in the prefix keeps a sibling such as "...\\xy" from being taken for a
            // subkey of "...\\x". Parents of the removed key stay.
            m_hive.m_keys.removeIf([&](const auto &it) {
                return it.key() == key || it.key().startsWith(prefix);
            });
            m_current.clear();
            return true;
        }
        // Creating a key creates its parents, as an import does.
        for (qsizetype at = key.indexOf(QLatin1Char('\\')); at >= 0;
             at = key.indexOf(QLatin1Char('\\'), at + 1))
            m_hive.m_keys[key.left(at)];
        // operator[] adds an empty value table only for a new path, so repeating a key line keeps
        // its values. For "hkey_local_machine\\software\\x" the loop above has already made
        // "hkey_local_machine" and "hkey_local_machine\\software".
        m_hive.m_keys[key];
        m_current = key;
        return true;
    }

    // A quoted text at 'pos' with \\ and \" escapes; 'pos' ends after the closing quote.
    static std::optional<QString> quoted(const QString &line, qsizetype &pos)
    {
        if (pos >= line.size() || line[pos] != QLatin1Char('"'))
            return std::nullopt;
        QString out;
        for (++pos; pos < line.size(); ++pos) {
            const QChar c = line[pos];
            if (c == QLatin1Char('"')) {
                ++pos;
                return out;
            }
            if (c == QLatin1Char('\\')) {
                if (++pos >= line.size())
                    return std::nullopt;
                const QChar next = line[pos];
                if (next != QLatin1Char('\\') && next != QLatin1Char('"'))
                    return std::nullopt;
                out += next;
                continue;
            }
            out += c;
        }
        return std::nullopt;
    }

    static std::optional<QByteArray> hexBytes(const QString &data)
    {
        QByteArray out;
        // Nothing after the colon gives empty data, which is valid; an empty part elsewhere, as
        // after a trailing comma, fails to parse.
        if (data.trimmed().isEmpty())
            return out;
        for (const QString &part : data.split(QLatin1Char(','))) {
            const QString digits = part.trimmed();
            bool ok = false;
            const uint byte = digits.toUInt(&ok, 16);
            // At most two hex digits per byte, so "100" fails rather than wrapping.
            if (!ok || digits.size() > 2)
                return std::nullopt;
            out.append(static_cast<char>(byte));
        }
        return out;
    }

    // Types the raw bytes by the number from hex(n). The bytes are kept for every type, and any
    // number not handled below becomes Other.
    static std::optional<Value> hexValue(uint kind, const QByteArray &bytes)
    {
        Value v;
        v.bytes = bytes;
        bool ok = true;
        switch (kind) {
        case 1: // a plain string written as bytes
        case 2: {
            v.type = kind == 1 ? ValueType::String : ValueType::ExpandString;
            v.text = fromUtf16Le(bytes, &ok);
            if (v.text.endsWith(QChar(u'\0')))
                v.text.chop(1);
            break;
        }
        case 7: {
            v.type = ValueType::MultiString;
            QString all = fromUtf16Le(bytes, &ok);
            // All trailing NULs go first so the list ends without an empty entry: the bytes of
            // "a\0b\0\0" give "a\nb".
            while (all.endsWith(QChar(u'\0')))
                all.chop(1);
            v.text = all.split(QChar(u'\0')).join(QLatin1Char('\n'));
            break;
        }
        case 3:
            v.type = ValueType::Binary;
            break;
        case 4:
            v.type = ValueType::DWord;
            // A DWord must be exactly 4 bytes and a QWord 8; any other size fails the line.
            ok = bytes.size() == 4;
            v.number = littleEndian(bytes);
            break;
        case 11:
            v.type = ValueType::QWord;
            ok = bytes.size() == 8;
            v.number = littleEndian(bytes);
            break;
        default:
            v.type = ValueType::Other;
            break;
        }
        if (!ok)
            return std::nullopt;
        return v;
    }

    static std::optional<Value> data(const QString &text)
    {
        if (text.startsWith(QLatin1Char('"'))) {
            qsizetype pos = 0;
            const auto s = quoted(text, pos);
            if (!s || !text.mid(pos).trimmed().isEmpty())
                return std::nullopt;
            Value v;
            v.type = ValueType::String;
            v.text = *s;
            // Stored as UTF-16LE with its terminating zero, the layout hexValue reads for type 1.
            v.bytes = toUtf16LeWithZero(*s);
            return v;
        }
        // The prefixes match with their case, so "DWORD:" or "HEX:" fails the line.
        if (text.startsWith(QLatin1String("dword:"))) {
            const QString digits = text.mid(6).trimmed();
            bool ok = false;
            const uint n = digits.toUInt(&ok, 16);
            // Up to eight hex digits: dword:0000000a gives number 10 and bytes 0a 00 00 00.
            if (!ok || digits.size() > 8)
                return std::nullopt;
            Value v;
            v.type = ValueType::DWord;
            v.number = n;
            const quint32 le = n;
            for (int b = 0; b < 4; ++b)
                v.bytes.append(static_cast<char>((le >> (8 * b)) & 0xFF));
            return v;
        }
        if (text.startsWith(QLatin1String("hex:"))) {
            const auto bytes = hexBytes(text.mid(4));
            return bytes ? hexValue(3, *bytes) : std::nullopt;
        }
        if (text.startsWith(QLatin1String("hex("))) {
            // The kind is hex between "hex(" and the first "):", so hex(b) gives 11, a QWord. A
            // missing "):" is caught by the check below.
            const qsizetype close = text.indexOf(QLatin1String("):"));
            bool ok = false;
            const QString kindDigits = text.mid(4, close - 4);
            const uint kind = kindDigits.toUInt(&ok, 16);
            if (close < 0 || !ok || kindDigits.size() > 8)
                return std::nullopt;
            const auto bytes = hexBytes(text.mid(close + 2));
            return bytes ? hexValue(kind, *bytes) : std::nullopt;
        }
        return std::nullopt;
    }

    bool valueLine(const QString &line)
    {
        if (m_current.isEmpty())
            return false;
        QString name;
        qsizetype pos = 0;
        // @ names the default value, stored under the empty name.
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else {
            const auto n = quoted(line, pos);
            if (!n)
                return false;
            name = *n;
        }
        const QString rest = line.mid(pos).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            return false;
        const QString text = rest.mid(1).trimmed();
        auto &values = m_hive.m_keys[m_current];
        if (text == QLatin1String("-")) {
            values.remove(name.toCaseFolded());
            return true;
        }
        const auto v = data(text);
        if (!v)
            return false;
        // Names are folded, so a later line for the same name in another case replaces the earlier
        // value.
        values.insert(name.toCaseFolded(), *v);
        return true;
    }

    Hive &m_hive;
    QString m_current;
};

QString filePath()
{
    return qEnvironmentVariable("MARROWFIELD_REGISTRY",
                                QStringLiteral("/etc/marrowfield/registry.reg"));
}

// Even when the file is missing or malformed, a root key alone answers true, because
// Hive::keyExists does not consult the map for roots.
bool keyExists(const QString &rootKey, const QString &keyPath)
{
    return Hive::load(filePath()).keyExists(rootKey, keyPath);
}

std::optional<Value> readValue(const QString &rootKey, const QString &keyPath, const QString &name)
{
    return Hive::load(filePath()).value(rootKey, keyPath, name);
}

Hive Hive::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

Hive Hive::parse(const QByteArray &fileBytes)
{
    bool ok = false;
    const QString text = decodeFile(fileBytes, &ok);
    Hive hive;
    // The hive the parser filled is discarded on a fault, so a file counts whole or not at all.
    if (!ok || !HiveParser(hive).parse(text))
        return {};
    return hive;
}

bool Hive::keyExists(const QString &rootKey, const QString &keyPath) const
{
    const QString key = fullKey(rootKey, keyPath);
    if (key.isEmpty())
        return false;
    // A path without a backslash is a bare root, present even when the file names nothing under it
    // or removed it.
    return !key.contains(QLatin1Char('\\')) || m_keys.contains(key);
}

std::optional<Value> Hive::value(const QString &rootKey, const QString &keyPath,
                                 const QString &name) const
{
    // An invalid root or path folds to an empty string, which no stored key equals, so the look-up
    // finds nothing.
    const auto key = m_keys.constFind(fullKey(rootKey, keyPath));
    if (key == m_keys.constEnd())
        return std::nullopt;
    const auto v = key->constFind(name.toCaseFolded());
    if (v == key->constEnd())
        return std::nullopt;
    return *v;
}

} // namespace Registry
