// Cost of drawing the projector view: the whole picture at 1920x1080 (a resize or an uncovered
// window) and the repaint after one poll, which draws only the parts that changed.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include "projectorpicture.h"

namespace {
// Values that change on every call, as the simulated inputs do from poll to poll.
ProjectorValues nextValues(int i)
{
    ProjectorValues v;
    v.a = i % 256;
    v.b = (i * 7) % 256;
    v.inputs = (i * 13) % 256;
    v.outputs = uint8_t(i / 16);
    v.mode = ConnectionState::Mode::Hardware;  // measured values, the common case in a lesson
    return v;
}
}  // namespace

// 1920x1080 device pixels, at window scaling 1 (argument 1) and 2 (argument 2, QT_SCALE_FACTOR=2:
// the view is 960x540 logical pixels and the characters are drawn at twice their size).
static void BM_FullRepaint1920x1080(benchmark::State& state)
{
    const int ratio = int(state.range(0));
    const QSize size(1920 / ratio, 1080 / ratio);
    const ProjectorLayout layout = LayoutProjector(size, ratio);
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    int i = 0;
    for (auto _ : state) {
        QPainter p(&image);
        PaintProjector(p, layout, nextValues(i++));
    }
}
BENCHMARK(BM_FullRepaint1920x1080)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

static void BM_RepaintAfterAPoll(benchmark::State& state)
{
    const QSize size(1920, 1080);
    const ProjectorLayout layout = LayoutProjector(size);
    QImage image(size, QImage::Format_RGB32);
    int i = 0;
    ProjectorValues before = nextValues(i);
    for (auto _ : state) {
        const ProjectorValues after = nextValues(++i);
        for (const QRect& r : ProjectorChangedAreas(layout, before, after)) {
            QPainter p(&image);
            p.setClipRect(r);
            PaintProjector(p, layout, after, r);
        }
        before = after;
    }
}
BENCHMARK(BM_RepaintAfterAPoll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
