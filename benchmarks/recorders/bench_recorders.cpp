// Run: QT_QPA_PLATFORM=offscreen <build>/benchmarks/recorders/bench_recorders
// A full repaint of each recorder's chart with a full store, as a paint event runs it: axes, then
// every stored sample redrawn from OnPainted. And a mouse move over a full chart with its readout:
// the nearest sample found, the label's text built, the two small regions repainted.
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include "bitpage.h"
#include "chartoverlay.h"
#include "recordertables.h"
#include "session.h"
#include "stopwatch.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// Readings that keep changing: two slow cosines for A and B, a counter for the inputs.
struct Readings {
    int n = 0;
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) {
            const double phase = n * (ch == 1 ? 0.031 : 0.047);
            return int32_t(std::lround(127 + 120 * std::cos(phase)));
        };
        l.readInputs = [this] { return int32_t(n / 7 % 256); };
        l.writeOutputs = [](uint8_t) {};
        l.now = [] { return QDateTime::currentDateTime(); };
        return l;
    }
};

RecorderPage::Frame frame(QTimer* timer)
{
    RecorderPage::Frame f;
    f.timer = timer;
    f.ctrlHeld = [] { return false; };
    return f;
}

// Ticks a recorder until its store holds `count` counted samples.
void fill(Recorder* rec, Readings& r, int count, int stepMs)
{
    rec->setLink(r.link());
    rec->Click();
    while (rec->count() < count && rec->recording()) {
        g_tick += stepMs;
        ++r.n;
        rec->Tick();
    }
}

void report(benchmark::State& state, Recorder* rec)
{
    state.counters["stored"] = rec->count();
}

void BM_YtRepaint(benchmark::State& state)
{
    Session session;
    QTimer timer;
    YtPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    page.ytchannel->setCurrentIndex(ChAB);   // both curves
    page.Timeyt->setCurrentIndex(11);         // 20 minutes: 1500 samples
    Readings r;
    fill(page.ytRecorder(), r, 1500, 800);
    for (auto _ : state)
        page.ytDiagram->Paint();
    report(state, page.ytRecorder());
}
BENCHMARK(BM_YtRepaint)->Unit(benchmark::kMillisecond);

void BM_XyRepaint(benchmark::State& state)
{
    Session session;
    QTimer timer;
    XyPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    Readings r;
    fill(page.xyRecorder(), r, XyRecorder::XYLimit - 1, 10);
    for (auto _ : state)
        page.xyDiagram->Paint();
    report(state, page.xyRecorder());
}
BENCHMARK(BM_XyRepaint)->Unit(benchmark::kMillisecond);

void BM_BitRepaint(benchmark::State& state)
{
    Session session;
    QTimer timer;
    BitPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    page.ddtime->setCurrentIndex(11);
    Readings r;
    fill(page.bitRecorder(), r, 1500, 800);
    for (auto _ : state)
        page.ddDiagram->Paint();
    report(state, page.bitRecorder());
}
BENCHMARK(BM_BitRepaint)->Unit(benchmark::kMillisecond);

// Mouse moves across the plot of a shown page, each handled and painted as the event loop does.
// The counter chartPaints counts full paints of the chart during the moves (none expected).
void mouseMoves(benchmark::State& state, RecorderPage& page)
{
    page.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    TDiagramm* chart = page.chart();
    const QRect plot = chart->plotRect();
    const int paints = chart->paintCount();
    int step = 0;
    for (auto _ : state) {
        // Along a diagonal, so that the X-Y search meets points on its way.
        const int k = step++ % plot.width();
        const QPointF pos(plot.left() + k, plot.bottom() - k * plot.height() / plot.width());
        QMouseEvent move(QEvent::MouseMove, pos, chart->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        QCoreApplication::processEvents();
    }
    state.counters["chartPaints"] = chart->paintCount() - paints;
    state.counters["readout"] = page.overlay()->readoutIndex() >= 0;
}

void BM_YtMouseMove(benchmark::State& state)
{
    Session session;
    QTimer timer;
    YtPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    page.ytchannel->setCurrentIndex(ChAB);
    page.Timeyt->setCurrentIndex(11);
    Readings r;
    fill(page.ytRecorder(), r, 1500, 800);
    report(state, page.ytRecorder());
    mouseMoves(state, page);
}
BENCHMARK(BM_YtMouseMove)->Unit(benchmark::kMicrosecond);

void BM_XyMouseMove(benchmark::State& state)
{
    Session session;
    QTimer timer;
    XyPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    Readings r;
    fill(page.xyRecorder(), r, XyRecorder::XYLimit - 1, 10);
    report(state, page.xyRecorder());
    mouseMoves(state, page);
}
BENCHMARK(BM_XyMouseMove)->Unit(benchmark::kMicrosecond);

void BM_BitMouseMove(benchmark::State& state)
{
    Session session;
    QTimer timer;
    BitPage page(session, frame(&timer));
    page.Setup();
    page.ensureBuilt();  // as when its tab is shown
    page.resize(421, 380);
    page.ddtime->setCurrentIndex(11);
    Readings r;
    fill(page.bitRecorder(), r, 1500, 800);
    report(state, page.bitRecorder());
    mouseMoves(state, page);
}
BENCHMARK(BM_BitMouseMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetTickSource(fakeTick);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
