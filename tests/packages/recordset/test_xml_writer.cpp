// What the writer produces: the bytes ADO itself writes for the same columns and rows, and
// files that load back to the same values for every type.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "packages/format/recordset/RecordSetRows.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdlib>
#include <limits>

namespace {

// Copies a loaded RecordSet into plain rows, which is the shape toBytes takes. Each row holds
// fieldCount values read through value(r, c).
QList<QList<QVariant>> rowsOf(const RecordSet &rs)
{
    QList<QList<QVariant>> rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QList<QVariant> row;
        for (int c = 0; c < rs.fieldCount(); ++c)
            row << rs.value(r, c);
        rows << row;
    }
    return rows;
}

TEST(RecordSetWriter, RewritesAdoFilesWithoutPendingChangesByteForByte)
{
    // The fixtures are every type_*.xml file plus seven named files.
    const QStringList files = QDir(QStringLiteral(RECORDSET_FIXTURES))
                                  .entryList({QStringLiteral("type_*.xml")}, QDir::Files)
                              + QStringList{QStringLiteral("binary_c1.xml"), QStringLiteral("binary_zero_length.xml"),
                                            QStringLiteral("empty.xml"), QStringLiteral("empty_rowset.xml"),
                                            QStringLiteral("field_attributes.xml"), QStringLiteral("rowid_negative_scale.xml"),
                                            QStringLiteral("temporal_extremes.xml")};
    // entryList silently returns fewer names when a fixture is missing, so the count of 37 makes a
    // lost or added file fail here instead.
    ASSERT_EQ(files.size(), 37);
    for (const QString &file : files) {
        // The original bytes are kept so that loading and writing again can be compared with them
        // exactly.
        const QByteArray original = fixtureBytes(file.toUtf8().constData());
        RecordSet rs;
        ASSERT_TRUE(rs.loadXml(fixturePath(file.toUtf8().constData()))) << qPrintable(file);
        EXPECT_EQ(RecordSetXml::toBytes(rs.fields(), rowsOf(rs)), original) << qPrintable(file);
    }
}

TEST(RecordSetWriter, SchemaOfFilesWithPendingChangesIsWhatAdoWrote)
{
    // The rows of these files sit in rs:update / rs:insert sections, which a saved record set
    // of ours never has (it writes the rows as they are); the schema must match exactly.
    for (const char *file : {"all_supported_types.xml", "multi_changes.xml", "name_mapping.xml",
                             "special_field_names.xml", "whitespace_field_names.xml", "text_controls.xml",
                             "text_escapes.xml", "unicode_supplementary.xml", "types_basic.xml"}) {
        const QByteArray original = fixtureBytes(file);
        RecordSet rs;
        ASSERT_TRUE(rs.loadXml(fixturePath(file))) << file;
        const QByteArray written = RecordSetXml::toBytes(rs.fields(), rowsOf(rs));
        // indexOf returns -1 when "<rs:data>" is absent, and the assertion stops the test there.
        // Otherwise only the schema before that offset is compared.
        const qsizetype schemaEnd = original.indexOf("<rs:data>");
        ASSERT_GT(schemaEnd, 0);
        EXPECT_EQ(written.left(schemaEnd), original.left(schemaEnd)) << file;
        // The rows themselves are not compared. The written file must still end by closing the
        // data section and the root, with CRLF between them.
        EXPECT_TRUE(written.endsWith("</rs:data>\r\n</xml>")) << file;
    }
}

