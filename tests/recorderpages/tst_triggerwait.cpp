#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QtTest>
#include "interfacelink.h"
#include "measurementexport.h"
#include "runsview.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "recordertables.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// A Y-t page on scripted inputs, built and sized as on the screen.
struct Page {
    Session session;  // simulation on the 5-V scale
    QTimer timer;
    QStringList status;
    int a = 0;
    std::unique_ptr<YtPage> page;
    Page()
    {
        RecorderPage::Frame f;
        f.timer = &timer;
        f.setStatus = [this](const QString& s) { status << s; };
        f.noHardClick = [] {};
        f.ctrlHeld = [] { return false; };
        f.rightShiftHeld = [] { return false; };
        page = std::make_unique<YtPage>(session, f);
        page->resize(430, 380);
        page->Setup();
        page->ensureBuilt();
        RecorderLink link;
        link.readAnalog = [this](int32_t ch) { return ch == 1 ? a : 64; };
        link.readInputs = [] { return 0; };
        link.writeOutputs = [](uint8_t) {};
        link.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        page->ytRecorder()->setLink(link);
    }
    YtRecorder* rec() const { return page->ytRecorder(); }
    // A recording on span `span` to its end, A from `value` in steps of `step` per sample.
    void record(int span, int value, int step = 0)
    {
        page->Timeyt->setCurrentIndex(span);
        a = value;
        page->ButtonYTClick();
        for (int i = 1; rec()->recording(); ++i) {
            g_tick += TimeSpanAt(span).interval();
            a = std::clamp(value + step * i / 10, 0, 255);
            page->YTtimerTimer();
        }
    }
    QImage picture()
    {
        page->ytDiagram->Paint();
        return page->ytDiagram->picture().convertToFormat(QImage::Format_RGB32);
    }
};

// Pixels of `colour` outside the plot rectangle (widened by the line's half width).
int outsidePlot(const QImage& image, const QRect& plot, const QColor& colour)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect inside(QPoint(qFloor((plot.left() - 1) * ratio), qFloor((plot.top() - 1) * ratio)),
                       QPoint(qCeil((plot.right() + 2) * ratio), qCeil((plot.bottom() + 2) * ratio)));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

// Pixels of `colour` in the plot's last columns (the curve reaches the right edge).
int atRightEdge(const QImage& image, const QRect& plot, const QColor& colour)
{
    const qreal ratio = image.devicePixelRatio();
    int n = 0;
    for (int y = qFloor(plot.top() * ratio); y <= qCeil(plot.bottom() * ratio); ++y)
        for (int x = qFloor((plot.right() - 3) * ratio); x <= qCeil(plot.right() * ratio); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}
}  // namespace

class TstTriggerWait : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stoppedWaitKeepsTheLastRecordingsRate();
    void keptRunStaysInsideThePlot_data();
    void keptRunStaysInsideThePlot();
};

void TstTriggerWait::init()
{
    g_tick = 40000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
}

void TstTriggerWait::cleanup()
{
    SetTickSource(nullptr);
}

// Stop while waiting for the trigger: the status says that nothing was recorded, and the last
// recording stays on the chart with its rate text; the trigger's recording takes the text away.
void TstTriggerWait::stoppedWaitKeepsTheLastRecordingsRate()
{
    Page p;
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    p.record(0, 100);
    QLabel* rate = p.page->rateLabel();
    const QString text = p.rec()->rateText();
    QVERIFY(text.startsWith(QStringLiteral("50 Messwerte")));
    QCOMPARE(rate->text(), text);
    QVERIFY(rate->isVisible());

    TriggerSetting t;
    t.kind = TriggerSetting::ARises;
    t.thresholdVolts = 2.5;
    p.rec()->setTrigger(t);
    p.a = 10;
    p.page->ButtonYTClick();
    QVERIFY(p.rec()->waiting());
    for (int i = 0; i < 5; ++i) {
        g_tick += 20;
        p.page->YTtimerTimer();
    }
    QVERIFY(rate->isVisible());
    QCOMPARE(rate->text(), text);

    p.page->ButtonYTClick();
    QVERIFY(!p.rec()->recording());
    QCOMPARE(p.status.last(), QString(" TY-Schreiber beendet, bevor der Auslöser kam; nichts aufgezeichnet"));
    QVERIFY(rate->isVisible());
    QCOMPARE(rate->text(), text);
    QCOMPARE(p.rec()->rateText(), text);

    // Waiting again, then the trigger: a new recording, its text comes at its end.
    p.page->ButtonYTClick();
    QVERIFY(rate->isVisible());
    g_tick += 20;
    p.a = 200;
    p.page->YTtimerTimer();
    QVERIFY(!p.rec()->waiting());
    QVERIFY(p.rec()->recording());
    QVERIFY(!rate->isVisible());
}

// A run recorded over 30 s, shown after the span was changed to 10 s, or with the voltage range
// changed to 3,3 V: it is drawn within the plot, the store in red as the recorder draws it, an
// earlier run in its pale colour; on the shorter span it reaches the plot's right edge.
void TstTriggerWait::keptRunStaysInsideThePlot_data()
{
    QTest::addColumn<bool>("earlier");  // the 30-s run is an earlier run, not the store
    QTest::addColumn<bool>("mode3V3");  // the axis goes to 3,5 V, the run to 5 V; the span stays
    QTest::newRow("the last recording on 10 s") << false << false;
    QTest::newRow("an earlier run on 10 s") << true << false;
    QTest::newRow("the last recording of up to 5 V on the 3,3-V axis") << false << true;
    QTest::newRow("an earlier run of up to 5 V on the 3,3-V axis") << true << true;
}

void TstTriggerWait::keptRunStaysInsideThePlot()
{
    QFETCH(bool, earlier);
    QFETCH(bool, mode3V3);
    Page p;
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    p.record(5, 100, 2);  // 30 s, 1000 samples, A rising to 255 (5 V) from 23 s on
    QCOMPARE(p.rec()->count(), 1000);
    QVERIFY(p.rec()->samples()[999].Time > 20000);
    QColor colour(255, 0, 0);
    if (earlier) {
        p.page->runsAndTrigger()->showEarlier()->setChecked(true);
        const int id = p.page->keptRuns()->runs().last().id;
        p.record(0, 20);  // a short one now holds the store
        colour = PaleRunColor(id, p.page->ytDiagram->Color());
    }
    p.page->Timeyt->setCurrentIndex(mode3V3 ? 5 : 3);
    if (mode3V3)
        p.page->setVoltageMode(true);
    const QImage image = p.picture();
    const QRect plot = p.page->ytDiagram->plotRect();
    QCOMPARE(outsidePlot(image, plot, colour), 0);
    if (!mode3V3)
        QVERIFY(atRightEdge(image, plot, colour) > 0);
}

QTEST_MAIN(TstTriggerWait)
#include "tst_triggerwait.moc"
