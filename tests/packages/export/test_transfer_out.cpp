/*
 * Checks mode 2, the transfer out of the education bureau's branch. FullPackageExporter packs the
 * subtree and then removes it, and RemoveTransferredOrganisation is also called on its own. The
 * TransferOut fixture adds members and C03 rows at the edges, and ExpectTransferred checks the
 * database afterwards, given the date that undated C03 rows should receive. Other tests break the
 * packing with a photo name that cannot be packed, or break the removal with a table whose D0107
 * is a DATE, and then check which of the package, rows, change log and version row survive.
 */
#include "tests/packages/export/ExportFixture.h"

#include "packages/export/TransferOut.h"

namespace {

const QString kEducation = QStringLiteral("001.002");
const QString kEducationName = QStringLiteral("中共青石县教育局总支部委员会");

} // namespace

// The bureau's branch leaves: besides the demo members (QS^0007 to QS^0012, statuses 5, 5, 4,
// 2, 5, 3) two more that leave (statuses 1 and 7), C03 rows of a staying member with and
// without a transfer date, and a sibling "001.0020" whose code starts with the bureau's code
// text but lies elsewhere in the tree.
class TransferOut : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // A skipped database or a failed base SetUp leaves db unusable, so the extra rows are not
        // inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // QS^T1 and QS^T7 leave with statuses 1 and 7, and QS^S2 sits in the sibling. Of the C03
        // rows added for QS^0009, two have no C0317 ('' and NULL) and one is dated 20200101 with
        // C0321 211.
        const char *statements[] = {
            "INSERT INTO A01 (A0000, A0101, A0159, A0160) VALUES ('QS^T1', '甲', '1', '001.002.001'), "
            "('QS^T7', '乙', '7', '001.002.002'), ('QS^S2', '丙', '2', '001.0020')",
            "INSERT INTO A02 (GUID, A0000, A0201) VALUES ('g1', 'QS^T1', 'x'), ('g7', 'QS^T7', 'x'), "
            "('gs', 'QS^S2', 'sibling')",
            "INSERT INTO C03 (A0000, C0317, C0321) VALUES ('QS^0009', '', NULL), ('QS^0009', NULL, NULL), "
            "('QS^0009', '20200101', '211'), ('QS^T1', '', NULL)",
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001.0020', '前缀相同的兄弟组织', '001')",
            "INSERT INTO D05 (GUID, D0107) VALUES ('sibling-award', '001.0020')",
        };
        for (const char *sql : statements)
            Sql::Exec(db, QString::fromUtf8(sql));
        // Counting after the inserts takes in any undated rows the demo data already holds, so the
        // later check need not know how many there are.
        m_undated = Count(QStringLiteral("SELECT COUNT(*) FROM C03 WHERE A0000 = 'QS^0009' AND COALESCE(C0317, '') = ''"));
    }

    void ExpectTransferred(const QString &today)
    {
        // LIKE '001.002.%' matches 001.002.001 but not 001.0020, whose next character is 0 rather
        // than a dot.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 = '001.002' OR D0107 LIKE '001.002.%'")), 0);
        for (const char *table : {"D03", "D05", "D16", "D30", "DLIFE"})
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE D0107 = '001.002' OR D0107 LIKE '001.002.%'")
                                .arg(QLatin1String(table))),
                      0)
                << table;
        // These two tables are matched through the first school's meeting code instead of an
        // organisation code.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FACTMEMBERS WHERE DLIFECODE = 'DL-20130115-001'")), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SHOULDMEMBERS WHERE DLIFECODE = 'DL-20130115-001'")), 0);
        // Statuses 1, 2, 3 and 7 leave with all their rows.
        const QString leaving = QStringLiteral("('QS^0010', 'QS^0012', 'QS^T1', 'QS^T7')");
        for (const char *table : {"A01", "A02", "C01", "C02", "C03", "C04"})
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE A0000 IN %2").arg(QLatin1String(table), leaving)), 0)
                << table;
        // Statuses 4 and 5 stay, under the parent.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 IN ('QS^0007', 'QS^0008', 'QS^0009', 'QS^0011') "
                                       "AND A0160 = '001'")),
                  4);
        // Its rows without a transfer date ('' or NULL, two of them ours) now have one.
        ASSERT_GE(m_undated, 2);
        // Every undated row gets C0321 281 and the given date, while the dated row keeps 211 and
        // 20200101.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM C03 WHERE A0000 = 'QS^0009' AND C0321 = '281' AND C0317 = :D"),
                        {{QStringLiteral("D"), today}}),
                  m_undated);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM C03 WHERE A0000 = 'QS^0009' AND C0321 = '211' AND C0317 = '20200101'")), 1);
        // The sibling whose code shares the text is untouched.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 = '001.0020'")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D05 WHERE D0107 = '001.0020'")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 = 'QS^S2' AND A0160 = '001.0020'")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A02 WHERE A0000 = 'QS^S2'")), 1);
        // The rest of the county too.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 = '001.001'")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 = 'QS^0001' AND A0160 = '001.001.001'")), 1);
    }

    int m_undated = 0;
};

