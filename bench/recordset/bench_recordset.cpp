// Writing and reading the record-set file of a large member table: 60 columns of the kinds a
// business table has (codes, names, dates, numbers, a few NULLs), rows as the argument; and
// what the receiving side does with the rows once read: filter them, walk them reading values
// by name, and locate one.
//
// Reading and writing run beside pugixml on the same file in the same run (a bare parse of the
// bytes, and a save of the parsed document), at three sizes; the table printed at the end gives
// the speeds, our speed as a share of pugixml's, and the peak resident memory of each step.
// "read" keeps every value's place in the file (RecordSetRows), as pugixml's document does;
// "read+cv" also converts every value to a QVariant, as the list-of-rows reading does.
//
// Both sides are measured alike, so that the ratio means the same at every size:
//   - speeds are taken in a steady state: one untimed run first, then at least a second of
//     runs, on CPU time (the machine is shared), with freed memory kept by the allocator. By
//     default glibc maps every block over 32 MiB afresh and returns it on free, so a step that
//     takes one large block (pugixml's copy of the file, its output string) paid for faulting
//     in fresh pages on every run at the largest size only, and at the smaller sizes not;
//   - both writers write into a sink that counts the bytes and keeps none: what is measured is
//     making the bytes, not growing a buffer for them;
//   - the peak resident memory of each step is taken beforehand, once per step, in a child
//     process with the allocator's usual settings: VmHWM above what the process held before.
//
//   bench_recordset [--benchmark_filter=...]     build it in a release configuration
#include "packages/format/recordset/RecordSet.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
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

// The table and its file at one size, made once for all the steps at that size.
struct Input
{
    int rowCount = 0;
    Table table;
    QByteArray file;
};

const Input &inputOf(int rowCount)
{
    static std::unique_ptr<Input> input;
    if (!input || input->rowCount != rowCount) {
        input.reset(); // the previous size's memory goes before the next one is made
        input = std::make_unique<Input>();
        input->rowCount = rowCount;
        input->table = memberTable(rowCount);
        input->file = RecordSetXml::toBytes(input->table.fields, input->table.rows);
    }
    return *input;
}

// Where both writers write: the bytes are counted, not kept.
class CountingDevice : public QIODevice
{
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        written += size;
        return size;
    }
};

struct CountingWriter : pugi::xml_writer
{
    qint64 written = 0;
    void write(const void *, size_t size) override { written += static_cast<qint64>(size); }
};

// One step at one size; `run` does the step once and gives the bytes it read or wrote.
using Step = qint64 (*)(const Input &input, pugi::xml_document &parsed);

qint64 writeOurs(const Input &input, pugi::xml_document &)
{
    CountingDevice sink;
    if (!RecordSetXml::write(input.table.fields, input.table.rows, sink, nullptr))
        return -1;
    return sink.written;
}

// Reading as pugixml parses: every value checked and its place kept, none converted.
qint64 readOurs(const Input &input, pugi::xml_document &)
{
    QList<RecordSetField> fields;
    RecordSetRows rows;
    QString error;
    if (!RecordSetXml::read(input.file, fields, rows, &error))
        return -1;
    benchmark::DoNotOptimize(rows.rowCount());
    return input.file.size();
}

// Reading and converting every value at once, as the list of rows of QVariants holds them:
// what a caller pays that looks at every value.
qint64 readOursConverted(const Input &input, pugi::xml_document &)
{
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString error;
    if (!RecordSetXml::read(input.file, fields, rows, &error))
        return -1;
    benchmark::DoNotOptimize(rows.size());
    return input.file.size();
}

// The baseline of reading: pugixml's parse of the same bytes into its document, no more.
qint64 parsePugixml(const Input &input, pugi::xml_document &)
{
    pugi::xml_document document;
    if (!document.load_buffer(input.file.constData(), static_cast<size_t>(input.file.size())))
        return -1;
    benchmark::DoNotOptimize(document.first_child());
    return input.file.size();
}

// The baseline of writing: pugixml's save of the parsed file.
qint64 savePugixml(const Input &input, pugi::xml_document &parsed)
{
    if (!parsed.first_child()
        && !parsed.load_buffer(input.file.constData(), static_cast<size_t>(input.file.size())))
        return -1;
    CountingWriter sink;
    parsed.save(sink, "\t", pugi::format_default | pugi::format_no_declaration);
    return sink.written;
}