TEST(RecordSetWriter, WritesRowsAsAdoSpellsThem)
{
    // Row lines taken from ADO's files: escapes, raw control characters and line breaks,
    // NULL as a missing attribute, wrapping of long lines between attributes.
    RecordSet rs;
    ASSERT_TRUE(rs.loadXml(fixturePath("text_controls.xml")));
    const QByteArray written = RecordSetXml::toBytes(rs.fields(), rowsOf(rs));
    // A row whose other values are all NULL keeps only its ID attribute. It is indented by a tab
    // and ends in CRLF.
    EXPECT_TRUE(written.contains(QByteArray("\t<z:row ID='3'/>\r\n")));
    // The length is given explicitly because the expected bytes contain a NUL, which would end a
    // plain C string early. The control characters are written raw.
    EXPECT_TRUE(written.contains(QByteArray("\t<z:row ID='4' FIXED_ANSI_CTL='A4p2\x00\x01\x08\x0b\x0c\x0e\x1fZ    '", 46)));

    ASSERT_TRUE(rs.loadXml(fixturePath("text_escapes.xml")));
    const QByteArray escapes = RecordSetXml::toBytes(rs.fields(), rowsOf(rs));
    // Quotes, <, & and > appear as hexadecimal character references, while tab, CR and LF stay raw
    // inside the value.
    EXPECT_TRUE(escapes.contains("TXT_VAR='row=4|phase=2|&#x22;dq&#x22;|&#x27;sq&#x27;|&#x3c;&#x26;&#x3e;|tab\tcr\rlf\nend'"));

    ASSERT_TRUE(rs.loadXml(fixturePath("types_basic.xml")));
    // False is spelt 'False', and a timestamp with no fraction is written without one.
    EXPECT_TRUE(RecordSetXml::toBytes(rs.fields(), rowsOf(rs))
                    .contains("\t<z:row ID='-2' FLAG='False' AMOUNT='-7.89' RATIO='-0.25' WHEN_AT='1999-12-31T23:59:58'/>\r\n"));

    ASSERT_TRUE(rs.loadXml(fixturePath("whitespace_field_names.xml")));
    // The line breaks only between attributes. After c4 comes CRLF, two tabs and a space, then c5,
    // so no value is ever split.
    EXPECT_TRUE(RecordSetXml::toBytes(rs.fields(), rowsOf(rs))
                    .contains("\t<z:row ID='3' c1='space|row=3|phase=0' c2='edge|row=3|phase=0' c3='tab|row=3|phase=0' "
                              "c4='lf|row=3|phase=0'\r\n\t\t c5='cr|row=3|phase=0'/>\r\n"));
}

TEST(RecordSetWriter, OutputWithoutControlCharactersIsWellFormedXml)
{
    // Files of ordinary text must satisfy any XML parser, namespaces included.
    RecordSet rs;
    ASSERT_TRUE(rs.loadXml(fixturePath("all_supported_types.xml")));
    const QByteArray bytes = RecordSetXml::toBytes(rs.fields(), rowsOf(rs));
    // QXmlStreamReader resolves prefixes, so each counted row must be bound to the "#RowsetSchema"
    // namespace with the local name row.
    QXmlStreamReader xml(bytes);
    int rows = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == QLatin1String("#RowsetSchema")
            && xml.name() == QLatin1String("row"))
            ++rows;
    }
    // atEnd() also becomes true when an error occurs, so the error is checked only after the loop
    // ends.
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString()) << " at line " << xml.lineNumber();
    EXPECT_EQ(rows, 4);
}

// The same shorthand as the round-trip tests: a UTF-8 name, and a maxLength of 0 when none is
// given.
RecordSetField field(const char *name, FieldType type, qint64 maxLength = 0)
{
    return RecordSetField::make(QString::fromUtf8(name), type, maxLength);
}

