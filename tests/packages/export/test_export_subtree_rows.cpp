/*
 * Checks SubtreeRows, which reads one table's rows for a whole subtree in blocks and hands them
 * out organisation by organisation, against ExportRowQuery, the row query for a single
 * organisation. The ExportSubtree fixture adds edge rows to the demo county, loads the structure
 * model and builds the export table plan. Each test opens a transaction before creating a
 * SubtreeRows and rolls it back afterwards. The tests cover several block sizes, an organisation
 * the walk skips, a column the block reader cannot bind, and a whole package compared byte for
 * byte with one written through per-organisation queries.
 */
#include "tests/packages/export/ExportFixture.h"

#include "metadata/OpenStructure.h"
#include "metadata/StructureDBManager.h"
#include "packages/export/ExportTables.h"
#include "packages/export/SubtreeRows.h"
#include "packages/format/datafile/FieldText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using Rows = QList<QStringList>;

// Turns each row of an executed query into text with FieldText, so rows from two different reads
// compare as plain string lists.
Rows RowsOf(QSqlQuery &query)
{
    Rows rows;
    while (query.next()) {
        QStringList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << FieldText(query.value(c));
        rows << row;
    }
    return rows;
}

// The files below a folder, by their path inside it.
QMap<QString, QByteArray> FilesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a stray dotfile in either tree shows up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // Keys are paths relative to the folder, and QMap keeps them sorted, so two trees unpacked
        // in different places compare key by key.
        files.insert(QDir(folder).relativeFilePath(file), f.readAll());
    }
    return files;
}

} // namespace

// The demo county with rows that sit at the edges of a subtree: a sibling "001.0020" whose code
// starts with the bureau's code text, members of an organisation D01 does not know, and rows
// stored out of organisation order, so that the organisations' rows interleave on disk.
class ExportSubtree : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // A skipped database or a failed base SetUp leaves db unusable, so the extra rows are not
        // inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // QS^L1, QS^L2 and QS^L3 alternate between the two schools, and the A02 rows go in out of
        // member order, so the rows of the two schools interleave. QS^N1 points at 001.002.099,
        // which has no D01 row.
        const char *statements[] = {
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001.0020', '前缀相同的兄弟组织', '001')",
            "INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('QS^S1', '丙', '2', '001.0020'), "
            "('QS^N1', '丁', '2', '001.002.099'), ('QS^L1', '戊', '2', '001.002.002'), "
            "('QS^L2', '己', '2', '001.002.001'), ('QS^L3', '庚', '2', '001.002.002')",
            "INSERT INTO A02 (GUID, A0000, A0201) VALUES ('gs', 'QS^S1', 'sibling'), ('gn', 'QS^N1', 'nowhere'), "
            "('g3', 'QS^L3', 'x'), ('g2', 'QS^L2', 'y'), ('g1', 'QS^L1', 'z'), ('g4', 'QS^L2', 'w')",
            "INSERT INTO D05 (GUID, D0107) VALUES ('sibling-award', '001.0020'), ('late-award', '001.002.001')",
        };
        for (const char *sql : statements)
            Sql::Exec(db, QString::fromUtf8(sql));
        // The model and plan are built after the inserts, so they come from the database as the
        // tests then see it.
        model = TStructureDBManager(db).LoadStructure();
        plan = ExportTablePlan(*model, db);
    }

    QStringList OrgsBelow(const QString &code) const
    {
        // COLLATE "C" sorts by bytes, and '.' is below '0', so 001.002.002 comes before the
        // sibling 001.0020.
        TAdoQuery orgs = Sql::Open(db,
                                   QStringLiteral("SELECT D0107 FROM D01 WHERE D0107 = :C OR D0107 LIKE :BELOW "
                                                  "ORDER BY D0107 COLLATE \"C\""),
                                   {{QStringLiteral("C"), code}, {QStringLiteral("BELOW"), Sql::BelowPattern(code)}});
        QStringList codes;
        for (orgs.first(); !orgs.eof(); orgs.next())
            codes << orgs.value(0).toString();
        return codes;
    }

    // One organisation's rows of a table through its own row query, each in its text form.
    Rows OrgRows(const TExportTable &table, const QString &org) const
    {
        QSqlQuery query(db);
        // Prepare and exec failures are only EXPECTed, so a bad query gives no rows and the
        // comparison fails with the error printed.
        EXPECT_TRUE(query.prepare(ExportRowQuery(table))) << query.lastError().text().toStdString();
        query.bindValue(QStringLiteral(":C"), org);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        return RowsOf(query);
    }

    std::shared_ptr<const TOpenStructure> model;
    QList<TExportTable> plan;
};

