#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include "bitpage.h"
#include "chartoverlay.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// Readings from a list, one per read; the last one repeats.
struct Script {
    QList<int32_t> a, b, inputs;
    int na = 0, nb = 0, ni = 0;
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) { return ch == 1 ? a.value(std::min(na++, int(a.size()) - 1))
                                                           : b.value(std::min(nb++, int(b.size()) - 1)); };
        l.readInputs = [this] { return inputs.value(std::min(ni++, int(inputs.size()) - 1)); };
        l.writeOutputs = [](uint8_t) {};
        l.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        return l;
    }
};

RecorderPage::Frame frame(QTimer* timer)
{
    RecorderPage::Frame f;
    f.timer = timer;
    f.ctrlHeld = [] { return false; };
    f.rightShiftHeld = [] { return false; };
    return f;
}

QImage rgb(const QImage& i)
{
    return i.convertToFormat(QImage::Format_RGB32);
}

// What the chart shows on the screen, its children (the overlay) included.
QImage shown(QWidget* chart)
{
    return rgb(chart->grab().toImage());
}

// An image with the rate text's corner blanked: the last recording's rate, a label of its own
// beside the picture, stays there whatever the overlay does.
QImage besideRate(QImage image, const QLabel* rate)
{
    if (rate && rate->isVisible()) {
        QPainter p(&image);
        p.fillRect(rate->geometry(), Qt::black);
    }
    return image;
}
}  // namespace

// A Y-t page on the span "   1 Sekunde" (a sample every 20 ms, 6.8 pixels apart), recorded and
// stopped: sample i at i * 20 ms with A = 60 + 2i counts, B = 64.
struct YtFixture {
    Session session;  // simulation on the 5-V scale
    QTimer timer;
    YtPage page{session, frame(&timer)};
    Script script;
    TDiagramm* chart = nullptr;
    ChartOverlay* overlay = nullptr;

    explicit YtFixture(int samples = 50)
    {
        page.resize(420, 380);
        page.Setup();
        page.ensureBuilt();
        chart = page.ytDiagram;
        overlay = page.overlay();
        page.Timeyt->setCurrentIndex(0);
        for (int i = 0; i < samples; ++i)
            script.a << 60 + 2 * i;
        script.b << 64;
        page.ytRecorder()->setLink(script.link());
        page.show();
        page.activateWindow();
    }
    void record(int samples)
    {
        page.ButtonYTClick();
        while (page.ytRecorder()->count() < samples && page.ytRecorder()->recording()) {
            g_tick += 20;
            page.YTtimerTimer();
        }
        if (page.ytRecorder()->recording())
            page.ButtonYTClick();
        QCoreApplication::processEvents();
    }
    QPoint at(double seconds, double volts) const { return QPoint(chart->ToPixelX(seconds), chart->ToPixelY(volts)); }
    QPoint atSample(int i) const { return at(i * 0.02, (60 + 2 * i) / 51.0); }
    void escape() { QTest::keyClick(page.windowHandle(), Qt::Key_Escape); }
};

class TstChartOverlay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mouseAwayLeavesThePictureAsItIs();
    void readoutFollowsTheMouseWithoutRepaintingTheChart();
    void readoutOnEveryRecorder_data();
    void readoutOnEveryRecorder();
    void labelStaysInsideTheChart();
    void repaintCoversWhatIsPaintedAtAnyScale_data();
    void repaintCoversWhatIsPaintedAtAnyScale();
    void markersAndTheirDifference();
    void modifiedAndRightClicksSetNoMarker();
    void zoomIntoAStoppedRecordingAndBack();
    void newAxesEndTheZoom();
    void noZoomWhileRecording();
};

void TstChartOverlay::init()
{
    g_tick = 70000;
    SetTickSource(fakeTick);
}

void TstChartOverlay::cleanup()
{
    SetTickSource(nullptr);
}

