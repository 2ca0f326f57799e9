/*
 * Pins down three helpers whose output must stay stable: an MD5 digest of text, a byte scrambler
 * for stored settings, and a parser for exported .reg registry files. The digest tests fix
 * lower-case hex output and GBK encoding of the input. The scrambler test fixes exact output
 * bytes. The registry tests read one sample file as UTF-8, as UTF-8 with a byte-order mark and as
 * UTF-16LE, and check case-insensitive lookup, deleted values and keys, and that one malformed
 * line empties the whole hive. The last test checks that ReadRegistryString64 reads the file named
 * by an environment variable.
 */
#include "common/MD5_2.h"
#include "common/MachineFunctions.h"
#include "common/Registry.h"
#include "common/Scrambler.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Known digests of seven ASCII inputs, each of which must come back as lower-case hex.
TEST(Md5Digest, MatchesTheRfc1321TestSuiteInLowerCase)
{
    const struct
    {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // fromLatin1 is enough, because every input here is ASCII.
    for (const auto &c : cases)
        EXPECT_EQ(TMd5Digest::DigestText(QString::fromLatin1(c.text)), QLatin1String(c.digest))
            << c.text;
}

TEST(Md5Digest, DigestsTheGbkBytesOfChineseText)
{
    // 管理员 is B9 DC C0 ED D4 B1 in GBK; the UTF-8 bytes would give another digest.
    const QString digest = TMd5Digest::DigestText(QStringLiteral("管理员"));
    EXPECT_EQ(digest, QLatin1String("8178134ede762c42e41a7b1695082e28"));
    // Hashing the raw GBK bytes through DigestBytes must give the same digest as DigestText on the
    // Chinese string.
    EXPECT_EQ(digest, TMd5Digest::DigestBytes(QByteArray("\xB9\xDC\xC0\xED\xD4\xB1")));
    EXPECT_NE(digest, QLatin1String("b1dae9bc5cabbc13e4bee21af11cdb8d"));
}

// Output is lower-case, so a digest stored in upper case compares unequal as a plain string.
TEST(Md5Digest, AnUpperCaseStoredDigestNeverMatches)
{
    const QString digest = TMd5Digest::DigestText(QStringLiteral("admin"));
    EXPECT_EQ(digest, QLatin1String("21232f297a57a5a743894a0e4a801fc3"));
    EXPECT_NE(digest, digest.toUpper());
}

// Every statistics.ini this installation has written depends on the two constants; a change
// would make the stored passwords unreadable.
TEST(Scrambler, KeepsItsConstantsForStoredSettings)
{
    // Short inputs fix individual output bytes. The MD5 over the scrambled bytes 0 to 199 pins
    // every byte of a long output in one value.
    EXPECT_EQ(ScrambleText("a").toHex(), QByteArray("58"));
    EXPECT_EQ(ScrambleText("admin").toHex(), QByteArray("54555b5353"));
    EXPECT_EQ(ScrambleText(QByteArray::fromHex("d6d0b9b2b5b3d4b1")).toHex(),
              QByteArray("c6bea499978fa97e"));
    QByteArray longer;
    for (int i = 0; i < 200; ++i)
        longer.append(static_cast<char>(i));
    EXPECT_EQ(QCryptographicHash::hash(ScrambleText(longer), QCryptographicHash::Md5).toHex(),
              QByteArray("fa7addd4e2e6a4e8ebe19dc1ec68708e"));
}

namespace {

// The sample uses CRLF line ends throughout. It holds every value type the tests read, a hex value
// continued onto the next line with a backslash, escaped quotes and backslashes, a value that is
// set and then deleted with '-', and a key deleted with a leading '-' after a subkey of it was
// declared.
const char kRegistryFile[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; the database server\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\r\n"
    "\"home\"=\"/opt/Kingbase/ES/V6\"\r\n"
    "\"quoted\"=\"say \\\"hi\\\" C:\\\\dir\"\r\n"
    "@=\"default\"\r\n"
    "\"path\"=hex(2):25,00,48,00,\\\r\n"
    "  4f,00,4d,00,45,00,25,00,00,00\r\n"
    "\"plainhex\"=hex(1):61,00,62,00,00,00\r\n"
    "\"list\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
    "\"count\"=dword:0000000a\r\n"
    "\"big\"=hex(b):00,00,00,00,01,00,00,00\r\n"
    "\"blob\"=hex:de,ad,be,ef\r\n"
    "\"gone\"=\"x\"\r\n"
    "\"gone\"=-\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed\\Sub]\r\n"
    "\"x\"=\"y\"\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed]\r\n";

// Writes each UTF-16 code unit low byte first, behind an FF FE mark. QString already stores
// characters outside the BMP as surrogate pairs, so they come out as two units.
QByteArray utf16LeWithMark(const QString &text)
{
    QByteArray out("\xFF\xFE");
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

} // namespace

// The same expectations must hold for all three encodings of the sample. Root, key path and value
// name are matched ignoring case, and HKLM stands for HKEY_LOCAL_MACHINE.
TEST(Registry, ReadsEveryValueTypeFromUtf8AndUtf16Files)
{
    const QByteArray utf8(kRegistryFile);
    for (const QByteArray &bytes :
         QList<QByteArray>{utf8, QByteArray(QByteArray("\xEF\xBB\xBF") + utf8), utf16LeWithMark(QString::fromUtf8(utf8))}) {
        const Registry::Hive hive = Registry::Hive::parse(bytes);
        ASSERT_FALSE(hive.isEmpty());
        const QString key = QStringLiteral("software\\BASESOFT\\kingbasees\\6.1");
        const auto value = [&](const char *name) {
            return hive.value(QStringLiteral("HKLM"), key, QLatin1String(name));
        };
        using T = Registry::ValueType;
        // hex(2) and hex(1) values are UTF-16LE text with the trailing zero dropped. hex(7) is a
        // list of zero-ended strings, read back joined with newlines, and the empty name reads the
        // @ default value.
        const struct
        {
            const char *name;
            T type;
            QString text;
        } cases[] = {
            {"HOME", T::String, QStringLiteral("/opt/Kingbase/ES/V6")},
            {"quoted", T::String, QStringLiteral("say \"hi\" C:\\dir")},
            {"", T::String, QStringLiteral("default")},
            {"path", T::ExpandString, QStringLiteral("%HOME%")},
            {"plainhex", T::String, QStringLiteral("ab")},
            {"list", T::MultiString, QStringLiteral("a\nbc")},
        };
        for (const auto &c : cases) {
            const auto v = value(c.name);
            ASSERT_TRUE(v.has_value()) << c.name;
            EXPECT_EQ(v->type, c.type) << c.name;
            EXPECT_EQ(v->text, c.text) << c.name;
        }
        // The dword digits are read as hexadecimal, so 0000000a gives 10. hex(b) holds eight
        // little-endian bytes, here giving 0x100000000.
        EXPECT_EQ(value("count")->type, T::DWord);
        EXPECT_EQ(value("count")->number, 10u);
        EXPECT_EQ(value("big")->type, T::QWord);
        EXPECT_EQ(value("big")->number, Q_UINT64_C(0x100000000));
        EXPECT_EQ(value("blob")->type, T::Binary);
        EXPECT_EQ(value("blob")->bytes, QByteArray("\xDE\xAD\xBE\xEF"));
        EXPECT_FALSE(value("gone").has_value());
        EXPECT_FALSE(value("missing").has_value());

        // keyExists accepts a parent of a declared key and ignores a trailing backslash, but
        // refuses a doubled backslash. Deleting a key with [-...] also removes subkeys that were
        // declared before the deletion.
        EXPECT_TRUE(hive.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE\\basesoft")));
        EXPECT_TRUE(hive.keyExists(QStringLiteral("hkey_local_machine"), key + QLatin1Char('\\')));
        EXPECT_FALSE(hive.keyExists(QStringLiteral("HKLM"), QStringLiteral("SOFTWARE\\Removed")));
        EXPECT_FALSE(hive.keyExists(QStringLiteral("HKLM"), QStringLiteral("SOFTWARE\\Removed\\Sub")));
        EXPECT_FALSE(hive.keyExists(QStringLiteral("HKLM"), QStringLiteral("SOFTWARE\\\\basesoft")));
        EXPECT_FALSE(hive.keyExists(QStringLiteral("HKEY_NOWHERE"), QStringLiteral("SOFTWARE")));
        // Values belong to their root, so the same path under HKCU finds nothing.
        EXPECT_FALSE(hive.value(QStringLiteral("HKCU"), key, QStringLiteral("home")).has_value());
    }
}

TEST(Registry, AMalformedFileHasNoKeysAtAll)
{
    const QByteArray header = "Windows Registry Editor Version 5.00\n";
    const QByteArray good = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n";
    ASSERT_FALSE(Registry::Hive::parse(header + good).isEmpty());
    // Apart from the empty and headerless cases, each case appends one fault to a file that parses
    // by itself (checked just above). The empty hive therefore comes from that fault alone, and
    // the good key is lost with it.
    const QByteArray cases[] = {
        QByteArray(),
        good,                                                         // no header
        "REGEDIT4\n" + good,                                          // another format
        header + "\"v\"=\"1\"\n" + good,                              // value before any key
        header + good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B\n",         // unclosed key
        header + good + "[HKEY_NOWHERE\\X]\n",                        // unknown root
        header + good + "\"w\"=\"unterminated\n",                     // open string
        header + good + "\"w\"=\"bad \\q escape\"\n",                 // unknown escape
        header + good + "\"w\"=dword:123456789\n",                    // nine digits
        header + good + "\"w\"=hex(2):41,00,42\n",                   // odd UTF-16
        header + good + "\"w\"=hex:4g\n",                             // not hexadecimal
        header + good + "\"w\"=hex:41,\\\n",                          // continuation at the end
        header + good + "\"w\"=hex(4):01,02\n",                       // short dword
        header + good + "\"w\" \"1\"\n",                              // no '='
        header + good + "junk\n",
        QByteArray("\xFF\xFE\x41"),                                   // odd UTF-16 file
        header + good + "\"w\"=\"\xFF\"\n",                           // not UTF-8
    };
    for (const QByteArray &bytes : cases) {
        const Registry::Hive hive = Registry::Hive::parse(bytes);
        EXPECT_TRUE(hive.isEmpty()) << bytes.toStdString();
        EXPECT_FALSE(hive.keyExists(QStringLiteral("HKLM"), QStringLiteral("SOFTWARE\\A")));
    }
}

// Writes the sample to a temporary file and points MARROWFIELD_REGISTRY at it. The previous value
// is saved first and restored at the end, or unset if there was none.
TEST(Registry, ReadRegistryString64AnswersOnlyPlainStrings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kRegistryFile);
    file.close();
    const QByteArray saved = qgetenv("MARROWFIELD_REGISTRY");
    qputenv("MARROWFIELD_REGISTRY", QFile::encodeName(path));

    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString key = QStringLiteral("SOFTWARE\\Basesoft\\KingbaseES\\6.1");
    const auto read = [&](const char *name) {
        return ReadRegistryString64(root, key, QLatin1String(name));
    };
    // Only String values are returned; expand strings, lists, numbers, binary data and missing
    // names all read as empty.
    EXPECT_EQ(read("home"), QLatin1String("/opt/Kingbase/ES/V6"));
    EXPECT_EQ(read("plainhex"), QLatin1String("ab")); // its one trailing zero removed
    for (const char *name : {"path", "list", "count", "blob", "missing"})
        EXPECT_TRUE(read(name).isEmpty()) << name;
    EXPECT_TRUE(ReadRegistryString64(root, QStringLiteral("SOFTWARE\\None"), QStringLiteral("home")).isEmpty());
    EXPECT_TRUE(Registry::keyExists(QStringLiteral("HKLM"), key));
    // The test expects the 64-bit Windows check to answer false here.
    EXPECT_FALSE(Is64BitWindows());

    // Pointing the variable at a file that does not exist makes every read empty and every key
    // absent.
    qputenv("MARROWFIELD_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("none.reg"))));
    EXPECT_TRUE(read("home").isEmpty());
    EXPECT_FALSE(Registry::keyExists(QStringLiteral("HKLM"), key));
    if (saved.isNull())
        qunsetenv("MARROWFIELD_REGISTRY");
    else
        qputenv("MARROWFIELD_REGISTRY", saved);
}
