// The predecessor receive on the real server: a package made with our own tools from a small
// county, its conversion rules, the leadership matching, and refused packages that change nothing.

#include "tests/packages/predecessor/PredecessorFixture.h"

#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/predecessor/LeaderMatching.h"
#include "packages/predecessor/PredecessorReceive.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace PredecessorFixture;

namespace {

// Each test works on its own scratch database, opened under the connection name "predecessor" and
// emptied in SetUp, and builds its packages in one temporary folder. The helpers below read single
// values and a fingerprint of that database.
class PredecessorReceiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(u"predecessor"_s);
        ASSERT_TRUE(m_scratch->ok());
        m_db = TestDatabase::open(u"predecessor"_s, m_scratch->name());
        ASSERT_TRUE(m_db.isOpen());
        // The receive wants an empty database, as after the initialisation.
        Sql::Open(m_db, u"SELECT PRO_CLEARINFO()"_s);
        // These tables are emptied on top of what PRO_CLEARINFO does, because later checks count
        // their rows outright. The D03 count of 4 in the first test only means "written by this
        // receive" if D03 starts at zero.
        for (const QString &table : {u"D03"_s, u"D30"_s, u"DV_STEP"_s, u"C04"_s, u"C01"_s, u"C02"_s, u"C03"_s, u"A02"_s})
            Sql::Exec(m_db, u"DELETE FROM "_s + table);
    }

    void TearDown() override
    {
        // The handle is released first because Qt's removeDatabase warns, and treats the
        // connection as still in use, while a QSqlDatabase copy refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"predecessor"_s);
    }

    // Each call takes the next number from m_packages, so pkg1, pkg2 and so on never overwrite
    // each other when a test builds several packages. 'listed' lets a case name tables in the
    // package list that differ from the files shipped. A failed build is reported through EXPECT,
    // and the path is still returned.
    QString Package(const QList<Table> &tables = County(), const QString &type = u"信息返还"_s,
                    const QString &password = kPassword, const QStringList &listed = {})
    {
        const QString base = u"pkg%1"_s.arg(++m_packages);
        EXPECT_TRUE(MakePackage(QStringLiteral(QZV_PROGRAM), m_dir.path(), base, tables, type, password, listed));
        return m_dir.filePath(base + u".rar"_s);
    }

    // Every test uses the same request: the test archiver, the fixture password, tidy off and user
    // "admin", whose PLATUSER row the first test reads later. checkOnly keeps its default unless a
    // test sets it.
    TPredecessorRequest Request(const QString &path) const
    {
        TPredecessorRequest request;
        request.packagePath = path;
        request.archiver = QStringLiteral(QZV_PROGRAM);
        request.password = kPassword;
        request.tidy = false;
        request.userId = u"admin"_s;
        return request;
    }

    QString Value(const QString &sql, const Sql::Params &params = {})
    {
        TAdoQuery query = Sql::Open(m_db, sql, params);
        query.first();
        return query.eof() ? u"<none>"_s : query.value(0).toString();
    }

    // What a refused receive must leave as it was.
    QString Fingerprint()
    {
        QStringList parts;
        // The result reads like "A01=0 D01=0 ... A01_TMP- D30_TMP- D01_TMP-". The + or - for each
        // work table matters because a receive that stopped partway could leave a work table
        // behind with every count unchanged.
        for (const QString &table : {u"A01"_s, u"D01"_s, u"D30"_s, u"D03"_s, u"C03"_s, u"SYS_DATARECEIVE_INFO"_s})
            parts << table + u"="_s + Value(u"SELECT COUNT(*) FROM "_s + table);
        for (const QString &temp : {u"A01_TMP"_s, u"D30_TMP"_s, u"D01_TMP"_s})
            parts << temp + (Sql::LiveTableExists(m_db, temp) ? u"+"_s : u"-"_s);
        return parts.join(u" "_s);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QSqlDatabase m_db;
    // The prompter records every message shown, so tests read the last one; the progress sink can
    // be told to cancel at a given value.
    RecordingPrompter m_prompter;
    RecordingProgressSink m_progress;
    int m_packages = 0;
};

