#include "common/AdoQuery.h"
#include "common/OdbcBulk.h"
#include "packages/format/datafile/DataFileWriter.h"
#include "tests/packages/datafile/DatafileTestSupport.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows as the export reads them: text with the five XML characters and Chinese, an empty
// string, NULLs, a date and a number, spread over two organisations.
const QString kMembers = QStringLiteral(
    "SELECT * FROM (VALUES"
    " ('m1', '张三 & <李四>', DATE '1990-05-06', '001', 7),"
    " ('m2', '', NULL, '001', NULL),"
    " ('m3', 'it''s \"quoted\"', DATE '2001-12-31', '001.002', 0))"
    " AS v(\"A0000\", \"A0101\", \"A0107\", \"A0160\", \"NUM\")"
    " WHERE \"A0160\" = :CODE ORDER BY \"A0000\"");
const QString kOrganisations = QStringLiteral(
    "SELECT * FROM (VALUES ('001.002', '第二支部')) AS v(\"D0107\", \"D0101\")"
    " WHERE \"D0107\" = :CODE");

class QryXmlWriterTest : public ::testing::Test
{
protected:
    static QString connection()
    {
        TestDatabase::open(QStringLiteral("pkgdata-writer"), TestDatabase::sharedName());
        return QStringLiteral("pkgdata-writer");
    }

    // Adds one table of one organisation through either kind of query the callers hold.
    static void addTable(TQryXml &xml, const QString &table, const QString &sql,
                         const QString &orgCode, bool withStructure, bool viaAdoQuery)
    {
        if (viaAdoQuery) {
            TAdoQuery query(connection());
            query.setSql(sql);
            query.setParam(QStringLiteral("CODE"), orgCode);
            ASSERT_TRUE(query.open()) << query.lastError().toStdString();
            if (withStructure) {
                ASSERT_TRUE(xml.AddStructure(table, query)) << xml.ErrorText().toStdString();
            }
            ASSERT_TRUE(xml.AddTable(table, query)) << xml.ErrorText().toStdString();
            return;
        }
        QSqlQuery query(QSqlDatabase::database(connection()));
        query.setForwardOnly(true);
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        query.bindValue(QStringLiteral(":CODE"), orgCode);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        if (withStructure) {
            ASSERT_TRUE(xml.AddStructure(table, query)) << xml.ErrorText().toStdString();
        }
        ASSERT_TRUE(xml.AddTable(table, query)) << xml.ErrorText().toStdString();
    }

    // Writes the two-organisation package the fixture folder "written" holds.
    void writePackage(const QString &folder, bool viaAdoQuery)
    {
        TQryXml xml(true);
        xml.SetPath(folder + QStringLiteral("/"), QString());
        xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
        xml.SetInfo(QStringLiteral("orgname"), QStringLiteral("中共测试委员会"));
        xml.SetInfo(QStringLiteral("outtime"), QStringLiteral("20240102"));
        xml.SetInfo(QStringLiteral("outtype"), QStringLiteral("0"));
        xml.SetInfo(QStringLiteral("outphoto"), QStringLiteral("0"));
        xml.SetInfo(QStringLiteral("IVERSION"), QStringLiteral("100"));
        const QList<std::pair<QString, QString>> orgs = {
            {QStringLiteral("001"), QStringLiteral("中共测试委员会")},
            {QStringLiteral("001.002"), QStringLiteral("A&B<第二支部>'\"")}};
        bool first = true;
        for (const auto &[code, name] : orgs) {
            xml.AddOrg(code, name);
            addTable(xml, QStringLiteral("A01"), kMembers, code, first, viaAdoQuery);
            addTable(xml, QStringLiteral("D01"), kOrganisations, code, first, viaAdoQuery);
            ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml"))) << xml.ErrorText().toStdString();
            first = false;
        }
        xml.SetInfo(QStringLiteral("psncount"), QStringLiteral("3"));
        ASSERT_TRUE(xml.SaveInfo()) << xml.ErrorText().toStdString();
    }
};

} // namespace

