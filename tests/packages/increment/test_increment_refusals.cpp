// What an incremental package may not do: reach organisations outside its own subtree, or
// name files outside the photo root. Each refusal leaves the database and the photos as they
// were.
#include "tests/packages/increment/IncrementFixture.h"
#include "tests/support/CaseName.h"

#include "packages/format/recordset/RecordSet.h"
#include "packages/increment/IncrementReceive.h"

#include <QDirIterator>

namespace {

// One list file of a package: text columns and rows, which WriteList saves as RecordSet XML under
// name.
struct ListFile
{
    QString name;          // e.g. "pic.xml"
    QStringList columns;
    QList<QStringList> rows;
};

// label names the instantiated test. Each entry in folders gets a single file called "some-file",
// so a photo or meeting-attachment folder exists in the package.
struct RefusalCase
{
    const char *label;
    QList<ListFile> files;
    QStringList folders; // photo/, orglife/ with one file each
};

// Every column is a VarWChar of width 100, and each value is appended as a QString variant. An
// ASSERT failure returns from WriteList only.
void WriteList(const QString &folder, const ListFile &file)
{
    RecordSet set;
    QList<RecordSetField> fields;
    for (const QString &column : file.columns)
        fields.append(RecordSetField::make(column, FieldType::VarWChar, 100));
    set.setFields(fields);
    for (const QStringList &row : file.rows) {
        QList<QVariant> values;
        for (const QString &value : row)
            values.append(value);
        ASSERT_TRUE(set.appendRow(values));
    }
    ASSERT_TRUE(set.saveXml(folder + u'/' + file.name));
}

const QStringList kOrgList = {QStringLiteral("D0107"), QStringLiteral("DELTAG")};
const QStringList kMemberList = {QStringLiteral("A0000"), QStringLiteral("DELTAG"), QStringLiteral("D0107")};

// Each case carries one fault. "001.0021" starts with the text "001.002" but is not below it, so
// the subtree test must not be a plain string prefix. The two photo names resolve above the photo
// root. The attachment code carries path separators. The last case sends an orglife folder with no
// meeting rows to match it.
const RefusalCase kCases[] = {
    {"organisation_outside_the_subtree", {{QStringLiteral("org.xml"), kOrgList, {{QStringLiteral("001.003"), QStringLiteral("1")}}}}, {}},
    {"sibling_sharing_the_code_prefix", {{QStringLiteral("org.xml"), kOrgList, {{QStringLiteral("001.0021"), QStringLiteral("1")}}}}, {}},
    {"member_of_another_organisation", {{QStringLiteral("member.xml"), kMemberList, {{QStringLiteral("QS^0001"), QStringLiteral("1"), QStringLiteral("001.001.001")}}}}, {}},
    {"received_row_of_another_organisation",
     {{QStringLiteral("A01.xml"), {QStringLiteral("A0000"), QStringLiteral("A0101"), QStringLiteral("A0160")}, {{QStringLiteral("QS^9100"), QStringLiteral("外人"), QStringLiteral("001.001.001")}}}}, {}},
    {"photo_name_climbing_out",
     {{QStringLiteral("pic.xml"), kMemberList, {{QStringLiteral("../../../evil"), QStringLiteral("0"), QStringLiteral("001.002.001")}}}}, {QStringLiteral("photo")}},
    {"photo_name_dot_dot",
     {{QStringLiteral("pic.xml"), kMemberList, {{QStringLiteral(".."), QStringLiteral("0"), QStringLiteral("001.002.001")}}}}, {QStringLiteral("photo")}},
    {"attachment_code_with_separator",
     {{QStringLiteral("DLIFEACCESSORIES.xml"), {QStringLiteral("DLIFECODE"), QStringLiteral("ACCCODE")}, {{QStringLiteral("DL-20130115-001"), QStringLiteral("x/../../y")}}}},
     {QStringLiteral("orglife")}},
    {"attachments_without_their_rows", {}, {QStringLiteral("orglife")}},
};

class IncrementRefusal : public IncrementFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(IncrementRefusal, RefusesAndChangesNothing)
{
    const RefusalCase &refusal = GetParam();
    const QString folder = path(QStringLiteral("package"));
    // Version 100 matches the superior's seeded row, so the refusal has to come from the case's
    // fault, not from the version check.
    WriteIncrementInfo(folder, true, true, QStringLiteral("100"));
    // A sound change travels with the fault; it must not survive the refusal.
    WriteList(folder, {QStringLiteral("fee.xml"), {QStringLiteral("D0107"), QStringLiteral("A0000"), QStringLiteral("C0421")},
                       {{QStringLiteral("001.002.001"), QStringLiteral("QS^0007"), QStringLiteral("201301")}}});
    for (const ListFile &file : refusal.files)
        WriteList(folder, file);
    for (const QString &sub : refusal.folders)
        WriteFile(folder + u'/' + sub + QStringLiteral("/some-file"), "bytes");
    // A file already in the superior's photo root must be the only file found there after each
    // pass.
    WriteFile(superiorPhotos + QStringLiteral("/keep"), "kept");

