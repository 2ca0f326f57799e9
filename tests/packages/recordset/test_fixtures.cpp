// Every record-set file in the fixtures was written by ADO itself; each must load with the
// right columns, rows and values, pending changes applied.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "tests/support/CaseName.h"

#include <QDir>

#include <vector>

namespace {

// One cell to check: a row index, a column name, and the text show() must produce for it.
struct Spot
{
    int row;
    const char *column;
    QString expected; // as show() spells it
};

// Expected shape of one fixture: its field count, its row count after pending changes, and the
// cells to check. An empty spots list checks only the counts.
struct FixtureCase
{
    const char *file;
    int columns;
    int rows;
    std::vector<Spot> spots;
};

// The table's literals contain Korean, CJK and emoji characters, so they are converted as UTF-8
// rather than Latin-1.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Matches the text show() gives a null value.
const QString Null = QStringLiteral("NULL");
// Quotes, XML-special characters, tab, CR and LF in one string. This is the tail that
// text_escapes.xml's row 2 must come back with intact.
const QString Escapes = S("\"dq\"|'sq'|<&>|tab\tcr\rlf\nend");

std::vector<FixtureCase> cases()
{
    // The length is passed because the text starts with a NUL byte. Without it the string would
    // end there and be empty.
    const QString ctl = QString::fromLatin1("\x00\x01\x08\x0b\x0c\x0e\x1f", 7);
    // One entry per fixture file. Row indexes count rows as loaded, after pending inserts, updates
    // and deletes have been applied.
    return {
        {"all_supported_types.xml", 31, 4,
         {{0, "ALL_01_TinyInt", S("2")}, {0, "ALL_09_Single", Null}, {0, "ALL_11_Currency", S("1001.1234")},
          {0, "ALL_13_Date", S("2001-03-03T02:03:07.000")}, {0, "ALL_18_GUID", S("{00000000-0000-0000-0000-000000001000}")},
          {0, "ALL_19_BSTR", S("r1_p1_한글_<&'>")}, {0, "ALL_26_Binary", S("0100dead00000000")},
          {0, "ALL_30_Decimal", S("1000.1234")}, {2, "ALL_07_BigInt", Null}, {2, "ALL_12_Boolean", S("true")},
          {3, "ALL_09_Single", S("5.32499981")}, {3, "ALL_15_DBTime", Null}, {3, "ALL_28_LongVarBinary", S("deadbeef050200010203")}}},
        {"binary.xml", 3, 1, {{0, "BYTES_FIXED", S("000102ff")}, {0, "BYTES_LONG", S("deadbeef00102030")}}},
        {"binary_c1.xml", 4, 3,
         {{0, "B_VAR", S("7c7d7e7f808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3")},
          {2, "B_FIXED", Null}, {2, "B_VAR", S("80818d8f909d9e9f")}}},
        {"binary_full_range.xml", 4, 3, {{1, "B_VAR_256", Null}}},
        {"binary_zero_length.xml", 3, 3, {{0, "B_VAR_EMPTY", Null}, {1, "B_LONG_EMPTY", S("deadbeef")}}},
        {"doc_base64_type_fallback.xml", 5, 2,
         {{0, "BASE64_LONG", S("000102030405faff")}, {0, "BASE64_FIXED", S("31323334")}, {0, "BASE64_CHILD", S("6669656c64")},
          {1, "BASE64_VAR", Null}}},
        {"doc_datetime_tz_fallback.xml", 5, 2,
         {{0, "DT_TZ_VAR", S("2026-06-12T01:02:03.000")}, {1, "DT_TZ_CHILD", Null}}},
        {"doc_empty_error_variant_types.xml", 4, 2,
         {{0, "EMPTY_FIELD", S("anything")}, {0, "ERROR_FIELD", S("5")}, {0, "VARIANT_FIELD", S("plain text")}}},
        {"doc_float_type_aliases.xml", 8, 2, {{0, "FLOAT_LEN4", S("2.5")}, {0, "R4_LEN8", S("5.25")}, {0, "R8_LEN4", S("7.875")}}},
        {"doc_minimal_schema.xml", 4, 2,
         {{0, "Friendly Name", S("alpha")}, {0, "Direct Int", S("42")}, {0, "Direct Binary", S("000102")},
          {1, "Friendly Name", S("")}, {1, "Direct Int", Null}}},
        {"doc_nullable_attr_matrix.xml", 9, 2, {{1, "INT_NULLABLE_FALSE_MAYBE_TRUE", S("25")}, {1, "TEXT_MAYBE_FALSE", S("delta")}}},
        {"doc_number_varnumeric.xml", 4, 2, {{0, "NUMBER_LEN19", S("123456.7890")}}},
        {"doc_number_varnumeric_small_width.xml", 7, 2, {{0, "NUMBER_LEN3_TRAILING_ZERO", S("100")}}},
        {"doc_numeric_type_aliases.xml", 7, 2,
         {{0, "FIXED_14_4", S("1000.1234")}, {0, "NUMBER_DB_CURRENCY", S("4000.1250")}, {0, "NUMBER_DB_DECIMAL", S("5000.50")}}},
        {"doc_schema_attribute_refs.xml", 3, 2,
         {{0, "Text First", S("alpha")}, {0, "Number After Text", S("10")}, {0, "Binary Third", S("0a0b")}, {1, "Binary Third", Null}}},
        {"empty.xml", 2, 0, {}},
        {"empty_rowset.xml", 4, 0, {}},
        {"field_attributes.xml", 6, 1, {{0, "ROW_VERSION_TS", S("2026-06-12T01:02:03.000")}, {0, "CACHE_TEXT", S("cache")}}},
        {"filetime_fraction.xml", 2, 3, {{0, "FT", S("2026-01-02T03:04:05.250")}, {2, "FT", S("2026-04-05T06:07:08.500")}}},
        {"filter_save_affected.xml", 3, 3, {{0, "TXT", S("updated")}, {0, "NUM", S("10")}, {2, "ID", S("4")}}},
        {"filter_save_conflicting.xml", 3, 3, {{0, "TXT", S("updated")}}},
        {"filter_save_fetched.xml", 3, 3, {{1, "TXT", S("row3")}}},
        {"filter_save_none.xml", 3, 3, {{2, "TXT", S("inserted")}}},
        {"filter_save_pending.xml", 3, 3, {{0, "ID", S("1")}, {1, "ID", S("3")}, {2, "ID", S("4")}}},
        {"flat_VarWChar_null_states.xml", 2, 3, {{0, "VALUE_FIELD", Null}, {2, "ID", S("4")}, {2, "VALUE_FIELD", Null}}},
        {"float_extremes.xml", 3, 5,
         {{0, "DOUBLE_VALUE", S("1.7976931348623157e+308")}, {1, "DOUBLE_VALUE", S("4.9406564584124654e-324")},
          {1, "SINGLE_VALUE", S("1.40129846e-45")}, {2, "SINGLE_VALUE", Null}, {4, "DOUBLE_VALUE", S("0")}}},
        {"fractional_timestamp.xml", 2, 3, {{0, "TS", S("2026-01-02T03:04:05.987")}, {2, "TS", S("2026-04-05T06:07:08.250")}}},
        {"large_fixed_fields.xml", 4, 3, {{1, "FC300", Null}}},
        {"large_varlen_fields.xml", 4, 2, {{1, "VB300", Null}}},
        {"long_flag_fields.xml", 3, 3, {{0, "LONG_FLAG_VARWCHAR", S("longflag|1|1|한글")}, {2, "LONG_FLAG_VARBINARY", S("0402deadbeef")}}},
        {"long_text.xml", 2, 1, {}},
        {"multi_changes.xml", 7, 6,
         {{0, "M01_TEXT", S("r1_p1_한글_<&'>")}, {0, "M02_INT", S("100")}, {0, "M03_NUM", S("1001.1234")},
          {0, "M05_BIN", S("0101dead")}, {1, "ID", S("3")}, {3, "M05_BIN", Null}, {4, "ID", S("7")}, {4, "M01_TEXT", Null},
          {5, "M04_TS", S("2008-01-13T12:24:28.000")}}},
        {"name_mapping.xml", 5, 3,
         {{0, "Field Space Text", S("alpha-updated")}, {0, "1LeadingInteger", S("11")}, {1, "Name-With-Dash", S("dash-three")},
          {2, "한글 필드", S("한글_5_값")}}},
        {"nulls.xml", 3, 2, {{0, "MAYBE_TEXT", Null}, {0, "MAYBE_INT", Null}, {1, "MAYBE_TEXT", S("")}, {1, "MAYBE_INT", S("0")}}},
        {"pre_epoch_date.xml", 2, 3, {{0, "D", S("1899-12-30T11:25:04.000")}, {2, "D", S("1899-12-29T12:00:00.000")}}},
        {"required_fields.xml", 5, 3, {{0, "REQ_TEXT", S("alpha-updated")}, {0, "REQ_INT", S("10")}, {0, "REQ_BIN", S("aabbcc")}}},
        {"reserved_row_attrs.xml", 3, 2,
         {{0, "ID", S("1")}, {0, "forcenull", S("field-value-1-updated")}, {0, "VALUE_FIELD", Null}, {1, "forcenull", Null}}},
        {"rowid_negative_scale.xml", 2, 1, {{0, "NEG_SCALE_DEC", S("1234.56")}}},
        {"special_field_names.xml", 6, 3,
         {{0, "Amp & Field", S("amp|row=1|phase=1|한글")}, {1, "Quote \" Field", S("quote|row=3|phase=0|한글")},
          {2, "Apostrophe ' Field", S("apostrophe|row=4|phase=2|한글")}, {2, "Greater > Field", S("greater|row=4|phase=2|한글")}}},
        {"strings_ascii.xml", 3, 3, {{1, "NOTE", S("Joe's Garage & <xml>")}, {2, "NOTE", S("")}}},
        {"strings_korean_ansi.xml", 3, 3, {{2, "WORD", S("홍길동")}}},
        {"strings_korean_unicode.xml", 3, 3, {{1, "TAIL", S("마지막")}}},
        {"temporal_extremes.xml", 6, 3,
         {{0, "D", S("0100-01-01T00:00:00.000")}, {0, "FT", S("1601-01-01T00:00:00.000")}, {1, "DD", S("9999-12-31")},
          {1, "T", S("23:59:59.000")}, {2, "TS", Null}}},
        {"text_controls.xml", 7, 3,
         {{1, "VAR_ANSI_CTL", Null}, {2, "FIXED_ANSI_CTL", S("A4p2") + ctl + S("Z    ")},
          {2, "LONG_WIDE_CTL", S("W4p2") + ctl + S("Z|tail|W4p2") + ctl + S("Z")}}},
        {"text_empty_strings.xml", 7, 3, {{0, "VAR_WIDE_EMPTY", S("")}, {0, "FIXED_ASCII_EMPTY", S("    ")}, {1, "VAR_WIDE_EMPTY", Null}}},
        {"text_escapes.xml", 4, 3, {{2, "TXT_VAR", S("row=4|phase=2|") + Escapes}, {1, "TXT_WIDE", Null}}},
        {"text_korean_ansi.xml", 4, 3, {{2, "FIXED_ANSI_KR", S("한글자료끝")}}},
        {"text_spaces.xml", 6, 3, {{1, "VAR_ASCII", Null}}},
        {"type_BSTR.xml", 2, 1, {{0, "VALUE_FIELD", S("r1_p0_한글_<&'>")}}},
        {"type_BigInt.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_Binary.xml", 2, 1, {{0, "VALUE_FIELD", S("0100dead00000000")}}},
        {"type_Boolean.xml", 2, 1, {{0, "VALUE_FIELD", S("false")}}},
        {"type_Char.xml", 2, 1, {{0, "VALUE_FIELD", S("r1p0        ")}}},
        {"type_Currency.xml", 2, 1, {{0, "VALUE_FIELD", S("1000.1234")}}},
        {"type_DBDate.xml", 2, 1, {{0, "VALUE_FIELD", S("2001-02-02")}}},
        {"type_DBTime.xml", 2, 1, {{0, "VALUE_FIELD", S("01:03:00.000")}}},
        {"type_DBTimeStamp.xml", 2, 1, {{0, "VALUE_FIELD", S("2001-02-02T01:03:00.000")}}},
        {"type_Date.xml", 2, 1, {{0, "VALUE_FIELD", S("2001-02-02T01:03:00.000")}}},
        {"type_Decimal.xml", 2, 1, {{0, "VALUE_FIELD", S("1000.1234")}}},
        {"type_Double.xml", 2, 1, {{0, "VALUE_FIELD", S("1.125")}}},
        {"type_FileTime.xml", 2, 1, {{0, "VALUE_FIELD", S("2001-02-02T01:03:00.000")}}},
        {"type_GUID.xml", 2, 1, {{0, "VALUE_FIELD", S("{00000000-0000-0000-0000-000000001000}")}}},
        {"type_Integer.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_LongVarBinary.xml", 2, 1, {{0, "VALUE_FIELD", S("deadbeef010000010203")}}},
        {"type_LongVarChar.xml", 2, 1, {}},
        {"type_LongVarWChar.xml", 2, 1, {}},
        {"type_Numeric.xml", 2, 1, {{0, "VALUE_FIELD", S("1000.1234")}}},
        {"type_Single.xml", 2, 1, {{0, "VALUE_FIELD", S("1.125")}}},
        {"type_SmallInt.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_TinyInt.xml", 2, 1, {{0, "VALUE_FIELD", S("1")}}},
        {"type_UnsignedBigInt.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_UnsignedInt.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_UnsignedSmallInt.xml", 2, 1, {{0, "VALUE_FIELD", S("100")}}},
        {"type_UnsignedTinyInt.xml", 2, 1, {{0, "VALUE_FIELD", S("1")}}},
        {"type_VarBinary.xml", 2, 1, {{0, "VALUE_FIELD", S("0100dead")}}},
        {"type_VarChar.xml", 2, 1, {{0, "VALUE_FIELD", S("r1_p0_한글_<&'>")}}},
        {"type_VarWChar.xml", 2, 1, {{0, "VALUE_FIELD", S("r1_p0_한글_<&'>")}}},
        {"type_WChar.xml", 2, 1, {{0, "VALUE_FIELD", S("r1p0        ")}}},
        {"types_basic.xml", 5, 2,
         {{0, "FLAG", S("true")}, {0, "RATIO", S("3.1415899999999999")}, {1, "ID", S("-2")}, {1, "AMOUNT", S("-7.89")},
          {1, "WHEN_AT", S("1999-12-31T23:59:58.000")}}},
        {"unicode_supplementary.xml", 4, 3, {{0, "SUPP_VAR", S("row=1|phase=1|😀|𠀀|한글")}, {2, "SUPP_FIXED", S(" 😀 R4 P2 𠀀    ")}}},
        {"utf16_xml_stream.xml", 3, 2, {{0, "TXT", S("€ updated")}, {1, "LONG_TXT", S("한글 inserted")}}},
        {"utf16be_xml_stream.xml", 3, 2, {{0, "TXT", S("€ updated")}, {1, "ID", S("3")}}},
        {"whitespace_field_names.xml", 6, 3,
         {{0, " ", S("space|row=1|phase=1")}, {0, "  Edge Name  ", S("edge|row=1|phase=1")}, {1, "Tab\tField", S("tab|row=3|phase=0")},
          {1, "Lf\nField", S("lf|row=3|phase=0")}, {2, "Cr\rField", S("cr|row=4|phase=2")}}},
    };
}

// Prints only the file name, so a failing parameterised case names its fixture rather than dumping
// the struct's bytes.
void PrintTo(const FixtureCase &c, std::ostream *os)
{
    *os << c.file;
}

class AdoFixture : public testing::TestWithParam<FixtureCase>
{
};

// The column's index is asserted first, so a misspelt or missing column is reported as such rather
// than as a wrong value.
TEST_P(AdoFixture, LoadsColumnsRowsAndValues)
{
    const FixtureCase &c = GetParam();
    RecordSet rs;
    ASSERT_TRUE(rs.loadXml(fixturePath(c.file))) << qPrintable(rs.errorString());
    EXPECT_EQ(rs.fieldCount(), c.columns);
    EXPECT_EQ(rs.rowCount(), c.rows);
    for (const Spot &spot : c.spots) {
        const QString column = QString::fromUtf8(spot.column);
        ASSERT_GE(rs.fieldIndex(column), 0) << spot.column;
        EXPECT_EQ(show(rs.value(spot.row, column)), spot.expected) << "row " << spot.row << " " << spot.column;
    }
}

// Each case is named from its file through CaseName, so a failure points at the fixture file.
INSTANTIATE_TEST_SUITE_P(EveryFile, AdoFixture, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<FixtureCase> &caseInfo) { return CaseName(caseInfo.param.file); });