// With the mouse away and nothing marked, the chart shows exactly its own picture; the overlay
// never enters that picture (the one copied to the clipboard).
void TstChartOverlay::mouseAwayLeavesThePictureAsItIs()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const QImage picture = rgb(f.chart->picture());
    const QLabel* rate = f.page.rateLabel();
    QCOMPARE(besideRate(shown(f.chart), rate), besideRate(picture, rate));

    QTest::mouseMove(f.chart, f.atSample(10));
    QCOMPARE(f.overlay->readoutIndex(), 10);
    QVERIFY(shown(f.chart) != picture);
    QCOMPARE(rgb(f.chart->picture()), picture);

    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(30));
    QCOMPARE(f.overlay->marker(1), 30);
    QCOMPARE(rgb(f.chart->picture()), picture);

    // Away into the margin, markers cleared with Esc: the picture as before.
    QTest::mouseMove(f.chart, QPoint(5, 5));
    QCOMPARE(f.overlay->readoutIndex(), -1);
    f.escape();
    QCOMPARE(f.overlay->marker(0), -1);
    QCOMPARE(besideRate(shown(f.chart), rate), besideRate(picture, rate));
}

void TstChartOverlay::readoutFollowsTheMouseWithoutRepaintingTheChart()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const int paints = f.chart->paintCount();
    const QRect plot = f.chart->plotRect();

    // Sample 10 at 0.2 s; 0.213 s lies nearer to sample 11 (0.22 s).
    QTest::mouseMove(f.chart, f.at(0.2, 1.0));
    QCOMPARE(f.overlay->readoutText(), QString("t = 0,20 s  A = 1,57 V"));
    QTest::mouseMove(f.chart, f.at(0.213, 4.0));
    QCOMPARE(f.overlay->readoutText(), QString("t = 0,22 s  A = 1,61 V"));
    // Left of the first sample and right of the last counted one.
    QTest::mouseMove(f.chart, QPoint(plot.left(), plot.center().y()));
    QCOMPARE(f.overlay->readoutIndex(), 0);
    QTest::mouseMove(f.chart, QPoint(plot.right(), plot.center().y()));
    QCOMPARE(f.overlay->readoutIndex(), 49);

    for (int x = plot.left(); x < plot.right(); x += 7) {
        QTest::mouseMove(f.chart, QPoint(x, plot.center().y()));
        // Only the old and the new readout are repainted: thin strips, dots and labels.
        int area = 0;
        for (const QRect& r : f.overlay->lastMoveRegion())
            area += r.width() * r.height();
        QVERIFY2(area > 0 && area <= plot.width() * plot.height() / 8, qPrintable(QString::number(area)));
    }
    QCoreApplication::processEvents();
    QCOMPARE(f.chart->paintCount(), paints);

    // The channel changes what is read: both curves.
    f.page.ytchannel->setCurrentIndex(2);
    QTest::mouseMove(f.chart, f.at(0.2, 1.0));
    QCOMPARE(f.overlay->readoutText(), QString("t = 0,20 s  A = 1,57 V  B = 1,25 V"));
}

void TstChartOverlay::readoutOnEveryRecorder_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<QString>("text");
    QTest::newRow("X-Y: the point under the mouse") << "xy" << "x = 3,14 V  y = 1,57 V";
    QTest::newRow("bit: the sample at the time") << "bit" << "t = 0,20 s  Eingänge 10100101 = 165";
}

