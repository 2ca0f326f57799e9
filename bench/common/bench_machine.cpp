// The machine and folder functions that callers may run in loops: a process lookup walks all of
// /proc, a registry read parses the whole file, and a backup copies the photo folder file by
// file. The counter 'processes' gives the size of the process table the lookup walked.
//
//   bench_machine [--benchmark_filter=...]      (MARROWFIELD_BENCH_FILES changes the tree size)

#include "common/DirectoryFile.h"
#include "common/MD5_2.h"
#include "common/MachineFunctions.h"
#include "common/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ProcessExists(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessExists(QStringLiteral("no-such-program-of-marrowfield")));
    state.counters["processes"] = double(QDir(QStringLiteral("/proc"))
                                             .entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)
                                             .size());
}

void BM_RegistryRead(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray text = "Windows Registry Editor Version 5.00\r\n";
    // A file of the size an installation with a few products writes.
    for (int k = 0; k < state.range(0); ++k)
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor" + QByteArray::number(k)
            + "]\r\n\"home\"=\"/opt/vendor\"\r\n\"path\"=hex(2):25,00,48,00,00,00\r\n";
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\r\n\"home\"=\"/usr\"\r\n";
    QFile file(dir.filePath(QStringLiteral("r.reg")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        state.SkipWithError("cannot write the registry file");
    file.close();
    qputenv("MARROWFIELD_REGISTRY", QFile::encodeName(file.fileName()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRegistryString64(QStringLiteral("HKLM"),
                                                      QStringLiteral("SOFTWARE\\basesoft\\KingbaseES\\6.1"),
                                                      QStringLiteral("home")));
    state.SetBytesProcessed(state.iterations() * text.size());
}

// A photo folder: organisation folders with small pictures.
void BM_CopyFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    const int files = qEnvironmentVariableIntValue("MARROWFIELD_BENCH_FILES") > 0
        ? qEnvironmentVariableIntValue("MARROWFIELD_BENCH_FILES")
        : 2000;
    const QByteArray picture(20 * 1024, 'p');
    for (int i = 0; i < files; ++i) {
        const QString folder = dir.filePath(QStringLiteral("photo/001/%1").arg(i % 50, 3, 10, QLatin1Char('0')));
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/%1.jpg").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(picture) != picture.size())
            state.SkipWithError("cannot write the tree");
    }
    const QString target = dir.filePath(QStringLiteral("copy"));
    for (auto _ : state) {
        if (!TDirectoryFile::CopyFolder(dir.filePath(QStringLiteral("photo")), target))
            state.SkipWithError("copy failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.SetBytesProcessed(state.iterations() * files * picture.size());
}

void BM_DigestText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TMd5Digest::DigestText(QStringLiteral("管理员的密码123")));
}

BENCHMARK(BM_ProcessExists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryRead)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DigestText);

} // namespace

BENCHMARK_MAIN();