TEST_F(ExportSubtree, EveryOrganisationGetsTheRowsOfItsOwnRowQueryWhateverTheBlockSize)
{
    // Both the whole county and the bureau are read at block sizes of 1, 2, 7 and 2000, so one
    // organisation's rows are sometimes split across blocks.
    for (const QString &code : {QStringLiteral("001"), QStringLiteral("001.002")}) {
        const QStringList orgs = OrgsBelow(code);
        // Below 001.002 the sibling 001.0020 must not be listed. Below 001 it belongs, since it
        // has a D01 row under the county.
        ASSERT_FALSE(orgs.contains(QStringLiteral("001.0020")) && code != QStringLiteral("001"));
        for (const int block : {1, 2, 7, 2000}) {
            // The rollback after each block size makes every round start from the same database.
            ASSERT_TRUE(db.transaction());
            for (int t = 0; t < plan.size(); ++t) {
                const TExportTable &table = plan[t];
                SCOPED_TRACE(QStringLiteral("%1 below %2, blocks of %3").arg(table.name, code).arg(block).toStdString());
                // One reader per table, each named rows_<index> so that the names differ within
                // the transaction.
                SubtreeRows rows(db, QStringLiteral("rows_%1").arg(t), ExportSubtreeQuery(table),
                                 {{QStringLiteral("C"), code}, {QStringLiteral("BELOW"), Sql::BelowPattern(code)}},
                                 block);
                EXPECT_EQ(rows.record().count(), table.columns.size());
                // Organisations are asked for in OrgsBelow order. Each take must hand out exactly
                // the rows of that organisation's own query, in the same order, and return how
                // many it gave.
                for (const QString &org : orgs) {
                    Rows got;
                    QString error;
                    const qint64 taken = rows.take(org, [&](const QVariantList &values) {
                        QStringList row;
                        for (const QVariant &value : values)
                            row << FieldText(value);
                        got << row;
                    }, &error);
                    EXPECT_EQ(taken, got.size()) << error.toStdString();
                    EXPECT_EQ(got, OrgRows(table, org)) << org.toStdString();
                }
                QString error;
                // Once every organisation has been asked for, allTaken fails with an error text if
                // any rows are still unread.
                EXPECT_TRUE(rows.allTaken(&error)) << error.toStdString();
            }
            db.rollback();
        }
    }
}

TEST_F(ExportSubtree, RowsLeftOverBecauseTheWalkSkippedAnOrganisationAreReported)
{
    ASSERT_TRUE(db.transaction());
    // The pointer stays valid because plan is not changed while the test runs.
    const TExportTable *a01 = nullptr;
    for (const TExportTable &table : plan)
        if (table.name == QLatin1String("A01"))
            a01 = &table;
    ASSERT_NE(a01, nullptr);
    // Blocks of two over A01 of the bureau's subtree, whose first organisation with members is
    // 001.002.001.
    SubtreeRows rows(db, QStringLiteral("rows_a01"), ExportSubtreeQuery(*a01),
                     {{QStringLiteral("C"), QStringLiteral("001.002")},
                      {QStringLiteral("BELOW"), Sql::BelowPattern(QStringLiteral("001.002"))}},
                     2);
    QString error;
    // The walk asks for the second school before the first: the first school's rows stay.
    EXPECT_EQ(rows.take(QStringLiteral("001.002.002"), [](const QVariantList &) {}, &error), 0);
    // The reader's next rows belong to 001.002.001, not to the organisation asked for, so the take
    // hands out nothing and allTaken then reports 001.002.001.
    EXPECT_FALSE(rows.allTaken(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("001.002.001"))) << error.toStdString();
    db.rollback();
}

// A column the block reader cannot bind sends the rows through Qt's way of reading, from the
// first row on: the reader's own FETCH already took a block, which must not go missing.
TEST_F(ExportSubtree, ACursorWithAColumnTheBlockReaderCannotBindLosesNoRows)
{
    const QString code = QStringLiteral("001.002");
    const QStringList orgs = OrgsBelow(code);
    // More than two one-row organisations in blocks of two means at least two blocks are read, so
    // a lost first block would show as a missing name.
    ASSERT_GT(orgs.size(), 2);
    ASSERT_TRUE(db.transaction());
    // Three columns are selected but the record counts two, because the reader leaves out the
    // first column (the code it groups by). The values therefore hold the bytea column at 0 and
    // the name at 1.
    SubtreeRows rows(db, QStringLiteral("rows_binary"),
                     QStringLiteral("SELECT D0107, CAST(D0101 AS bytea) AS NAME_BYTES, D0101 FROM D01 "
                                    "WHERE D0107 = :C OR D0107 LIKE :BELOW ORDER BY D0107 COLLATE \"C\""),
                     {{QStringLiteral("C"), code}, {QStringLiteral("BELOW"), Sql::BelowPattern(code)}}, 2);
    EXPECT_EQ(rows.record().count(), 2);
    for (const QString &org : orgs) {
        QString error;
        QStringList names;
        // Each D01 code names one organisation, so every take must hand out exactly one row.
        EXPECT_EQ(rows.take(org, [&](const QVariantList &values) { names << values.value(1).toString(); }, &error), 1)
            << org.toStdString() << error.toStdString();
        EXPECT_EQ(names.size(), 1);
    }
    QString error;
    EXPECT_TRUE(rows.allTaken(&error)) << error.toStdString();
    db.rollback();
}

