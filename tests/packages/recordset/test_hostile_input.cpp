// Files that are damaged, not record sets at all, or built to hurt the reader: each ends the
// load with a message, and the data set keeps what it held.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "packages/format/recordset/RecordSetRows.h"
#include "packages/format/recordset/RecordSetXml.h"
#include "packages/format/recordset/TolerantXmlReader.h"

#include <QBuffer>

namespace {

// Builds record-set XML in memory, some of it broken or oversized on purpose, and feeds it to
// RecordSetXml::read or RecordSet::loadXml. Each refusal must come with a non-empty message, and
// each file that does read must hold the expected fields and values. The helpers splice generated
// schema and rows after Head, the opening root tag with the namespace prefixes s, dt, rs and z
// that every built file relies on. Other tests write what was read back out with toBytes and read
// it again. Another loads a damaged file into a set that already holds data and checks that its
// fields and rows survive.
const QByteArray Head = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                        "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>";

// A record set with one column of the given data type and one row with the given value.
QByteArray oneColumn(const QByteArray &type, const QByteArray &value)
{
    // Splices type and value in without escaping, so a value can carry a quote and more markup:
    // oneColumn("int", "1' V='2") yields V='1' V='2', a row with the same attribute twice.
    return Head + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                  "<s:AttributeType name='V'><s:datatype dt:type='" + type + "'/></s:AttributeType>"
                  "</s:ElementType></s:Schema><rs:data><z:row V='" + value + "'/></rs:data></xml>";
}

QByteArray repeated(const QByteArray &piece, int count)
{
    return piece.repeated(count);
}

// Builds one row with count attributes a0, a1 and so on, and swaps it for the single row of a
// valid one-column file. For count 2 the row is <z:row a0='1' a1='1'/>.
QByteArray manyAttributes(int count)
{
    QByteArray row = "<z:row";
    for (int i = 0; i < count; ++i)
        row += " a" + QByteArray::number(i) + "='1'";
    row += "/>";
    return oneColumn("int", "1").replace("<z:row V='1'/>", row);
}

// `columns` text columns, defined inline or by reference to top-level definitions, and `rows`
// rows without values: a small file that asks for a value slot per column per row.
QByteArray wideSet(int columns, int rows, bool byReference = false)
{
    QByteArray schema = "<s:Schema id='RowsetSchema'>";
    QByteArray rowType = "<s:ElementType name='row'>";
    for (int i = 0; i < columns; ++i) {
        const QByteArray definition = "<s:AttributeType name='c" + QByteArray::number(i) + "'/>";
        // With byReference, each definition moves to the schema's top level and the row type
        // refers to it by name. wideSet(2, 3, true) gives AttributeType c0 and c1 under s:Schema,
        // two s:attribute references under the row type, and three empty rows.
        if (byReference) {
            schema += definition;
            rowType += "<s:attribute type='c" + QByteArray::number(i) + "'/>";
        } else {
            rowType += definition;
        }
    }
    // The rows carry no attributes, so the file grows by only eight bytes a row while still
    // declaring columns × rows value slots.
    return Head + schema + rowType + "</s:ElementType></s:Schema><rs:data>" + repeated("<z:row/>", rows)
           + "</rs:data></xml>";
}

// Reads into throwaway lists; only the success flag and, when asked for, the message leave the
// function.
bool loads(const QByteArray &bytes, QString *error = nullptr)
{
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString message;
    const bool ok = RecordSetXml::read(bytes, fields, rows, &message);
    if (error)
        *error = message;
    return ok;
}

TEST(RecordSetReader, RefusesDamagedAndHostileFilesWithAMessage)
{
    // multi_changes.xml is a valid fixture, and several cases cut it or extend it instead of
    // building a file from scratch.
    const QByteArray valid = fixtureBytes("multi_changes.xml");
    // The cut at indexOf("r4_p0") + 3 ends the file after "r4_", inside an attribute value. The
    // UTF-16 case holds a byte-order mark, two code units and one lone byte, so its last character
    // is only half there. The UTF-8 case puts 0x28 where the byte after lead byte 0xC3 must lie
    // between 0x80 and 0xBF. Each limit is passed by exactly one: under integer division
    // MaxColumns × (MaxValues / MaxColumns) is at most MaxValues, so one more row goes past it.
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *mentions; // a piece of the message, or nullptr
    } cases[] = {
        {"empty file", QByteArray(), nullptr},
        {"not XML", "just some text", nullptr},
        {"XML but no record set", "<html><body/></html>", nullptr},
        {"cut in half", valid.left(valid.size() / 2), nullptr},
        {"cut inside a value", valid.left(valid.indexOf("r4_p0") + 3), nullptr},
        {"entity expansion", "<!DOCTYPE xml [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;'>]>" + oneColumn("string", "&b;"), nullptr},
        {"undefined entity", oneColumn("string", "&b;"), "&b;"},
        {"character reference out of range", oneColumn("string", "&#x110000;"), nullptr},
        {"surrogate character reference", oneColumn("string", "&#xD800;"), nullptr},
        {"deep nesting", Head + repeated("<a>", 100000) + repeated("</a>", 100000) + "</xml>", "64"},
        {"too many attributes", manyAttributes(TolerantXmlReader::MaxAttributes + 1), nullptr},
        {"attribute twice", oneColumn("int", "1' V='2"), "V"},
        {"end tag of another element", oneColumn("int", "1").replace("</rs:data>", "</rs:date>"), nullptr},
        {"unclosed value", oneColumn("int", "1").replace("V='1'/>", "V='1/></rs:data></xml>"), nullptr},
        {"unknown data type", oneColumn("money.gold", "1"), "money.gold"},
        {"text in an integer column", oneColumn("int", "abc"), "abc"},
        {"integer out of range", oneColumn("i1", "300"), "300"},
        {"unsigned below zero", oneColumn("ui2", "-1"), nullptr},
        {"odd hex", oneColumn("bin.hex", "abc"), nullptr},
        {"not hex", oneColumn("bin.hex", "zz"), nullptr},
        {"bad base64", oneColumn("bin.base64", "@@@"), nullptr},
        {"impossible date", oneColumn("date", "2001-02-30"), nullptr},
        {"impossible time", oneColumn("dateTime", "2001-02-03T24:61:00"), nullptr},
        {"timestamp beyond the years a timestamp spans", oneColumn("dateTime", "1111111111-01-01T00:00:00"), "1111111111"},
        {"timestamp beyond them, with a zone", oneColumn("dateTime", "-292275056-01-01T00:00:00+01:00"), "292275056"},
        {"bad boolean", oneColumn("boolean", "maybe"), nullptr},
        {"bad decimal", oneColumn("number", "1.2.3"), nullptr},
        {"data before schema", Head + "<rs:data><z:row V='1'/></rs:data></xml>", nullptr},
        {"schema without row type", Head + "<s:Schema id='RowsetSchema'/><rs:data/></xml>", nullptr},
        {"reference to nothing", Head + "<s:Schema><s:ElementType name='row'><s:attribute type='nope'/></s:ElementType>"
                                        "</s:Schema><rs:data/></xml>", "nope"},
        {"column defined twice", Head + "<s:Schema><s:ElementType name='row'><s:AttributeType name='A'/>"
                                        "<s:AttributeType name='A'/></s:ElementType></s:Schema><rs:data/></xml>", "A"},
        {"invalid UTF-8", oneColumn("string", "\xC3\x28"), "UTF-8"},
        {"UTF-16 cut in a character", QByteArray("\xFF\xFE<\0x\0", 6) + QByteArray(1, 'm'), nullptr},
        {"content after the document", valid + "<z:row ID='99'/>", nullptr},
        {"more columns than a set may have", wideSet(RecordSetXml::MaxColumns + 1, 1), "4096"},
        {"more columns, by reference", wideSet(RecordSetXml::MaxColumns + 1, 1, true), "4096"},
        {"more values than a set may hold", wideSet(RecordSetXml::MaxColumns, RecordSetXml::MaxValues / RecordSetXml::MaxColumns + 1), "16777216"},
        {"20 000 columns by 20 000 empty rows", wideSet(20000, 20000), nullptr},
        {"5 000 columns by 5 000 empty rows", wideSet(5000, 5000), nullptr},
        {"binary record set (ADTG)", QByteArray("\x01\x02\x00\x00\x08\x00\x00\x00rowset", 14), "ADTG"},
    };
    // Every case must fail and leave a message. Where a piece is given, the message must quote it,
    // which for the type and value cases is the offending text itself, such as money.gold or abc.
    // The last two wide cases ask for 400 000 000 and 25 000 000 value slots from files well under
    // a megabyte.
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(loads(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        if (c.mentions) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.mentions))) << c.what << ": " << qPrintable(error);
        }
    }
}

