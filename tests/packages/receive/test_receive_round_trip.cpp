// The package the export writes is the package the receive takes: an upload of a subtree of
// the demo county, received into a database that is its superior, brings every business table
// of that subtree over row by row.
#include "tests/packages/receive/ReceiveRun.h"
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/SqlQuery.h"
#include "packages/export/FullPackageExport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ReceiveRoundTrip, ExportedUploadArrivesRowByRowInItsSuperior)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch sourceCopy(u"round-trip-source"_s);
    TestDatabase::Scratch targetCopy(u"round-trip-target"_s);
    ASSERT_TRUE(sourceCopy.ok() && targetCopy.ok());
    QSqlDatabase source = OpenScratch(u"round-trip-source"_s, sourceCopy.name());
    QSqlDatabase target = OpenScratch(u"round-trip-target"_s, targetCopy.name());
    // What the subordinate changed since it last reported.
    Sql::Exec(source, u"UPDATE A01 SET A0101 = A0101 || '改' WHERE A0160 = '001.002.001'"_s);
    Sql::Exec(source, u"INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('NEW^0001', '新党员', '10', '001.002.002')"_s);
    const auto elsewhere = SubtreeRows(target, u"001.001"_s);

    QTemporaryDir out;
    TFullExportRequest request;
    request.mode = u'0';
    request.orgCode = u"001.002"_s;
    request.orgName = u"教育局"_s;
    request.outputFolder = out.path();
    request.withPhotos = false;
    RecordingProgressSink exportProgress;
    const TFullExportOutcome exported = FullPackageExporter(source, request).run(exportProgress);
    ASSERT_TRUE(exported.ok) << exported.errorText.toStdString();

    RecordingPrompter prompter;
    RecordingProgressSink progress;
    ASSERT_EQ(ReceiveArchive(exported.packagePath, target, Request(u"001"_s), prompter, progress), TReceiveOutcome::Done)
        << prompter.texts().join(u" | "_s).toStdString();
    const auto sent = SubtreeRows(source, u"001.002"_s, {u"GUID"_s});
    const auto received = SubtreeRows(target, u"001.002"_s, {u"GUID"_s});
    ASSERT_EQ(received.size(), sent.size());
    for (const auto &[table, rows] : sent)
        EXPECT_EQ(received.at(table), rows) << table.toStdString();
    EXPECT_EQ(SubtreeRows(target, u"001.001"_s), elsewhere);

    source = target = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"round-trip-source"_s);
    QSqlDatabase::removeDatabase(u"round-trip-target"_s);
}

} // namespace