void TstChartOverlay::readoutOnEveryRecorder()
{
    QFETCH(QString, recorder);
    QFETCH(QString, text);
    Session session;
    QTimer timer;
    Script script;
    std::unique_ptr<RecorderPage> page;
    QPoint target;
    if (recorder == "xy") {
        // A diagonal from (1 V, 1 V) to (4 V, 4 V), then a point at (3.14 V, 1.57 V).
        for (int i = 0; i <= 30; ++i)
            script.a << 51 + 5 * i, script.b << 51 + 5 * i;
        script.a << 160, script.b << 80;
        auto* xy = new XyPage(session, frame(&timer));
        page.reset(xy);
        xy->Setup();
        xy->xyRecorder()->setLink(script.link());
        xy->resize(420, 400);
        xy->ButtonXYClick();
        for (int i = 0; i < 31; ++i)
            xy->xytimerTimer();
        xy->ButtonXYClick();
        QCOMPARE(xy->xyRecorder()->count(), 32);
    } else {
        // Inputs 0, 165 from sample 10 on, 0 from sample 20 on; " 1 Sekunde".
        for (int i = 0; i < 30; ++i)
            script.inputs << (i >= 10 && i < 20 ? 165 : 0);
        auto* bit = new BitPage(session, frame(&timer));
        page.reset(bit);
        bit->Setup();
        bit->ensureBuilt();
        bit->ddtime->setCurrentIndex(0);
        bit->bitRecorder()->setLink(script.link());
        bit->resize(420, 380);
        bit->ButtonDDClick();
        for (int i = 1; i < 30; ++i) {
            g_tick += 20;
            bit->DDTimerTimer();
        }
        bit->ButtonDDClick();
    }
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QCoreApplication::processEvents();
    TDiagramm* chart = page->chart();
    target = recorder == "xy" ? QPoint(chart->ToPixelX(160 / 51.0) + 2, chart->ToPixelY(80 / 51.0) - 1)
                              : QPoint(chart->ToPixelX(0.2), chart->ToPixelY(7.9));
    QTest::mouseMove(chart, target);
    QCOMPARE(page->overlay()->readoutText(), text);
}

// Near the right and the bottom edge the label turns to the other side of the pointer.
void TstChartOverlay::labelStaysInsideTheChart()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const QRect plot = f.chart->plotRect();
    const QPoint corners[] = {plot.topLeft(), plot.bottomRight(), QPoint(plot.right(), plot.top()),
                              QPoint(plot.left(), plot.bottom())};
    for (const QPoint& p : corners) {
        QTest::mouseMove(f.chart, p);
        QVERIFY(f.overlay->readoutIndex() >= 0);
        const QRect r = f.overlay->lastMoveRegion().boundingRect();
        QVERIFY2(f.chart->rect().adjusted(0, 0, 1, 1).contains(r), qPrintable(QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }
}

// The overlay as it paints at a device pixel ratio, on a transparent ground.
static QImage overlayAt(ChartOverlay* overlay, qreal ratio)
{
    QImage image((QSizeF(overlay->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    overlay->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Every device pixel that a change of the readout or the markers alters lies in the region the
// overlay asks to repaint, at the scale factors of HiDPI screens: otherwise the screen keeps bits
// of the old label's border or dots (a 1-px pen spills half a pixel beyond its rectangle).
void TstChartOverlay::repaintCoversWhatIsPaintedAtAnyScale_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("action");  // 0 the readout moves, 1 it leaves, 2 Esc clears two markers
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        const QByteArray at = " at " + QByteArray::number(ratio);
        QTest::newRow("readout moves" + at) << ratio << 0;
        QTest::newRow("readout leaves" + at) << ratio << 1;
        QTest::newRow("Esc clears the markers" + at) << ratio << 2;
    }
}

void TstChartOverlay::repaintCoversWhatIsPaintedAtAnyScale()
{
    QFETCH(qreal, ratio);
    QFETCH(int, action);
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    if (action == 2) {
        QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));
        QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(35));
        QVERIFY(!f.overlay->markerText().isEmpty());
    }
    QTest::mouseMove(f.chart, QPoint(3, 3));  // a move to where the pointer already is is no move
    QTest::mouseMove(f.chart, f.atSample(20));
    QVERIFY(f.overlay->readoutIndex() >= 0);
    const QImage before = overlayAt(f.overlay, ratio);
    QRegion asked;
    switch (action) {
    case 0:
        QTest::mouseMove(f.chart, f.atSample(30));
        asked = f.overlay->lastMoveRegion();
        break;
    case 1:
        QTest::mouseMove(f.chart, QPoint(2, 2));
        QCOMPARE(f.overlay->readoutIndex(), -1);
        asked = f.overlay->lastRepaintRegion();
        break;
    default:
        f.escape();
        QCOMPARE(f.overlay->marker(0), -1);
        asked = f.overlay->lastRepaintRegion();
        break;
    }
    const QImage after = overlayAt(f.overlay, ratio);
    QCOMPARE(after.size(), before.size());
    int changed = 0, outside = 0;
    QPoint first;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            const QPoint logical(int(x / ratio), int(y / ratio));
            if (!asked.contains(logical) && outside++ == 0)
                first = logical;
        }
    }
    QVERIFY(changed > 0);
    QVERIFY2(outside == 0, qPrintable(QString("%1 of %2 changed pixels outside, the first at %3,%4")
                                          .arg(outside).arg(changed).arg(first.x()).arg(first.y())));
}