TEST(RecordSetReader, HoldsRowsOnlyAsFarAsTheirLastValue)
{
    // The largest set allowed reads; its empty rows take no value slots.
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString error;
    ASSERT_TRUE(RecordSetXml::read(wideSet(RecordSetXml::MaxColumns, RecordSetXml::MaxValues / RecordSetXml::MaxColumns),
                                   fields, rows, &error)) << qPrintable(error);
    EXPECT_EQ(fields.size(), RecordSetXml::MaxColumns);
    EXPECT_EQ(rows.size(), RecordSetXml::MaxValues / RecordSetXml::MaxColumns);
    EXPECT_TRUE(rows.first().isEmpty());

    // Rows end after their last value, NULLs and changes of pending updates included.
    QByteArray bytes = wideSet(4, 0);
    // Gives four rows: two plain rows, then two pending updates, each read as one row holding its
    // new values. Row 1's forced NULL at c3 adds nothing, because a missing value already reads as
    // NULL. Row 2's forced NULL at c3 is kept, because it changes the original 'o'. Cutting each
    // list after its last kept value gives lengths 2, 3, 4 and 3.
    bytes.replace("<rs:data>", "<rs:data><z:row c1='x'/><z:row c0='a' c2='' rs:forcenull='c3'/>"
                               "<rs:update><rs:original><z:row c3='o'/></rs:original><z:row c0='n' rs:forcenull='c3'/></rs:update>"
                               "<rs:update><z:row c2='u'/></rs:update>");
    ASSERT_TRUE(RecordSetXml::read(bytes, fields, rows, &error)) << qPrintable(error);
    const QList<QList<QVariant>> expected = {
        {QVariant(), QStringLiteral("x")},
        {QStringLiteral("a"), QVariant(), QStringLiteral("")},
        {QStringLiteral("n"), QVariant(), QVariant(), QVariant()},
        {QVariant(), QVariant(), QStringLiteral("u")},
    };
    EXPECT_EQ(rows, expected);
    // The same bytes go through RecordSet. Reading past the end of a short row, as at column 3 of
    // row 0, yields NULL, and a value in an update row is reached like any other.
    RecordSet rs;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(rs.loadXml(buffer)) << qPrintable(rs.errorString());
    EXPECT_TRUE(rs.value(0, 3).isNull());
    EXPECT_EQ(rs.value(3, 2).toString(), QStringLiteral("u"));
}

