#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The byte layout of the program's archive, shared by the writer, the reader and the fuzzer.
// Decompressed, an archive is: the payload (entries back to back), the settings text, and the
// settings text's length as 4 bytes little-endian.
namespace ArchiveFormat {

// Entry header: path length byte, 255 path bytes (GBK, zero padded), 64-bit signed length.
inline constexpr int kPathField = 255;
inline constexpr int kLengthOffset = 1 + kPathField;
inline constexpr int kEntryHeaderSize = kLengthOffset + 8;
// File bytes move in blocks of this size.
inline constexpr int kFileBlock = 64 * 1024;
// Only this many characters of a password are stored and compared.
inline constexpr int kPasswordLength = 32;
// Settings texts are a few hundred bytes (a GUID file name, a password of at most 32
// characters, two numbers and a date). A length beyond this is damage, not a settings text,
// and is refused rather than read into memory.
inline constexpr quint32 kMaxSettingsLength = 64 * 1024;
inline constexpr char kSection[] = "KPWFile";
// What a reader assumes when the settings text names no payload file.
inline constexpr char kDefaultPayloadName[] = "TallowmereFile.kpw";

QByteArray entryHeader(const QByteArray &gbkPath, qint64 length);

struct Settings
{
    QString fileName;   // the payload file's name (a GUID + ".sur"); readers here ignore it
    QString password;   // plain text, cut to kPasswordLength characters
    qint64 fileSize = 0;
    bool isEncrypt = false;
};

// The [KPWFile] text as the Windows profile functions write it: CR LF after every line, keys
// in the order Filename, Password, FileSize, FileDate, IsEncrypt.
QByteArray settingsText(const QString &payloadName, const QString &password, qint64 payloadSize,
                        const QDateTime &packed, bool isEncrypt);

// Reads a settings text the way the profile functions do (keys without regard to case, values
// trimmed). Empty when FileSize is not a whole number or is negative.
std::optional<Settings> parseSettings(const QByteArray &text);

// The 4-byte trailer.
QByteArray lengthTrailer(quint32 length);
quint32 readLength(const char *fourBytes);
qint64 readInt64(const char *eightBytes);

// The components of an entry's relative path, when it names a file below the destination:
// GBK text, components separated by "\" (or "/"). Refused (empty result): an empty path, a
// NUL byte, a leading or trailing separator, a drive letter or any ':' (also NTFS stream names),
// the components "." and "..", and control characters (a name that clears a terminal or hides a
// line break in a listing is no file name). Repeated separators count as one, as on Windows.
std::optional<QStringList> safeRelativePath(const QByteArray &gbkPath);

// C0 and C1 control characters and DEL.
bool isControlCharacter(QChar c);

// The path field of a file the packer stores, from the names of the folders below the packed
// one and the file's own name: GBK bytes, components joined by "\". Empty when the name would
// not come back as it went in: a character GBK cannot hold (it would turn into "?", and two
// names into one), a control character, "\" or ":" inside a name (read back as a separator or
// refused), or more than kPathField bytes.
std::optional<QByteArray> storablePath(const QStringList &components);

} // namespace ArchiveFormat