TEST_F(QryXmlWriterTest, WritesThePackageFilesByteForByte)
{
    REQUIRE_TEST_DATABASE();
    for (const bool viaAdoQuery : {false, true}) {
        SCOPED_TRACE(viaAdoQuery ? "TAdoQuery" : "QSqlQuery");
        QTemporaryDir dir;
        writePackage(dir.path(), viaAdoQuery);

        const QStringList expected = {QStringLiteral("001/002/data.xml"),
                                      QStringLiteral("001/data.xml"), QStringLiteral("info.xml")};
        ASSERT_EQ(filesBelow(dir.path()), expected);
        for (const QString &file : expected) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(readBytes(dir.filePath(file)),
                      readBytes(fixturePath(QStringLiteral("written/") + file)));
        }
    }
}

// A query that failed, or a forward-only one already read past its first row, would give a
// table with missing rows: the writer refuses it instead.
TEST_F(QryXmlWriterTest, RefusesQueriesItCannotReadWhole)
{
    REQUIRE_TEST_DATABASE();
    QSqlQuery failed(QSqlDatabase::database(connection()));
    EXPECT_FALSE(failed.exec(QStringLiteral("SELECT * FROM NO_SUCH_TABLE_HERE")));
    TAdoQuery failedAdo(connection());
    failedAdo.setSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE_HERE"));
    EXPECT_FALSE(failedAdo.open());
    TQryXml xml(true);
    xml.AddOrg(QStringLiteral("001"), QStringLiteral("x"));
    EXPECT_FALSE(xml.AddStructure(QStringLiteral("A01"), failed));
    EXPECT_FALSE(xml.AddTable(QStringLiteral("A01"), failed));
    EXPECT_FALSE(xml.AddStructure(QStringLiteral("A01"), failedAdo));
    EXPECT_FALSE(xml.AddTable(QStringLiteral("A01"), failedAdo));
    EXPECT_TRUE(xml.ErrorText().startsWith(QStringLiteral("查询未打开")));

    // Rows already read: from the first row a forward-only query is written whole, from the
    // second it is refused; a scrollable one goes back to its first row.
    QTemporaryDir dir;
    xml.SetPath(dir.path() + QStringLiteral("/"), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    const QString series = QStringLiteral("SELECT n FROM generate_series(1, 3) AS n ORDER BY n");
    struct Case
    {
        const char *name;
        bool forwardOnly;
        int alreadyRead;
        bool written;
    };
    for (const Case &c : {Case{"forward-only, on the first row", true, 1, true},
                          Case{"forward-only, past the first row", true, 2, false},
                          Case{"forward-only, after the last row", true, 4, false},
                          Case{"scrollable, after the last row", false, 4, true}}) {
        SCOPED_TRACE(c.name);
        QSqlQuery query(QSqlDatabase::database(connection()));
        query.setForwardOnly(c.forwardOnly);
        ASSERT_TRUE(query.exec(series));
        for (int i = 0; i < c.alreadyRead; ++i)
            query.next();
        EXPECT_EQ(xml.AddTable(QStringLiteral("N"), query), c.written);
    }
    ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml")));
    const QByteArray rows = "  <t n=\"N\">\r\n    <r>\r\n      <f>1</f>\r\n    </r>\r\n    <r>\r\n"
                            "      <f>2</f>\r\n    </r>\r\n    <r>\r\n      <f>3</f>\r\n    </r>\r\n  </t>\r\n";
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("001/data.xml"))),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<root>\r\n" + rows + rows
                  + "</root>\r\n");
}

// Saving into a place that cannot hold the folder fails with a message and writes nothing.
TEST(QryXmlWriter, SaveFailuresAreReportedAndLeaveNoFile)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("blocked")), "a file where the package folder should be");
    TQryXml xml(true);
    xml.SetPath(dir.filePath(QStringLiteral("blocked/pkg/")), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    xml.AddOrg(QStringLiteral("001"), QStringLiteral("x"));
    EXPECT_FALSE(xml.SaveOrg(QStringLiteral("data.xml")));
    EXPECT_FALSE(xml.ErrorText().isEmpty());
    EXPECT_FALSE(xml.SaveInfo());
    EXPECT_EQ(filesBelow(dir.path()), QStringList{QStringLiteral("blocked")});

    TQryXml unset(true);
    unset.AddOrg(QStringLiteral("001"), QStringLiteral("x"));
    EXPECT_FALSE(unset.SaveOrg(QStringLiteral("data.xml")));
    EXPECT_FALSE(unset.SaveInfo());
}

