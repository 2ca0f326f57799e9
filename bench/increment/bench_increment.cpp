// Receiving an incremental package of many changed members (member.xml naming each, A01.xml
// with their rows) beside `COPY … FROM STDIN` of the same rows, in the same run. The package
// names members the database already holds, as a real increment does, so every receive first
// deletes them and then inserts them again. Prints both times and the ratio (baseline time /
// our time: 1 means as fast as the server's own copy). The baseline copies into a temporary
// table, which has no index to keep and writes no WAL; a second figure, table_copy_ms, is the
// server's own DELETE and COPY of the same rows into A01 itself (rolled back), with its ratio.
// A third, insert_floor_ms, is the server's own part of the same work with no client: the
// members' rows deleted from A01 and from every other member table (a changed member's rows are
// replaced in all of them), then `INSERT … SELECT` of the same rows, already on the server, into
// A01 (rolled back). It bounds every receive that writes through INSERT, as every ODBC client
// must (psqlODBC cannot send COPY FROM STDIN); floor_ratio is the best ratio such a receive
// could reach.
//
// Needs the test server: source the env file of scripts/dev-testdb.sh first.
//   bench_increment    (MARROWFIELD_BENCH_ROWS: the member count, 10000 by default)

#include "bench/support/LibpqBaseline.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "packages/format/datafile/QryXml.h"
#include "packages/format/recordset/RecordSet.h"
#include "packages/increment/IncrementQuery.h"
#include "packages/increment/IncrementReceive.h"
#include "packages/increment/IncrementTables.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString kConnection = QStringLiteral("bench-increment");
const QString kOrg = QStringLiteral("001.002");
const QString kBranch = QStringLiteral("001.002.001");
std::unique_ptr<TestDatabase::Scratch> g_scratch;

class QuietPrompter final : public IPrompter
{
public:
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &) override { last = text; }
    bool AskConfirm(const QString &, bool, const QString &) override { return true; }
    void ShowText(const QString &) override {}
    QString last;
};

int memberCount()
{
    const int rows = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_ROWS");
    return rows > 0 ? rows : 10000;
}

// The changed members: rows of A01 with every column filled as the demo's members are.
void MakeMembers(const QSqlDatabase &db, int count)
{
    Sql::Exec(db, QStringLiteral(
        "INSERT INTO A01 (A0000, A0101, A0104, A0107, A0117, A0134, A0144, A0159, A0159A, A0160, A0184, A0193, A0193A, A0199A, A0199B, SORTID) "
        "SELECT 'BN^' || n::text, '测试党员' || n::text, '1', '19800101', '01', '20000801', '20050701', '5', '5', :O, "
        "'3305221980010100' || n::text, '201302', 0, '青石县第一中学教师', NULL, n FROM generate_series(1, :N) AS n"),
              {{QStringLiteral("O"), kBranch}, {QStringLiteral("N"), count}});
}

bool WritePackage(const QSqlDatabase &db, const QString &folder)
{
    TQryXml info(true);
    info.SetPath(folder + u'/', QString());
    info.SetInfo(QStringLiteral("orgcode"), kOrg);
    info.SetInfo(QStringLiteral("outtype"), QStringLiteral("5"));
    info.SetInfo(QStringLiteral("outphoto"), QStringLiteral("0"));
    info.SetInfo(QStringLiteral("outorglife"), QStringLiteral("0"));
    if (!info.SaveInfo())
        return false;
    RecordSet members;
    IncrementQuery::Load(members, db, QStringLiteral("SELECT A0000, '0' AS DELTAG, A0160 AS D0107 FROM A01 WHERE A0000 LIKE 'BN^%'"));
    RecordSet rows;
    IncrementQuery::Load(rows, db, QStringLiteral("SELECT * FROM A01 WHERE A0000 LIKE 'BN^%'"));
    return members.saveXml(folder + QStringLiteral("/member.xml")) && rows.saveXml(folder + QStringLiteral("/A01.xml"));
}

