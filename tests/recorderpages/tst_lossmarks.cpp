#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "commands.h"
#include "connect.h"
#include "connectionstate.h"
#include "diagramm.h"
#include "diagrammchart.h"
#include "bitrecorder.h"
#include "emulatorprocess.h"
#include "fakechart.h"
#include "interfacelink.h"
#include "measurementexport.h"
#include "scriptedport.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xyrecorder.h"
#include "ytpage.h"

// A device lost during a Y-t recording: the chart tells the simulated part apart in its own
// picture (so also after a repaint and in the copied picture), and the exports stay as they are.
namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

const QColor kRed(255, 0, 0);

// Pixels of exactly `colour` in the columns [x0, x1) of the plot.
int countColour(const QImage& img, const QRect& plot, int x0, int x1, const QColor& colour)
{
    int n = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = qMax(x0, plot.left()); x < qMin(x1, plot.right() + 1); ++x)
            n += QColor(img.pixel(x, y)) == colour;
    return n;
}

// Rows of the plot in column x that have `colour`.
int columnHeight(const QImage& img, const QRect& plot, int x, const QColor& colour)
{
    int n = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        n += QColor(img.pixel(x, y)) == colour;
    return n;
}
}  // namespace

class TstLossMarks : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        HardwareSettings() = HardwareSettingsData();
        SetSaveFolder(QString());
    }
    void cleanup()
    {
        SetTickSource(nullptr);
        SetSaveFolder(QString());
        m_session.reset();
    }

    void chartMarksTheSimulatedPart();
    void noLossDrawsAsBefore();
    void reconnectEndsTheSimulatedStretch();
    void xyMarksTheLastMeasuredPoint();
    void lossLabelRightOfItsLineBelowTheBorder_data();
    void lossLabelRightOfItsLineBelowTheBorder();
    void xyLossHasADotAndItsLabelOffTheCurve();
    void exportUnchangedWithDeviceLostHalfway();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation on the 5-V scale

    RecorderPage::Frame frame(QTimer* timer)
    {
        RecorderPage::Frame f;
        f.timer = timer;
        f.setStatus = [](const QString&) {};
        f.noHardClick = [this] { m_session->link().ClosePort(); };
        f.ctrlHeld = [] { return false; };
        f.rightShiftHeld = [] { return false; };
        f.chooseSaveFolder = [](QWidget*) {};
        return f;
    }
};

