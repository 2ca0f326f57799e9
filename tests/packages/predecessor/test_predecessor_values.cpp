// How a value of Ashgrove's files becomes a value of ours.

#include "packages/predecessor/PredecessorValues.h"
#include "packages/predecessor/PredecessorReceive.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// In date columns such as A0107 and c0317, "<无>" becomes 19000101 whatever the case or spaces;
// elsewhere it becomes empty. Inside other text it is replaced in place: " X<无>1 " becomes
// X190001011. A null gives "" as text and 0 as an integer, and number text is trimmed and parsed,
// giving qlonglong 7 and 2.5.
TEST(PredecessorValues, ConvertsEachKindOfValue)
{
    struct Case
    {
        const char *column;
        FieldType type;
        QVariant value;
        QVariant expected;
    };
    const Case cases[] = {
        {"A0107", FieldType::VarWChar, QVariant(u"<无>"_s), QVariant(u"19000101"_s)},
        {"c0317", FieldType::VarWChar, QVariant(u" <无> "_s), QVariant(u"19000101"_s)},
        {"A0101", FieldType::VarWChar, QVariant(u"<无>"_s), QVariant(u""_s)},
        {"A0000", FieldType::VarWChar, QVariant(u" X<无>1 "_s), QVariant(u"X190001011"_s)},
        {"A0101", FieldType::VarWChar, QVariant(u"  张三 "_s), QVariant(u"张三"_s)},
        {"A0101", FieldType::VarWChar, QVariant(), QVariant(u""_s)},
        {"A0101", FieldType::VarWChar, QVariant(u"O'Neil"_s), QVariant(u"O'Neil"_s)},
        {"SORTID", FieldType::Integer, QVariant(), QVariant(0)},
        {"SORTID", FieldType::Integer, QVariant(u" 7 "_s), QVariant(qlonglong(7))},
        {"C0401", FieldType::Double, QVariant(u"2.5"_s), QVariant(2.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(PredecessorValue(QString::fromLatin1(c.column), c.type, c.value), c.expected);
    }
}

// The argument is in milliseconds: 65000 is 1 minute 5 seconds with no hour part, while 3725000 is
// 3600 + 120 + 5 seconds and names the hour.
TEST(PredecessorValues, ElapsedTimeNamesHoursOnlyFromAnHourOn)
{
    EXPECT_EQ(TPredecessorReceive::ElapsedMessage(65'000), u"数据转换成功！用时 1分 5秒 "_s);
    EXPECT_EQ(TPredecessorReceive::ElapsedMessage(3'725'000), u"数据转换成功！用时 1小时 2分 5秒 "_s);
}
