/*
 * Checks the installed demo county database and the photo folder beside it against rules that a
 * real county's rows keep. The fixture sends every SQL statement through QueryRows on the
 * connection named kConnection to the shared test database, and drops that connection when the
 * suite ends. count reads the first value of the first row, and expectNoOffenders fails with up to
 * 20 offending rows. The first two tests check sizes, kinds of organisation and logins, the third
 * checks cross-table keys, and the last walks every file under the photo folder and matches it to
 * rows by its path.
 */
#include "packages/format/datafile/PhotoFolder.h"
#include "tests/db/QueryRows.h"
#include "tests/support/TestDatabase.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

// The demo county is what a user first sees and what the exchange benchmarks grow: its rows must
// hang together as a real county's do, and the photo tree installed beside it must belong to
// those rows. Each rule is one query that lists its offenders, so a failure names them all.

namespace {

// Closed and removed by TearDownTestSuite once every test of the suite has run.
const QString kConnection = QStringLiteral("demo-county");

class DemoCounty : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { DropConnection(kConnection); }

    static QSqlDatabase db() { return TestDatabase::open(kConnection, TestDatabase::sharedName()); }

    static QStringList rows(const QString &sql) { return QueryRows(db(), sql); }

    // Gives -1 when the query returns no rows or fails, which fails any EXPECT_GE or EXPECT_GT
    // with a positive bound.
    static int count(const QString &sql)
    {
        const QStringList found = rows(sql);
        return found.isEmpty() ? -1 : found.first().toInt();
    }

    // Only the first 20 offenders are printed, but the message also gives how many there are in
    // all.
    static void expectNoOffenders(const char *what, const QString &sql)
    {
        const QStringList offenders = rows(sql);
        EXPECT_TRUE(offenders.isEmpty())
            << what << " (" << offenders.size() << "):\n  "
            << offenders.mid(0, 20).join(QStringLiteral("\n  ")).toStdString();
    }

    // The information sets of a business whose rows belong to a member (A0000) or an
    // organisation (D0107) by their key item.
    static QStringList setsKeyedBy(const QString &field)
    {
        // field is pasted into the SQL as it stands, so it has to be a plain column name.
        return rows(QStringLiteral("SELECT t.NAME FROM OS_TABLE t JOIN OS_FIELD f ON f.TABLENAME = t.NAME"
                                   " WHERE t.BUSINESSTYPE IN ('A', 'C', 'D') AND t.ISMAINTABLE = '0'"
                                   "   AND f.ISKEY = '1' AND f.FIELDNAME = '%1' ORDER BY t.NAME")
                        .arg(field));
    }
};

TEST_F(DemoCounty, IsATreeOfSeveralLevelsWithEveryKindOfOrganisationAndRowsInEverySet)
{
    REQUIRE_TEST_DATABASE();
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM A01")), 300);
    // Each level adds four characters, a dot and three digits, so four levels give 3 + 3 × 4 = 15.
    EXPECT_GE(count(QStringLiteral("SELECT MAX(length(D0107)) FROM D01")), 15) << "four levels: 001.xxx.xxx.xxx";
    // A party group g of type 711 whose parent is an in-use branch j of type 632.
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM D01 j JOIN D01 g ON g.D0127 = j.D0107"
                                   " WHERE j.D0121 = '632' AND g.D0121 = '711' AND j.USEFUL = '0'")),
              2)
        << "joint branches with a party group";
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0121 = '611' AND D0127 = '001'")), 2);
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0121 = '621'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE USEFUL = '1' AND D0184 <> ''")), 1)
        << "one dissolved branch";

    // Every information set of the businesses has rows to export, receive and tidy.
    for (const QString &set : rows(QStringLiteral(
             "SELECT NAME FROM OS_TABLE WHERE BUSINESSTYPE IN ('A', 'C', 'D') ORDER BY NAME"))) {
        // The set name from OS_TABLE is pasted in as a table name.
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(set)), 0) << set.toStdString();
    }
}