void TstLossMarks::chartMarksTheSimulatedPart()
{
    // A device that answers 204 (4 V) on both inputs until it falls silent; the simulation then
    // gives other values, on the fake clock.
    auto dev = std::make_shared<ScriptedDevice>();
    auto silent = std::make_shared<bool>(false);
    auto valueFollows = std::make_shared<bool>(false);
    dev->respond = [silent, valueFollows](uint8_t b, const ScriptedLine&) {
        if (*valueFollows) {
            *valueFollows = false;
            return QByteArray();
        }
        if (b == Cmd::DOUT_DEFAULT || b == Cmd::AOUT_DEFAULT) {
            *valueFollows = true;
            return QByteArray();
        }
        return *silent ? QByteArray() : QByteArray(1, char(b == Cmd::IDENTIFY ? 3 : 204));
    };
    ScriptedOpener opener(dev);
    QVERIFY(ConnectAndIdentify(m_session->link(), QStringLiteral("ttyLOSS"), false).connected);

    g_tick = 100000;
    SetTickSource(fakeTick);
    QTimer timer;
    YtPage page(*m_session, frame(&timer));
    page.resize(420, 380);
    page.Setup();
    page.ButtonYTClick();  // 10-s span, first sample at 0 s
    timer.stop();          // the test ticks itself
    for (int i = 0; i < 20; ++i) {
        g_tick += 200;
        page.YTtimerTimer();
    }
    *silent = true;
    g_tick += 200;
    page.YTtimerTimer();  // no reply: the loss at 4.2 s
    QCOMPARE(m_session->connectionState().mode(), ConnectionState::Mode::Lost);
    for (int i = 0; i < 20; ++i) {
        g_tick += 200;
        page.YTtimerTimer();
    }
    const SimulatedStretches& st = page.ytRecorder()->simulatedStretches();
    QCOMPARE(int(st.stretches().size()), 1);
    QCOMPARE(st.stretches().front().from, 21);
    QCOMPARE(st.stretches().front().lostAtMs, 4200);

    TDiagramm* chart = page.ytDiagram;
    const QColor pale = DiagrammChart::SimulatedShade(kRed, chart->Color());
    const QColor mark = DiagrammChart::LossMarkColor();
    QVERIFY(pale != kRed && pale != chart->Color() && pale != chart->ColorGrid());

    for (const QSize size : {QSize(420, 300), QSize(360, 260)}) {
        chart->resize(size);
        chart->Paint();  // the whole picture anew from the stored samples
        const QImage img = chart->picture();
        const qreal dpr = img.devicePixelRatio();
        const QRect plot(QPointF(chart->plotRect().topLeft() * dpr).toPoint(), QSizeF(chart->plotRect().size() * dpr).toSize());
        const int lossX = qRound(chart->ToPixelX(4.2) * dpr);
        const int lastMeasuredX = qRound(chart->ToPixelX(4.0) * dpr);
        const int endX = qRound(chart->ToPixelX(8.2) * dpr);
        // The moment: a vertical line across the plot.
        QVERIFY2(columnHeight(img, plot, lossX, mark) > plot.height() * 3 / 4, qPrintable(QString::number(lossX)));
        // Measured in red up to it, simulated only in the pale shade after it.
        QVERIFY(countColour(img, plot, plot.left() + 2, lastMeasuredX - 2, kRed) > 20);
        QCOMPARE(countColour(img, plot, plot.left(), lastMeasuredX - 2, pale), 0);
        QVERIFY(countColour(img, plot, lossX + 3, endX, pale) > 20);
        QCOMPARE(countColour(img, plot, lossX + 3, plot.right(), kRed), 0);
    }

    // The copied picture is the chart's picture, marks included.
    page.ytASbitmapClick();
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied, chart->picture().convertToFormat(QImage::Format_RGB32));

    // A new recording starts unmarked once the loss is acknowledged.
    m_session->connectionState().acknowledge();
    page.ButtonYTClick();  // stop
    page.ButtonYTClick();  // start
    QVERIFY(page.ytRecorder()->simulatedStretches().empty());
}

void TstLossMarks::noLossDrawsAsBefore()
{
    // Simulated from the start, nothing lost: the curve is red, nothing pale, no mark.
    g_tick = 100000;
    SetTickSource(fakeTick);
    QTimer timer;
    YtPage page(*m_session, frame(&timer));
    page.resize(420, 380);
    page.Setup();
    page.ButtonYTClick();
    timer.stop();
    for (int i = 0; i < 40; ++i) {
        g_tick += 200;
        page.YTtimerTimer();
    }
    TDiagramm* chart = page.ytDiagram;
    chart->Paint();
    const QImage img = chart->picture();
    const QRect all = img.rect();
    QVERIFY(countColour(img, all, 0, all.width(), kRed) > 50);
    QCOMPARE(countColour(img, all, 0, all.width(), DiagrammChart::SimulatedShade(kRed, chart->Color())), 0);
    QCOMPARE(countColour(img, all, 0, all.width(), DiagrammChart::LossMarkColor()), 0);
}

void TstLossMarks::reconnectEndsTheSimulatedStretch()
{
    // A bit recording on a connected device; a program's read loses it (the recorder's own reads
    // are scripted and never fail), a connect brings it back.
    FakeChart chart;
    QTimer timer;
    BitRecorder rec(m_session->link(), &chart, &timer);
    RecorderLink link;
    link.readInputs = [] { return 5; };
    link.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 0)); };
    rec.setLink(link);
    rec.Setup();
    ConnectionState& state = m_session->connectionState();
    state.connectFinished(QStringLiteral("Talvex"), QStringLiteral("ttyX"));
    g_tick = 5000;
    SetTickSource(fakeTick);
    rec.Click();  // sample 0 at 0 ms
    timer.stop();
    auto tick = [&] {
        g_tick += 20;
        rec.Tick();
    };
    for (int i = 1; i <= 3; ++i)
        tick();
    state.deviceLost();
    QCOMPARE(chart.lossMarks, QList<double>{0.06});  // drawn at once
    for (int i = 4; i <= 6; ++i)
        tick();
    state.connectFinished(QStringLiteral("Talvex"), QStringLiteral("ttyX"));
    for (int i = 7; i <= 9; ++i)
        tick();

    auto check = [&] {
        QVERIFY(!chart.lines.isEmpty());
        for (const FakeChart::Line& l : chart.lines) {
            const int sample = qRound(l.x2 / 0.02);
            QVERIFY2(l.simulated == (sample >= 4 && sample < 7), qPrintable(QString::number(l.x2)));
        }
    };
    check();
    chart.clear();
    rec.Repaint();
    check();
    QCOMPARE(chart.lossMarks, QList<double>{0.06});
    QVERIFY(!chart.simulatedLook);  // left off for whatever is drawn next
    QCOMPARE(rec.simulatedStretches().stretches().front().to, 7);
}

