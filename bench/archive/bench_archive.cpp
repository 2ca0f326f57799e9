// Packing and unpacking a package beside plain zlib at level 1 over the same bytes, in the same
// run, at three sizes (a quarter, a half and the whole of --package-mb), so that the table at the
// end shows what the package format costs beyond the compression itself and that the cost grows
// in line with the package:
//   pack   against zlib level 1 deflating the same files into one stream;
//   unpack against zlib inflating the very archive it reads (the same compressed bytes) into
//          one file.
// Both sides write through the page cache the same way (plain files; QSaveFile for the deflate
// side as the packer uses it). The peak resident memory of each run (VmHWM, reset before it)
// shows that the archive code streams in fixed blocks whatever the package's size.
//
//   bench_archive [--package-mb=N] [--benchmark_filter=...]
//   The default (128 MiB: 32, 64 and 128 MiB) runs in about two minutes; --package-mb=1024 (or
//   MARROWFIELD_BENCH_MB=1024) measures 256 MiB, 512 MiB and 1 GiB.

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

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr qint64 kFileSize = 5 * 1024 * 1024;
constexpr qint64 kDefaultMb = 128;
constexpr int kBlock = 65536;
qint64 g_packageMb = kDefaultMb;
// The bytes of the package of each size (whole files, so a little more than the size asked).
std::map<qint64, qint64> g_bytes;

// The peak resident size since the last reset, from /proc/self/status (VmHWM, in kB).
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Lets the next peakRssMb() tell the peak of what runs from here on.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A package-like tree: folders per organisation, each file half text (compresses well, like the
// XML data files) and half noise (does not, like the photos). Written block by block.
struct Package
{
    explicit Package(qint64 mb)
    {
        const QString root = dir.filePath(QStringLiteral("package"));
        const QByteArray text = QByteArray("<row A0000=\"0123456789\" A0101=\"张三\"/>\r\n").repeated(512);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        QByteArray noise(text.size(), '\0');
        for (qint64 written = 0, index = 0; written < mb * 1024 * 1024; ++index) {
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
        g_bytes[mb] = bytes;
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

// One package per size, made when first asked for; the previous size's goes then, so that the
// disk holds one at a time.
Package &package(qint64 mb)
{
    static std::unique_ptr<Package> current;
    static qint64 currentMb = 0;
    if (!current || currentMb != mb) {
        current.reset();
        current = std::make_unique<Package>(mb);
        currentMb = mb;
    }
    return *current;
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

// Plain zlib inflate of a stream into one file, in blocks.
bool zlibInflate(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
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
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                inflateEnd(&zs);
                return false;
            }
            const qint64 produced = kBlock - qint64(zs.avail_out);
            if (out.write(block.constData(), produced) != produced) {
                inflateEnd(&zs);
                return false;
            }
        } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

void finish(benchmark::State &state, const Package &p)
{
    state.SetBytesProcessed(state.iterations() * p.bytes);
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_ZlibCompress(benchmark::State &state)
{
    Package &p = package(state.range(0));
    resetPeakRss();
    for (auto _ : state) {
        if (!zlibCompress(p))
            state.SkipWithError("zlib compressing failed");
    }
    finish(state, p);
}

void BM_Pack(benchmark::State &state)
{
    Package &p = package(state.range(0));
    RecordingPrompter prompter;
    resetPeakRss();
    for (auto _ : state) {
        if (!TFileCompress(prompter).CompressFolder(p.folder, p.archive, 2, true,
                                                    QString::fromLatin1(kDefaultArchivePassword)))
            state.SkipWithError("packing failed");
    }
    finish(state, p);
}

// The baseline of unpacking: inflating the archive the unpacking reads, byte for byte.
void BM_ZlibInflate(benchmark::State &state)
{
    Package &p = package(state.range(0));
    const QString target = p.dir.filePath(QStringLiteral("plain.out"));
    resetPeakRss();
    for (auto _ : state) {
        if (!zlibInflate(p.archive, target))
            state.SkipWithError("zlib inflating failed");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    finish(state, p);
}

void BM_Unpack(benchmark::State &state)
{
    Package &p = package(state.range(0));
    RecordingPrompter prompter;
    const QString dest = p.dir.filePath(QStringLiteral("unpacked"));
    resetPeakRss();
    for (auto _ : state) {
        if (!UnpackArchive(p.archive, dest, QString::fromLatin1(kDefaultArchivePassword), prompter))
            state.SkipWithError("unpacking failed");
        state.PauseTiming();
        QDir(dest).removeRecursively();
        state.ResumeTiming();
    }
    finish(state, p);
}

// Keeps what the table of ratios needs while the console shows the usual one.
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
            const std::string base = name.substr(0, name.find('/'));
            const qint64 mb = std::stoll(name.substr(name.find('/') + 1));
            Figures &f = m_figures[mb][base];
            f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto peak = run.counters.find("peak_rss_MB");
            if (peak != run.counters.end())
                f.peakMb = peak->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%9s | %-29s | %-29s | %5s | %-29s | %-29s | %5s\n", "package", "pack",
                    "zlib level 1 deflate", "ratio", "unpack", "zlib inflate, same bytes", "ratio");
        for (const auto &[mb, byName] : m_figures) {
            const auto cell = [&](const char *name) -> std::string {
                const auto it = byName.find(name);
                if (it == byName.end() || it->second.seconds <= 0)
                    return "-";
                char text[64];
                const double bytes = double(g_bytes.count(mb) != 0 ? g_bytes.at(mb) : mb << 20);
                std::snprintf(text, sizeof text, "%7.1f MiB/s, %5.1f MiB peak",
                              bytes / (1024.0 * 1024.0) / it->second.seconds, it->second.peakMb);
                return text;
            };
            const auto ratio = [&](const char *mine, const char *baseline) {
                const auto a = byName.find(mine);
                const auto b = byName.find(baseline);
                if (a == byName.end() || b == byName.end() || a->second.seconds <= 0)
                    return 0.0;
                return b->second.seconds / a->second.seconds;
            };
            std::printf("%6lld MiB | %-29s | %-29s | %4.2fx | %-29s | %-29s | %4.2fx\n",
                        static_cast<long long>(mb), cell("BM_Pack").c_str(),
                        cell("BM_ZlibCompress").c_str(), ratio("BM_Pack", "BM_ZlibCompress"),
                        cell("BM_Unpack").c_str(), cell("BM_ZlibInflate").c_str(),
                        ratio("BM_Unpack", "BM_ZlibInflate"));
        }
        std::printf("(ratio = speed against the baseline of the same row; goals: pack >= 0.9x, "
                    "unpack >= 0.8x, peak < 64 MiB; the same MiB/s in every row is linear cost)\n");
    }

private:
    struct Figures
    {
        double seconds = 0;
        double peakMb = 0;
    };
    std::map<qint64, std::map<std::string, Figures>> m_figures;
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
    // Size by size, compressing before uncompressing: each inflate reads what the packing wrote.
    for (const qint64 mb : {std::max<qint64>(1, g_packageMb / 4), std::max<qint64>(1, g_packageMb / 2), g_packageMb}) {
        for (const auto &[name, function] :
             std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>>{
                 {"BM_ZlibCompress", BM_ZlibCompress},
                 {"BM_Pack", BM_Pack},
                 {"BM_ZlibInflate", BM_ZlibInflate},
                 {"BM_Unpack", BM_Unpack}}) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(mb)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
