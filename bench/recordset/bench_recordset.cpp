// Writing and reading the record-set file of a large member table: 60 columns of the kinds a
// business table has (codes, names, dates, numbers, a few NULLs), rows as the argument; and
// what the receiving side does with the rows once read: filter them, walk them reading values
// by name, and locate one.
//
// Reading and writing run beside pugixml on the same file in the same run (a bare parse of the
// bytes, and a save of the parsed document), at three sizes; the table printed at the end gives
// the speeds, our speed as a share of pugixml's, and the peak resident memory of each run above
// what the process held before it (the counter peak_MB; VmHWM, reset before each run).
//
//   bench_recordset [--benchmark_filter=...]     build it in a release configuration
#include "packages/format/recordset/RecordSet.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QDateTime>
#include <QFile>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The process's resident memory now and at its peak since the last reset, in MiB.
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts measuring a run's peak: the peak so far is set back to what is resident now.
double resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusMb("VmRSS:");
}

void reportPeak(benchmark::State &state, double residentBefore)
{
    state.counters["peak_MB"] = statusMb("VmHWM:") - residentBefore;
}

struct Table
{
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
};

Table memberTable(int rowCount)
{
    Table table;
    for (int c = 0; c < 60; ++c) {
        const QString name = QStringLiteral("A01%1").arg(c, 2, 10, QLatin1Char('0'));
        switch (c % 4) {
        case 0: table.fields << RecordSetField::make(name, FieldType::VarWChar, 100); break;
        case 1: table.fields << RecordSetField::make(name, FieldType::DBTimeStamp); break;
        case 2: table.fields << RecordSetField::make(name, FieldType::Numeric); break;
        default: table.fields << RecordSetField::make(name, FieldType::Integer); break;
        }
    }
    const QDateTime when(QDate(2013, 3, 1), QTime(8, 30), Qt::UTC);
    for (int r = 0; r < rowCount; ++r) {
        QList<QVariant> row;
        for (int c = 0; c < 60; ++c) {
            if ((r + c) % 7 == 0) {
                row << QVariant();
                continue;
            }
            switch (c % 4) {
            case 0: row << QStringLiteral("第%1党支部 <成员> %2").arg(r).arg(c); break;
            case 1: row << when.addSecs(r * 60 + c); break;
            case 2: row << QStringLiteral("%1.25").arg(r * c); break;
            default: row << r * 100 + c; break;
            }
        }
        table.rows << row;
    }
    return table;
}

void BM_WriteRecordSet(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    const double before = resetPeak();
    for (auto _ : state) {
        const QByteArray out = RecordSetXml::toBytes(table.fields, table.rows);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    reportPeak(state, before);
    state.SetBytesProcessed(bytes);
}

void BM_ReadRecordSet(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    const QByteArray file = RecordSetXml::toBytes(table.fields, table.rows);
    const double before = resetPeak();
    for (auto _ : state) {
        QList<RecordSetField> fields;
        QList<QList<QVariant>> rows;
        QString error;
        if (!RecordSetXml::read(file, fields, rows, &error))
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(rows.size());
    }
    reportPeak(state, before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
}

// The baseline of reading: pugixml's parse of the same bytes into its document, no more.
void BM_PugixmlParse(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    const QByteArray file = RecordSetXml::toBytes(table.fields, table.rows);
    const double before = resetPeak();
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_buffer(file.constData(), static_cast<size_t>(file.size())))
            state.SkipWithError("pugixml did not parse the file");
        benchmark::DoNotOptimize(document.first_child());
    }
    reportPeak(state, before);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
}

struct BufferWriter : pugi::xml_writer
{
    std::string bytes;
    void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), size); }
};

// The baseline of writing: pugixml's save of the parsed file into memory.
void BM_PugixmlSave(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    const QByteArray file = RecordSetXml::toBytes(table.fields, table.rows);
    pugi::xml_document document;
    if (!document.load_buffer(file.constData(), static_cast<size_t>(file.size())))
        state.SkipWithError("pugixml did not parse the file");
    qint64 bytes = 0;
    const double before = resetPeak();
    for (auto _ : state) {
        BufferWriter out;
        document.save(out, "\t", pugi::format_default | pugi::format_no_declaration);
        bytes += static_cast<qint64>(out.bytes.size());
        benchmark::DoNotOptimize(out.bytes.data());
    }
    reportPeak(state, before);
    state.SetBytesProcessed(bytes);
}

