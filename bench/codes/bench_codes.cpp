// What a large code set costs the code picker, beside the libpq fetch of the same rows: opening it (both queries, the tree), reloading
// it, taking the rows for the quick search, answering keystrokes, and the picker window filling
// its tree (offscreen), on a generated set of 20 000 codes (200 grouping codes of 99 codes each)
// in a private copy of the loaded database.
//
// Needs the test server: source the env file of scripts/dev-testdb.sh first.
//   bench_codes [--benchmark_filter=...]

#include "bench/support/LibpqBaseline.h"
#include "common/AdoQuery.h"
#include "common/OdbcBulk.h"
#include "codes/TOpenCodeTree.h"
#include "codes/gui/TfrmCodeTree.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>
#include <memory>

namespace {

const QString kTable = QStringLiteral("KZBENCH20K");
constexpr int kCodes = 20000;
QString g_connection;
QString g_database;

bool Exec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(g_connection));
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    return false;
}

// A code set of 'groups' grouping codes with 99 codes below each (100 codes per group).
bool MakeCodeSet(const QString &table, int groups)
{
    return Exec(QStringLiteral("CREATE TABLE ") + table
                + QStringLiteral(
                    " (CODE CHARACTER VARYING(8) NOT NULL, CODE_NAME CHARACTER VARYING(80),"
                    " CODE_ABR1 CHARACTER VARYING(60), CODE_ABR2 CHARACTER VARYING(60),"
                    " CODE_LEVEL DOUBLE PRECISION, CODE_LEAF CHARACTER VARYING(1),"
                    " SUP_CODE CHARACTER VARYING(8), ININO DOUBLE PRECISION,"
                    " CODE_ASSIST CHARACTER VARYING(10), INVALID CHARACTER VARYING(2),"
                    " CODE_ANAME CHARACTER VARYING(100), CODE_BSPELLING CHARACTER VARYING(50),"
                    " CODE_SPELLING CHARACTER VARYING(100), START_DATE CHARACTER VARYING(8),"
                    " STOP_DATE CHARACTER VARYING(8), PRIMARY KEY(CODE))"))
           // Grouping codes G001..G200, then 99 codes below each: G001001..G200099.
           && Exec(QStringLiteral("INSERT INTO ") + table
                   + QStringLiteral(" (CODE, CODE_NAME, CODE_ABR2, CODE_LEVEL, CODE_LEAF, SUP_CODE,"
                                    " ININO, INVALID, CODE_SPELLING)"
                                    " SELECT 'G' || LPAD(g::text, 3, '0'), '第' || g::text || '类单位',"
                                    " '第' || g::text || '类单位', 1, '0', '', g * 100, '1', 'D' || g::text || 'LDW'"
                                    " FROM generate_series(1, %1) g").arg(groups))
           && Exec(QStringLiteral("INSERT INTO ") + table
                   + QStringLiteral(" (CODE, CODE_NAME, CODE_ABR2, CODE_LEVEL, CODE_LEAF, SUP_CODE,"
                                    " ININO, INVALID, CODE_SPELLING)"
                                    " SELECT 'G' || LPAD(g::text, 3, '0') || LPAD(c::text, 3, '0'),"
                                    " '青石县' || g::text || '号单位第' || c::text || '支部',"
                                    " '单位' || g::text || '支部' || c::text, 2, '1', 'G' || LPAD(g::text, 3, '0'),"
                                    " g * 100 + c, '1', UPPER(SUBSTR(MD5((g * 1000 + c)::text), 1, 6))"
                                    " FROM generate_series(1, %1) g, generate_series(1, 99) c").arg(groups));
}