TEST(QryXmlWriter, EmptyPackageKeepsTheRootsEndTagAndEmptyElements)
{
    QTemporaryDir dir;
    TQryXml xml(true);
    xml.SetPath(dir.path() + QStringLiteral("/"), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    xml.SetInfo(QStringLiteral("blank"), QStringLiteral(" "));
    xml.AddOrg(QStringLiteral("001"), QString());
    ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml")));
    ASSERT_TRUE(xml.SaveInfo());
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("001/data.xml"))),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<root></root>\r\n"));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("info.xml"))),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<root>\r\n"
                         "  <info>\r\n    <orgcode>001</orgcode>\r\n    <blank> </blank>\r\n"
                         "  </info>\r\n  <record>\r\n    <org orgcode=\"001\" orgname=\"\"/>\r\n"
                         "  </record>\r\n  <stru/>\r\n</root>\r\n"));
}

// Values keep what XML would otherwise normalise: line breaks, tabs, blanks at the ends, a
// character GBK lacks becomes "?" as on Windows.
TEST(QryXmlWriter, ValuesSurviveTheRoundTrip)
{
    QTemporaryDir dir;
    const QStringList values = {QStringLiteral("line one\r\nline two\nthree"),
                                QStringLiteral("\ttabbed\t"), QStringLiteral("  padded  "),
                                QStringLiteral("<![CDATA[x]]>&amp;"), QStringLiteral("😀 smile")};
    {
        TQryXml xml(true);
        for (int i = 0; i < values.size(); ++i)
            xml.SetInfo(QStringLiteral("v%1").arg(i), values.at(i));
        xml.SetPath(dir.path() + QStringLiteral("/"), QString());
        ASSERT_TRUE(xml.SaveInfo());
    }
    TQryXml reader(false);
    ASSERT_TRUE(reader.Open(dir.path()));
    for (int i = 0; i < values.size() - 1; ++i)
        EXPECT_EQ(reader.GetInfo(QStringLiteral("V%1").arg(i)), values.at(i));
    EXPECT_EQ(reader.GetInfo(QStringLiteral("v4")), QStringLiteral("? smile"));
}

// The text forms the receiving side turns back into SQL literals, as the ODBC driver delivers
// each column type (booleans arrive as characters, fixed-width text keeps its padding).
TEST_F(QryXmlWriterTest, ColumnTypesTakeTheirTextForms)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir dir;
    {
        TQryXml xml(true);
        xml.SetPath(dir.path() + QStringLiteral("/"), QString());
        xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
        xml.AddOrg(QStringLiteral("001"), QStringLiteral("n"));
        QSqlQuery query(QSqlDatabase::database(connection()));
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT TIMESTAMP '2024-01-02 03:04:05', TIMESTAMP '2024-01-02 00:00:00.250',"
            " DATE '1999-12-31', TIME '23:59:58', CAST(12.50 AS numeric(10,2)), CAST(3.25 AS float8),"
            " -42, TRUE, CAST(NULL AS integer), CAST('  blanks  ' AS varchar(20)), CAST('党' AS char(3))")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(xml.AddStructure(QStringLiteral("T"), query));
        ASSERT_TRUE(xml.AddTable(QStringLiteral("T"), query));
        ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml")));
        ASSERT_TRUE(xml.SaveInfo());
    }
    TQryXml reader(false);
    ASSERT_TRUE(reader.Open(dir.path()));
    reader.SetOrgIndex(0);
    ASSERT_TRUE(reader.OpenOrg(QStringLiteral("data.xml")));
    ASSERT_TRUE(reader.OpenTable(QStringLiteral("t")));
    QStringList values;
    for (int i = 0; i < reader.FieldCount(); ++i)
        values.append(reader.Fields(i)->AsString());
    EXPECT_EQ(values, (QStringList{u"2024-01-02 03:04:05"_s, u"2024-01-02 00:00:00.250"_s, u"1999-12-31"_s,
                                   u"23:59:58"_s, u"12.5"_s, u"3.25"_s, u"-42"_s, u"1"_s, u""_s, u"  blanks  "_s,
                                   u"党  "_s}));
}