TEST_F(DemoCounty, HasLoginsAtEveryLevelOfTheTree)
{
    REQUIRE_TEST_DATABASE();
    struct Case
    {
        const char *user;
        const char *password;
        int level; // 1 the county, 2 a town or department, 3 a branch
    };
    const Case cases[] = {
        {"admin", "admin", 1}, {"wangfang", "123456", 1}, {"zhangsan", "123456", 2},
        {"chenjing", "123456", 2}, {"wulijuan", "123456", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        // The stored digest is the MD5 of the password's bytes (ASCII here, the same in GBK).
        EXPECT_EQ(rows(QStringLiteral("SELECT (length(u.ORGCODE) + 1) / 4,"
                                      " CASE WHEN u.USERPWD = md5('%2') THEN 'digest' ELSE 'other' END,"
                                      " u.USEFUL, COUNT(m.MENUID)"
                                      " FROM PLATUSER u JOIN D01 d ON d.D0107 = u.ORGCODE AND d.USEFUL = '0'"
                                      " JOIN MENUPURVIEW m ON m.USERID = u.USERID"
                                      " WHERE u.USERID = '%1' GROUP BY u.ORGCODE, u.USERPWD, u.USEFUL")
                           .arg(QLatin1String(c.user), QLatin1String(c.password))),
                  QStringList{QStringLiteral("%1 digest 0 7").arg(c.level)});
    }
}

TEST_F(DemoCounty, RowsBelongToMembersAndOrganisationsThatExist)
{
    REQUIRE_TEST_DATABASE();
    QStringList memberSets = setsKeyedBy(QStringLiteral("A0000"));
    // DV_STEP is checked as well, in addition to the sets the query finds.
    memberSets << QStringLiteral("DV_STEP");
    QStringList memberRows;
    for (const QString &set : memberSets) {
        memberRows << QStringLiteral("SELECT '%1', A0000 FROM %1 WHERE A0000 NOT IN (SELECT A0000 FROM A01)").arg(set);
    }
    // The per-set queries are joined with UNION ALL so every offender comes back in one list, each
    // tagged with the name of its table.
    expectNoOffenders("rows of members who are not in A01", memberRows.join(QStringLiteral(" UNION ALL ")));
    QStringList orgSets = setsKeyedBy(QStringLiteral("D0107"));
    orgSets << QStringLiteral("C04") << QStringLiteral("C20") << QStringLiteral("DLIFEACCESSORIES")
            << QStringLiteral("FEECONFIG");
    QStringList orgRows;
    for (const QString &set : orgSets) {
        orgRows << QStringLiteral("SELECT '%1', D0107 FROM %1 WHERE D0107 NOT IN (SELECT D0107 FROM D01)").arg(set);
    }
    // The extra sets are checked against D01 in the same way, beside those the query finds.
    expectNoOffenders("rows of organisations that are not in D01", orgRows.join(QStringLiteral(" UNION ALL ")));

    struct Rule
    {
        const char *what;
        const char *sql;
    };
    // Each rule is a query that must return no rows; what it finds are the offenders shown on
    // failure.
    const Rule rules[] = {
        {"organisations whose parent is not the code without its last part",
         "SELECT D0107, D0127 FROM D01 WHERE D0127 <> '' AND (D0127 <> substr(D0107, 1, length(D0107) - 4)"
         "    OR D0127 NOT IN (SELECT D0107 FROM D01))"},
        {"members not in a branch, or in a party group that is not below their branch",
         "SELECT a.A0000, a.A0160, a.A0160A FROM A01 a LEFT JOIN D01 b ON b.D0107 = a.A0160"
         "  LEFT JOIN D01 g ON g.D0107 = a.A0160A"
         " WHERE COALESCE(b.D0121, '') NOT IN ('631', '632')"
         "    OR (a.A0160A IS NOT NULL AND (g.D0121 IS DISTINCT FROM '711' OR g.D0127 <> a.A0160))"},
        {"identity card numbers that do not hold the birth date",
         "SELECT A0000, A0184, A0107 FROM A01 WHERE substr(A0184, 7, 8) <> A0107"},
        {"organisation-life rows of no meeting, or of another organisation than the meeting's",
         "SELECT 'DLIFEACCESSORIES', x.ACCCODE FROM DLIFEACCESSORIES x LEFT JOIN DLIFE l ON l.DLIFECODE = x.DLIFECODE"
         " WHERE l.D0107 IS DISTINCT FROM x.D0107"
         " UNION ALL SELECT 'SHOULDMEMBERS', x.GUID FROM SHOULDMEMBERS x LEFT JOIN DLIFE l ON l.DLIFECODE = x.DLIFECODE"
         " WHERE l.D0107 IS DISTINCT FROM x.D0107"
         " UNION ALL SELECT 'FACTMEMBERS', x.GUID FROM FACTMEMBERS x LEFT JOIN DLIFE l ON l.DLIFECODE = x.DLIFECODE"
         " WHERE l.D0107 IS DISTINCT FROM x.D0107"},
        {"attendance under another name than the member's",
         "SELECT x.DLIFECODE, x.A0000, x.A0101 FROM (SELECT * FROM SHOULDMEMBERS UNION ALL SELECT * FROM FACTMEMBERS) x"
         " LEFT JOIN A01 a ON a.A0000 = x.A0000 WHERE a.A0101 IS DISTINCT FROM x.A0101"},
        {"attendance that was not expected",
         "SELECT f.DLIFECODE, f.A0000 FROM FACTMEMBERS f WHERE NOT EXISTS (SELECT 1 FROM SHOULDMEMBERS s"
         " WHERE s.DLIFECODE = f.DLIFECODE AND s.A0000 = f.A0000)"},
        {"dues booked to another organisation than the member's",
         "SELECT c.A0000, c.C0421, c.D0107 FROM C04 c JOIN A01 a ON a.A0000 = c.A0000"
         " LEFT JOIN D01 d ON d.D0107 = c.D0107 WHERE c.D0107 <> a.A0160 OR d.D0101 IS DISTINCT FROM c.D0101"},
        {"organisations whose current term differs from their latest term",
         "SELECT d.D0107, d.D0171, t.D0304, d.D0174, t.D0334 FROM D01 d"
         "  JOIN D03 t ON t.D0107 = d.D0107 AND t.D0301 = (SELECT MAX(D0301) FROM D03 WHERE D0107 = d.D0107)"
         " WHERE d.D0171 IS DISTINCT FROM t.D0304 OR d.D0174 IS DISTINCT FROM t.D0334"
         "    OR d.D0177 IS DISTINCT FROM t.D0371 OR d.D0178 IS DISTINCT FROM t.D0394"},
        {"leadership members who are not members of the county",
         "SELECT d.D0107, d.D3004A, d.D3004 FROM D30 d LEFT JOIN A01 a ON a.A0000 = d.D3004A"
         " WHERE a.A0101 IS DISTINCT FROM d.D3004"},
    };
    // Every rule runs even after an earlier one fails, so one run reports every broken rule.
    for (const Rule &rule : rules)
        expectNoOffenders(rule.what, QString::fromUtf8(rule.sql));
}

// The photo folder (found through the registry file, as the packages find it) holds the demo
// county's pictures in the packages' layout: <code as path>/org.jpg, .../MemberPic/<id>.jpg with
// "^" written "@", .../orglife/<meeting>/<attachment code> with the size the row records.
TEST_F(DemoCounty, PhotoTreeBelongsToTheRows)
{
    REQUIRE_TEST_DATABASE();
    const QString root = PhotoFolder();
    ASSERT_FALSE(root.isEmpty()) << "no photo folder in the registry file";
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();

    QHash<QString, QString> memberOrg;
    // Rows come back joined by spaces, so the first and second sections give the member and the
    // organisation again, as long as neither value holds a space.
    for (const QString &row : rows(QStringLiteral("SELECT A0000, A0160 FROM A01")))
        memberOrg.insert(row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1, 1));
    QHash<QString, QString> attachments; // code -> "meeting organisation size"
    // Without an end, section() takes the rest of the row, so the value reads "meeting
    // organisation size" in the order the photo check builds it.
    for (const QString &row : rows(QStringLiteral("SELECT ACCCODE, DLIFECODE, D0107, ACCSIZE FROM DLIFEACCESSORIES")))
        attachments.insert(row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1));
    const QStringList orgRows = rows(QStringLiteral("SELECT D0107 FROM D01"));
    // A set, so each file's organisation code can be looked up directly.
    const QSet<QString> organisations(orgRows.begin(), orgRows.end());

    QStringList strays;
    QSet<QString> attachmentsFound;
    int memberPhotos = 0;
    int orgPictures = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The path below root, without the separator that follows root.
        const QString relative = it.next().mid(root.size() + 1);
        const QStringList parts = relative.split(QLatin1Char('/'));
        // The first n path parts joined by dots give the organisation code, for example
        // 001/002/org.jpg with n = 2 gives "001.002".
        const auto codeOf = [&](qsizetype n) { return parts.mid(0, n).join(QLatin1Char('.')); };
        const qsizetype memberPic = parts.indexOf(QStringLiteral("MemberPic"));
        const qsizetype orglife = parts.indexOf(QStringLiteral("orglife"));
        const qsizetype home = parts.indexOf(QStringLiteral("home"));
        bool belongs = false;
        if (parts.last() == QLatin1String("org.jpg")) {
            belongs = organisations.contains(codeOf(parts.size() - 1));
            ++orgPictures;
        } else if (memberPic > 0 && memberPic == parts.size() - 2 && parts.last().endsWith(QLatin1String(".jpg"))) {
            // chopped(4) drops ".jpg", and '@' turns back into '^' to give the member's key.
            QString member = parts.last().chopped(4);
            member.replace(QLatin1Char('@'), QLatin1Char('^'));
            belongs = memberOrg.value(member) == codeOf(memberPic);
            ++memberPhotos;
        } else if (orglife > 0 && orglife == parts.size() - 3) {
            const QString expected = parts[orglife + 1] + QLatin1Char(' ') + codeOf(orglife) + QLatin1Char(' ')
                + QString::number(it.fileInfo().size());
            belongs = attachments.value(parts.last()) == expected;
            attachmentsFound.insert(parts.last());
        } else if (home > 0) {
            belongs = organisations.contains(codeOf(home));
        }
        // A file matching none of the layouts keeps belongs false and is listed as a stray.
        if (!belongs)
            strays << relative;
    }
    EXPECT_TRUE(strays.isEmpty()) << "files that belong to no row:\n  "
                                  << strays.mid(0, 20).join(QStringLiteral("\n  ")).toStdString();
    const QList<QString> recorded = attachments.keys();
    QStringList missing;
    // The other direction: an attachment row whose file was never met in the walk is reported as
    // missing.
    for (const QString &code : recorded) {
        if (!attachmentsFound.contains(code))
            missing << code;
    }
    EXPECT_TRUE(missing.isEmpty()) << "attachments without their file: " << missing.join(QLatin1Char(' ')).toStdString();
    // More than half of the members need a photo, and at least half of the organisations a
    // picture.
    EXPECT_GT(memberPhotos, memberOrg.size() / 2);
    EXPECT_GE(orgPictures, organisations.size() / 2);
}

} // namespace
