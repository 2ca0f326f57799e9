// Packing and unpacking a package beside plain zlib at the same level (1) over the same bytes, in
// the same run, so that the ratios printed at the end say what the package format costs beyond
// the compression itself. Both sides read the same files and write through QSaveFile (written
// under a temporary name, synced, renamed); the package's unpacking reads the archive twice (once
// for the settings at its end, once for the files) and writes one file per entry.
//
// The archive code streams in fixed blocks, so its memory must not grow with the package: the
// counter peak_rss_MB (the process's peak resident size, from getrusage) shows it.
//
//   bench_archive [--package-mb=N] [--benchmark_filter=...]
//   The default package (128 MiB) runs in about a minute; --package-mb=1024 (or
//   MARROWFIELD_BENCH_MB=1024) measures a 1 GiB package.

#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr qint64 kFileSize = 5 * 1024 * 1024;
constexpr qint64 kDefaultMb = 128;
constexpr int kBlock = 65536;
qint64 g_packageMb = kDefaultMb;

qint64 packageBytes()
{
    return g_packageMb * 1024 * 1024;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A package-like tree: folders per organisation, each file half text (compresses well, like the
// XML data files) and half noise (does not, like the photos). Written block by block.
struct Package
{
    Package()
    {
        const QString root = dir.filePath(QStringLiteral("package"));
        const QByteArray text = QByteArray("<row A0000=\"0123456789\" A0101=\"张三\"/>\r\n").repeated(512);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        QByteArray noise(text.size(), '\0');
        for (qint64 written = 0, index = 0; written < packageBytes(); ++index) {
            const QString orgFolder = root + QStringLiteral("/%1/%2").arg(index / 8, 3, 10, QLatin1Char('0')).arg(index % 8);
            QDir().mkpath(orgFolder);
            QFile file(orgFolder + QStringLiteral("/data.xml"));
            if (!file.open(QIODevice::WriteOnly))
                return;
            for (qint64 size = 0; size < kFileSize; size += 2 * text.size()) {
                for (char &c : noise) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    c = char(state);
                }
                file.write(text);
                file.write(noise);
            }
            written += file.size();
            files << file.fileName();
            bytes += file.size();
        }
        folder = root;
        archive = dir.filePath(QStringLiteral("package.sue"));
        plain = dir.filePath(QStringLiteral("package.z"));
    }

    QTemporaryDir dir;
    QString folder;
    QString archive;
    QString plain;
    QStringList files;
    qint64 bytes = 0;
};

Package &package()
{
    static Package instance;
    return instance;
}

// Plain zlib, level 1: every file's bytes into one stream, written like the archive.
bool zlibCompress(const Package &p)
{
    QSaveFile out(p.plain);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK)
        return false;
    QByteArray in(kBlock, Qt::Uninitialized);
    QByteArray block(kBlock, Qt::Uninitialized);
    bool ok = true;
    const auto pump = [&](int flush) {
        do {
            zs.next_out = reinterpret_cast<Bytef *>(block.data());
            zs.avail_out = kBlock;
            deflate(&zs, flush);
            const qint64 produced = kBlock - qint64(zs.avail_out);
            ok = ok && out.write(block.constData(), produced) == produced;
        } while (zs.avail_out == 0);
    };
    for (const QString &name : p.files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (qint64 got; (got = file.read(in.data(), kBlock)) > 0;) {
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(got);
            pump(Z_NO_FLUSH);
        }
    }
    pump(Z_FINISH);
    deflateEnd(&zs);
    return ok && out.commit();
}

// Plain zlib back: the stream into one file.
bool zlibUncompress(const Package &p, const QString &target)
{
    QFile in(p.plain);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    QByteArray input(kBlock, Qt::Uninitialized);
    QByteArray block(kBlock, Qt::Uninitialized);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 got = in.read(input.data(), kBlock);
        if (got <= 0)
            break;
        zs.next_in = reinterpret_cast<Bytef *>(input.data());
        zs.avail_in = uInt(got);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(block.data());
            zs.avail_out = kBlock;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&zs);
                return false;
            }
            const qint64 produced = kBlock - qint64(zs.avail_out);
            if (out.write(block.constData(), produced) != produced) {
                inflateEnd(&zs);
                return false;
            }
        } while (zs.avail_out == 0);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END && out.commit();
}