void TstChartOverlay::markersAndTheirDifference()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));
    QCOMPARE(f.overlay->marker(0), 10);
    QCOMPARE(f.overlay->markerText(), QString("1: t = 0,20 s  A = 1,57 V"));
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(35));
    QCOMPARE(f.overlay->marker(1), 35);
    // 25 samples of 20 ms, 50 counts more.
    QCOMPARE(f.overlay->markerText(), QString("Δt = 0,50 s  ΔU = 0,98 V  f = 2,00 Hz"));
    // The third click starts a new pair.
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(5));
    QCOMPARE(f.overlay->marker(0), 5);
    QCOMPARE(f.overlay->marker(1), -1);
    // A new recording overwrites the store: the marker goes.
    f.record(3);
    QCOMPARE(f.overlay->marker(0), -1);
    QVERIFY(f.overlay->markerText().isEmpty());
}

// The right button keeps its pop-up menu, Ctrl, Shift and Alt clicks their meaning elsewhere.
void TstChartOverlay::modifiedAndRightClicksSetNoMarker()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const QPoint p = f.atSample(10);
    QTest::mouseClick(f.chart, Qt::LeftButton, Qt::ControlModifier, p);
    QTest::mouseClick(f.chart, Qt::LeftButton, Qt::ShiftModifier, p);
    QTest::mouseClick(f.chart, Qt::LeftButton, Qt::AltModifier, p);
    QTest::mouseClick(f.chart, Qt::RightButton, {}, p);
    QCOMPARE(f.overlay->marker(0), -1);
    QCOMPARE(f.chart->PopUpMenu(), f.page.menu());
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, p);
    QCOMPARE(f.overlay->marker(0), 10);
}

void TstChartOverlay::zoomIntoAStoppedRecordingAndBack()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const QImage picture = rgb(f.chart->picture());
    const QString exported = f.page.ytRecorder()->exportText();
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));

    // Drag from (0.21 s, 1.05 V) to (0.49 s, 2.95 V): whole steps of 0.05 s and 0.2 V around it.
    QTest::mousePress(f.chart, Qt::LeftButton, {}, f.at(0.21, 1.05));
    QTest::mouseMove(f.chart, f.at(0.35, 2.0));
    QTest::mouseMove(f.chart, f.at(0.49, 2.95));
    QTest::mouseRelease(f.chart, Qt::LeftButton, {}, f.at(0.49, 2.95));
    QVERIFY(f.chart->hasView());
    QCOMPARE(f.overlay->marker(0), 10);  // a drag sets no marker
    QCoreApplication::processEvents();
    const TDiagramm::Scale s = f.chart->currentScale();
    QCOMPARE(QString::number(s.xmin) + " " + QString::number(s.xmax) + " " + QString::number(s.xstep),
             QString("0.2 0.5 0.05"));
    QCOMPARE(QString::number(s.ymin) + " " + QString::number(s.ymax) + " " + QString::number(s.ystep),
             QString("1 3 0.2"));
    // The chart's own settings stay; the curve stays inside the plot.
    QCOMPARE(f.chart->Xmax(), 1.0);
    QCOMPARE(f.chart->Ymax(), 5.0);
    const QImage zoomed = rgb(f.chart->picture());
    const QRect plot = f.chart->plotRect().adjusted(-1, -1, 2, 2);
    int redInside = 0, redOutside = 0;
    for (int y = 0; y < zoomed.height(); ++y)
        for (int x = 0; x < zoomed.width(); ++x)
            if (zoomed.pixel(x, y) == qRgb(255, 0, 0))
                ++(plot.contains(x, y) ? redInside : redOutside);
    QVERIFY(redInside > 100);
    QCOMPARE(redOutside, 0);
    QCOMPARE(f.page.ytRecorder()->exportText(), exported);
    // The readout reads the zoomed axes.
    QTest::mouseMove(f.chart, f.at(0.3, 2.0));
    QCOMPARE(f.overlay->readoutIndex(), 15);

    // A double click returns to the chart's own axes and leaves the markers as they were.
    QTest::mouseDClick(f.chart, Qt::LeftButton, {}, f.at(0.4, 2.0));
    QVERIFY(!f.chart->hasView());
    QCOMPARE(f.overlay->marker(0), 10);
    QCOMPARE(f.overlay->marker(1), -1);
    QCoreApplication::processEvents();
    QCOMPARE(rgb(f.chart->picture()), picture);

    // Esc does the same (and clears the markers).
    QTest::mousePress(f.chart, Qt::LeftButton, {}, f.at(0.21, 1.05));
    QTest::mouseMove(f.chart, f.at(0.49, 2.95));
    QTest::mouseRelease(f.chart, Qt::LeftButton, {}, f.at(0.49, 2.95));
    QVERIFY(f.chart->hasView());
    f.escape();
    QVERIFY(!f.chart->hasView());
    QCOMPARE(f.overlay->marker(0), -1);
    QCoreApplication::processEvents();
    QCOMPARE(rgb(f.chart->picture()), picture);
}