void BM_ReceiveVsCopyFrom(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    PGconn *pg = LibpqBaseline::connect(g_scratch->name());
    QTemporaryDir dir;
    if (pg == nullptr || !WritePackage(db, dir.path())) {
        state.SkipWithError("no package");
        return;
    }
    QByteArray copyRows;
    LibpqBaseline::copyOut(pg, QStringLiteral("SELECT * FROM A01 WHERE A0000 LIKE 'BN^%'"), &copyRows);
    LibpqBaseline::exec(pg, QStringLiteral("CREATE TEMPORARY TABLE copy_in AS SELECT * FROM A01 WHERE 1 = 2"));
    TIncrementReceiveRequest request;
    request.workFolder = dir.path();
    request.packageOrgCode = kOrg;
    NullProgressSink progress;
    QuietPrompter prompter;
    double ours = 0, copy = 0, tableCopy = 0, insertFloor = 0;
    bool received = true;
    for (auto _ : state) {
        copy = LibpqBaseline::medianMs(3, [&] {
            LibpqBaseline::exec(pg, QStringLiteral("TRUNCATE copy_in"));
            LibpqBaseline::copyIn(pg, QStringLiteral("copy_in"), copyRows);
        });
        tableCopy = LibpqBaseline::medianMs(3, [&] {
            LibpqBaseline::exec(pg, QStringLiteral("BEGIN"));
            LibpqBaseline::exec(pg, QStringLiteral("DELETE FROM A01 WHERE A0000 LIKE 'BN^%'"));
            LibpqBaseline::copyIn(pg, QStringLiteral("A01"), copyRows);
            LibpqBaseline::exec(pg, QStringLiteral("ROLLBACK"));
        });
        // Known to the planner, as the receive's own key table is, so that each delete joins.
        LibpqBaseline::exec(pg, QStringLiteral("ANALYZE copy_in"));
        insertFloor = LibpqBaseline::medianMs(3, [&] {
            LibpqBaseline::exec(pg, QStringLiteral("BEGIN"));
            LibpqBaseline::exec(pg, QStringLiteral("DELETE FROM A01 WHERE A0000 LIKE 'BN^%'"));
            for (const QString &table : IncrementTables::DeleteOrder())
                if (IncrementTables::IsMemberTable(table))
                    LibpqBaseline::exec(pg, QStringLiteral("DELETE FROM ") + table
                                                + QStringLiteral(" WHERE A0000 IN (SELECT A0000 FROM copy_in)"));
            LibpqBaseline::exec(pg, QStringLiteral("INSERT INTO A01 SELECT * FROM copy_in"));
            LibpqBaseline::exec(pg, QStringLiteral("ROLLBACK"));
        });
        ours = LibpqBaseline::medianMs(3, [&] {
            received = ReceiveIncrementalPackage(request, db, progress, prompter) == 1 && received;
        });
    }
    if (!received)
        state.SkipWithError(qPrintable(prompter.last));
    state.counters["ours_ms"] = ours;
    state.counters["baseline_ms"] = copy;
    state.counters["ratio"] = copy / ours;
    state.counters["table_copy_ms"] = tableCopy;
    state.counters["ratio_to_table_copy"] = tableCopy / ours;
    state.counters["insert_floor_ms"] = insertFloor;
    state.counters["floor_ratio"] = copy / insertFloor;
    PQfinish(pg);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test server (source the dev-testdb env file)\n");
        return 1;
    }
    g_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("bench_increment"));
    if (!g_scratch->ok() || !TestDatabase::open(kConnection, g_scratch->name()).isOpen())
        return 1;
    MakeMembers(QSqlDatabase::database(kConnection), memberCount());
    benchmark::RegisterBenchmark("IncrementalReceiveVsCopyFrom", BM_ReceiveVsCopyFrom)
        ->Arg(memberCount())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    QSqlDatabase::removeDatabase(kConnection);
    g_scratch.reset();
    return 0;
}