// Reading, writing with toBytes and reading again must give equal fields and rows. The cases sit
// at the edges: a ten-digit year in a date column, which is accepted even though the same year in
// a dateTime column is refused above; a negative year; a year past four digits with milliseconds;
// and a NUL character reference with raw control characters.
TEST(RecordSetReader, WhatReadsWritesAFileThatReadsAgain)
{
    const QByteArray cases[] = {
        oneColumn("date", "1111111111-01-01"),
        oneColumn("dateTime", "-9999-01-01T00:00:00"),
        oneColumn("dateTime", "275000-12-31T23:59:59.999"),
        oneColumn("string", "&#0;\x01\r\n\t"),
    };
    for (const QByteArray &bytes : cases) {
        QList<RecordSetField> fields;
        QList<QList<QVariant>> rows;
        QString error;
        ASSERT_TRUE(RecordSetXml::read(bytes, fields, rows, &error)) << bytes.constData() << ": " << qPrintable(error);
        QList<RecordSetField> againFields;
        QList<QList<QVariant>> againRows;
        EXPECT_TRUE(RecordSetXml::read(RecordSetXml::toBytes(fields, rows), againFields, againRows, &error))
            << bytes.constData() << ": " << qPrintable(error);
        EXPECT_EQ(againFields, fields) << bytes.constData();
        EXPECT_EQ(againRows, rows) << bytes.constData();
    }
}

TEST(RecordSetReader, AFailedLoadLeavesTheDataSetAsItWas)
{
    RecordSet rs;
    // Its five fields and two rows are what must survive both failed loads below.
    ASSERT_TRUE(rs.loadXml(fixturePath("types_basic.xml")));
    QByteArray damaged = fixtureBytes("multi_changes.xml");
    // One digit of an integer becomes a letter, so the load fails on a value past the schema, and
    // the message must name the column M02_INT.
    damaged.replace("M02_INT='804'", "M02_INT='8x4'");
    QBuffer buffer(&damaged);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(rs.loadXml(buffer));
    EXPECT_TRUE(rs.errorString().contains(QStringLiteral("M02_INT"))) << qPrintable(rs.errorString());
    EXPECT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.rowCount(), 2);
    // A missing file fails too, and the rows are still untouched.
    EXPECT_FALSE(rs.loadXml(QStringLiteral("/no/such/file.xml")));
    EXPECT_EQ(rs.rowCount(), 2);
}

