/*
 * Builds and checks the byte pieces of the archive: the fixed-size entry header, the settings text
 * with its 4-byte length trailer, and each entry's path field. When writing, storablePath turns a
 * list of names into a path and entryHeader wraps it with the length. When reading, readInt64,
 * parseSettings and safeRelativePath take the same pieces apart, refusing any path that would not
 * come back unchanged. isControlCharacter is shared by both path checks.
 */
#include "packages/format/archive/ArchiveFormat.h"

#include "common/GbkText.h"
#include "common/IniFile.h"

#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace ArchiveFormat {

// Byte 0 holds the path length, bytes 1 to 255 the path with zero padding, and bytes 256 to 263
// the length, little-endian. A 7-byte path gives header[0] = 7 and zeros from byte 8 to 255.
// Callers pass a path from storablePath, which keeps it within kPathField.
QByteArray entryHeader(const QByteArray &gbkPath, qint64 length)
{
    Q_ASSERT(gbkPath.size() <= kPathField);
    QByteArray header(kEntryHeaderSize, '\0');
    header[0] = char(quint8(gbkPath.size()));
    std::copy(gbkPath.cbegin(), gbkPath.cend(), header.begin() + 1);
    qToLittleEndian<qint64>(length, header.data() + kLengthOffset);
    return header;
}

QByteArray settingsText(const QString &payloadName, const QString &password, qint64 payloadSize,
                        const QDateTime &packed, bool isEncrypt)
{
    // The date's form is only for people reading the text; readers never parse it.
    const QString date = packed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QByteArray text;
    text += "[";
    text += kSection;
    text += "]\r\n";
    // The key is written as Filename while parseSettings asks for FileName; the two meet only
    // because keys are read without regard to case.
    text += "Filename=" + GbkText::encode(payloadName) + "\r\n";
    // Only the first kPasswordLength characters are written, which is as many as the reader
    // compares.
    text += "Password=" + GbkText::encode(password.left(kPasswordLength)) + "\r\n";
    text += "FileSize=" + QByteArray::number(payloadSize) + "\r\n";
    text += "FileDate=" + GbkText::encode(date) + "\r\n";
    text += QByteArray("IsEncrypt=") + (isEncrypt ? "1" : "0") + "\r\n";
    return text;
}

namespace {

// The profile functions' integer reading: decimal with an optional sign, or hexadecimal after
// "$" or "0x".
std::optional<qint64> parseInteger(const QByteArray &text)
{
    // The sign is read first, then the base prefix: '-$1F' becomes negative, base 16, digits '1F',
    // giving -31. The digit loop rejects what toLongLong alone might accept, such as a second
    // prefix in '0x0x1'. An overflowing number fails toLongLong and also gives nullopt.
    QByteArray digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith('-') || digits.startsWith('+')) {
        negative = digits.startsWith('-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith('$')) {
        base = 16;
        digits.remove(0, 1);
    } else if (digits.startsWith("0x") || digits.startsWith("0X")) {
        base = 16;
        digits.remove(0, 2);
    }
    if (digits.isEmpty())
        return std::nullopt;
    for (char c : digits) {
        const bool ok = base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(uchar(c)) != 0;
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<Settings> parseSettings(const QByteArray &text)
{
    const IniFile ini = IniFile::parse(text);
    Settings settings;
    // A flag that is not a number reads as its default, false.
    settings.isEncrypt = parseInteger(ini.value(kSection, "IsEncrypt", "0")).value_or(0) != 0;
    settings.password = GbkText::decode(ini.value(kSection, "Password", QByteArray()));
    // A missing FileName falls back to the default payload name.
    settings.fileName = GbkText::decode(ini.value(kSection, "FileName", kDefaultPayloadName));
    // A missing FileSize reads as 0. A value that does not parse, or is negative, makes the whole
    // settings text unusable.
    const std::optional<qint64> size = parseInteger(ini.value(kSection, "FileSize", "0"));
    if (!size || *size < 0)
        return std::nullopt;
    settings.fileSize = *size;
    return settings;
}

QByteArray lengthTrailer(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(length, bytes.data());
    return bytes;
}

quint32 readLength(const char *fourBytes)
{
    return qFromLittleEndian<quint32>(fourBytes);
}

qint64 readInt64(const char *eightBytes)
{
    return qFromLittleEndian<qint64>(eightBytes);
}

std::optional<QStringList> safeRelativePath(const QByteArray &gbkPath)
{
    // The NUL check runs on the raw GBK bytes, before decoding.
    if (gbkPath.isEmpty() || gbkPath.contains('\0'))
        return std::nullopt;
    QString path = GbkText::decode(gbkPath);
    if (std::any_of(path.cbegin(), path.cend(), isControlCharacter))
        return std::nullopt;
    // Both separators become '\' first, so the later checks and the split treat 'a/b' and 'a\b'
    // alike. For example, 'a//b\c' splits into a, b and c, because empty parts are skipped.
    path.replace(u'/', u'\\');
    // A leading separator would root the path; a trailing one names a folder, not a file.
    if (path.startsWith(u'\\') || path.endsWith(u'\\') || path.contains(u':'))
        return std::nullopt;
    QStringList components;
    for (const QString &part : path.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..")
            return std::nullopt;
        components.append(part);
    }
    if (components.isEmpty())
        return std::nullopt;
    return components;
}

bool isControlCharacter(QChar c)
{
    const char16_t code = c.unicode();
    // Codes below 0x20 are C0, 0x7F is DEL and 0x80 to 0x9F are C1. All other characters, CJK
    // among them, pass.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

std::optional<QByteArray> storablePath(const QStringList &components)
{
    QByteArray path;
    for (const QString &name : components) {
        if (name.isEmpty() || name.contains(u'\\') || name.contains(u':')
            || std::any_of(name.cbegin(), name.cend(), isControlCharacter))
            return std::nullopt;
        // ASCII is its own GBK; only other names need the round trip through the converter.
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // Non-ASCII names are encoded and then decoded again. A character GBK lacks comes back
        // changed, so the name is refused rather than stored as a different one.
        const QByteArray bytes = ascii ? name.toLatin1() : GbkText::encode(name);
        if (!ascii && GbkText::decode(bytes) != name)
            return std::nullopt;
        if (!path.isEmpty())
            path += '\\';
        path += bytes;
    }
    // The limit counts the joined bytes including their separators, so it is the same kPathField
    // that entryHeader asserts.
    if (path.isEmpty() || path.size() > kPathField)
        return std::nullopt;
    return path;
}

} // namespace ArchiveFormat