QString CodeSetTable(int codes)
{
    return codes == kCodes ? kTable : QStringLiteral("KZBENCH%1").arg(codes);
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Fn>
double TimeMs(Fn fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time this process spent (the server's work is not in it): on a busy machine the
// elapsed times mostly measure waiting, this one what the client itself does.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <typename Fn>
double TimeMs(Fn fn, std::vector<double> &cpu)
{
    const double start = ProcessCpuMs();
    const double elapsed = TimeMs(fn);
    cpu.push_back(ProcessCpuMs() - start);
    return elapsed;
}

// Opening a code set (both queries and the tree, as the picker does) beside the libpq fetch of
// the same code rows, at three sizes: the ratio is our time over libpq's (goal: at most 2), the
// peak the resident size the opening added. The runs alternate (libpq, opening, the parts of
// the opening) so that a busy machine weighs on all of them alike; each figure is the median.
// driver_ms is psqlODBC alone: the statement run and its rows received into the driver, read_ms
// that and the rows read out in blocks as texts, the rest of open_ms the table check, the
// frequently used codes, the transaction and the tree. open_cpu_ms and libpq_cpu_ms are the
// client's own processor time of the two (medians), cpu_ratio their ratio.
void BM_OpenCodeSetVsLibpq(benchmark::State &state)
{
    const int codes = int(state.range(0));
    const QString table = CodeSetTable(codes);
    PGconn *pg = LibpqBaseline::connect(g_database);
    const QString sql = QStringLiteral("SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF FROM ")
        + table + QStringLiteral(" WHERE (INVALID = '1') ORDER BY ININO");
    const QSqlDatabase db = QSqlDatabase::database(g_connection);
    constexpr int kRounds = 9;
    std::vector<double> ours, libpq, driver, read, oursCpu, libpqCpu;
    double peak = 0;
    int nodes = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            libpq.push_back(TimeMs([&] { benchmark::DoNotOptimize(LibpqBaseline::fetchAll(pg, sql)); }, libpqCpu));
            if (round == 0)
                LibpqBaseline::resetPeak();
            ours.push_back(TimeMs([&] {
                TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
                nodes = tree.GetCodeItem(table, QString()).Code().Count();
            }, oursCpu));
            if (round == 0)
                peak = LibpqBaseline::peakRssMb();
            driver.push_back(TimeMs([&] {
                OdbcBulk::BlockReader reader(db, sql, {});
                benchmark::DoNotOptimize(reader.usable());
            }));
            read.push_back(TimeMs([&] {
                OdbcBulk::BlockReader reader(db, sql, {});
                qint64 chars = 0;
                while (reader.next())
                    for (int r = 0; r < reader.rows(); ++r)
                        for (int c = 0; c < reader.columns(); ++c)
                            chars += reader.text(r, c).size();
                benchmark::DoNotOptimize(chars);
            }));
        }
    }
    state.counters["codes"] = nodes;
    state.counters["open_ms"] = Median(ours);
    state.counters["driver_ms"] = Median(driver);
    state.counters["read_ms"] = Median(read);
    state.counters["libpq_ms"] = Median(libpq);
    state.counters["ratio"] = Median(ours) / Median(libpq);
    // What any open through ODBC pays before it makes a node: the driver's run and the rows read
    // out as texts, against the same libpq fetch.
    state.counters["read_ratio"] = Median(read) / Median(libpq);
    state.counters["open_cpu_ms"] = Median(oursCpu);
    state.counters["libpq_cpu_ms"] = Median(libpqCpu);
    state.counters["cpu_ratio"] = Median(oursCpu) / Median(libpqCpu);
    state.counters["peak_MB"] = peak;
    PQfinish(pg);
}

void BM_OpenCodeSet(benchmark::State &state)
{
    int nodes = 0;
    for (auto _ : state) {
        TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
        nodes = tree.GetCodeItem(kTable, QString()).Code().Count();
    }
    state.counters["codes"] = nodes;
}

// The fetch alone (the query object reads every row through the ODBC driver), to tell the
// driver's share of opening from the tree's.
void BM_FetchCodeRowsOnly(benchmark::State &state)
{
    TAdoQuery query(g_connection);
    query.setSql(QStringLiteral(" SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF  FROM ")
                 + kTable + QStringLiteral(" WHERE INVALID = 1  ORDER BY ININO "));
    for (auto _ : state)
        query.open();
    state.counters["rows"] = query.recordCount();
}

// Building the tree from rows already fetched.
void BM_BuildTreeOnly(benchmark::State &state)
{
    TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
    TOpenCodeItem &item = tree.GetCodeItem(kTable, QString());
    for (auto _ : state)
        item.Code().Rebuild(item.CodeRows());
    state.counters["codes"] = item.Code().Count();
}

void BM_ReloadCodeSet(benchmark::State &state)
{
    TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
    tree.GetCodeItem(kTable, QString());
    for (auto _ : state)
        tree.GetCodeItem(kTable, QString(), TOpenCodeTree::kRefreshAll);
}

void BM_FirstKeystrokeTakesTheRows(benchmark::State &state)
{
    TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
    TOpenCodeItem &item = tree.GetCodeItem(kTable, QString());
    TCodeSearch search;
    for (auto _ : state) {
        search.Load(item.CodeRows(), item.Generation());
        search.SetText(QStringLiteral("单"));
    }
    state.counters["rows"] = search.RowCount();
}

// One keystroke from scratch (the slowest case: the whole set is searched).
void BM_Keystroke(benchmark::State &state, const QString &text)
{
    TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
    TCodeSearch &search = tree.GetCodeItem(kTable, QString()).Search();
    for (auto _ : state) {
        search.Clear();
        search.SetText(text);
    }
    state.counters["matches"] = search.ShownCount();
}

// Typing "单位12支部3" one character at a time.
void BM_TypingSession(benchmark::State &state)
{
    TOpenCodeTree tree(g_connection, [] { return TCodeTreeLogin{}; });
    TCodeSearch &search = tree.GetCodeItem(kTable, QString()).Search();
    const QString typed = QStringLiteral("单位12支部3");
    for (auto _ : state) {
        search.Clear();
        for (int i = 1; i <= typed.size(); ++i)
            search.SetText(typed.left(i));
    }
    state.counters["keystrokes"] = static_cast<double>(typed.size());
    state.counters["matches"] = search.ShownCount();
}

// The general client filter of the query object on the same rows, for comparison.
void BM_ClientFilterForComparison(benchmark::State &state)
{
    TAdoQuery query(g_connection);
    query.setSql(QStringLiteral(" SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF  FROM ")
                 + kTable + QStringLiteral(" WHERE INVALID = '1'  ORDER BY ININO "));
    query.open();
    query.setFilter(QStringLiteral(" CODE LIKE '%12%' or CODE_ABR2 like '%12%' or CODE_SPELLING LIKE '%12%'"));
    for (auto _ : state) {
        query.setFiltered(true);
        benchmark::DoNotOptimize(query.recordCount());
        query.setFiltered(false);
    }
}

// The nodes the picker's tree shows (made so far).
int PickerNodes(const TfrmCodeTree &form)
{
    const auto *tree = form.findChild<QTreeWidget *>();
    int nodes = 0;
    if (tree != nullptr) {
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it != nullptr; ++it)
            ++nodes;
    }
    return nodes;
}