TEST(RecordSetWriter, EveryTypeRoundTripsWithItsEdgeValues)
{
    // Precision and scale are set after make, which does not take them. The row value
    // -1234567890123456789012.123456 has 22 + 6 = 28 digits, which fills precision 28 at scale 6
    // exactly.
    RecordSetField numeric = field("NUM", FieldType::Numeric);
    numeric.precision = 28;
    numeric.scale = 6;
    // There are 34 columns. The loop below reads raw.at(i) for every column, so each input row
    // must give exactly 34 entries.
    const QList<RecordSetField> fields = {
        field("I1", FieldType::TinyInt), field("UI1", FieldType::UnsignedTinyInt), field("I2", FieldType::SmallInt),
        field("UI2", FieldType::UnsignedSmallInt), field("I4", FieldType::Integer), field("UI4", FieldType::UnsignedInt),
        field("I8", FieldType::BigInt), field("UI8", FieldType::UnsignedBigInt), field("R4", FieldType::Single),
        field("R8", FieldType::Double), field("CUR", FieldType::Currency), field("DEC", FieldType::Decimal), numeric,
        field("VNUM", FieldType::VarNumeric), field("FLAG", FieldType::Boolean), field("OLEDATE", FieldType::Date),
        field("DAY", FieldType::DBDate), field("CLOCK", FieldType::DBTime), field("STAMP", FieldType::DBTimeStamp),
        field("FT", FieldType::FileTime), field("ID", FieldType::GUID), field("B", FieldType::BSTR),
        field("C", FieldType::Char, 8), field("WC", FieldType::WChar, 8), field("VC", FieldType::VarChar, 50),
        field("VWC", FieldType::VarWChar, 50), field("LVC", FieldType::LongVarChar),
        field("LVWC", FieldType::LongVarWChar), field("BIN", FieldType::Binary, 4), field("VBIN", FieldType::VarBinary, 300),
        field("LVBIN", FieldType::LongVarBinary), field("V", FieldType::Variant), field("E", FieldType::Error),
        field("名称 (中文)", FieldType::VarWChar, 20),
    };
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // Mixes Chinese text, the five characters that need escaping, tab, CR, LF, a 0x01 control
    // character, an emoji and a trailing space. It is repeated 300 times for the long text
    // columns.
    const QString tricky = QString::fromUtf8("中文 <&'\"> \t\r\n\x01 😀 末尾 ");
    const QList<QList<QVariant>> input = {
        {-128, 0, -32768, 0, std::numeric_limits<int>::min(), 0u, std::numeric_limits<qlonglong>::min(), 0ull,
         -std::numeric_limits<float>::max(), -std::numeric_limits<double>::denorm_min(), QStringLiteral("-922337203685477.5808"),
         QStringLiteral("0.0001"), QStringLiteral("-1234567890123456789012.123456"), QStringLiteral("1E+3"), false,
         QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC), QDate(100, 1, 1), QTime(0, 0), QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1), Qt::UTC),
         QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
         tricky, QStringLiteral("fixed   "), QString::fromUtf8("定长    "), QString(), QStringLiteral(""), tricky.repeated(300),
         tricky.repeated(300), QByteArray("\x00\x01\x02\x03", 4), allBytes, allBytes.repeated(40), QStringLiteral("v"),
         -2147467259, QStringLiteral("甲")},
        {127, 255, 32767, 65535, std::numeric_limits<int>::max(), std::numeric_limits<uint>::max(),
         std::numeric_limits<qlonglong>::max(), std::numeric_limits<qulonglong>::max(), std::numeric_limits<float>::denorm_min(),
         0.1, QStringLiteral("922337203685477.5807"), QStringLiteral("99999999999999.9999"), QStringLiteral("0"),
         QStringLiteral("-0.5"), true, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), QDate(9999, 12, 31),
         QTime(23, 59, 59, 999), QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0, 5), Qt::UTC),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
         QString(), QVariant(), QVariant(), QStringLiteral("x"), QVariant(), QVariant(), QVariant(), QByteArray(""), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
    };
    QList<QList<QVariant>> rows;
    for (const QList<QVariant> &raw : input) {
        // Sized to the column count and then filled by coerceToField. An assertion names the index
        // and column of any value it refuses.
        QList<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            ASSERT_TRUE(coerceToField(raw.at(i), fields.at(i).type, row[i])) << i << " " << qPrintable(fields.at(i).name);
        rows << row;
    }

    // The temporary folder is removed when the test ends. This test goes through saveXml and
    // loadXml on a real file rather than through toBytes.
    QTemporaryDir dir;
    RecordSet written;
    written.setFields(fields);
    for (const QList<QVariant> &row : rows)
        ASSERT_TRUE(written.appendRow(row)) << qPrintable(written.errorString());
    const QString path = dir.filePath(QStringLiteral("all.xml"));
    ASSERT_TRUE(written.saveXml(path)) << qPrintable(written.errorString());

    RecordSet read;
    ASSERT_TRUE(read.loadXml(path)) << qPrintable(read.errorString());
    // Field equality also covers NUM's precision and scale, so both must come back from the file.
    ASSERT_EQ(read.fields(), fields);
    ASSERT_EQ(read.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant &expected = rows.at(r).at(c);
            const QVariant actual = read.value(r, c);
            EXPECT_EQ(actual.isNull(), expected.isNull()) << r << " " << qPrintable(fields.at(c).name);
            // A GUID is compared upper-cased on both sides, so only its case may differ after
            // reading.
            if (kindOf(fields.at(c).type) == FieldKind::Text && fields.at(c).type == FieldType::GUID)
                EXPECT_EQ(actual.toString().toUpper(), expected.toString().toUpper());
            else
                EXPECT_EQ(show(actual), show(expected)) << r << " " << qPrintable(fields.at(c).name);
            EXPECT_EQ(actual.metaType(), expected.metaType()) << r << " " << qPrintable(fields.at(c).name);
        }
    }
    // An empty text and an empty binary value are values; only a QVariant without value is NULL.
    EXPECT_FALSE(read.value(0, QStringLiteral("VWC")).isNull());
    // Row 1 gave B a null QString(). Held in a QVariant it is still a value, so it must read back
    // as not NULL.
    EXPECT_FALSE(read.value(1, QStringLiteral("B")).isNull());
    EXPECT_TRUE(read.value(1, QStringLiteral("VWC")).isNull());
    // Row 1 gave BIN an empty QByteArray, which must read back as an empty value, not NULL.
    EXPECT_FALSE(read.value(1, QStringLiteral("BIN")).isNull());
    EXPECT_TRUE(read.value(1, QStringLiteral("VBIN")).isNull());
}

