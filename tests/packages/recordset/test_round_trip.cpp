// The bytes the writer makes for values that are easy to get wrong, kept as recorded, and the
// values the reader takes from them, whatever the file's encoding and however a value is spelt.
#include "tests/packages/recordset/RecordSetTestSupport.h"
#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QStringEncoder>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Joins the name to the RECORDSET_WRITTEN folder with a slash. The macro must expand to a string
// literal, because it is pasted next to "/" inside QStringLiteral at compile time. The name is
// taken as UTF-8.
QString writtenPath(const char *name)
{
    return QStringLiteral(RECORDSET_WRITTEN "/") + QString::fromUtf8(name);
}

// Shorthand for RecordSetField::make with a UTF-8 name. A caller that gives no length passes a
// maxLength of 0.
RecordSetField field(const char *name, FieldType type, qint64 maxLength = 0)
{
    return RecordSetField::make(QString::fromUtf8(name), type, maxLength);
}

// Lists the 18 columns that the writer test and both reader tests share. The reader tests compare
// the fields they read against this list, so its names, order, types and lengths must stay as the
// recorded file has them. The list includes a name with a space and characters outside ASCII, and
// it ends with the Integer column X.
QList<RecordSetField> trickyFields()
{
    return {field("T", FieldType::VarWChar, 200), field("LT", FieldType::LongVarWChar), field("AT", FieldType::VarChar, 50),
            field("STAMP", FieldType::DBTimeStamp), field("DAY", FieldType::DBDate), field("CLOCK", FieldType::DBTime),
            field("NUM", FieldType::Numeric), field("CUR", FieldType::Currency), field("I", FieldType::Integer),
            field("I8", FieldType::BigInt), field("UI8", FieldType::UnsignedBigInt), field("R8", FieldType::Double),
            field("R4", FieldType::Single), field("FLAG", FieldType::Boolean), field("BIN", FieldType::VarBinary, 500),
            field("ID", FieldType::GUID), field("名 称", FieldType::VarWChar, 20), field("X", FieldType::Integer)};
}

// Each row shows one kind of trouble; the columns it leaves out are NULL.
QList<QList<QVariant>> trickyRows()
{
    // Holds two characters beyond the Basic Multilingual Plane. Each one takes a surrogate pair in
    // a QString, so the values test that pairs survive being written and read.
    const QString nonBmp = QString::fromUtf8("😀𠀀");
    // Contains each of <, >, ", & and ', which all need escaping inside a single-quoted attribute.
    const QString entities = QStringLiteral("<a href=\"x\">&amp;'</a>");
    // Holds every byte value from 0 to 255 once, in order. The row of edge numbers repeats it
    // twice, giving 512 bytes.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // Each entry's position matches its column in trickyFields(). A row may stop early; the first
    // timestamp row below gives only 6 values, so columns 6 to 17 stay NULL. Row 0 gives all 18
    // values and sets only X, so that row cannot be trimmed away when read back.
    const QList<QList<QVariant>> raw = {
        // every column NULL but the last
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1},
        // empty values
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), 0, 0, 0u, 0.0, 0.0f, false, QByteArray(""), QVariant(), QStringLiteral("")},
        // entities, control characters, line breaks and characters beyond the BMP
        {entities, QString(entities.repeated(40) + nonBmp), QStringLiteral("\t\r\n\x01 x "), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QString(nonBmp + QString::fromUtf8(" 中文"))},
        // dates and times at their edges, with milliseconds and a zone
        {QVariant(), QVariant(), QVariant(), QDateTime(QDate(2013, 3, 1), QTime(8, 30, 0, 5), Qt::UTC), QDate(-44, 3, 15),
         QTime(23, 59, 59, 999), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), QDate(99999, 12, 31),
         QTime(0, 0)},
        {QVariant(), QVariant(), QVariant(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 70), Qt::OffsetFromUTC, 9 * 3600 + 1800),
         QDate(2000, 2, 29), QTime(12, 0, 0, 1)},
        {QVariant(), QVariant(), QVariant(), QDateTime(QDate(-9999, 1, 1), QTime(0, 0), Qt::UTC)},
        // decimals, whole numbers and reals at their edges
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("-1234567890123456789012.123456"),
         QStringLiteral("-922337203685477.5808"), std::numeric_limits<int>::min(), std::numeric_limits<qlonglong>::min(),
         std::numeric_limits<qulonglong>::max(), -std::numeric_limits<double>::denorm_min(), std::numeric_limits<float>::max(),
         true, allBytes.repeated(2), QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral(".5"), QStringLiteral("1E+3"),
         std::numeric_limits<int>::max(), std::numeric_limits<qlonglong>::max(), 0u, 0.1, 1e-5f, false, QByteArray("\x00", 1)},
    };
    // Every value goes through coerceToField for its column's type before use. EXPECT_TRUE prints
    // the index of any value it refuses and lets the remaining values be tried.
    const QList<RecordSetField> fields = trickyFields();
    QList<QList<QVariant>> rows;
    for (const QList<QVariant> &given : raw) {
        // Sized to every column, so entries the literal leaves out remain default, null QVariants.
        QList<QVariant> row(fields.size());
        for (int i = 0; i < given.size(); ++i) {
            EXPECT_TRUE(coerceToField(given.at(i), fields.at(i).type, row[i])) << i;
        }
        rows << row;
    }
    return rows;
}

