/*
 * Checks that the data file reader copes with whatever bytes a data file holds. The first test
 * builds a package folder per case (the fixed index plus one data file), opens it through TQryXml,
 * opens the organisation's data file, then walks table A01. For every row it compares the first
 * two column values with the case's expected rows, and it also checks whether the data file was
 * accepted. The second test loads a DataFileTable straight from an in-memory buffer and checks its
 * row count and that the memory it holds stays within the file's size.
 */
#include "tests/packages/datafile/DatafileTestSupport.h"
#include "packages/format/datafile/DataFileTable.h"
#include "packages/format/datafile/QryXml.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// A package of one organisation whose structure has the table A01 with two columns.
const QByteArray kIndex = "<root><info><orgcode>001</orgcode></info>"
                          "<record><org orgcode=\"001\" orgname=\"n\"/></record>"
                          "<stru><t n=\"A01\"><f>A0000</f><f>A0101</f></t></stru></root>";

// Concatenates piece the given number of times. The reserve sizes the result once for the large
// inputs of the memory test; for example, "<f/>" 400000 times reserves 1600000 bytes.
QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Wraps tables in a root element after an XML declaration, with CR LF line ends. The "plain" case
// expects GBK bytes to read back as Chinese text despite the declared encoding, so the declaration
// does not decide the decoding.
QByteArray inRoot(const QByteArray &tables)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<root>" + tables + "</root>\r\n";
}

} // namespace

// Data files arrive with packages from other organisations: whatever their bytes, the reader
// either refuses the file or reads values from it, never anything outside the open table.
TEST(DataFileReader, HostileDataFiles)
{
    // The root closes properly and table A01 is well formed, so only the 300 nested <a> elements
    // can make this case fail to open.
    QByteArray deep = "<root><t n=\"A01\"><r><f>x</f></r></t>";
    deep += repeated("<a>", 300) + repeated("</a>", 300) + "</root>";
    // opens is what OpenOrg must return; rows lists the pair (column 0, column 1) expected for
    // each row in order.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool opens;
        QList<QStringList> rows;
    };
    // Refused files still expect OpenTable to succeed and yield no rows. A row with fewer than two
    // values reads as empty for the missing ones; for example, <r/> gives two empty strings.
    // Values past the second column are dropped.
    const QList<Case> cases = {
        {"plain", inRoot("<t n=\"A01\"><r><f>m1</f><f>" + GbkText::encode(u"王"_s) + "</f></r></t>"), true, {{u"m1"_s, u"王"_s}}},
        {"values keep line ends, tabs and blanks",
         inRoot("<t n=\"A01\"><r><f>a\r\nb\tc</f><f>  </f></r></t>"), true, {{u"a\r\nb\tc"_s, u"  "_s}}},
        {"entities, references and CDATA",
         inRoot("<t n=\"A01\"><r><f>&lt;&amp;&#x20AC;&#26;&bogus;</f><f><![CDATA[<&amp;>]]></f></r></t>"),
         true, {{u"<&€\x1a&bogus;"_s, u"<&amp;>"_s}}},
        {"a child element ends the value", inRoot("<t n=\"A01\"><r><f>a<x>b</x>c</f></r></t>"), true, {{u"a"_s, u""_s}}},
        {"'>' in an attribute, names in any case",
         inRoot("<T x='>' N=\"a01\"><R><F>1</F></R></T>"), true, {{u"1"_s, u""_s}}},
        {"the first table of a name counts",
         inRoot("<t n=\"A01\"><r><f>first</f></r></t><t n=\"A01\"><r><f>second</f></r></t>"), true, {{u"first"_s, u""_s}}},
        {"a table below another element is not the table",
         inRoot("<x><t n=\"A01\"><r><f>hidden</f></r></t></x>"), true, {}},
        {"extra values and empty rows", inRoot("<t n=\"A01\"><r/><r><f>1</f><f>2</f><f>3</f></r></t>"), true, {{u""_s, u""_s}, {u"1"_s, u"2"_s}}},
        {"bytes that are not GBK", inRoot("<t n=\"A01\"><r><f>\x81</f><f>\xff\x81</f></r></t>"), true, {{u"\ufffd"_s, u"\ufffd\ufffd"_s}}},
        {"document type entities are not expanded",
         "<!DOCTYPE root [<!ENTITY a \"aaaa\"><!ENTITY d SYSTEM \"file:///etc/passwd\">]>"
         "<root><t n=\"A01\"><r><f>&a;</f><f>&d;</f></r></t></root>", true, {{u"&a;"_s, u"&d;"_s}}},
        {"unclosed root", "<root><t n=\"A01\"><r><f>1</f></r></t>", false, {}},
        {"end tag that does not match", "<root><t n=\"A01\"><r><f>1</r></t></root>", false, {}},
        {"two roots", "<root/><root/>", false, {}},
        {"text beside the root", "<root/>junk", false, {}},
        {"empty file", "", false, {}},
        {"unclosed tag", "<root><t n=\"A01", false, {}},
        {"unclosed comment", "<root><!-- ", false, {}},
        {"nesting past the limit", deep, false, {}},
        {"doctype inside the root", "<root><!DOCTYPE x></root>", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The index declares organisation 001 and the two columns of A01, so the data file goes
        // under the folder 001.
        writeBytes(dir.filePath(u"info.xml"_s), kIndex);
        writeBytes(dir.filePath(u"001/data.xml"_s), c.bytes);
        TQryXml xml(false);
        ASSERT_TRUE(xml.Open(dir.path()));
        // Selects the only organisation in the index; this happens before OpenOrg so that OpenOrg
        // knows where to look.
        xml.SetOrgIndex(0);
        EXPECT_EQ(xml.OpenOrg(u"data.xml"_s), c.opens);
        // This is an ASSERT even for refused data files, because the table must still open, just
        // without rows.
        ASSERT_TRUE(xml.OpenTable(u"A01"_s));
        QList<QStringList> rows;
        // Cursor walk: Eof is checked before each read, so an empty table adds nothing.
        for (xml.First(); !xml.Eof(); xml.Next())
            rows.append({xml.Fields(0)->AsString(), xml.Fields(1)->AsString()});
        EXPECT_EQ(rows, c.rows);
    }
}

// A file of nothing but empty elements must not grow in memory: a value costs four bytes, and
// values past the column count or outside rows cost nothing.
TEST(DataFileReader, EmptyElementsTakeNoMoreMemoryThanTheFile)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int rows;
    };
    // There is no root element here: load reads the table element directly. Values outside any <r>
    // count as no rows.
    const QList<Case> cases = {
        {"rows of empty values", "<t n=\"A01\">" + repeated("<r><f/><f/></r>", 100000) + "</t>", 100000},
        {"one row of many values", "<t n=\"A01\"><r>" + repeated("<f/>", 400000) + "</r></t>", 1},
        {"empty rows", "<t n=\"A01\">" + repeated("<r/>", 400000) + "</t>", 400000},
        {"values outside rows", "<t n=\"A01\">" + repeated("<f/>", 400000) + "</t>", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer file;
        file.setData(c.bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        DataFileTable table;
        ASSERT_TRUE(table.load(file, 0, 2, nullptr));
        EXPECT_EQ(table.rowCount(), c.rows);
        // Example: 100000 rows × 2 values × 4 bytes = 800000 held bytes, against over 1500000
        // bytes of "<r><f/><f/></r>" in the file.
        EXPECT_LE(table.heldBytes(), c.bytes.size());
        // Every case expects row 0, column 1 to read as empty, including the case with no rows at
        // all.
        EXPECT_EQ(table.value(0, 1), QString());
    }
}