// Rows read in blocks give the same file as rows read one by one through the query objects
// that hold every row, over many blocks, long texts and every column kind; no temporary file
// is left beside the data file.
TEST_F(QryXmlWriterTest, BlockFetchedRowsWriteTheSameFile)
{
    REQUIRE_TEST_DATABASE();
    const QString sql = QStringLiteral(
        "SELECT n, 'm' || n::text AS code, CASE WHEN n % 3 = 0 THEN NULL ELSE '张三<&>' || n::text END AS name,"
        " DATE '2000-01-01' + n AS born, TIMESTAMP '2024-01-02 03:04:05' + n * INTERVAL '1.5 second' AS at,"
        " n / 8.0 AS share, CAST(n AS bigint) * 3000000000 AS big, TRUE AS flag,"
        " CASE WHEN n % 1000 = 7 THEN repeat('长文本', 900) ELSE '' END AS note, CAST('x' AS bytea) AS raw"
        " FROM generate_series(1, 3000) AS n WHERE :CODE <> '' ORDER BY n");
    QByteArray files[2];
    for (const bool viaAdoQuery : {false, true}) {
        QTemporaryDir dir;
        TQryXml xml(true);
        xml.SetPath(dir.path() + QStringLiteral("/"), QString());
        xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
        xml.AddOrg(QStringLiteral("001"), QStringLiteral("n"));
        addTable(xml, QStringLiteral("A01"), sql, QStringLiteral("001"), true, viaAdoQuery);
        // Without the bytea column the QSqlQuery goes through the block reader.
        addTable(xml, QStringLiteral("A02"), QString(sql).replace(QStringLiteral(", CAST('x' AS bytea) AS raw"), QString()),
                 QStringLiteral("001"), true, viaAdoQuery);
        ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml"))) << xml.ErrorText().toStdString();
        EXPECT_EQ(filesBelow(dir.path()), QStringList{QStringLiteral("001/data.xml")});
        files[viaAdoQuery] = readBytes(dir.filePath(QStringLiteral("001/data.xml")));
    }
    EXPECT_GT(files[0].size(), 1000000);
    EXPECT_TRUE(files[0] == files[1]);
}

