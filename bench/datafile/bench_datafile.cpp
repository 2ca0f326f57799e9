// Writing and reading one organisation's data file of many rows, each beside its baseline on the
// same rows in the same run: writing beside `COPY (same SELECT) TO STDOUT`, reading beside
// `COPY … FROM STDIN` of the same rows, and receiving (reading the file and inserting its rows
// with the bulk insert) beside the same COPY FROM. Three sizes show how the cost grows; each
// line prints both times, the ratio (baseline time / our time: 1 means as fast as the server's
// own copy) and the peak resident size of that step alone (VmHWM, reset before each step); the
// receive also prints the time spent in the bulk insert alone (insert_ms) and its ratio. The
// write also prints the driver's own share (driver_ms: the rows read through ODBC into bound
// buffers, nothing written) and the best ratio a writer through ODBC could reach (floor_ratio).
//
// Needs the test server: source the env file of scripts/dev-testdb.sh first.
//   bench_datafile [--benchmark_filter=...]    (MARROWFIELD_BENCH_ROWS: the largest row count)

#include "bench/support/LibpqBaseline.h"
#include "common/OdbcBulk.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kConnection = QStringLiteral("bench-datafile");
QString g_database;
// The time the last receive spent inside the bulk insert, to tell the writing from the reading.
double g_insertMs = 0;

int largestRowCount()
{
    const int rows = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_ROWS");
    return rows > 0 ? rows : 100000;
}

// Twenty-one columns of member-like rows: codes, Chinese names, dates, numbers, NULLs.
QString memberRows(int rows)
{
    QString columns;
    for (int i = 0; i < 4; ++i)
        columns += QStringLiteral(", 'A' || n::text AS c%1a, '张三丰李四' || n::text AS c%1b, DATE '2000-01-01' + n %% 9000 AS c%1c,"
                                  " n * 7 AS c%1d, CASE WHEN n %% 3 = 0 THEN NULL ELSE '备注<&>' END AS c%1e")
                       .arg(i);
    return QStringLiteral("SELECT n") + columns.replace(QStringLiteral("%%"), QStringLiteral("%"))
        + QStringLiteral(" FROM generate_series(1, %1) AS n").arg(rows);
}