// Ties the table to the folder: every .xml file in the fixtures must appear in cases(), so no
// fixture goes untested.
TEST(AdoFixtures, EveryFileOfTheCorpusIsInTheTable)
{
    QStringList listed;
    for (const FixtureCase &c : cases())
        listed << QString::fromUtf8(c.file);
    const QStringList files = QDir(QStringLiteral(RECORDSET_FIXTURES)).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // The count is pinned, so adding a fixture file also means adding its row to the table.
    EXPECT_EQ(files.size(), 83);
    for (const QString &file : files)
        EXPECT_TRUE(listed.contains(file)) << qPrintable(file);
}

TEST(AdoFixtures, TypesAndAttributesOfColumns)
{
    RecordSet rs;
    ASSERT_TRUE(rs.loadXml(fixturePath("all_supported_types.xml")));
    // Each row gives a column of all_supported_types.xml, its declared type and length, and the
    // QMetaType its row-3 value is held in.
    const struct
    {
        const char *column;
        FieldType type;
        qint64 maxLength;
        QMetaType::Type held;
    } expected[] = {
        {"ALL_01_TinyInt", FieldType::TinyInt, 1, QMetaType::Int},
        {"ALL_06_UnsignedInt", FieldType::UnsignedInt, 4, QMetaType::UInt},
        {"ALL_08_UnsignedBigInt", FieldType::UnsignedBigInt, 8, QMetaType::ULongLong},
        {"ALL_09_Single", FieldType::Single, 4, QMetaType::Float},
        {"ALL_11_Currency", FieldType::Currency, 8, QMetaType::QString},
        {"ALL_14_DBDate", FieldType::DBDate, 6, QMetaType::QDate},
        {"ALL_16_DBTimeStamp", FieldType::DBTimeStamp, 16, QMetaType::QDateTime},
        {"ALL_19_BSTR", FieldType::BSTR, 4294967295LL, QMetaType::QString},
        {"ALL_20_Char", FieldType::Char, 12, QMetaType::QString},
        {"ALL_25_LongVarWChar", FieldType::LongVarWChar, 2000, QMetaType::QString},
        {"ALL_27_VarBinary", FieldType::VarBinary, 16, QMetaType::QByteArray},
        {"ALL_29_Numeric", FieldType::Numeric, 19, QMetaType::QString},
    };
    for (const auto &e : expected) {
        const int index = rs.fieldIndex(QString::fromLatin1(e.column));
        ASSERT_GE(index, 0) << e.column;
        EXPECT_EQ(rs.field(index).type, e.type) << e.column;
        EXPECT_EQ(rs.field(index).maxLength, e.maxLength) << e.column;
        // This checks how values are held, not just how they print. For example, Currency and
        // Numeric come back as QString, and TinyInt as Int.
        EXPECT_EQ(rs.value(3, index).metaType().id(), e.held) << e.column;
    }
    // Numeric keeps its precision 18 and scale 4, and is nullable, while field 0 is not.
    const RecordSetField numeric = rs.field(rs.fieldIndex(QStringLiteral("ALL_29_Numeric")));
    EXPECT_EQ(numeric.precision, 18);
    EXPECT_EQ(numeric.scale, 4);
    EXPECT_TRUE(numeric.nullable);
    EXPECT_FALSE(rs.field(0).nullable);
    EXPECT_TRUE(rs.field(rs.fieldIndex(QStringLiteral("ALL_25_LongVarWChar"))).isLong);

    // Attributes of field_attributes.xml are read by position, so these indexes follow the column
    // order in the file.
    RecordSet attributes;
    ASSERT_TRUE(attributes.loadXml(fixturePath("field_attributes.xml")));
    EXPECT_TRUE(attributes.field(1).mayDefer);
    EXPECT_TRUE(attributes.field(2).mayBeNull); // rs:maybenull left out means true
    EXPECT_FALSE(attributes.field(1).mayBeNull);
    EXPECT_TRUE(attributes.field(3).writeUnknown);
    EXPECT_TRUE(attributes.field(4).rowVersion);
    EXPECT_TRUE(attributes.field(5).cacheDeferred);

    RecordSet tz;
    ASSERT_TRUE(tz.loadXml(fixturePath("doc_datetime_tz_fallback.xml")));
    // The zone-carrying column keeps its offset: 9 * 3600 + 1800 = 34200 seconds, i.e. +09:30. The
    // fixed-length one is compared after conversion to UTC, where its time must be 05:02:03.
    EXPECT_EQ(tz.value(0, QStringLiteral("DT_TZ_VAR")).toDateTime().offsetFromUtc(), 9 * 3600 + 1800);
    EXPECT_EQ(tz.value(0, QStringLiteral("DT_TZ_FIXED")).toDateTime().toUTC().time(), QTime(5, 2, 3));
}

} // namespace