TEST(RecordSetReader, AcceptsWhatAdoReadsThoughAStrictParserWouldNot)
{
    // A declaration, a byte-order mark, comments, double quotes, other prefixes for the same
    // namespaces, unknown elements and row attributes: all read as the same two rows.
    const QByteArray bytes =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- saved by hand --><root xmlns:S=\"uuid:bdc6e3f0-6da3-11d1-a2a3-00aa00c14882\""
        " xmlns:D='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:R='urn:schemas-microsoft-com:rowset'"
        " xmlns:Z='#RowsetSchema'><S:Schema id='RowsetSchema'><S:ElementType name='row'>"
        "<S:AttributeType name='ID'><S:datatype D:type='i8'/></S:AttributeType>"
        "<S:AttributeType name='T'/><S:unknown/></S:ElementType></S:Schema>"
        "<R:data><extra><Z:row ID='5'/></extra><Z:row ID = \"1\" T='a\x01\x02\tb' other='x'/><![CDATA[ ignored ]]>"
        "<Z:row ID='2' T='&lt;&#65;&#x42;&amp;&quot;&apos;&gt;' R:forcenull='NOSUCH'/></R:data></root>";
    // Loaded through a QBuffer over a copy, since QBuffer takes a pointer to a non-const
    // QByteArray.
    RecordSet rs;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The S namespace URI is written in lower case here and still matches. Only two rows count:
    // the row wrapped in the unknown extra element is not taken, and the CDATA section, the
    // unknown attribute other and the forcenull naming no column are passed over.
    ASSERT_TRUE(rs.loadXml(buffer)) << qPrintable(rs.errorString());
    ASSERT_EQ(rs.rowCount(), 2);
    // i8 in the D:type attribute maps to BigInt.
    EXPECT_EQ(rs.field(0).type, FieldType::BigInt);
    // Control characters other than tab stay in the value as written.
    EXPECT_EQ(rs.value(0, 1).toString(), QString::fromLatin1("a\x01\x02\tb"));
    // References decode in order: &lt; to <, &#65; to A, &#x42; to B, then &, a double quote, an
    // apostrophe and >.
    EXPECT_EQ(rs.value(1, 1).toString(), QStringLiteral("<AB&\"'>"));
}

TEST(RecordSetReader, TellsColumnsApartWhateverOrderAndSpellingTheRowsGiveThem)
{
    // Rows give their values in the columns' order; these do not, and some names begin with
    // another column's name, so that a name must be read to its end before it is known.
    struct Case
    {
        const char *row;
        const char *values; // A|AB|A_B|B, "-" for NULL; nullptr: the load fails
    };
    // ABC begins with both A and AB but names no column, so it is skipped and the columns after it
    // still resolve. Spaces, tabs and a newline around = are allowed. Only a repeated name fails,
    // even when another attribute sits between the two.
    const Case cases[] = {
        {"A='1' AB='2' A_B='3' B='4'", "1|2|3|4"},
        {"B='4' A_B='3' AB='2' A='1'", "1|2|3|4"},
        {"AB='2' A='1'", "1|2|-|-"},
        {"A='1' ABC='x' AB='2'", "1|2|-|-"},
        {"ABC='x' A_B='3'", "-|-|3|-"},
        {"A = '1' AB\t=\t'2' A_B\n='3'", "1|2|3|-"},
        {"AB='2' B='4' AB='5'", nullptr},
        {"A='1' A='2'", nullptr},
    };
    for (const Case &c : cases) {
        const QByteArray row = QByteArray(c.row).replace("\\t", "\t").replace("\\n", "\n");
        // Row 0 gives only A so that the row under test is row 1; the schema order is A, AB, A_B,
        // B.
        const QByteArray bytes = Head + "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
                                        "<s:AttributeType name='A'/><s:AttributeType name='AB'/>"
                                        "<s:AttributeType name='A_B'/><s:AttributeType name='B'/></s:ElementType>"
                                        "</s:Schema><rs:data><z:row A='0'/><z:row " + row + "/></rs:data></xml>";
        QList<RecordSetField> fields;
        RecordSetRows rows;
        QString error;
        // Reads into RecordSetRows rather than plain lists, so that NULL is told apart with isNull
        // and each value's text is read with text.
        const bool loaded = RecordSetXml::read(bytes, fields, rows, &error);
        ASSERT_EQ(loaded, c.values != nullptr) << c.row << " " << qPrintable(error);
        if (!loaded) {
            // A refused row must fail with the reader's duplicate-name message, whether the repeat
            // follows at once or after another attribute.
            EXPECT_TRUE(error.contains(QStringLiteral("出现了两次"))) << qPrintable(error);
            continue;
        }
        QStringList got;
        for (int column = 0; column < 4; ++column)
            got << (rows.isNull(1, column) ? QStringLiteral("-") : rows.text(1, column));
        EXPECT_EQ(got.join(u'|'), QString::fromLatin1(c.values)) << c.row;
    }
}

} // namespace
