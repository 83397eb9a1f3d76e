// Cost of one polling tick of the I/O tab in simulation, with the meters repainted.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include "amm.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "session.h"

namespace {
// Each tick moves the clock by 37 ms, so the simulated inputs change and the meters repaint every tick.
uint32_t g_tick = 0;
uint32_t steppingTick() { return g_tick += 37; }
}  // namespace

static void BM_PollingTickSimulated(benchmark::State& state)
{
    Session session;
    QTimer timer;
    IoPanel::Frame frame;
    frame.timer2 = &timer;
    IoPanel panel(session, frame);
    panel.CreateMeters();
    panel.resize(433, 420);
    session.link().SetSimulationFactor(10.0);
    SetTickSource(steppingTick);
    int repaints = 0;
    for (auto _ : state) {
        const int before = panel.Anal1->paintCount() + panel.Anal2->paintCount();
        panel.Timer2Timer();
        repaints += panel.Anal1->paintCount() + panel.Anal2->paintCount() - before;
    }
    state.counters["meter_paints_per_tick"] =
        benchmark::Counter(double(repaints) / double(state.iterations()));
    SetTickSource(nullptr);
}
BENCHMARK(BM_PollingTickSimulated)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