// The package is the one the per-organisation row queries write, byte for byte: the same
// organisations, the same tables and rows in the same order, the same index.
TEST_F(ExportSubtree, ThePackageIsByteForByteWhatThePerOrganisationQueriesWrite)
{
    const QString code = QStringLiteral("001");
    const QString name = QStringLiteral("中共青石县委员会");
    TFullExportRequest request = Request(u'1', code, name);
    request.withPhotos = false;

    // The reference, written before the export so that both see the same rows.
    const QString reference = path(QStringLiteral("reference")) + QChar(u'/');
    {
        // The reference is built by hand with the info values expected for mode 1 without photos;
        // outtime is the date part of the request's time.
        TQryXml xml(true);
        xml.SetPath(reference, QString());
        xml.SetInfo(QStringLiteral("orgcode"), code);
        xml.SetInfo(QStringLiteral("orgname"), name);
        xml.SetInfo(QStringLiteral("outtime"), QStringLiteral("20261213"));
        xml.SetInfo(QStringLiteral("outtype"), QStringLiteral("1"));
        xml.SetInfo(QStringLiteral("outphoto"), QStringLiteral("0"));
        xml.SetInfo(QStringLiteral("IVERSION"), QStringLiteral("100"));
        const QStringList orgs = OrgsBelow(code);
        TAdoQuery names = Sql::Open(db, QStringLiteral("SELECT D0107, D0101 FROM D01"));
        QHash<QString, QString> orgNames;
        for (names.first(); !names.eof(); names.next())
            orgNames.insert(names.value(0).toString(), names.value(1).toString());
        for (const QString &org : orgs) {
            xml.AddOrg(org, orgNames.value(org));
            for (const TExportTable &table : plan) {
                QSqlQuery query(db);
                // Forward-only, as a single pass over each query is enough to write the table.
                query.setForwardOnly(true);
                ASSERT_TRUE(query.prepare(ExportRowQuery(table)));
                query.bindValue(QStringLiteral(":C"), org);
                ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
                // The structure of each table is written once, from the first organisation's
                // query, giving the package its single structure.
                if (org == orgs.first()) {
                    ASSERT_TRUE(xml.AddStructure(table.name, query));
                }
                ASSERT_TRUE(xml.AddTable(table.name, query)) << xml.ErrorText().toStdString();
            }
            ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml"))) << xml.ErrorText().toStdString();
        }
        // psncount counts A01 rows whose A0160 is any D01 code starting with 001, so QS^S1 in
        // 001.0020 counts and QS^N1, whose organisation has no D01 row, does not.
        xml.SetInfo(QStringLiteral("psncount"),
                    QString::number(Count(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0160 IN "
                                                         "(SELECT D0107 FROM D01 WHERE D0107 LIKE '001%')"))));
        ASSERT_TRUE(xml.SaveInfo());
    }

    // withPhotos is false, so neither tree holds the seeded photos.
    const TFullExportOutcome outcome = Export(request);
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    const QMap<QString, QByteArray> expected = FilesBelow(reference);
    const QMap<QString, QByteArray> got = FilesBelow(Unpack(outcome.packagePath));
    // More than five files guards against two nearly empty trees comparing equal.
    ASSERT_GT(expected.size(), 5);
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_TRUE(got.value(it.key()) == it.value()) << it.key().toStdString();
    // The rows of the sibling and of the unknown organisation are carried once, by their own
    // organisation only where D01 knows it.
    int sibling = 0;
    for (auto it = got.begin(); it != got.end(); ++it) {
        // QS^S1 belongs to 001.0020, inside county 001, so exactly one file may hold it. QS^N1
        // must be in none.
        sibling += it.value().contains("QS^S1") ? 1 : 0;
        EXPECT_FALSE(it.value().contains("QS^N1")) << it.key().toStdString();
    }
    EXPECT_EQ(sibling, 1);
}
