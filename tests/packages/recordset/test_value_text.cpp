// Values as the file spells them, taken apart by hand: what each column type accepts, what it
// refuses, and the value read.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "packages/format/recordset/RecordSetValueText.h"

namespace {

// Each case pairs a spelling with the show() text of its parsed value. The table shows the rules:
// only the first three fraction digits of a time survive, so .123456789 gives .123. A zone,
// whether "Z" or "+0930", leaves the written wall time as the value, while "+15:00" is refused. A
// numeric text keeps its spelling, except that a leading '+' is dropped.
TEST(RecordSetValueText, ParsesTheShapesTheFileHoldsAndRefusesTheRest)
{
    const struct
    {
        FieldType type;
        const char *text;
        const char *read; // show() of the value, or nullptr when refused
    } cases[] = {
        {FieldType::Integer, " -2147483648 ", "-2147483648"},
        {FieldType::Integer, "+7", "7"},
        {FieldType::Integer, "2147483648", nullptr},
        {FieldType::BigInt, "-9223372036854775808", "-9223372036854775808"},
        {FieldType::BigInt, "9223372036854775808", nullptr},
        {FieldType::BigInt, "12a", nullptr},
        {FieldType::BigInt, "-", nullptr},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06", "2001-02-03T04:05:06.000"},
        {FieldType::DBTimeStamp, "2001-02-03 04:05", "2001-02-03T04:05:00.000"},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06.123456789", "2001-02-03T04:05:06.123"},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06.1", "2001-02-03T04:05:06.100"},
        {FieldType::DBTimeStamp, "2001-02-03", "2001-02-03T00:00:00.000"},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06Z", "2001-02-03T04:05:06.000"},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06+0930", "2001-02-03T04:05:06.000"},
        {FieldType::DBTimeStamp, "-0044-03-15T12:00:00", "-0044-03-15T12:00:00.000"},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06+15:00", nullptr},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06.", nullptr},
        {FieldType::DBTimeStamp, "2001-2-03", nullptr},
        {FieldType::DBTimeStamp, "201-02-03", nullptr},
        {FieldType::DBTimeStamp, "2001-02-03T4:05", nullptr},
        {FieldType::DBTimeStamp, "2001-02-03T04:05:06 x", nullptr},
        {FieldType::DBTimeStamp, "2001-02-03X04:05:06", nullptr},
        {FieldType::DBTimeStamp, "99999999999-01-01", nullptr},
        {FieldType::DBDate, "2001-02-03T04:05:06", "2001-02-03"},
        {FieldType::DBDate, "000002001-02-03", "2001-02-03"},
        {FieldType::DBDate, "2147483647-12-31", "2147483647-12-31"},
        {FieldType::DBDate, "2147483648-12-31", nullptr},
        {FieldType::DBTime, "23:59:59.999", "23:59:59.999"},
        {FieldType::DBTime, "07:30", "07:30:00.000"},
        {FieldType::DBTime, "24:00:00", nullptr},
        {FieldType::DBTime, "07:30:5", nullptr},
        {FieldType::Numeric, "+12.50", "12.50"},
        {FieldType::Numeric, "-.5E+3", "-.5E+3"},
        {FieldType::Numeric, "1.", "1."},
        {FieldType::Numeric, ".", nullptr},
        {FieldType::Numeric, "1e", nullptr},
        {FieldType::Numeric, "+-1", nullptr},
        {FieldType::Numeric, "1.2.3", nullptr},
        {FieldType::GUID, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {FieldType::GUID, "6f9619ff-8b86-d011-b42d-00c04fc964ff", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        {FieldType::GUID, "{6F9619FF-8B86-D011-B42D-00C04FC964FG}", nullptr},
        {FieldType::GUID, "{6F9619FF8B86-D011-B42D-00C04FC964FF0}", nullptr},
    };
    for (const auto &c : cases) {
        QVariant value;
        // The spelling is converted from UTF-8 and parsed straight into value, with no file around
        // it.
        const bool ok = RecordSetValueText::parse(QString::fromUtf8(c.text), c.type, value);
        // The parse must succeed exactly when the case gives an expected reading.
        EXPECT_EQ(ok, c.read != nullptr) << c.text;
        // The extra c.read test keeps a null pointer out of fromUtf8 when the expectation above
        // has already failed, since EXPECT_EQ does not stop the loop.
        if (ok && c.read) {
            EXPECT_EQ(show(value), QString::fromUtf8(c.read)) << c.text;
        }
    }
}

} // namespace