namespace {

// Writes one organisation's file with the tables given, each through 'rows', either to the disk
// or to memory, and answers the file's bytes (the sink's, or the disk file's).
QByteArray writeOneOrg(const QList<std::pair<QString, TQryXml::WriterWalk>> &tables, bool inMemory)
{
    QTemporaryDir dir;
    TQryXml xml(true);
    xml.SetPath(dir.path() + QStringLiteral("/"), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    QByteArray taken;
    QStringList takenPath;
    if (inMemory)
        xml.SetOrgSink([&](const QStringList &relative, QByteArray bytes, QString *) {
            takenPath = relative;
            taken = std::move(bytes);
            return true;
        });
    xml.AddOrg(QStringLiteral("001.002"), QStringLiteral("n"));
    for (const auto &[name, walk] : tables)
        xml.AddTableRows(name, walk);
    EXPECT_TRUE(xml.SaveOrg(QStringLiteral("data.xml"))) << xml.ErrorText().toStdString();
    if (!inMemory)
        return readBytes(dir.filePath(QStringLiteral("001/002/data.xml")));
    EXPECT_EQ(takenPath, (QStringList{u"001"_s, u"002"_s, u"data.xml"_s}));
    EXPECT_TRUE(filesBelow(dir.path()).isEmpty()) << "nothing of a file kept in memory reaches the disk";
    return taken;
}

} // namespace

// A file kept in memory has the bytes of the file on the disk, for an organisation without
// tables, empty tables, rows with markup characters and Chinese, a table whose rows fail half
// way (cut off again) and a file larger than one write block.
TEST(QryXmlWriter, FilesKeptInMemoryHaveTheBytesOfTheFilesOnTheDisk)
{
    const auto rows = [](int count) {
        return TQryXml::WriterWalk([count](DataFileWriter &out, QString *) {
            for (int i = 0; i < count; ++i)
                out.addRow(QVariantList{i, u"张三 <&> '\"' %1"_s.arg(i), QVariant(), QString()});
            return true;
        });
    };
    const TQryXml::WriterWalk failing = [](DataFileWriter &out, QString *error) {
        out.addRow(QVariantList{1, u"lost"_s});
        *error = u"connection lost"_s;
        return false;
    };
    const struct
    {
        const char *label;
        QList<std::pair<QString, TQryXml::WriterWalk>> tables;
    } cases[] = {
        {"no table", {}},
        {"empty tables", {{u"A01"_s, rows(0)}, {u"A02"_s, rows(0)}}},
        {"rows, a failed table and an empty one", {{u"A01"_s, rows(3)}, {u"A02"_s, failing}, {u"A03"_s, rows(0)}}},
        {"more than a write block", {{u"A01"_s, rows(20000)}, {u"A02"_s, failing}, {u"A03"_s, rows(1)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray onDisk = writeOneOrg(c.tables, false);
        ASSERT_FALSE(onDisk.isEmpty());
        EXPECT_TRUE(writeOneOrg(c.tables, true) == onDisk);
    }
}

// Rows written straight from a block reader's buffers give the bytes the same rows give as the
// reader's values, for every column kind the reader binds and the edges of their text forms:
// years below 1000, milliseconds and fractions below them, extreme numbers, doubles that print
// in exponent form, texts with markup, Chinese, characters GBK lacks, empty texts, NULLs and
// texts longer than the bound width.
TEST_F(QryXmlWriterTest, RowsFromTheBlockBuffersWriteWhatTheirValuesWrite)
{
    REQUIRE_TEST_DATABASE();
    const QString sql = QStringLiteral(
        "SELECT * FROM (VALUES"
        " (1, CAST(-2147483648 AS integer), CAST(-9223372036854775808 AS bigint), CAST(0.1 AS float8),"
        "  CAST(12.50 AS numeric(10,2)), DATE '0099-02-03', TIME '00:00:00', TIMESTAMP '2024-01-02 03:04:05.250',"
        "  CAST('a<b>&c''d\"e' AS varchar(40)), CAST('党员' AS char(4)), ''),"
        " (2, 2147483647, CAST(9223372036854775807 AS bigint), CAST(1e21 AS float8), CAST(-0.5 AS numeric),"
        "  DATE '9999-12-31', TIME '23:59:59', TIMESTAMP '0999-12-31 23:59:59.0004',"
        "  'é😀ก', repeat('长', 3000), NULL),"
        " (3, NULL, NULL, CAST(-1.5e-7 AS float8), NULL, NULL, NULL, TIMESTAMP '2000-02-29 12:00:00',"
        "  NULL, NULL, 'x'),"
        " (4, 0, 0, CAST(123456789.125 AS float8), CAST(100000000000000000000 AS numeric), DATE '2000-02-29',"
        "  TIME '12:34:56.789', TIMESTAMP '1900-01-01 00:00:00.999999', '  ', '', repeat('x', 1100))"
        ") AS v(n, i, b, d, num, day, tod, stamp, txt, fixed, note) ORDER BY n");
    QSqlQuery query(QSqlDatabase::database(connection()));
    query.setForwardOnly(true);
    ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    OdbcBulk::BlockReader reader(query, 3);
    ASSERT_TRUE(reader.usable());
    DataFileWriter fromBuffers;
    DataFileWriter fromValues;
    for (DataFileWriter *writer : {&fromBuffers, &fromValues}) {
        writer->setInMemory(true);
        ASSERT_TRUE(writer->beginTable(u"T"_s, QString(), nullptr));
    }
    int rows = 0;
    while (reader.next()) {
        for (int r = 0; r < reader.rows(); ++r, ++rows) {
            fromBuffers.addRow(reader, r, 1);
            QVariantList values;
            for (int c = 1; c < reader.columns(); ++c)
                values.append(reader.value(r, c));
            fromValues.addRow(values);
        }
    }
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(reader.errorText().isEmpty()) << reader.errorText().toStdString();
    const QByteArray expected = fromValues.takeBytes();
    const QByteArray written = fromBuffers.takeBytes();
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    EXPECT_TRUE(expected.contains("<f>0099-02-03</f>")) << "the formats themselves stay FieldText's";
}