void TstLossMarks::xyMarksTheLastMeasuredPoint()
{
    // A ramp on both inputs; one read gets no reply after the fourth point.
    FakeChart chart;
    QTimer timer;
    XyRecorder rec(m_session->link(), &chart, &timer);
    int32_t value = 0;
    bool fail = false;
    RecorderLink link;
    link.readAnalog = [&](int32_t) { return fail ? -1 : value; };
    rec.setLink(link);
    rec.Setup();
    auto tick = [&](int32_t v) {
        value = v;
        rec.Tick();
    };
    tick(10);
    rec.Click();  // start: point 0 at 51
    QVERIFY(rec.recording());
    for (int32_t v : {51, 102, 153})
        tick(v);
    fail = true;
    rec.Tick();
    fail = false;
    QCOMPARE(chart.lossPoints, QList<QPointF>{QPointF(3.0, 3.0)});  // at 153 = 3 V
    for (int32_t v : {204, 255})
        tick(v);
    chart.clear();
    rec.Repaint();
    QCOMPARE(chart.lossPoints, QList<QPointF>{QPointF(3.0, 3.0)});
    QCOMPARE(chart.lines.size(), rec.count() - 1);
    for (const FakeChart::Line& l : chart.lines)
        QCOMPARE(l.simulated, l.x2 > 3.5);
    QVERIFY(!chart.simulatedLook);
}

// Pixels that drawing the loss mark changed in the rows [y0, y1) and the columns [x0, x1).
static int markPixels(const QImage& img, const QImage& before, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = qMax(0, y0); y < qMin(y1, img.height()); ++y)
        for (int x = qMax(0, x0); x < qMin(x1, img.width()); ++x)
            n += img.pixel(x, y) != before.pixel(x, y);
    return n;
}

// The label of a loss line stands over the simulated part, right of the line, in either half of
// the chart; it keeps the plot's top border whole. Near the right edge a short label.
void TstLossMarks::lossLabelRightOfItsLineBelowTheBorder_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("form");  // of DiagrammChart::LossMarkTexts, longest first
    QTest::newRow("left half") << 2.0 << 0;
    QTest::newRow("right half") << 5.5 << 1;
    QTest::newRow("near the right edge") << 8.0 << 2;
}

void TstLossMarks::lossLabelRightOfItsLineBelowTheBorder()
{
    QFETCH(double, seconds);
    QFETCH(int, form);
    TDiagramm chart;
    chart.resize(420, 300);
    chart.setXmax(10);
    chart.Paint();
    const QImage before = chart.picture().convertToFormat(QImage::Format_RGB32);
    DiagrammChart adapter(&chart);
    adapter.DrawLossMark(seconds);
    const QImage img = chart.picture().convertToFormat(QImage::Format_RGB32);
    img.save(QDir::temp().filePath(QStringLiteral("lossmark-%1.png").arg(seconds)));
    QCOMPARE(img.devicePixelRatio(), 1.0);
    const QRect plot = chart.plotRect();
    const int lossX = chart.ToPixelX(seconds);
    const int textHeight = chart.TextSize(DiagrammChart::LossMarkText()).height();
    const int labelWidth = chart.TextSize(DiagrammChart::LossMarkTexts().at(form)).width();
    // The label: right of the line, just below the border, nothing of it left of the line.
    QVERIFY(markPixels(img, before, lossX + 2, lossX + 3 + labelWidth, plot.top() + 1, plot.top() + 3 + textHeight) > 20);
    QCOMPARE(markPixels(img, before, 0, lossX - 1, 0, img.height()), 0);
    QCOMPARE(markPixels(img, before, lossX + 4 + labelWidth, img.width(), plot.top() + 1, plot.top() + 3 + textHeight), 0);
    // The top border as it was drawn, but where the line crosses it.
    for (int x = plot.left(); x <= plot.right(); ++x)
        if (std::abs(x - lossX) > 1)
            QCOMPARE(img.pixel(x, plot.top()), before.pixel(x, plot.top()));
}