struct StepInfo
{
    const char *name;
    Step step;
};

constexpr StepInfo Steps[] = {{"BM_PugixmlParse", parsePugixml},
                              {"BM_ReadRecordSet", readOurs},
                              {"BM_ReadRecordSetConverted", readOursConverted},
                              {"BM_PugixmlSave", savePugixml},
                              {"BM_WriteRecordSet", writeOurs}};

std::string runName(const char *step, int rows)
{
    return std::string(step) + "/" + std::to_string(rows);
}

// Peak resident memory of each step, taken in a child process per step so that what one step
// leaves to the allocator does not hide the next one's growth.
std::map<std::string, double> &peaks()
{
    static std::map<std::string, double> measured;
    return measured;
}

void measurePeak(const StepInfo &info, int rows)
{
    const Input &input = inputOf(rows);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        pugi::xml_document parsed;
        if (info.step == savePugixml)
            parsed.load_buffer(input.file.constData(), static_cast<size_t>(input.file.size()));
        const double before = resetPeak();
        const qint64 bytes = info.step(input, parsed);
        const double peak = bytes < 0 ? -1 : statusMb("VmHWM:") - before;
        (void)!write(pipeEnds[1], &peak, sizeof peak);
        _exit(0);
    }
    close(pipeEnds[1]);
    double peak = -1;
    if (child < 0 || read(pipeEnds[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
        peak = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    peaks()[runName(info.name, rows)] = peak;
}

void runStep(benchmark::State &state, Step step)
{
    const Input &input = inputOf(static_cast<int>(state.range(0)));
    pugi::xml_document parsed;
    if (step(input, parsed) < 0) // the untimed first run: memory and caches warm
        state.SkipWithError("the step failed");
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 done = step(input, parsed);
        if (done < 0) {
            state.SkipWithError("the step failed");
            break;
        }
        bytes += done;
    }
    state.SetBytesProcessed(bytes);
    state.counters["file_MB"] = static_cast<double>(input.file.size()) / (1024.0 * 1024.0);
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
            if (speed != run.counters.end())
                m_speeds[run.run_name.function_name + "/" + run.run_name.args] =
                    speed->second.value / (1024.0 * 1024.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%-8s %-7s %12s %10s %12s %10s %7s\n", "rows", "", "ours MiB/s", "peak MiB",
                    "pugi MiB/s", "peak MiB", "ratio");
        for (const int rows : Sizes) {
            line(rows, "read", "BM_ReadRecordSet", "BM_PugixmlParse");
            line(rows, "read+cv", "BM_ReadRecordSetConverted", "BM_PugixmlParse");
            line(rows, "write", "BM_WriteRecordSet", "BM_PugixmlSave");
        }
    }

    static constexpr int Sizes[] = {2000, 10000, 40000};

private:
    void line(int rows, const char *what, const char *ours, const char *baseline) const
    {
        const auto a = m_speeds.find(runName(ours, rows));
        const auto b = m_speeds.find(runName(baseline, rows));
        if (a == m_speeds.end() || b == m_speeds.end() || b->second <= 0)
            return;
        const auto peakOf = [&](const char *step) {
            const auto found = peaks().find(runName(step, rows));
            return found == peaks().end() ? -1.0 : found->second;
        };
        std::printf("%-8d %-7s %12.1f %10.1f %12.1f %10.1f %7.2f\n", rows, what, a->second, peakOf(ours),
                    b->second, peakOf(baseline), a->second / b->second);
    }

    std::map<std::string, double> m_speeds;
};

} // namespace

BENCHMARK(BM_FilterRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRecordSetByName)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Peaks first, with the allocator as every program has it.
    for (const int rows : RatioReporter::Sizes) {
        for (const StepInfo &info : Steps)
            measurePeak(info, rows);
    }
    // Then speeds in a steady state: freed memory stays with the allocator for the next run,
    // at every size alike (see the top of this file).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    for (const int rows : RatioReporter::Sizes) {
        for (const StepInfo &info : Steps) {
            const Step step = info.step;
            benchmark::RegisterBenchmark(info.name, [step](benchmark::State &state) { runStep(state, step); })
                ->Arg(rows)
                ->MinTime(1.0)
                ->Unit(benchmark::kMillisecond);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
