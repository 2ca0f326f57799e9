/*
 * Checks five small helpers on their own: GBK encoding and decoding, the bulk GBK encoder, the
 * byte scrambler, the INI reader and writer, and taking a secret from the program's argument
 * vector. The GBK tests pin exact bytes in both directions, including characters GBK cannot hold,
 * bytes that start no character, and the lone byte 0x80. The scrambler is driven with random byte
 * strings of every length below 300. Each test builds its own inputs, so no state passes between
 * tests and their order does not matter.
 */
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/Scrambler.h"
#include "common/SecretArgument.h"
#include "tests/support/TestSeed.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(GbkText, RoundTripsChineseAndMarksWhatGbkCannotHold)
{
    // Chinese, ASCII letters, spaces and dots together let one round trip cover both two-byte and
    // one-byte characters.
    const QString text = QStringLiteral("中共党员 abc 001.002");
    const QByteArray bytes = GbkText::encode(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\xD6\xD0")); // 中 in GBK
    EXPECT_EQ(GbkText::decode(bytes), text);
    // The emoji is a surrogate pair that GBK cannot hold, and the whole pair becomes a single '?',
    // not one per UTF-16 half.
    EXPECT_EQ(GbkText::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
    // A byte that starts no valid GBK character decodes to U+FFFD, and the 'a' before it is
    // unaffected.
    EXPECT_EQ(GbkText::decode(QByteArray("a\xFF")), QStringLiteral("a\uFFFD"));
    EXPECT_TRUE(GbkText::encode(QString()).isEmpty());
}

// Code page 936 stores the euro sign as the single byte 0x80; as a trail byte 0x80 belongs to a
// two-byte character and must stay one.
TEST(GbkText, EuroSignComesBackWhereverTheByte0x80StandsAlone)
{
    // Each case gives the input bytes, the text they decode to, and what that text encodes back
    // to; the last differs from the input when a byte could not be decoded.
    struct Case
    {
        QByteArray bytes;
        QString text;
        QByteArray encodedAgain;
    };
    const Case cases[] = {
        {QByteArray("\x80"), QStringLiteral("€"), QByteArray("\x80")},
        {QByteArray("5\x80 \xD6\xD0\x80"), QStringLiteral("5€ 中€"), QByteArray("5\x80 \xD6\xD0\x80")},
        {QByteArray("\x81\x80"), QStringLiteral("亐"), QByteArray("\x81\x80")},
        {QByteArray("\xFF\x80"), QStringLiteral("\uFFFD€"), QByteArray("?\x80")},
    };
    for (const Case &c : cases) {
        // The hex of the input goes into the failure message so a failing case can be told apart.
        EXPECT_EQ(GbkText::decode(c.bytes), c.text) << c.bytes.toHex().constData();
        // Encoding the decoded text rather than the input bytes checks that U+FFFD comes back as
        // '?' while a following 0x80 still comes back as itself.
        EXPECT_EQ(GbkText::encode(c.text), c.encodedAgain);
    }
}

// The table-driven bulk encoder gives exactly the bytes of the conversion it replaces, for every
// character of the plane (one string, so a single mismatch fails) and for the UTF-16 that is not
// a character: pairs, lone halves and a half at the end.
TEST(GbkText, BulkEncodingGivesTheBytesOfTheConversionForEveryCharacter)
{
    // Every code unit from 1 to 0xFFFF except the surrogate range 0xD800 to 0xDFFF, each once; NUL
    // is not included.
    QString plane;
    for (uint c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c >= 0xE000)
            plane.append(QChar(char16_t(c)));
    // The bytes already in the array check that appendEncoded adds after them instead of replacing
    // them.
    QByteArray bulk = "kept ";
    GbkText::appendEncoded(bulk, plane);
    EXPECT_TRUE(bulk.startsWith("kept "));
    // EXPECT_TRUE on == reports a mismatch without printing both byte arrays of the whole plane.
    EXPECT_TRUE(bulk.mid(5) == GbkText::encode(plane));

    // A valid pair, a lone high half between letters, a lone low half before a Chinese character,
    // a high half at the end, a high half before a complete pair, the euro sign beside two-byte
    // characters, and the empty string.
    const QString cases[] = {
        QStringLiteral("a😀b"),
        QStringLiteral("x") + QChar(char16_t(0xD83D)) + QStringLiteral("y"),
        QString(QChar(char16_t(0xDE00))) + QStringLiteral("中"),
        QStringLiteral("中") + QChar(char16_t(0xD83D)),
        QString(QChar(char16_t(0xD83D))) + QChar(char16_t(0xD83D)) + QChar(char16_t(0xDE00)),
        QStringLiteral("5€ 中€ 亐"),
        QString(),
    };
    for (const QString &text : cases) {
        QByteArray bytes;
        GbkText::appendEncoded(bytes, text);
        // The bulk path only has to agree with encode(), so the expected bytes are never written
        // out by hand.
        EXPECT_EQ(bytes, GbkText::encode(text)) << text.toStdString();
    }
}

TEST(Scrambler, IsAnExactInverseForEveryByteString)
{
    EXPECT_TRUE(ScrambleText({}).isEmpty());
    const quint32 seed = TestSeed();
    SCOPED_TRACE(testing::Message() << "MARROWFIELD_TEST_SEED=" << seed);
    QRandomGenerator rng(seed);
    // Lengths 0 to 299 exercise the length-dependent offset over many values.
    for (int length = 0; length < 300; ++length) {
        QByteArray plain(length, Qt::Uninitialized);
        for (char &c : plain)
            c = static_cast<char>(rng.bounded(256));
        const QByteArray stored = ScrambleText(plain);
        ASSERT_EQ(stored.size(), plain.size());
        ASSERT_EQ(UnscrambleText(stored), plain);
        // The reverse order must also give the input back, so each function inverts the other on
        // any byte string, not only on the scrambler's own output.
        ASSERT_EQ(ScrambleText(UnscrambleText(plain)), plain);
    }
}

TEST(Scrambler, OffsetDependsOnLength)
{
    // Both strings start with the same byte but differ in length, and that first byte must come
    // out differently.
    EXPECT_NE(ScrambleText("secret").at(0), ScrambleText("secretX").at(0));
}

TEST(IniFile, MatchesNamesWithoutCaseAndTrimsValues)
{
    // The input has a comment line, CRLF endings, a lower-case section name, spaces around a key
    // and a value, a quoted value, the same key twice in different case, and a last section with
    // bare LF endings.
    const IniFile ini = IniFile::parse("; comment\r\n[validdatabase]\r\nprovider = MSDASQL.1 \r\n"
                                       "PORT=\"54321\"\r\nPort=1\r\n[Other]\nX=1\n");
    EXPECT_EQ(ini.value("ValidDataBase", "Provider", "?"), QByteArray("MSDASQL.1"));
    // The quotes are stripped, and the first PORT wins over the later Port=1.
    EXPECT_EQ(ini.value("VALIDDATABASE", "port", "?"), QByteArray("54321"));
    // X is only in Other, so a lookup in ValidDataBase without a default yields an empty optional.
    EXPECT_FALSE(ini.value("ValidDataBase", "X").has_value());
    EXPECT_EQ(ini.value("other", "x", "?"), QByteArray("1"));
}

TEST(IniFile, WritesWhatItReadsBackAndRefusesUnstorableValues)
{
    IniFile ini;
    // Control bytes, bytes above 0x7F, '=' and ';' are all accepted inside a value.
    ASSERT_TRUE(ini.setValue("S", "A", "\x01\xFF\x80=;x"));
    // A line break, leading space and surrounding quotes are refused, since the parser splits
    // lines and trims and unquotes values and could not read them back as written.
    EXPECT_FALSE(ini.setValue("S", "B", "line\nbreak"));
    EXPECT_FALSE(ini.setValue("S", "B", " padded"));
    EXPECT_FALSE(ini.setValue("S", "B", "'quoted'"));
    // The same section and key in another case replace the earlier A instead of adding a second
    // entry, as the read-back of "second" shows.
    ASSERT_TRUE(ini.setValue("s", "a", "second"));
    const IniFile back = IniFile::parse(ini.toBytes());
    EXPECT_EQ(back.value("S", "A", "?"), QByteArray("second"));
    EXPECT_TRUE(ini.toBytes().endsWith("\r\n"));
}

// The secret is copied, and its bytes, and only its bytes, are overwritten in place: the length
// of the argument area and every other argument stay as they were.
TEST(SecretArgument, CopiesTheArgumentAndBlanksItInPlace)
{
    const struct
    {
        const char *label;
        int index;
        const char *expected; // the copy; null: no such argument, nothing blanked
    } cases[] = {
        {"the password", 2, "Zq9 口令"},
        {"an empty argument", 3, ""},
        {"past the last argument", 4, nullptr},
        {"the program's own name is no secret", 0, nullptr},
        {"a negative index", -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // storage owns the argument bytes and argv points into them, ending in the usual null, so
        // any blanking done through argv can be seen in storage afterwards.
        std::vector<std::string> storage = {"Ledgerhall", "admin", "Zq9 口令", ""};
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        const std::vector<std::string> before = storage;

        // argc is 4 here, so index 4 is one past the last argument.
        const QString copy = TakeSecretArgument(static_cast<int>(storage.size()), argv.data(), c.index);

        EXPECT_EQ(copy, c.expected ? QString::fromUtf8(c.expected) : QString());
        for (std::size_t i = 0; i < storage.size(); ++i) {
            // Blanking overwrites bytes with NULs and never shortens an argument, so every size
            // must stay the same.
            ASSERT_EQ(storage[i].size(), before[i].size());
            // Only the taken argument turns into NULs of its old length; the empty argument at
            // index 3 stays empty.
            if (c.expected && static_cast<int>(i) == c.index)
                EXPECT_EQ(storage[i], std::string(before[i].size(), '\0')) << i;
            else
                EXPECT_EQ(storage[i], before[i]) << i;
        }
    }
}