bool writeOrg(const QString &folder, int rows)
{
    TQryXml xml(true);
    xml.SetPath(folder + QStringLiteral("/"), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    xml.AddOrg(QStringLiteral("001"), QStringLiteral("中共测试委员会"));
    QSqlQuery query(QSqlDatabase::database(kConnection));
    query.setForwardOnly(true);
    if (!query.exec(memberRows(rows)) || !xml.AddStructure(QStringLiteral("A01"), query)
        || !xml.AddTable(QStringLiteral("A01"), query) || !xml.SaveOrg(QStringLiteral("data.xml"))
        || !xml.SaveInfo()) {
        std::fprintf(stderr, "writing failed: %s %s\n", qPrintable(query.lastError().text()),
                     qPrintable(xml.ErrorText()));
        return false;
    }
    return true;
}

// Walks every value of the file.
qint64 readOrg(const QString &folder)
{
    TQryXml xml(false);
    if (!xml.Open(folder))
        return -1;
    xml.SetOrgIndex(0);
    xml.OpenOrg(QStringLiteral("data.xml"));
    xml.OpenTable(QStringLiteral("A01"));
    qint64 chars = 0;
    for (xml.First(); !xml.Eof(); xml.Next())
        for (int i = 0; i < xml.FieldCount(); ++i)
            chars += xml.Fields(i)->AsString().size();
    return chars;
}

// The receive path: every row of the file into the table, 2 000 rows per call.
bool receiveOrg(const QString &folder, const QString &table)
{
    TQryXml xml(false);
    if (!xml.Open(folder))
        return false;
    xml.SetOrgIndex(0);
    xml.OpenOrg(QStringLiteral("data.xml"));
    xml.OpenTable(QStringLiteral("A01"));
    QStringList columns;
    for (int i = 0; i < xml.FieldCount(); ++i)
        columns.append(xml.Fields(i)->Name());
    QList<QStringList> block;
    QString error;
    const QSqlDatabase db = QSqlDatabase::database(kConnection);
    QElapsedTimer inserting;
    qint64 insertNs = 0;
    const auto insert = [&] {
        inserting.start();
        const bool ok = OdbcBulk::InsertRows(db, table, columns, block, &error);
        insertNs += inserting.nsecsElapsed();
        return ok;
    };
    for (xml.First(); !xml.Eof(); xml.Next()) {
        QStringList row;
        row.reserve(xml.FieldCount());
        for (int i = 0; i < xml.FieldCount(); ++i)
            row.append(xml.Fields(i)->AsString());
        block.append(row);
        if (block.size() == 2000) {
            if (!insert())
                break;
            block.clear();
        }
    }
    if (error.isEmpty())
        insert();
    g_insertMs = double(insertNs) / 1e6;
    if (!error.isEmpty())
        std::fprintf(stderr, "insert failed: %s\n", qPrintable(error));
    return error.isEmpty();
}

void report(benchmark::State &state, double ours, double baseline, double peak)
{
    state.counters["ours_ms"] = ours;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio"] = baseline / ours;
    state.counters["peak_MB"] = peak;
}

void BM_Write(benchmark::State &state)
{
    const int rows = int(state.range(0));
    PGconn *pg = LibpqBaseline::connect(g_database);
    QTemporaryDir dir;
    double ours = 0, copy = 0, peak = 0, driver = 0;
    for (auto _ : state) {
        copy = LibpqBaseline::medianMs(3, [&] { LibpqBaseline::copyOut(pg, memberRows(rows), nullptr); });
        // The same rows through the ODBC driver into the writer's bound buffers, and nothing
        // written: what any writer through ODBC pays before its first byte.
        driver = LibpqBaseline::medianMs(3, [&] {
            QSqlQuery query(QSqlDatabase::database(kConnection));
            query.setForwardOnly(true);
            query.exec(memberRows(rows));
            OdbcBulk::BlockReader reader(query);
            while (reader.next())
                benchmark::DoNotOptimize(reader.rows());
        });
        LibpqBaseline::resetPeak();
        ours = LibpqBaseline::medianMs(3, [&] { writeOrg(dir.path(), rows); });
        peak = LibpqBaseline::peakRssMb();
    }
    report(state, ours, copy, peak);
    state.counters["driver_ms"] = driver;
    state.counters["floor_ratio"] = copy / driver;
    state.counters["file_MB"] = double(QFileInfo(dir.filePath(QStringLiteral("001/data.xml"))).size()) / 1048576.0;
    PQfinish(pg);
}

void BM_Read(benchmark::State &state, bool receive)
{
    const int rows = int(state.range(0));
    PGconn *pg = LibpqBaseline::connect(g_database);
    QTemporaryDir dir;
    writeOrg(dir.path(), rows);
    QByteArray copyRows;
    LibpqBaseline::copyOut(pg, memberRows(rows), &copyRows);
    LibpqBaseline::exec(pg, QStringLiteral("CREATE TEMPORARY TABLE copy_in AS ") + memberRows(0));
    QSqlQuery query(QSqlDatabase::database(kConnection));
    query.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS bulk_in AS ") + memberRows(0));
    double ours = 0, copy = 0, peak = 0;
    for (auto _ : state) {
        copy = LibpqBaseline::medianMs(3, [&] {
            LibpqBaseline::exec(pg, QStringLiteral("TRUNCATE copy_in"));
            LibpqBaseline::copyIn(pg, QStringLiteral("copy_in"), copyRows);
        });
        LibpqBaseline::resetPeak();
        ours = LibpqBaseline::medianMs(3, [&] {
            if (receive) {
                query.exec(QStringLiteral("TRUNCATE bulk_in"));
                receiveOrg(dir.path(), QStringLiteral("bulk_in"));
            } else {
                benchmark::DoNotOptimize(readOrg(dir.path()));
            }
        });
        peak = LibpqBaseline::peakRssMb();
    }
    report(state, ours, copy, peak);
    if (receive) {
        // The bulk insert's share of the last receive, and COPY's time beside it alone.
        state.counters["insert_ms"] = g_insertMs;
        state.counters["insert_ratio"] = copy / g_insertMs;
    }
    state.counters["file_MB"] = double(QFileInfo(dir.filePath(QStringLiteral("001/data.xml"))).size()) / 1048576.0;
    query.exec(QStringLiteral("DROP TABLE bulk_in"));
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
    g_database = TestDatabase::sharedName();
    if (!TestDatabase::open(kConnection, g_database).isOpen())
        return 1;
    const int largest = largestRowCount();
    const std::vector<int64_t> sizes = {largest / 4, largest / 2, largest};
    const auto each = [&](benchmark::internal::Benchmark *b) {
        for (const int64_t rows : sizes)
            b->Arg(rows);
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    each(benchmark::RegisterBenchmark("WriteVsCopyTo", BM_Write));
    each(benchmark::RegisterBenchmark("ReadVsCopyFrom", BM_Read, false));
    each(benchmark::RegisterBenchmark("ReceiveVsCopyFrom", BM_Read, true));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QSqlDatabase::database(kConnection).close();
    return 0;
}
