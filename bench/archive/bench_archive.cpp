// Packing and unpacking a package of about 200 MB. The archive code streams in fixed blocks, so
// its memory must not grow with the package: the counter peak_rss_MB (the process's peak
// resident size, from getrusage) shows it next to the package size.
//
//   bench_archive [--benchmark_filter=...]      (MARROWFIELD_BENCH_MB changes the size)

#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>

namespace {

constexpr qint64 kFileSize = 5 * 1024 * 1024;

qint64 packageBytes()
{
    const qint64 mb = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_MB");
    return (mb > 0 ? mb : 200) * 1024 * 1024;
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
        }
        folder = root;
        archive = dir.filePath(QStringLiteral("package.sue"));
    }

    QTemporaryDir dir;
    QString folder;
    QString archive;
};

Package &package()
{
    static Package instance;
    return instance;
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
    state.SetBytesProcessed(state.iterations() * packageBytes());
    state.counters["archive_MB"] = double(QFileInfo(p.archive).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssMb();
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
    state.SetBytesProcessed(state.iterations() * packageBytes());
    state.counters["peak_rss_MB"] = peakRssMb();
}

// Packing first: unpacking reads its archive.
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