TEST(RecordSetWriter, GivesColumnsThatAreNoXmlNamesAndDuplicatesANameOfTheirOwn)
{
    const QList<RecordSetField> fields = {field("D0107", FieldType::VarWChar, 10), field("d0107", FieldType::VarWChar, 10),
                                          field("c1", FieldType::Integer), field("xmlThing", FieldType::Integer),
                                          field("A-B", FieldType::Integer)};
    const QList<QList<QVariant>> rows = {{QStringLiteral("001"), QStringLiteral("002"), 1, 2, 3}};
    const QByteArray bytes = RecordSetXml::toBytes(fields, rows);
    // The expected output shows the scheme: a replacement name is 'c' plus the column's index.
    // d0107, which repeats D0107 apart from case, would be 'c1', but the third column already uses
    // that name, so it gets 'c1_'. Each column's own name stays in rs:name.
    EXPECT_TRUE(bytes.contains("<s:AttributeType name='c1_' rs:name='d0107'"));
    EXPECT_TRUE(bytes.contains("<s:AttributeType name='c3' rs:name='xmlThing'"));
    EXPECT_TRUE(bytes.contains("<s:AttributeType name='c4' rs:name='A-B'"));

    QList<RecordSetField> readFields;
    QList<QList<QVariant>> readRows;
    QString error;
    // Reading maps each replacement name back, so d0107 keeps its name and its value, "002".
    ASSERT_TRUE(RecordSetXml::read(bytes, readFields, readRows, &error)) << qPrintable(error);
    ASSERT_EQ(readFields.size(), 5);
    EXPECT_EQ(readFields.at(1).name, QStringLiteral("d0107"));
    EXPECT_EQ(readRows.at(0).at(1).toString(), QStringLiteral("002"));
    EXPECT_EQ(readRows.at(0).at(4).toInt(), 3);

    RecordSet rs;
    rs.setFields(readFields);
    ASSERT_TRUE(rs.appendRow(readRows.at(0)));
    // Looking up by name ignores case and takes the first match. Both "D0107" and "d0107" give
    // column 0 and its value, "001".
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("D0107")), 0) << "the first column of a name answers";
    EXPECT_EQ(rs.value(QStringLiteral("d0107")).toString(), QStringLiteral("001"));
}

// The calendar's own spelling of a day: a minus before years before 1, four digits or more.
QByteArray calendarText(const QDate &date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Year -44 gives "-0044". rightJustified only pads and never cuts, so year 99999 gives
    // "99999". std::abs is used because QDate has no year 0, so -1 is the year before 1.
    return QByteArray(year < 0 ? "-" : "") + QByteArray::number(std::abs(year)).rightJustified(4, '0') + '-'
           + QByteArray::number(month).rightJustified(2, '0') + '-' + QByteArray::number(day).rightJustified(2, '0');
}

QByteArray clockText(const QTime &time)
{
    // A time with no milliseconds gives "HH:mm:ss" only. Otherwise the milliseconds are padded to
    // three digits and six zeros are added, so 250 ms gives ".250000000".
    QByteArray text = time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    if (time.msec() != 0)
        text += '.' + QByteArray::number(time.msec()).rightJustified(3, '0') + "000000";
    return text;
}