// Loads a file that was written once and kept with the tests. If the open fails, the failure is
// recorded, and readAll on an unopened QFile returns an empty array, so the comparison that
// follows fails instead of crashing.
QByteArray recorded(const char *name)
{
    QFile file(writtenPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Rows as the reader gives them back: each ends after its last value that is not NULL, a
// timestamp is read in UTC at the wall time written, a GUID in capitals.
QList<QList<QVariant>> asRead(QList<QList<QVariant>> rows)
{
    // The `!row.isEmpty()` guard stops constLast() being called on an empty row. A row whose
    // values are all NULL is trimmed to nothing. The row with STAMP, DAY and CLOCK set ends at
    // index 5 and keeps 6 entries.
    for (QList<QVariant> &row : rows) {
        while (!row.isEmpty() && row.constLast().isNull())
            row.removeLast();
        for (QVariant &value : row) {
            // Keeps the date and wall time and drops the offset. The +9:30 value, 9 * 3600 + 1800
            // = 34200 seconds, becomes 2001-02-03 04:05:06.070 in UTC, not 18:35:06.070 on the day
            // before.
            if (value.metaType().id() == QMetaType::QDateTime) {
                const QDateTime stamp = value.toDateTime();
                value = QDateTime(stamp.date(), stamp.time(), Qt::UTC);
            } else if (value.metaType().id() == QMetaType::QString && value.toString().startsWith(u'{')) {
                value = value.toString().toUpper();
            }
        }
    }
    return rows;
}

// WriteBom puts FF FE or FE FF before the text, according to the byte order asked for. This gives
// the reader a byte-order mark to go by.
QByteArray inUtf16(const QByteArray &utf8, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Reads into plain row lists and passes error by pointer. The tests that read into RecordSetRows
// call the other overload of RecordSetXml::read directly.
bool read(const QByteArray &bytes, QList<RecordSetField> &fields, QList<QList<QVariant>> &rows, QString &error)
{
    return RecordSetXml::read(bytes, fields, rows, &error);
}

// The writer's output must equal the recorded file byte for byte. Any change in escaping, number
// or date spelling, line wrapping or line endings fails here. The reading tests take their input
// from the same file, so changing it changes their input too.
TEST(RecordSetRoundTrip, WritesTrickyValuesExactlyAsRecorded)
{
    const QByteArray written = RecordSetXml::toBytes(trickyFields(), trickyRows());
    EXPECT_EQ(written, recorded("tricky_values.xml"));
}

TEST(RecordSetRoundTrip, ReadsTheRecordedFileBackInEveryEncoding)
{
    // Starts from the recorded bytes, not fresh writer output, so reading is tested against fixed
    // input even when the writer changes.
    const QByteArray utf8 = recorded("tricky_values.xml");
    const struct
    {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 LE", inUtf16(utf8, QStringConverter::Utf16LE)},
        {"UTF-16 BE", inUtf16(utf8, QStringConverter::Utf16BE)},
    };
    // The rows the test expects are trimmed and normalised the same way for every encoding, so all
    // four inputs must read to identical values.
    const QList<QList<QVariant>> expected = asRead(trickyRows());
    for (const auto &file : files) {
        QList<RecordSetField> fields;
        QList<QList<QVariant>> rows;
        QString error;
        ASSERT_TRUE(read(file.bytes, fields, rows, error)) << file.what << ": " << qPrintable(error);
        EXPECT_EQ(fields, trickyFields()) << file.what;
        // Asserted before indexing, so that at(r) below never runs past the end of either list.
        ASSERT_EQ(rows.size(), expected.size()) << file.what;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows.at(r), expected.at(r)) << file.what << ", row " << r;
            // Only the shorter length is walked, since the row comparison above may already have
            // failed on a length difference. A QVariant comparison promotes numbers of different
            // types, so an int and a qlonglong compare equal. The metatype check is what catches a
            // value read as the wrong type.
            for (qsizetype c = 0; c < qMin(rows.at(r).size(), expected.at(r).size()); ++c)
                EXPECT_EQ(rows.at(r).at(c).metaType(), expected.at(r).at(c).metaType()) << file.what << ", row " << r << ", column " << c;
        }
    }
}

TEST(RecordSetRoundTrip, ReadsTheRecordedFileIntoPlacesThatGiveTheSameValues)
{
    // Read without converting, every value asked for afterwards is the one converting the
    // whole file gives, NULLs at the ends of rows included, in every encoding.
    const QByteArray utf8 = recorded("tricky_values.xml");
    const struct
    {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 BE", inUtf16(utf8, QStringConverter::Utf16BE)},
    };
    const QList<QList<QVariant>> expected = asRead(trickyRows());
    for (const auto &file : files) {
        QList<RecordSetField> fields;
        RecordSetRows rows;
        QString error;
        ASSERT_TRUE(RecordSetXml::read(file.bytes, fields, rows, &error)) << file.what << ": " << qPrintable(error);
        // The row count must match the trimmed expected rows, but the column count is the full
        // field count and does not vary from row to row.
        ASSERT_EQ(rows.rowCount(), expected.size()) << file.what;
        ASSERT_EQ(rows.columnCount(), fields.size()) << file.what;
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int c = 0; c < rows.columnCount(); ++c) {
                // QList::value returns a default QVariant for an index past the end. That makes
                // each cell trimmed from expected an invalid, null variant.
                const QVariant wanted = expected.at(r).value(c);
                const QVariant value = rows.value(r, c);
                // For a NULL cell, wanted is an invalid QVariant, so the checks that follow
                // require value() to give an invalid variant too, not a null of the column's type.
                EXPECT_EQ(rows.isNull(r, c), wanted.isNull()) << file.what << ", row " << r << ", column " << c;
                EXPECT_EQ(value, wanted) << file.what << ", row " << r << ", column " << c;
                EXPECT_EQ(value.metaType(), wanted.metaType()) << file.what << ", row " << r << ", column " << c;
                // text() is checked only for text columns. There it must equal wanted.toString(),
                // which is a null QString when the cell is NULL.
                if (kindOf(fields.at(c).type) == FieldKind::Text) {
                    EXPECT_EQ(rows.text(r, c), wanted.toString()) << file.what << ", row " << r << ", column " << c;
                }
            }
        }
        // Converting the whole table must give the same trimmed rows, so toVariantRows also drops
        // the NULLs at the ends of rows.
        EXPECT_EQ(rows.toVariantRows(), expected) << file.what;
    }
}

