// Writing and reading one organisation's data file of many rows. One organisation's rows are
// held in memory at a time, so the peak resident size (counter peak_rss_MB, from getrusage)
// grows with the largest organisation; the counter shows by how much next to the file size.
// Rows come from the test server (source the env file of scripts/dev-testdb.sh first).
//
//   bench_datafile [--benchmark_filter=...]     (MARROWFIELD_BENCH_ROWS changes the row count)

#include "packages/format/datafile/QryXml.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

int rowCount()
{
    const int rows = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_ROWS");
    return rows > 0 ? rows : 100000;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool connect()
{
    if (QSqlDatabase::contains(QStringLiteral("bench")))
        return QSqlDatabase::database(QStringLiteral("bench")).isOpen();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench"));
    db.setDatabaseName(QStringLiteral("DRIVER={KingbaseES 6 ODBC driver};Password=")
                       + qEnvironmentVariable("MARROWFIELD_TEST_PGPASSWORD")
                       + QStringLiteral(";UID=ADMIN;MaxVarcharSize=8000;DATABASE=TARNBROOK;"
                                        "SERVER=127.0.0.1;PORT=")
                       + qEnvironmentVariable("MARROWFIELD_TEST_PGPORT") + QStringLiteral(";"));
    return db.open();
}

// Twenty columns of member-like rows: codes, Chinese names, dates, numbers, NULLs.
QString memberRows()
{
    QString columns;
    for (int i = 0; i < 4; ++i)
        columns += QStringLiteral(", 'A' || n::text AS c%1a, '张三丰李四' || n::text AS c%1b, DATE '2000-01-01' + n %% 9000 AS c%1c,"
                                  " n * 7 AS c%1d, CASE WHEN n %% 3 = 0 THEN NULL ELSE '备注<&>' END AS c%1e")
                       .arg(i);
    return QStringLiteral("SELECT n") + columns.replace(QStringLiteral("%%"), QStringLiteral("%"))
        + QStringLiteral(" FROM generate_series(1, %1) AS n").arg(rowCount());
}

void writeOrg(const QString &folder)
{
    TQryXml xml(true);
    xml.SetPath(folder + QStringLiteral("/"), QString());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    xml.AddOrg(QStringLiteral("001"), QStringLiteral("中共测试委员会"));
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("bench")));
    query.setForwardOnly(true);
    if (!query.exec(memberRows()) || !xml.AddStructure(QStringLiteral("A01"), query)
        || !xml.AddTable(QStringLiteral("A01"), query) || !xml.SaveOrg(QStringLiteral("data.xml"))
        || !xml.SaveInfo())
        qFatal("writing failed: %s %s", qPrintable(query.lastError().text()),
               qPrintable(xml.ErrorText()));
}

void BM_WriteOrganisation(benchmark::State &state)
{
    if (!connect()) {
        state.SkipWithError("no test server (source the dev-testdb env file)");
        return;
    }
    QTemporaryDir dir;
    for (auto _ : state)
        writeOrg(dir.path());
    state.counters["rows"] = rowCount();
    state.counters["file_MB"] = double(QFileInfo(dir.filePath(QStringLiteral("001/data.xml"))).size()) / 1048576.0;
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_ReadOrganisation(benchmark::State &state)
{
    if (!connect()) {
        state.SkipWithError("no test server (source the dev-testdb env file)");
        return;
    }
    QTemporaryDir dir;
    writeOrg(dir.path());
    qint64 values = 0;
    for (auto _ : state) {
        TQryXml xml(false);
        if (!xml.Open(dir.path()))
            qFatal("%s", qPrintable(xml.ErrorText()));
        xml.SetOrgIndex(0);
        xml.OpenOrg(QStringLiteral("data.xml"));
        xml.OpenTable(QStringLiteral("A01"));
        for (xml.First(); !xml.Eof(); xml.Next())
            for (int i = 0; i < xml.FieldCount(); ++i)
                values += xml.Fields(i)->AsString().size();
    }
    benchmark::DoNotOptimize(values);
    state.counters["rows"] = rowCount();
    state.counters["peak_rss_MB"] = peakRssMb();
}

} // namespace

BENCHMARK(BM_WriteOrganisation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadOrganisation)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