TEST(RecordSetWriter, WritesDaysAndTimestampsAsTheCalendarSpellsThem)
{
    // Days across the whole range of four-digit years and beyond both ends, every day of years
    // whose leap rule is the exception, and timestamps before and after 1970 with and without
    // milliseconds; a timestamp not held in UTC is written as its own wall-clock time.
    const QList<RecordSetField> fields = {field("DAY", FieldType::DBDate), field("STAMP", FieldType::DBTimeStamp)};
    QList<QDate> days;
    // Takes Julian days in steps of 293, from 800 days before 0001-01-01 to 800 days after
    // 9999-12-31. This reaches years before 1 as well as five-digit years.
    const qint64 first = QDate(1, 1, 1).toJulianDay();
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    for (qint64 jd = first - 800; jd <= last + 800; jd += 293)
        days << QDate::fromJulianDay(jd);
    // Covers each of these years whole, from 25 December before to 6 January after. 1600 and 2000
    // are leap years; 1700, 1900 and 2100 are not.
    for (const int year : {1600, 1700, 1900, 2000, 2100})
        for (QDate day(year - 1, 12, 25); day <= QDate(year + 1, 1, 6); day = day.addDays(1))
            days << day;
    days << QDate(1, 1, 1) << QDate(9999, 12, 31) << QDate(-1, 12, 31) << QDate(10000, 1, 1) << QDate(1970, 1, 1)
         << QDate(1969, 12, 31);
    QList<QList<QVariant>> rows;
    QList<QByteArray> expected;
    for (int i = 0; i < days.size(); ++i) {
        const QDate &day = days.at(i);
        // Every third row is at midnight, so it is written with no fraction. The other rows take a
        // time from the Julian day. All these Julian days are positive, so % gives 0 to 86399999,
        // which is always a valid number of milliseconds in a day.
        const QTime time = QTime::fromMSecsSinceStartOfDay(i % 3 == 0 ? 0 : static_cast<int>((day.toJulianDay() * 7919) % 86400000));
        rows << QList<QVariant>{day, QDateTime(day, time, Qt::UTC)};
        expected << calendarText(day) << calendarText(day) + 'T' + clockText(time);
    }
    // The offset is +9 hours. The value must be written as its own wall time, 23:30:00.250 on
    // 2024-02-29, not as the UTC time of 14:30.
    const QDateTime away(QDate(2024, 2, 29), QTime(23, 30, 0, 250), Qt::OffsetFromUTC, 9 * 3600);
    rows << QList<QVariant>{QDate(2024, 2, 29), away};
    expected << "2024-02-29" << "2024-02-29T23:30:00.250000000";

    QList<RecordSetField> readFields;
    RecordSetRows read;
    QString error;
    // read.bytes(r, c) gives the attribute text as written, so this test compares the writer's
    // spelling, not parsed values.
    ASSERT_TRUE(RecordSetXml::read(RecordSetXml::toBytes(fields, rows), readFields, read, &error)) << qPrintable(error);
    ASSERT_EQ(read.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(read.bytes(r, c).toByteArray(), expected.at(r * 2 + c)) << r << " " << c;
    }
}

TEST(RecordSetWriter, RefusesASetWithoutColumnsAndReportsAFailingDevice)
{
    QString error;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A set with no columns is refused even on an open device, and the error text is filled in.
    EXPECT_FALSE(RecordSetXml::write({}, {}, buffer, &error));
    EXPECT_FALSE(error.isEmpty());

    // The buffer is never opened, so writing to it must fail.
    QBuffer closed;
    EXPECT_FALSE(RecordSetXml::write({field("A", FieldType::Integer)}, {{1}}, closed, &error));

    RecordSet rs;
    rs.setFields({field("A", FieldType::Integer)});
    // The folder does not exist, so saving fails, and the error text must name the path it tried.
    EXPECT_FALSE(rs.saveXml(QStringLiteral("/nonexistent-folder/x.xml")));
    EXPECT_TRUE(rs.errorString().contains(QStringLiteral("/nonexistent-folder/x.xml")));
}

} // namespace