TEST(RecordSetRoundTrip, PlacesOutliveTheBytesTheyWereReadFrom)
{
    // Bytes the caller lends (fromRawData) may be overwritten once the load is done.
    std::string lent = recorded("tricky_values.xml").toStdString();
    QList<RecordSetField> fields;
    RecordSetRows rows;
    QString error;
    // QByteArray::fromRawData copies nothing and points at the string's buffer, so the reader sees
    // bytes it does not own.
    ASSERT_TRUE(RecordSetXml::read(QByteArray::fromRawData(lent.data(), static_cast<qsizetype>(lent.size())),
                                   fields, rows, &error)) << qPrintable(error);
    // Overwriting every byte with 'x' in place means rows can only still give the right values if
    // they kept their own copy of everything read.
    std::fill(lent.begin(), lent.end(), 'x');
    EXPECT_EQ(rows.toVariantRows(), asRead(trickyRows()));
}

TEST(RecordSetRoundTrip, KeepsAnUnpairedSurrogateOfAUtf16File)
{
    // UTF-16 lets a file hold half a pair; the value keeps it as the file has it.
    QString text = QStringLiteral("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' "
                                  "xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'><s:ElementType name='row'>"
                                  "<s:AttributeType name='T'/></s:ElementType></s:Schema><rs:data><z:row T='a@b'/></rs:data></xml>");
    // '@' stands in while the markup is built and is then swapped for U+D800, a lone high
    // surrogate. The value of T becomes three code units. The schema gives T no datatype element.
    text.replace(u'@', QChar(0xD800));
    // The file starts with FF FE, so the code units that follow must be little-endian.
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        // Writes each QChar's code unit by hand, low byte first, so the lone surrogate reaches the
        // bytes unchanged and no encoder can replace it.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString error;
    ASSERT_TRUE(read(bytes, fields, rows, error)) << qPrintable(error);
    ASSERT_EQ(rows.size(), 1);
    // The expected string is built the same way, so the comparison holds only if the surrogate is
    // kept unit for unit.
    QString expected = QStringLiteral("a@b");
    expected.replace(u'@', QChar(0xD800));
    EXPECT_EQ(rows.at(0).value(0).toString(), expected);
}