// The picker window as a user meets it: made, prepared on the set and shown, until it has
// painted. With warm set to true the code set is already in the cache (the second opening of
// a run), so only the window's own work is measured; otherwise the set is loaded too.
void BM_PickerFillsItsTree(benchmark::State &state, bool warm)
{
    RecordingPrompter prompter;
    auto tree = std::make_unique<TOpenCodeTree>(g_connection, [] { return TCodeTreeLogin{}; });
    if (warm)
        tree->GetCodeItem(kTable, QString());
    int nodes = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            tree = std::make_unique<TOpenCodeTree>(g_connection, [] { return TCodeTreeLogin{}; });
            state.ResumeTiming();
        }
        auto form = std::make_unique<TfrmCodeTree>(nullptr, &prompter);
        form->SetCodeTree(tree.get());
        if (!form->Prepare(kTable, QString(), true, QString(), QString())) {
            state.SkipWithError("the picker could not open the code set");
            break;
        }
        form->show();
        QApplication::processEvents();
        // Closing the window is not part of filling it.
        state.PauseTiming();
        nodes = PickerNodes(*form);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test server (source the dev-testdb env file)\n");
        return 1;
    }
    auto scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("bench_codes"));
    if (!scratch->ok())
        return 1;
    g_connection = QStringLiteral("bench-codes");
    {
        QSqlDatabase db = TestDatabase::open(g_connection, scratch->name());
        if (!db.isOpen() || !MakeCodeSet(kTable, kCodes / 100) || !MakeCodeSet(CodeSetTable(5000), 50)
            || !MakeCodeSet(CodeSetTable(10000), 100))
            return 1;
        g_database = scratch->name();
    }
    benchmark::RegisterBenchmark("OpenCodeSetVsLibpq", BM_OpenCodeSetVsLibpq)
        ->Arg(5000)->Arg(10000)->Arg(kCodes)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenCodeSet/20000", BM_OpenCodeSet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FetchCodeRowsOnly/20000", BM_FetchCodeRowsOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BuildTreeOnly/20000", BM_BuildTreeOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReloadCodeSet/20000", BM_ReloadCodeSet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstKeystrokeTakesTheRows/20000", BM_FirstKeystrokeTakesTheRows)
        ->Unit(benchmark::kMillisecond);
    for (const QString &text : {QStringLiteral("g"), QStringLiteral("单位"), QStringLiteral("12"),
                                QStringLiteral("g123"), QStringLiteral("a3f"), QStringLiteral("没有")})
        benchmark::RegisterBenchmark(("Keystroke/" + text.toStdString()).c_str(), BM_Keystroke, text)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TypingSession/20000", BM_TypingSession)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClientFilterForComparison/20000", BM_ClientFilterForComparison)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PickerFillsItsTree/20000/cached", BM_PickerFillsItsTree, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PickerFillsItsTree/20000/loading", BM_PickerFillsItsTree, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QSqlDatabase::database(g_connection).close();
    QSqlDatabase::removeDatabase(g_connection);
    scratch.reset();
    return 0;
}
