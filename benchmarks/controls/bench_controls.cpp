// Run: QT_QPA_PLATFORM=offscreen <build>/benchmarks/controls/bench_controls
// (the program chooses the offscreen platform itself when none is set).
#include "amm.h"
#include "diagramm.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// One meter paint at the default size 190 x 145, with a value that changes as in polling.
void BM_MeterPaint(benchmark::State& state)
{
    TAnal meter;
    int v = 0;
    for (auto _ : state) {
        meter.setValue(v);          // an accepted change paints at once
        v = (v + 37) % 256;
    }
}
BENCHMARK(BM_MeterPaint)->Unit(benchmark::kMicrosecond);

struct Point { double x, y; };

// A chart the size of a recorder's panel, repainted with `segments` lines drawn from OnPainted
// as the recorders do: a Y-t curve over 0..10 s (1,500 segments fill the Y-t store) or an X-Y
// trace of 8,190 points wandering over 0..5 V.
void BM_ChartRepaint(benchmark::State& state)
{
    const int segments = static_cast<int>(state.range(0));
    const bool xy = segments > 1500;
    std::vector<Point> pts(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = double(i) / segments;
        pts[i] = xy ? Point{2.5 + 2.4 * std::sin(37 * t) * std::cos(3 * t), 2.5 + 2.4 * std::sin(29 * t)}
                    : Point{10 * t, 2.5 + 2.4 * std::sin(6.28 * 3 * t)};
    }
    TDiagramm chart;
    chart.resize(421, 330);
    chart.setXmax(xy ? 5 : 10);
    chart.setYmax(5);
    QObject::connect(&chart, &TDiagramm::OnPainted, &chart, [&pts](TDiagramm* d) {
        for (size_t i = 1; i < pts.size(); ++i)
            d->DrawLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
    });
    for (auto _ : state)
        chart.Paint();
    state.counters["segments"] = segments;
}
BENCHMARK(BM_ChartRepaint)->Arg(0)->Arg(1500)->Arg(8190)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