void TstChartOverlay::newAxesEndTheZoom()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    const auto zoom = [&f] {
        QTest::mousePress(f.chart, Qt::LeftButton, {}, f.at(0.21, 1.05));
        QTest::mouseMove(f.chart, f.at(0.49, 2.95));
        QTest::mouseRelease(f.chart, Qt::LeftButton, {}, f.at(0.49, 2.95));
        return f.chart->hasView();
    };
    // Another span: the time axis changes, so the zoom cut from the old one ends.
    QVERIFY(zoom());
    f.page.Timeyt->setCurrentIndex(f.page.Timeyt->currentIndex() + 1);
    QVERIFY(!f.chart->hasView());
    // Another channel: the voltage axis changes (the voltage switch leaves a finished
    // recording's axis as it was measured).
    QVERIFY(zoom());
    f.page.ytchannel->setCurrentIndex(ChAminusB);
    QVERIFY(!f.chart->hasView());
    QCoreApplication::processEvents();
    QCOMPARE(f.chart->currentScale().ymax, f.chart->Ymax());
}

void TstChartOverlay::noZoomWhileRecording()
{
    YtFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record(50);
    QTest::mousePress(f.chart, Qt::LeftButton, {}, f.at(0.21, 1.05));
    QTest::mouseMove(f.chart, f.at(0.49, 2.95));
    QTest::mouseRelease(f.chart, Qt::LeftButton, {}, f.at(0.49, 2.95));
    QVERIFY(f.chart->hasView());

    // Starting a recording returns to the chart's axes; a drag during it zooms nothing.
    f.page.ButtonYTClick();
    QVERIFY(!f.chart->hasView());
    for (int i = 0; i < 30; ++i) {
        g_tick += 20;
        f.page.YTtimerTimer();
    }
    QCoreApplication::processEvents();
    QTest::mousePress(f.chart, Qt::LeftButton, {}, f.at(0.1, 1.05));
    QTest::mouseMove(f.chart, f.at(0.4, 2.95));
    QTest::mouseRelease(f.chart, Qt::LeftButton, {}, f.at(0.4, 2.95));
    QVERIFY(!f.chart->hasView());
    QCOMPARE(f.overlay->marker(0), -1);  // nor is a drag a click
    // Markers work during the recording.
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));
    QCOMPARE(f.overlay->marker(0), 10);
}

QTEST_MAIN(TstChartOverlay)
#include "tst_chartoverlay.moc"
