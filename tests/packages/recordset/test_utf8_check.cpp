// The check of a record-set file's UTF-8 decides every byte sequence as Qt's own check does,
// wherever the sequence falls against the sixteen-byte steps over ASCII.
#include "packages/format/recordset/Utf8Check.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {

void expectSameAsQt(const QByteArray &bytes)
{
    // Placed after 0 to 17 ASCII bytes and before some, so that it straddles a step.
    for (int before = 0; before <= 17; ++before) {
        for (const int after : {0, 1, 20}) {
            const QByteArray text = QByteArray(before, 'a') + bytes + QByteArray(after, 'z');
            ASSERT_EQ(isValidUtf8Text(text), QByteArrayView(text).isValidUtf8())
                << text.toHex().constData() << " before " << before << " after " << after;
        }
    }
}

TEST(Utf8Check, DecidesTrickySequencesAsQtDoes)
{
    const QList<QByteArray> cases = {
        "", "plain", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80",      // valid: Chinese, an emoji
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF",             // overlong forms
        "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",                     // edges of the valid
        "\xED\xA0\x80", "\xED\xBF\xBF",                                     // surrogates
        "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",         // 4-byte edges
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80",     // above U+10FFFF
        "\x80", "\xBF", "\xE4\xB8", "\xE4", "\xF0\x9F\x98", "\xE4\xB8\xAD\x80", // stray, cut short
        "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xB7\x90",                     // noncharacters
        QByteArray("\x00\xE4\xB8\xAD", 4), "\xFE\xFF", "\xFF",
        QByteArray("\xE4\xB8\xAD").repeated(40) + "\xE4\xB8", QByteArray("\xE4\xB8\xAD").repeated(40) + "ok",
    };
    for (const QByteArray &bytes : cases)
        expectSameAsQt(bytes);
}

TEST(Utf8Check, DecidesEveryShortSequenceAsQtDoes)
{
    // Every pair of bytes, and three- and four-byte sequences over every lead byte with the
    // boundary values of the following bytes.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            QByteArray two;
            two.append(static_cast<char>(a)).append(static_cast<char>(b));
            ASSERT_EQ(isValidUtf8Text(two), QByteArrayView(two).isValidUtf8()) << two.toHex().constData();
        }
    }
    const QList<int> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE4, 0xFF};
    for (int lead = 0xC0; lead < 256; ++lead) {
        for (const int b : edges) {
            for (const int c : edges) {
                QByteArray three;
                three.append(static_cast<char>(lead)).append(static_cast<char>(b)).append(static_cast<char>(c));
                expectSameAsQt(three);
                for (const int d : {0x41, 0x80, 0xBF, 0xC0}) {
                    const QByteArray four = three + static_cast<char>(d);
                    ASSERT_EQ(isValidUtf8Text(four), QByteArrayView(four).isValidUtf8()) << four.toHex().constData();
                }
            }
        }
    }
}

} // namespace