    // These snapshots are taken before either pass. Both passes are compared against them, so a
    // dry run that wrote anything would also fail the second pass.
    const QStringList before = Rows(superior, QStringLiteral("SELECT A0000, C0421 FROM C04 WHERE D0107 LIKE '001.%'"));
    const QString d01Before = Value(superior, QStringLiteral("SELECT COUNT(*) FROM D01"));
    // A dry run refuses exactly as the receive does.
    QStringList messages;
    // The check-only pass runs first, then the real receive, both against the same expectations.
    for (const bool checkOnly : {true, false}) {
        SCOPED_TRACE(checkOnly ? "checked only" : "received");
        prompter.clear();
        TIncrementReceiveRequest request;
        request.workFolder = folder;
        request.packageOrgCode = kOrg;
        request.packageVersion = QStringLiteral("100");
        request.photoRoot = superiorPhotos;
        request.checkOnly = checkOnly;
        TIncrementReceiveOutcome outcome;
        // -1 is the result the tests expect from every refusal.
        EXPECT_EQ(ReceiveIncrementalPackage(request, superior, progress, prompter, &outcome), -1);
        EXPECT_TRUE(prompter.last().text.startsWith(QStringLiteral("接收失败"))) << prompter.last().text.toStdString();
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_TRUE(outcome.rowsDeleted.isEmpty());
        messages << prompter.texts();
        EXPECT_EQ(Rows(superior, QStringLiteral("SELECT A0000, C0421 FROM C04 WHERE D0107 LIKE '001.%'")), before);
        EXPECT_EQ(Value(superior, QStringLiteral("SELECT COUNT(*) FROM D01")), d01Before);
        // The version row stays at 100, so a refused package does not use up the next version.
        EXPECT_EQ(Value(superior, QStringLiteral("SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}}), QStringLiteral("100"));
        // Lists every file below the photo root, hidden ones and subfolders included. Any photo or
        // attachment written by the receive would show up here.
        QDirIterator written(superiorPhotos, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList files;
        while (written.hasNext())
            files << written.next();
        EXPECT_EQ(files, QStringList{superiorPhotos + QStringLiteral("/keep")});
        // A name climbing out of the photo root is also checked at the top level of the temporary
        // directory.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("evil.jpg"))));
    }
    // Each pass must leave exactly one message, and the dry run's must match the receive's word
    // for word.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first(), messages.last());
}

// CaseName turns each label into the name of its instantiated test.
INSTANTIATE_TEST_SUITE_P(Cases, IncrementRefusal, ::testing::ValuesIn(kCases), [](const auto &caseInfo) { return CaseName(caseInfo.param.label); });

// The delete statement of one change entry, for the rules that decide what an entry removes.
struct DeleteCase
{
    const char *label;
    const char *table;
    const char *flag;
    const char *member;
    const char *dues;
    const char *largeDues;
    const char *sql; // empty: nothing runs
};

// Worked rules. Flag "1" on an organisation or meeting table deletes by organisation, while flag
// "0" there gives no statement. C04 deletes one dues row by organisation, member and period when
// given a period. With flag "1" and a member it gives nothing, because that row goes only through
// the fee list. With flag "1" and no member it deletes all the organisation's dues.
const DeleteCase kDeleteCases[] = {
    {"life_table_of_deleted_org", "factmembers", "1", "", "", "", "DELETE FROM FACTMEMBERS where DLIFECODE in (select DLIFECODE from DLIFE WHERE DLIFE.D0107 = :O)"},
    {"life_table_of_changed_member", "SHOULDMEMBERS", "0", "QS^1", "", "", ""},
    {"org_table_of_deleted_org", "D03", "1", "", "", "", "DELETE from D03 WHERE D0107 = :O"},
    {"org_table_of_changed_org", "D03", "0", "", "", "", ""},
    {"member_row", "A01", "0", "QS^1", "", "", "DELETE FROM A01 WHERE A0000 = :M AND A0160 = :O"},
    {"members_of_deleted_org", "A01", "1", "", "", "", "DELETE FROM A01 WHERE A0160 = :O"},
    {"dues_row", "C04", "0", "QS^1", "201301", "", "DELETE FROM C04 WHERE D0107 = :O AND A0000 = :M AND C0421 = :K"},
    {"dues_go_only_through_fee_list", "C04", "1", "QS^1", "", "", ""},
    {"dues_of_deleted_org", "C04", "1", "", "", "", "DELETE FROM C04 WHERE D0107 = :O"},
    {"large_dues_row", "C20", "0", "QS^1", "", "7", "DELETE FROM C20 WHERE D0107 = :O AND A0000 = :M AND C2001 = :K"},
    {"member_subtable", "A08", "0", "QS^1", "", "", "DELETE FROM A08 where a0000 = :M"},
    {"family_of_member", "mfamily", "1", "QS^1", "", "", "DELETE FROM MFAMILY where a0000 = :M"},
    {"subtable_of_deleted_org", "C03", "1", "", "", "", "DELETE FROM C03 where a0000 in (select a0000 from A01 WHERE A01.A0160 = :O)"},
    {"subtable_with_dues_key", "C03", "0", "QS^1", "201301", "", ""},
    {"unknown_table", "X01", "1", "", "", "", ""},
};

class IncrementDeleteStatement : public ::testing::TestWithParam<DeleteCase>
{
};

TEST_P(IncrementDeleteStatement, Rule)
{
    const DeleteCase &c = GetParam();
    // The organisation is fixed at "001.002". The flag, member and both dues keys come straight
    // from the case as text.
    const TBoundStatement statement = IncrementalDeleteStatement(
        QString::fromUtf8(c.table), QStringLiteral("001.002"), QString::fromUtf8(c.flag), QString::fromUtf8(c.member),
        QString::fromUtf8(c.dues), QString::fromUtf8(c.largeDues));
    EXPECT_EQ(statement.sql, QString::fromUtf8(c.sql));
    // Every bound parameter must appear as ":name" in the SQL. For cases whose SQL is empty, this
    // also demands that no parameter is bound at all.
    for (const auto &[name, value] : statement.params)
        EXPECT_TRUE(statement.sql.contains(u':' + name)) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, IncrementDeleteStatement, ::testing::ValuesIn(kDeleteCases), [](const auto &caseInfo) { return CaseName(caseInfo.param.label); });

} // namespace
