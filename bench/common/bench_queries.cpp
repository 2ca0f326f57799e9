// The query object fetches whole results; these measure what that costs where it matters: the
// pinyin dictionary (the largest table a window opens whole), filtering the fetched rows on the
// client (the code picker's quick search), walking the fetched rows by field name and locating
// one, the pinyin initials of a name once the dictionary is
// in memory, and one operation-log row.
//
// Needs the test server: source the env file of scripts/dev-testdb.sh first.
//   bench_queries [--benchmark_filter=...]

#include "common/AdoQuery.h"
#include "common/QueryHelpers.h"
#include "common/uLogInsert.h"
#include "common/Session.h"
#include "common/uPublic.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>

namespace {

// Opens the shared connection on first use and hands back its state on later calls; a connection
// that was added but failed to open is not tried again, so every later benchmark is skipped. Port,
// password and database come from the test environment, with TARNBROOK as the default database.
bool connectShared()
{
    if (QSqlDatabase::contains(QLatin1String(kSharedConnectionName)))
        return SharedConnection().isOpen();
    TDatabaseConfig config;
    config.Provider = QStringLiteral("MSDASQL.1");
    config.Driver = QStringLiteral("{KingbaseES 6 ODBC driver}");
    config.ServerName = QStringLiteral("127.0.0.1");
    config.Port = qEnvironmentVariable("MARROWFIELD_TEST_PGPORT");
    config.Password = qEnvironmentVariable("MARROWFIELD_TEST_PGPASSWORD");
    config.LogId = QStringLiteral("ADMIN");
    config.Database = qEnvironmentVariable("MARROWFIELD_TEST_DATABASE", QStringLiteral("TARNBROOK"));
    // The session's current database is set to the same name before the connection exists, so code
    // run under the benchmarks sees the database it is connected to.
    Session().CurrentDatabase = config.Database;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"),
                                                QLatin1String(kSharedConnectionName));
    db.setDatabaseName(ConnectionString(config));
    return db.open();
}

void BM_OpenQueryDictionary(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server (source the dev-testdb env file)");
    // Every iteration runs the whole fetch again, so one iteration costs one complete read of the
    // dictionary table; 'rows' is the count from the last fetch.
    TAdoQuery query = TAdoQuery::onSharedConnection();
    int rows = 0;
    for (auto _ : state)
        rows = OpenQuery(query, QStringLiteral("SELECT * FROM T_DICT_HZ"));
    state.counters["rows"] = rows;
}

void BM_ClientFilter(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server");
    TAdoQuery query = TAdoQuery::onSharedConnection();
    // The rows are fetched once, outside the loop, so only the client-side filter is timed.
    OpenQuery(query, QStringLiteral("SELECT * FROM T_DICT_HZ"));
    query.setFilter(QStringLiteral("HZPY LIKE '%ANG%' or HZ like '%党%'"));
    int visible = 0;
    for (auto _ : state) {
        // The filter is turned on and off within each iteration, so each iteration times applying
        // it and removing it. After the loop the filter is off, which makes 'rows' the full count
        // and 'visible' the matching count.
        query.setFiltered(true);
        visible = query.recordCount();
        query.setFiltered(false);
    }
    state.counters["rows"] = query.recordCount();
    state.counters["visible"] = visible;
}

void BM_WalkRowsByName(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server");
    TAdoQuery query = TAdoQuery::onSharedConnection();
    OpenQuery(query, QStringLiteral("SELECT * FROM T_DICT_HZ"));
    for (auto _ : state) {
        // The field lengths are summed so that reading each row's values cannot be optimised away.
        qint64 letters = 0;
        for (query.first(); !query.eof(); query.next())
            letters += query.value(QStringLiteral("HZPY")).toString().size()
                       + query.value(QStringLiteral("hz")).toString().size();
        benchmark::DoNotOptimize(letters);
    }
    state.counters["rows"] = query.recordCount();
}

void BM_LocateRow(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server");
    TAdoQuery query = TAdoQuery::onSharedConnection();
    OpenQuery(query, QStringLiteral("SELECT * FROM T_DICT_HZ"));
    // The target is the HZ value of the last fetched row, so the row being sought lies at the end
    // of the result.
    query.last();
    const QVariant wanted = query.value(QStringLiteral("HZ"));
    for (auto _ : state) {
        if (!query.locate(QStringLiteral("HZ"), wanted))
            state.SkipWithError("the last row was not found");
    }
    state.counters["rows"] = query.recordCount();
}

void BM_PinyinInitials(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server");
    TAdoQuery dictionary = TAdoQuery::onSharedConnection();
    const QString name = QStringLiteral("中共青石县城关镇东街社区联合党支部第一党小组");
    PinyinInitials(dictionary, name); // fetches the dictionary and builds its index once
    // Only lookups in the dictionary already held in memory are timed here.
    for (auto _ : state)
        benchmark::DoNotOptimize(PinyinInitials(dictionary, name));
}

void BM_WriteOperation(benchmark::State &state)
{
    if (!connectShared())
        return state.SkipWithError("no test server");
    QSqlDatabase db = SharedConnection();
    // Each iteration inserts one log row inside this open transaction.
    db.transaction(); // the rows go again at the end
    TLogMuti log{QLatin1String(kSharedConnectionName)};
    log.SetUser(QStringLiteral("admin"));
    for (auto _ : state)
        log.Writer().WriteOperation(QStringLiteral("数据库管理"), QStringLiteral("信息整理"),
                                    QStringLiteral("数据库"), 0);
    // Rolling back removes every row written by the loop, so repeated runs leave the log table as
    // it was.
    db.rollback();
}

} // namespace

BENCHMARK(BM_OpenQueryDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRowsByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinInitials)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteOperation)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The application object is created before any benchmark runs, because connectShared adds and
    // opens the ODBC connection lazily inside the first benchmark that needs it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