// A file of one column of the given type holding one value spelt as given.
QByteArray oneValue(const char *dtType, const QByteArray &spelling)
{
    // The spelling is pasted raw between single quotes, so a case can hold references such as
    // &#x34; exactly as a file would. A spelling must therefore never contain a bare single quote;
    // the cases write &apos; instead.
    return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
           "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
           "<s:ElementType name='row'><s:AttributeType name='V'><s:datatype dt:type='" + QByteArray(dtType)
           + "'/></s:AttributeType></s:ElementType></s:Schema><rs:data><z:row V='" + spelling + "'/></rs:data></xml>";
}

TEST(RecordSetRoundTrip, ReadsEverySpellingOfAValueAsItsTextParses)
{
    // The value read is the text's value as RecordSetValueText parses it, references decoded;
    // a text it refuses ends the load; an empty value of a type that is not text is NULL.
    const struct
    {
        // dtType is written into the schema's dt:type. type is the FieldType the reader must map
        // it to, which is checked after loading.
        const char *dtType;
        FieldType type;
        QByteArray spelling;
    } cases[] = {
        {"int", FieldType::Integer, "42"}, {"int", FieldType::Integer, "-0"}, {"int", FieldType::Integer, "+7"},
        {"int", FieldType::Integer, "007"}, {"int", FieldType::Integer, " 42 "}, {"int", FieldType::Integer, "\xC2\xA0" "42"},
        {"int", FieldType::Integer, "2147483648"}, {"int", FieldType::Integer, "4 2"}, {"int", FieldType::Integer, "&#x34;2"},
        {"int", FieldType::Integer, ""}, {"i8", FieldType::BigInt, "-9223372036854775808"},
        {"i8", FieldType::BigInt, "9223372036854775808"}, {"i2", FieldType::SmallInt, "-32769"},
        {"ui8", FieldType::UnsignedBigInt, "18446744073709551615"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00.5"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00.123456789"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01 08:30"}, {"dateTime", FieldType::DBTimeStamp, "2013-03-01"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00Z"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00+09:30"},
        {"dateTime", FieldType::DBTimeStamp, " 2013-03-01T08:30:00\t"},
        {"dateTime", FieldType::DBTimeStamp, "2013-02-29T00:00:00"}, {"dateTime", FieldType::DBTimeStamp, "2013-03-01T24:00:00"},
        {"dateTime", FieldType::DBTimeStamp, "12013-03-01T00:00:00"}, {"dateTime", FieldType::DBTimeStamp, "-0044-03-15T00:00:00"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:30:00."}, {"dateTime", FieldType::DBTimeStamp, "2013-3-1T08:30:00"},
        {"dateTime", FieldType::DBTimeStamp, "0000-01-01T00:00:00"}, {"dateTime", FieldType::DBTimeStamp, "1900-02-29T00:00:00"},
        {"dateTime", FieldType::DBTimeStamp, "2000-02-29T23:59:59"}, {"dateTime", FieldType::DBTimeStamp, "2013-04-31T00:00:00"},
        {"dateTime", FieldType::DBTimeStamp, "2013-03-01T23:59:60"}, {"dateTime", FieldType::DBTimeStamp, "2013-03-01T08:60:00"},
        {"dateTime", FieldType::DBTimeStamp, "2013-13-01T00:00:00"}, {"dateTime", FieldType::DBTimeStamp, "2013-00-01"},
        {"dateTime", FieldType::DBTimeStamp, "9999-12-31T23:59:59.999"}, {"date", FieldType::DBDate, "1900-02-29"},
        {"date", FieldType::DBDate, "2013-06-00"}, {"date", FieldType::DBDate, "2013-06-01T00:00:00"},
        {"date", FieldType::DBDate, "2000-02-29"}, {"time", FieldType::DBTime, "23:59:59.999"},
        {"number", FieldType::VarNumeric, "1.25"}, {"number", FieldType::VarNumeric, "+1.25"},
        {"number", FieldType::VarNumeric, " -0.5 "}, {"number", FieldType::VarNumeric, ".5"}, {"number", FieldType::VarNumeric, "5."},
        {"number", FieldType::VarNumeric, "1e3"}, {"number", FieldType::VarNumeric, "1.2.3"}, {"number", FieldType::VarNumeric, "1,5"},
        {"number", FieldType::VarNumeric, "\xE3\x80\x80" "3"}, {"float", FieldType::Double, "1.5E+308"},
        {"r4", FieldType::Single, "1e39"}, {"boolean", FieldType::Boolean, "True"}, {"boolean", FieldType::Boolean, "-1"},
        {"bin.hex", FieldType::VarBinary, "00ff\r\n\t10"}, {"uuid", FieldType::GUID, "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"},
        {"string", FieldType::VarWChar, "a&#x1F600;b"}, {"string", FieldType::VarWChar, "&#128512;&#0;x"},
        {"string", FieldType::VarWChar, "&lt;&amp;&gt;&quot;&apos;"}, {"string", FieldType::VarWChar, "\xF0\x9F\x98\x80 \xE4\xB8\xAD"},
        {"string", FieldType::VarWChar, "\t\r\n \x01"}, {"string", FieldType::VarWChar, ""},
    };
    for (const auto &c : cases) {
        // The text the value stands for: the spelling with its references decoded.
        QString text = QString::fromUtf8(c.spelling);
        // Decodes only the references that the cases use, so this list must grow whenever a case
        // adds another reference.
        text.replace(QStringLiteral("&#x1F600;"), QString::fromUtf8("😀")).replace(QStringLiteral("&#128512;"), QString::fromUtf8("😀"));
        // &#0; becomes a real QChar(0) in the text, so the reader must keep the NUL inside the
        // value.
        text.replace(QStringLiteral("&#0;"), QString(QChar(0))).replace(QStringLiteral("&#x34;"), QStringLiteral("4"));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        // &amp; is decoded last, so the ampersand it yields is never taken as the start of another
        // reference.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        QVariant expected;
        // The test fixes no values of its own. The reader must agree with
        // RecordSetValueText::parse on the decoded text, both on whether it loads and on the
        // value. For example, if parse refuses "2147483648" for Integer, the load must fail too.
        const bool valid = RecordSetValueText::parse(text, c.type, expected);
        // A blank value of a type that is neither text nor bytes loads as NULL even when parse
        // refuses it. "int" with "" is such a case. "string" with "" loads only if parse accepts
        // an empty VarWChar.
        const bool empty = text.isEmpty() && kindOf(c.type) != FieldKind::Text && kindOf(c.type) != FieldKind::Bytes;

        QList<RecordSetField> fields;
        QList<QList<QVariant>> rows;
        QString error;
        const bool loaded = read(oneValue(c.dtType, c.spelling), fields, rows, error);
        // A load must succeed exactly when parse accepts the text or the value is blank. Any other
        // spelling must end the load with an error.
        ASSERT_EQ(loaded, valid || empty) << c.dtType << " '" << c.spelling.constData() << "': " << qPrintable(error);
        if (!loaded)
            continue;
        // fields.value(0) avoids indexing past the end if no column was read. The column must take
        // the FieldType the case names.
        ASSERT_EQ(fields.value(0).type, c.type) << c.dtType;
        ASSERT_EQ(rows.size(), 1);
        const QVariant value = rows.at(0).value(0);
        if (empty) {
            EXPECT_TRUE(value.isNull()) << c.dtType << " '" << c.spelling.constData() << "'";
            continue;
        }
        // The metatype is checked on its own because QVariant equality promotes across numeric
        // types.
        EXPECT_EQ(value.metaType(), expected.metaType()) << c.dtType << " '" << c.spelling.constData() << "'";
        EXPECT_EQ(value, expected) << c.dtType << " '" << c.spelling.constData() << "'";
        // QDateTime equality compares instants, so the offset is checked separately. Reading
        // "...+09:30" must give whatever offset parse gives, not just the same moment.
        if (value.metaType().id() == QMetaType::QDateTime) {
            EXPECT_EQ(value.toDateTime().offsetFromUtc(), expected.toDateTime().offsetFromUtc()) << c.spelling.constData();
        }
        // A string that is present must be a non-null QString. For example, "" for a string column
        // reads as an empty value, kept apart from NULL.
        if (value.metaType().id() == QMetaType::QString) {
            EXPECT_FALSE(value.toString().isNull()) << c.dtType << " '" << c.spelling.constData() << "'";
        }
    }
}

} // namespace