TEST_F(TransferOut, TheExportRemovesTheBranchAndMovesTheStayingMembersToTheParent)
{
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107) VALUES ('org', '001.002')"));
    const TFullExportOutcome outcome = Export(Request(u'2', kEducation, kEducationName));
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    EXPECT_FALSE(outcome.removalFailed) << outcome.removalError.toStdString();
    EXPECT_TRUE(outcome.packagePath.endsWith(QStringLiteral("_整建制转出20261213_173005.sue")));
    ExpectTransferred(QStringLiteral("20261213"));
    // A successful transfer empties the change log.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 0);

    // The package carries the leaving members with their rows.
    TQryXml xml(false);
    ASSERT_TRUE(xml.Open(Unpack(outcome.packagePath)));
    EXPECT_EQ(xml.GetInfo(QStringLiteral("outtype")), QStringLiteral("2"));
    // psncount counts everyone in the subtree at export time: the six demo members plus QS^T1 and
    // QS^T7 make 8.
    EXPECT_EQ(xml.GetInfo(QStringLiteral("psncount")), QStringLiteral("8"));
}

TEST_F(TransferOut, RemovalAloneRunsInItsOwnTransaction)
{
    // The test opens no transaction itself, and the date given here is the one ExpectTransferred
    // looks for in C03.
    RemoveTransferredOrganisation(db, kEducation, QStringLiteral("20250101"));
    ExpectTransferred(QStringLiteral("20250101"));
}

TEST_F(TransferOut, APackingFailureKeepsTheDatabaseAndTheChangeLog)
{
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107) VALUES ('org', '001.002')"));
    // A photo whose name GBK cannot hold stops the packing.
    WriteFile(photos + QStringLiteral("/001/002/home/") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(".jpg"),
              "not packable");
    // The member count before the export, to compare against once the packing has failed.
    const int members = Count(QStringLiteral("SELECT COUNT(*) FROM A01"));
    const TFullExportOutcome outcome = Export(Request(u'2', kEducation, kEducationName));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(outcome.errorText.startsWith(QStringLiteral("数据包压缩失败"))) << outcome.errorText.toStdString();
    EXPECT_TRUE(OutputFiles().isEmpty()) << OutputFiles().join(u' ').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A01")), members);
    // Four codes still match 001.002%: the bureau, its two schools and the sibling 001.0020.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 LIKE '001.002%'")), 4);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 1);
    // No version row means the export's version step did not take effect either.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = '001.002'")), 0);
}

TEST_F(TransferOut, AFailedRemovalKeepsThePackageAndUndoesOnlyTheRemoval)
{
    // A business table whose D0107 cannot take a code fails the removal after the tables
    // before it (D01 among them) have lost their rows.
    Sql::Exec(db, QStringLiteral("CREATE TABLE DORPHAN (D0107 DATE)"));
    // Registering DORPHAN as a business table of type D in OS_TABLE brings it into the removal.
    Sql::Exec(db, QStringLiteral("INSERT INTO OS_TABLE (NAME, BUSINESSTYPE, CAPTION, REMARKS, OWNERTYPE, ISMAINTABLE, "
                                 "ISSINGLERECORD, NOTUSEDBYADMIN, ORDERNUM) VALUES ('DORPHAN', 'D', 'x', '', 'otSelf', '0', '0', '0', 99)"));
    Sql::Exec(db, QStringLiteral("INSERT INTO increment (INCTYPE, D0107) VALUES ('org', '001.002')"));
    const int members = Count(QStringLiteral("SELECT COUNT(*) FROM A01"));
    const TFullExportOutcome outcome = Export(Request(u'2', kEducation, kEducationName));
    // The package was made, so ok stays true and only removalFailed reports the failed step.
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();
    EXPECT_TRUE(outcome.removalFailed);
    EXPECT_FALSE(outcome.removalError.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outcome.packagePath));
    // The member and organisation rows are back to their counts from before the export.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM A01")), members);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 LIKE '001.002%'")), 4);
    // The change log is emptied and the version row written, as in a successful export, although
    // the removal was undone.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM increment")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INCREMENTVERSION WHERE D0107 = '001.002'")), 1);
}