TEST_F(PredecessorReceiveTest, ConvertsTheCountyAndLeavesTheAmbiguousLeaderForTheMatching)
{
    // Taken first so the final check asks for exactly one new SYS_DATARECEIVE_INFO row, whatever
    // the scratch database already held.
    const QString before = Value(u"SELECT COUNT(*) FROM SYS_DATARECEIVE_INFO"_s);
    TPredecessorReceive receive(m_db, m_prompter, m_progress);
    const TPredecessorOutcome received = receive.Receive(Request(Package()));
    ASSERT_TRUE(received.done()) << received.error.toStdString();
    EXPECT_TRUE(received.failures.isEmpty()) << received.failures.join(u"\n"_s).toStdString();
    // M5 is in both lists: it is received like the others and also reported as transferred back,
    // which the C03 checks below show as two records.
    EXPECT_EQ(received.conversion.receivedMembers, (QStringList{u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M5"_s}));
    EXPECT_EQ(received.conversion.transferredBack, QStringList{u"M5"_s});
    // One leadership entry could not be tied to a single member; it is the one the matching below
    // settles.
    EXPECT_EQ(received.unmatchedLeaders, 1);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM SYS_DATARECEIVE_INFO"_s).toInt(), before.toInt() + 1);

    // Dates: a birth month gets day 15, "<无>" is 19000101 in a date column.
    EXPECT_EQ(Value(u"SELECT A0107 FROM A01 WHERE A0000 = 'M1'"_s), u"19800515"_s);
    EXPECT_EQ(Value(u"SELECT A0107 FROM A01 WHERE A0000 = 'M2'"_s), u"19000101"_s);
    EXPECT_EQ(Value(u"SELECT A0107 FROM A01 WHERE A0000 = 'M3'"_s), u"19751203"_s);
    EXPECT_EQ(Value(u"SELECT D0144 FROM D01 WHERE D0107 = '001'"_s), u"19000101"_s);
    // A member of a party group belongs to the branch above it; the group is kept beside.
    EXPECT_EQ(Value(u"SELECT A0160 || '/' || A0160A FROM A01 WHERE A0000 = 'M1'"_s), u"001.001/001.001.001"_s);
    // Transferred out and back in on the same day.
    EXPECT_EQ(Value(u"SELECT A0159 FROM A01 WHERE A0000 = 'M5'"_s), u"64"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM C03 WHERE A0000 = 'M5'"_s), u"2"_s);
    EXPECT_EQ(Value(u"SELECT C0328 FROM C03 WHERE A0000 = 'M5' AND C0300A = 0"_s), u"20200301000000"_s);
    // Organisations: the root has no parent, names lose their line breaks, one term each.
    EXPECT_EQ(Value(u"SELECT D0127 FROM D01 WHERE D0107 = '001'"_s), u""_s);
    EXPECT_EQ(Value(u"SELECT D0127 FROM D01 WHERE D0107 = '001.001.001'"_s), u"001.001"_s);
    EXPECT_EQ(Value(u"SELECT D0101 FROM D01 WHERE D0107 = '001.001'"_s), u"城关镇支部"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D03"_s), u"4"_s);
    // Development steps of the received members in the party.
    EXPECT_EQ(Value(u"SELECT MAXSTEP FROM DV_STEP WHERE A0000 = 'M1'"_s), u"18"_s);
    EXPECT_EQ(Value(u"SELECT MAXSTEP FROM DV_STEP WHERE A0000 = 'M2'"_s), u"11"_s);
    // Party positions leave A02 for D30; unit positions become readable text.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM A02 WHERE A0215 LIKE 'H%'"_s), u"0"_s);
    EXPECT_EQ(Value(u"SELECT A0199A FROM A01 WHERE A0000 = 'M3'"_s), u"县教育局局长"_s);
    // Leadership: the member of the entry's own branch is tied, the nameless entry is gone,
    // the party position of A02 is an entry, and the ambiguous one waits in D30_TMP.
    EXPECT_EQ(Value(u"SELECT D3004A FROM D30 WHERE D3004 = '赵六'"_s), u"M5"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D30 WHERE D3004 = '钱七'"_s), u"0"_s);
    // The tie records both the member and the branch: M1's A0160 is 001.001 (checked above), and
    // the entry is kept under that code.
    EXPECT_EQ(Value(u"SELECT D3004A || '@' || D0107 FROM D30 WHERE D3004 = '张三'"_s), u"M1@001.001"_s);
    EXPECT_EQ(Value(u"SELECT D0107A FROM D30 WHERE D3004 = '赵六'"_s), u"教育局支部"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D30 WHERE D3004 = '王五'"_s), u"0"_s);
    EXPECT_EQ(Value(u"SELECT D3004 FROM D30_TMP"_s), u"王五"_s);
    // The other work tables are gone once Receive returns; only D30_TMP stays, for Finish to drop
    // after the matching.
    EXPECT_FALSE(Sql::LiveTableExists(m_db, u"A01_TMP"_s));
    EXPECT_FALSE(Sql::LiveTableExists(m_db, u"A02_TMP"_s));
    EXPECT_FALSE(Sql::LiveTableExists(m_db, u"D01_TMP"_s));

    // The matching offers both namesakes for the root's entry.
    TLeaderMatching matching(m_db);
    const QList<TLeaderCandidate> lines = matching.Candidates();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).entryOrg, u"001"_s);
    EXPECT_EQ(lines.at(0).entryOrgName, u"城关县委"_s);
    // The test relies on no particular order of the two candidate lines, so their member ids are
    // sorted before comparing.
    QStringList offered{lines.at(0).memberId, lines.at(1).memberId};
    offered.sort();
    EXPECT_EQ(offered, (QStringList{u"M3"_s, u"M4"_s}));

    // Both checked: refused, nothing changes.
    EXPECT_EQ(matching.Import(lines, {true, true}, m_prompter).result, TLeaderMatchOutcome::Result::Refused);
    EXPECT_EQ(m_prompter.last().text, u"王五 只能选择一个"_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D30 WHERE D3004 = '王五'"_s), u"0"_s);
    // None checked: nothing happens.
    EXPECT_EQ(matching.Import(lines, {false, false}, m_prompter).result, TLeaderMatchOutcome::Result::NothingChecked);

    // M3 chosen: only M3 holds the position.
    const int chosen = lines.at(0).memberId == u"M3"_s ? 0 : 1;
    QList<bool> checked{false, false};
    checked[chosen] = true;
    const TLeaderMatchOutcome imported = matching.Import(lines, checked, m_prompter);
    ASSERT_EQ(imported.result, TLeaderMatchOutcome::Result::Imported) << imported.error.toStdString();
    EXPECT_EQ(Value(u"SELECT string_agg(D3004A || '@' || D0107, ',') FROM D30 WHERE D3004 = '王五'"_s), u"M3@001"_s);

    // Finish takes the first outcome and the members the matching imported. Afterwards D30_TMP is
    // dropped, only M3 gains the position text in A0199B, every D30 row has a SORTID, and admin's
    // org code becomes the root 001.
    const TPredecessorOutcome finished = receive.Finish(received, imported.members);
    EXPECT_TRUE(finished.failures.isEmpty()) << finished.failures.join(u"\n"_s).toStdString();
    EXPECT_FALSE(Sql::LiveTableExists(m_db, u"D30_TMP"_s));
    EXPECT_EQ(Value(u"SELECT A0199B FROM A01 WHERE A0000 = 'M3'"_s), u"城关县委书记"_s);
    EXPECT_EQ(Value(u"SELECT COALESCE(A0199B, '') FROM A01 WHERE A0000 = 'M4'"_s), u""_s);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM D30 WHERE SORTID IS NULL"_s), u"0"_s);
    EXPECT_TRUE(m_prompter.texts().last().startsWith(u"数据转换成功！用时 "_s)) << m_prompter.texts().last().toStdString();
    EXPECT_EQ(Value(u"SELECT ORGCODE FROM PLATUSER WHERE USERID = 'admin'"_s), u"001"_s);

    // An empty string means the log row was written; its target joins the user and the root code,
    // with status 0.
    EXPECT_EQ(WritePredecessorLog(u"predecessor"_s, u"admin"_s, finished), QString());
    EXPECT_EQ(Value(u"SELECT LOGTARGET || '/' || CAST(LOGSTATUS AS TEXT) FROM LOGINFO WHERE LOGACTION = '接收《Ashgrove》信息'"_s), u"admin->001/0"_s);
}

// With checkOnly the conversion still runs and reports its five members and the unmatched leader,
// yet the fingerprint is the same as before.
TEST_F(PredecessorReceiveTest, CheckOnlyConvertsAndRollsBack)
{
    const QString before = Fingerprint();
    TPredecessorRequest request = Request(Package());
    request.checkOnly = true;
    const TPredecessorOutcome outcome = TPredecessorReceive(m_db, m_prompter, m_progress).Receive(request);
    ASSERT_TRUE(outcome.done()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.conversion.receivedMembers.size(), 5);
    EXPECT_EQ(outcome.unmatchedLeaders, 1);
    EXPECT_EQ(Fingerprint(), before);
}

// Packages that must be refused with the database unchanged.
TEST_F(PredecessorReceiveTest, RefusedPackagesChangeNothing)
{
    // Each case builds its input, then names the start of the last prompt and a piece that the
    // outcome's error must contain.
    struct Case
    {
        const char *label;
        std::function<QString()> make;
        const char *message;
        const char *reason; // what the outcome says beside the message
    };
    const Case cases[] = {
        {"wrong password", [this] { return Package(County(), u"信息返还"_s, u"another"_s); }, "接收失败！", "压缩程序返回错误代码"},
        {"damaged archive",
         [this] {
             // Overwrites 100 bytes starting 200 bytes before the end, so the file keeps its size
             // and name but its content is spoiled.
             const QString path = Package();
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 size = file.size();
             file.seek(size - 200);
             file.write(QByteArray(100, 'x'));
             return path;
         },
         "接收失败！", "压缩程序返回错误代码"},
        {"listed table without its file",
         [this] {
             // C09 is listed, but no C09 file is in the package, so the error names C09.xml.
             return Package(County(), u"信息返还"_s, kPassword,
                            {u"A01"_s, u"A02"_s, u"C03"_s, u"D01"_s, u"D30"_s, u"C09"_s});
         },
         "接收失败！", "缺少文件：C09.xml"},
        {"table name that is no plain identifier",
         [this] {
             // The listed name contains a semicolon, and the expected error quotes it.
             return Package(County(), u"信息返还"_s, kPassword,
                            {u"A01"_s, u"A02"_s, u"C03"_s, u"D01"_s, u"D30;DROP"_s});
         },
         "接收失败！", "D30;DROP"},
        {"table the model does not describe",
         [this] {
             return Package(County(), u"信息返还"_s, kPassword,
                            {u"A01"_s, u"A02"_s, u"C03"_s, u"D01"_s, u"PLATUSER"_s});
         },
         "接收失败！", "不在本系统的信息体系中"},
        {"column the database lacks",
         [this] {
             // The extra column goes into the header and into every row, so the file stays
             // consistent and only the database's lack of A0999 remains to refuse it.
             QList<Table> tables = County();
             tables[0].columns.append(u"A0999"_s);
             for (QStringList &row : tables[0].rows)
                 row.append(u"x"_s);
             return Package(tables);
         },
         "接收失败！", "A01.A0999"},
        {"upload package", [this] { return Package(County(), u"信息上报"_s); }, "【信息接收】功能只能接收信息返还信息或组织数据返还", "【信息接收】"},
        {"missing file", [this] { return m_dir.filePath(u"nothing.rar"_s); }, "没有找到文件包", "没有找到文件包"},
        {"not a package",
         [this] {
             const QString path = m_dir.filePath(u"plain.rar"_s);
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("xy");
             return path;
         },
         "无效的数据包！", "无效的数据包！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = c.make();
        // The fingerprint is taken after the package is built and the prompter is cleared. Each
        // case is therefore compared only with the state it started from and judged by its own
        // last message.
        const QString before = Fingerprint();
        m_prompter.clear();
        const TPredecessorOutcome outcome = TPredecessorReceive(m_db, m_prompter, m_progress).Receive(Request(path));
        EXPECT_FALSE(outcome.done());
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.reason))) << outcome.error.toStdString();
        ASSERT_FALSE(m_prompter.isEmpty());
        EXPECT_TRUE(m_prompter.last().text.startsWith(QString::fromUtf8(c.message))) << m_prompter.last().text.toStdString();
        EXPECT_EQ(Fingerprint(), before);
    }
}

TEST_F(PredecessorReceiveTest, ADatabaseWithOrganisationsIsRefused)
{
    // A single organisation row makes the database count as not empty, and the refusal leaves it
    // unchanged.
    Sql::Exec(m_db, u"INSERT INTO D01 (D0107, D0101, D0127, USEFUL) VALUES ('009', 'x', '', '0')"_s);
    const QString before = Fingerprint();
    const TPredecessorOutcome outcome = TPredecessorReceive(m_db, m_prompter, m_progress).Receive(Request(Package()));
    EXPECT_EQ(outcome.result, TPredecessorOutcome::Result::Refused);
    EXPECT_EQ(m_prompter.last().text, u"接收返还信息或组织数据返还，数据库不能存在数据，请先清空库中的数据"_s);
    EXPECT_EQ(Fingerprint(), before);
}

TEST_F(PredecessorReceiveTest, CancelBeforeTheCommitChangesNothing)
{
    const QString before = Fingerprint();
    const QString path = Package();
    // The sink cancels once the reported progress reaches 2, so the outcome is Cancelled and the
    // fingerprint is unchanged.
    m_progress.cancelWhenValueReaches(2);
    const TPredecessorOutcome outcome = TPredecessorReceive(m_db, m_prompter, m_progress).Receive(Request(path));
    EXPECT_EQ(outcome.result, TPredecessorOutcome::Result::Cancelled);
    EXPECT_EQ(m_prompter.last().text, u"操作已取消！"_s);
    EXPECT_EQ(Fingerprint(), before);
}

} // namespace