RecordSet memberSet(int rowCount)
{
    const Table table = memberTable(rowCount);
    RecordSet rs;
    rs.setFields(table.fields);
    for (const QList<QVariant> &row : table.rows)
        rs.appendRow(row);
    return rs;
}

// A text LIKE, a timestamp compared as text and a number, as a quick search would combine them.
void BM_FilterRecordSet(benchmark::State &state)
{
    RecordSet rs = memberSet(static_cast<int>(state.range(0)));
    const QString filter = QStringLiteral(
        "A0100 LIKE '%9%' OR (A0101 >= '2013-03-02 00:00:00' AND A0103 > 5000)");
    int seen = 0;
    for (auto _ : state) {
        if (!rs.setFilter(filter))
            state.SkipWithError("the filter did not parse");
        seen = rs.rowCount();
        rs.setFilter(QString());
    }
    state.counters["seen"] = seen;
}

void BM_WalkRecordSetByName(benchmark::State &state)
{
    RecordSet rs = memberSet(static_cast<int>(state.range(0)));
    const QList<QString> names = {QStringLiteral("A0100"), QStringLiteral("a0101"),
                                  QStringLiteral("A0102"), QStringLiteral("A0159")};
    for (auto _ : state) {
        qint64 nonNull = 0;
        for (rs.first(); !rs.eof(); rs.next()) {
            for (const QString &name : names)
                nonNull += rs.value(name).isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(nonNull);
    }
}

void BM_LocateRecordSet(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    RecordSet rs = memberSet(rows);
    const QString wanted = QStringLiteral("第%1党支部 <成员> 4").arg(rows - 1);
    for (auto _ : state) {
        if (!rs.locate(QStringLiteral("A0104"), wanted))
            state.SkipWithError("the last row was not found");
    }
}

// Keeps the speeds of the runs beside pugixml while the console shows the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto speed = run.counters.find("bytes_per_second");
            const auto peak = run.counters.find("peak_MB");
            if (speed != run.counters.end())
                m_results[run.benchmark_name()] = {speed->second.value / (1024.0 * 1024.0),
                                                   peak != run.counters.end() ? peak->second.value : 0.0};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%-8s %-6s %12s %10s %12s %10s %7s\n", "rows", "", "ours MiB/s", "peak MiB",
                    "pugi MiB/s", "peak MiB", "ratio");
        for (const int rows : Sizes) {
            line(rows, "read", "BM_ReadRecordSet", "BM_PugixmlParse");
            line(rows, "write", "BM_WriteRecordSet", "BM_PugixmlSave");
        }
    }

    static constexpr int Sizes[] = {2000, 10000, 40000};

private:
    struct Result
    {
        double mibPerSecond;
        double peakMb;
    };

    void line(int rows, const char *what, const char *ours, const char *baseline) const
    {
        const auto name = [&](const char *benchmark) {
            return std::string(benchmark) + "/" + std::to_string(rows);
        };
        const auto a = m_results.find(name(ours));
        const auto b = m_results.find(name(baseline));
        if (a == m_results.end() || b == m_results.end() || b->second.mibPerSecond <= 0)
            return;
        std::printf("%-8d %-6s %12.1f %10.1f %12.1f %10.1f %7.2f\n", rows, what, a->second.mibPerSecond,
                    a->second.peakMb, b->second.mibPerSecond, b->second.peakMb,
                    a->second.mibPerSecond / b->second.mibPerSecond);
    }

    std::map<std::string, Result> m_results;
};

} // namespace

BENCHMARK(BM_FilterRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRecordSetByName)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (const int rows : RatioReporter::Sizes) {
        using Run = void (*)(benchmark::State &);
        const std::pair<const char *, Run> runs[] = {{"BM_PugixmlParse", BM_PugixmlParse},
                                                     {"BM_ReadRecordSet", BM_ReadRecordSet},
                                                     {"BM_PugixmlSave", BM_PugixmlSave},
                                                     {"BM_WriteRecordSet", BM_WriteRecordSet}};
        for (const auto &[name, run] : runs) {
            benchmark::RegisterBenchmark(name, run)->Arg(rows)->Unit(benchmark::kMillisecond);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