void finish(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * package().bytes);
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_ZlibCompress(benchmark::State &state)
{
    Package &p = package();
    for (auto _ : state) {
        if (!zlibCompress(p))
            state.SkipWithError("zlib compressing failed");
    }
    state.counters["output_MB"] = double(QFileInfo(p.plain).size()) / (1024.0 * 1024.0);
    finish(state);
}

void BM_ZlibUncompress(benchmark::State &state)
{
    Package &p = package();
    const QString target = p.dir.filePath(QStringLiteral("plain.out"));
    for (auto _ : state) {
        if (!zlibUncompress(p, target))
            state.SkipWithError("zlib uncompressing failed");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    finish(state);
}

void BM_Pack(benchmark::State &state)
{
    Package &p = package();
    RecordingPrompter prompter;
    for (auto _ : state) {
        if (!TFileCompress(prompter).CompressFolder(p.folder, p.archive, 2, true,
                                                    QString::fromLatin1(kDefaultArchivePassword)))
            state.SkipWithError("packing failed");
    }
    state.counters["output_MB"] = double(QFileInfo(p.archive).size()) / (1024.0 * 1024.0);
    finish(state);
}

void BM_Unpack(benchmark::State &state)
{
    Package &p = package();
    RecordingPrompter prompter;
    const QString dest = p.dir.filePath(QStringLiteral("unpacked"));
    for (auto _ : state) {
        if (!UnpackArchive(p.archive, dest, QString::fromLatin1(kDefaultArchivePassword), prompter))
            state.SkipWithError("unpacking failed");
        state.PauseTiming();
        QDir(dest).removeRecursively();
        state.ResumeTiming();
    }
    finish(state);
}

// Keeps what the ratios need while the console shows the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only for a terminal, as the library's own reporter does.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            m_seconds[name.substr(0, name.find('/'))] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto output = run.counters.find("output_MB");
            if (output != run.counters.end())
                m_outputMb[name.substr(0, name.find('/'))] = output->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const double mb = double(package().bytes) / (1024.0 * 1024.0);
        std::printf("\nPackage %.0f MiB in %lld files:\n", mb, static_cast<long long>(package().files.size()));
        for (const char *name : {"BM_ZlibCompress", "BM_Pack", "BM_ZlibUncompress", "BM_Unpack"}) {
            const auto it = m_seconds.find(name);
            if (it != m_seconds.end())
                std::printf("  %-18s %8.3f s  %7.1f MiB/s\n", name, it->second, mb / it->second);
        }
        const auto ratio = [&](const char *label, const std::map<std::string, double> &values,
                               const char *top, const char *bottom) {
            if (values.count(top) != 0 && values.count(bottom) != 0 && values.at(bottom) > 0)
                std::printf("  %-40s %6.2f\n", label, values.at(top) / values.at(bottom));
        };
        ratio("pack time / zlib compress time", m_seconds, "BM_Pack", "BM_ZlibCompress");
        ratio("unpack time / zlib uncompress time", m_seconds, "BM_Unpack", "BM_ZlibUncompress");
        ratio("archive size / zlib output size", m_outputMb, "BM_Pack", "BM_ZlibCompress");
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_outputMb;
};

// Takes --package-mb=N off the command line before the benchmark library reads it.
void readPackageSize(int &argc, char **argv)
{
    const qint64 fromEnvironment = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_MB");
    if (fromEnvironment > 0)
        g_packageMb = fromEnvironment;
    constexpr char kFlag[] = "--package-mb=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
            const qint64 mb = QByteArray(argv[i] + sizeof kFlag - 1).toLongLong();
            if (mb > 0)
                g_packageMb = mb;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

} // namespace

int main(int argc, char **argv)
{
    readPackageSize(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Compressing first: each uncompressing reads what its side wrote.
    benchmark::RegisterBenchmark("BM_ZlibCompress", BM_ZlibCompress)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Pack", BM_Pack)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ZlibUncompress", BM_ZlibUncompress)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Unpack", BM_Unpack)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