// The last measured X-Y point gets a dot; the label stands in the top margin, off the curve.
void TstLossMarks::xyLossHasADotAndItsLabelOffTheCurve()
{
    TDiagramm chart;
    chart.resize(420, 300);
    chart.setXmax(5);
    chart.Paint();
    DiagrammChart adapter(&chart);
    const QImage before = chart.picture().convertToFormat(QImage::Format_RGB32);
    adapter.DrawLossPoint(3.0, 3.0);
    const QImage img = chart.picture().convertToFormat(QImage::Format_RGB32);
    img.save(QDir::temp().filePath(QStringLiteral("losspoint.png")));
    const QRect plot = chart.plotRect();
    const QPoint at(chart.ToPixelX(3.0), chart.ToPixelY(3.0));
    QVERIFY(markPixels(img, before, at.x() - 3, at.x() + 4, at.y() - 3, at.y() + 4) >= 20);  // the dot
    // Inside the plot nothing but the dot.
    QCOMPARE(markPixels(img, before, plot.left(), plot.right() + 1, plot.top(), plot.bottom() + 1),
             markPixels(img, before, at.x() - 4, at.x() + 5, at.y() - 4, at.y() + 5));
    QVERIFY(markPixels(img, before, plot.left(), img.width(), 0, plot.top()) > 50);  // the label above
}

void TstLossMarks::exportUnchangedWithDeviceLostHalfway()
{
    // The device emulator at A = 120 (2,35 V) and B = 64 (1,25 V), pulled out half-way through a
    // 2-s recording of "A und B-Eingang", in real time.
    auto emu = std::make_unique<EmulatorProcess>(QStringList{"--variant", "arduino", "--a", "120", "--b", "64"});
    QVERIFY2(emu->isRunning(), qPrintable(emu->error()));
    QVERIFY(ConnectAndIdentify(m_session->link(), emu->port(), false).connected);

    QTemporaryDir dir;
    QTimer timer;
    YtPage page(*m_session, frame(&timer));
    page.resize(420, 380);
    page.Setup();
    page.ensureBuilt();
    page.Timeyt->setCurrentIndex(1);
    page.ytchannel->setCurrentIndex(2);
    connect(&timer, &QTimer::timeout, &page, &YtPage::YTtimerTimer);  // as the window does
    page.ButtonYTClick();
    QTest::qWait(900);
    emu.reset();  // the device is gone
    QTRY_VERIFY_WITH_TIMEOUT(!page.ytRecorder()->recording(), 5000);

    const YtRecorder* rec = page.ytRecorder();
    QCOMPARE(m_session->connectionState().mode(), ConnectionState::Mode::Lost);
    QCOMPARE(int(rec->simulatedStretches().stretches().size()), 1);
    const int firstSimulated = rec->simulatedStretches().stretches().front().from;
    QVERIFY2(firstSimulated > 10 && firstSimulated < rec->count() - 10, qPrintable(QString::number(firstSimulated)));

    // Byte for byte: every line in the layout time, A, B with a decimal comma and CR LF, nothing
    // added where the device was lost; measured lines carry the device's values.
    QString expected;
    for (int i = 0; i < rec->count(); ++i) {
        const YtRecorder::YTSample& s = rec->samples()[i];
        if (i < firstSimulated) {
            QCOMPARE(s.A, 120);
            QCOMPARE(s.B, 64);
        }
        expected += QString::asprintf("%.2f\t%.2f\t%.2f\r\n", s.Time / 1000.0, s.A / 51.0, s.B / 51.0).replace('.', ',');
    }
    QCOMPARE(rec->exportText(), expected);
    QCOMPARE(rec->exportText().count("\r\n"), rec->count());
    QVERIFY(!rec->exportText().contains(QRegularExpression("[^0-9,\t\r\n-]")));

    page.KopierenalsText1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    SetSaveFolder(dir.path());
    page.ytRecorder()->AutoSave();
    QFile f(dir.filePath(rec->fileName()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected.toUtf8());
}

QTEST_MAIN(TstLossMarks)
#include "tst_lossmarks.moc"
