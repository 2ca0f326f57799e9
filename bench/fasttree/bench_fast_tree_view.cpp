// How long the keyed tree view takes to show a large set: every node at once (what the windows
// ask for) against the top levels only, and selecting a deep entry that has no node yet.
#include "common/gui/TFastTreeView.h"

#include <QApplication>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

// A tree of the given fan-out: "1", "1.1", "1.1.1", ... down to depth levels.
void Fill(TFastTreeView &view, int fanOut, int depth)
{
    QList<QString> level{QString()};
    for (int d = 0; d < depth; ++d) {
        QList<QString> next;
        for (const QString &parent : level)
            for (int i = 1; i <= fanOut; ++i) {
                const QString id = parent.isEmpty() ? QString::number(i)
                                                    : parent + QLatin1Char('.') + QString::number(i);
                view.AddItem(id, parent, id);
                next.append(id);
            }
        level = next;
    }
}

void BuildToDepth(benchmark::State &state)
{
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TFastTreeView>();
        Fill(*view, 10, 4); // 11 110 entries
        state.ResumeTiming();
        view->Build(depth);
        benchmark::DoNotOptimize(view->topLevelItemCount());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildToDepth)->Arg(0)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond);

void SelectDeepEntry(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TFastTreeView>();
        Fill(*view, 10, 4);
        view->Build(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(view->SelectById(QStringLiteral("7.3.9.5")));
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SelectDeepEntry)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
