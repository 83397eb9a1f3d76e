#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "bitrecorder.h"
#include "chartreadout.h"
#include "fakechart.h"
#include "filesizelimit.h"
#include "interfacelink.h"
#include "measurementexport.h"
#include "recordertables.h"
#include "scriptedport.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// The interface as a script: the inputs the next reads return, the outputs written.
struct ScriptedLink {
    int32_t a = 0, b = 0, inputs = 0;
    QList<uint8_t> outputs;
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9));
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) { return ch == 1 ? a : b; };
        l.readInputs = [this] { return inputs; };
        l.writeOutputs = [this](uint8_t v) { outputs.append(v); };
        l.now = [this] { return now; };
        return l;
    }
};

// The numbers of a text in hundredths: "Δt = 0,50 s  ΔU = -1,20 V" gives 50, -120.
QList<qint64> Hundredths(const QString& text)
{
    QList<qint64> out;
    static const QRegularExpression number(QStringLiteral("-?\\d+,\\d\\d"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        out << it.next().captured().remove(QLatin1Char(',')).toLongLong();
    return out;
}

// a * b of two cells in hundredths, rounded to hundredths with halves away from zero, as a
// spreadsheet's ROUND does.
qint64 RoundedProduct(qint64 a, qint64 b)
{
    const qint64 p = a * b;
    return p < 0 ? -((-p + 50) / 100) : (p + 50) / 100;
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}
}  // namespace

class TstRecorders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ytEnds_data();
    void ytEnds();
    void ytContinuousRestartsWithNewNameAndRamp();
    void ytDrawsSecondCurveAndRepaintsInCurrentChannel();
    void ytFailedReadStoresNothingAndGoesOnInSimulation();
    void bitLanesAndStatusAfterFirstSample();

    void exportText_data();
    void exportText();
    void autoSaveWritesOnlyWithFolder();
    void removedFolderReportsAndRecordingGoesOn();
    void failedSaveKeepsPreviousFile();

    void xyStoresOnlyChangedReadings();
    void xyEndsAfter8190PointsWithBarAt3();

    void finishedRecordingKeepsItsVoltageScale_data();
    void finishedRecordingKeepsItsVoltageScale();
    void readoutRecomputedFromExport_data();
    void readoutRecomputedFromExport();
    void readoutSaysSimulatedAfterALoss_data();
    void rateText_data();
    void rateText();
    void xyRateText_data();
    void xyRateText();
    void recordersRateFromTheirClocks();
    void sampleCarriesItsReadTime_data();
    void sampleCarriesItsReadTime();
    void xyPointTimedAtItsRead();
    void clipLine_data();
    void clipLine();
    void readoutSaysSimulatedAfterALoss();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation on the 5-V scale
    FakeChart m_chart;
    QTimer m_timer;
    ScriptedLink m_link;
    QStringList m_status;
};

void TstRecorders::init()
{
    g_tick = 100000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
    m_session = std::make_unique<Session>();
    m_chart = FakeChart();
    m_timer.stop();
    m_link = ScriptedLink();
    m_status.clear();
}

void TstRecorders::cleanup()
{
    SetTickSource(nullptr);
    SetSaveFolder(QString());
    m_session.reset();
}

// The end of a recording by its sample limit or by its span, whichever comes first; the limit
// and the span are re-read on every tick.
void TstRecorders::ytEnds_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("shortenAfter");  // ticks after which the span list shows "   1 Sekunde"
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("lastTimeMs");
    QTest::newRow("1 s, clock fast enough: 50 samples") << 0 << 10 << -1 << 50 << 490;
    QTest::newRow("1 s, slow ticks: the span ends it") << 0 << 40 << -1 << 25 << 960;
    QTest::newRow("10 s: 500 samples at 20 ms") << 3 << 20 << -1 << 500 << 9980;
    QTest::newRow("10 s shortened to 1 s while recording") << 3 << 20 << 10 << 50 << 980;
}

void TstRecorders::ytEnds()
{
    QFETCH(int, span);
    QFETCH(int, stepMs);
    QFETCH(int, shortenAfter);
    QFETCH(int, counted);
    QFETCH(int, lastTimeMs);
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(span);
    QSignalSpy status(&rec, &Recorder::statusChanged);
    QSignalSpy ended(&rec, &Recorder::recordingEnded);

    rec.Click();
    QCOMPARE(rec.caption(), QString("&Stop"));
    QCOMPARE(m_timer.interval(), TimeSpanAt(span).interval());
    QVERIFY(m_timer.isActive());
    QCOMPARE(status.first().first().toString(), QString(" TY-Schreiber gestartet"));
    QCOMPARE(rec.count(), 1);  // the first sample at once, at time 0
    QCOMPARE(rec.samples().front().Time, 0);

    int ticks = 1;
    while (rec.recording() && ticks < 5000) {
        if (ticks == shortenAfter)
            rec.setSpanIndex(0);
        g_tick += stepMs;
        m_link.a = ticks % 256;
        rec.Tick();
        ++ticks;
    }
    QCOMPARE(rec.caption(), QString("&Start"));
    QVERIFY(!m_timer.isActive());
    QCOMPARE(status.last().first().toString(), QString(" TY-Schreiber beendet"));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(rec.count(), counted);
    QCOMPARE(rec.samples()[counted - 1].Time, lastTimeMs);
    QCOMPARE(rec.rows().size(), counted);
    // The interval stays as started, even when the span changed.
    QCOMPARE(m_timer.interval(), TimeSpanAt(span).interval());
    // The sample of the ending tick is stored and drawn, but not counted.
    QCOMPARE(rec.samples()[counted].Time, lastTimeMs + stepMs);
    QCOMPARE(m_chart.lines.size(), counted);
}

void TstRecorders::ytContinuousRestartsWithNewNameAndRamp()
{
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(0);  // 1 s, 50 samples at 20 ms
    rec.setContinuous(true);
    QSignalSpy ended(&rec, &Recorder::recordingEnded);
    rec.Click();
    QCOMPARE(rec.fileName(), QString("TY07032026080509.txt"));

    for (int i = 1; i <= 50; ++i) {
        g_tick += 20;
        rec.Tick();
    }
    // The first span ended: the tick that ended it started a new recording and took its first sample.
    QCOMPARE(m_link.outputs.size(), 50);
    QCOMPARE(m_link.outputs.first(), uint8_t(5));  // 20 ms of 1000 ms: 5.1 rounds to 5
    QCOMPARE(m_link.outputs.last(), uint8_t(255));
    for (int i = 1; i < m_link.outputs.size(); ++i)
        QVERIFY(m_link.outputs[i] > m_link.outputs[i - 1]);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(rec.caption(), QString("&Stop"));
    QVERIFY(m_timer.isActive());
    QCOMPARE(rec.count(), 1);

    m_link.now = m_link.now.addSecs(1);
    for (int i = 1; i <= 50; ++i) {
        g_tick += 20;
        rec.Tick();
    }
    QCOMPARE(ended.size(), 2);
    QCOMPARE(rec.fileName(), QString("TY07032026080510.txt"));
    QCOMPARE(m_link.outputs.at(50), uint8_t(5));  // the ramp starts again with the span

    // Only channel "A-Eingang" drives the ramp.
    m_link.outputs.clear();
    rec.setChannel(ChAB);
    for (int i = 0; i < 10; ++i) {
        g_tick += 20;
        rec.Tick();
    }
    QVERIFY(m_link.outputs.isEmpty());
}

void TstRecorders::ytDrawsSecondCurveAndRepaintsInCurrentChannel()
{
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setChannel(ChAB);
    QSignalSpy live(&rec, &YtRecorder::liveValues);
    QSignalSpy result(&rec, &YtRecorder::liveResult);
    const int32_t as[] = {51, 102, 153, 255};
    const int32_t bs[] = {255, 204, 153, 51};
    for (int i = 0; i < 4; ++i) {
        m_link.a = as[i];
        m_link.b = bs[i];
        if (i == 0)
            rec.Click();
        else
            rec.Tick();
        g_tick += 20;
    }
    QCOMPARE(live.last().at(0).toString(), QString("A: 5,00"));
    QCOMPARE(live.last().at(1).toString(), QString("B: 1,00"));
    QCOMPARE(result.last().first().toString(), QString("R: 5,00"));
    // Per segment: B in the highlight colour, then A in red.
    QCOMPARE(m_chart.lines.size(), 6);
    QCOMPARE(m_chart.lines[0].color, RecorderChart::LineColor::Highlight);
    QCOMPARE(m_chart.lines[0].y1, 5.0);
    QCOMPARE(m_chart.lines[0].y2, 4.0);
    QCOMPARE(m_chart.lines[1].color, RecorderChart::LineColor::Red);
    QCOMPARE(m_chart.lines[1].y1, 1.0);
    QCOMPARE(m_chart.lines[1].x2, 0.02);

    // A channel change redraws the stored raw data as the new channel: (A*B) in V².
    rec.setChannel(ChAtimesB);
    rec.ytchannelChange();
    QCOMPARE(m_chart.captionY, QString("V²"));
    QCOMPARE(m_chart.props["Ymax"], 25.0);
    m_chart.clear();
    rec.Repaint();
    QCOMPARE(m_chart.lines.size(), 3);
    for (const auto& l : m_chart.lines)
        QCOMPARE(l.color, RecorderChart::LineColor::Red);
    QCOMPARE(m_chart.lines[0].y1, 5.0);  // 1 V x 5 V
    QCOMPARE(m_chart.lines[0].y2, 8.0);  // 2 V x 4 V
    QCOMPARE(m_chart.lines[1].y2, 9.0);  // 3 V x 3 V
    QCOMPARE(m_chart.lines[2].y2, 5.0);  // 5 V x 1 V
    QCOMPARE(m_chart.lines[2].x2, 0.06);

    // Products of large raw values do not overflow 32 bits.
    const ChannelScale one = ChannelScale::Volts(1.0);
    QCOMPARE(YtChannelValue(ChAtimesB, 70000, 70000, YtChannelScale(ChAtimesB, one, one)), 4.9e9);
}

void TstRecorders::ytFailedReadStoresNothingAndGoesOnInSimulation()
{
    // A real link on a scripted device that answers, then falls silent.
    auto dev = std::make_shared<ScriptedDevice>();
    bool silent = false;
    dev->respond = [&silent](uint8_t cmd, const ScriptedLine&) -> QByteArray {
        if (silent)
            return {};
        return cmd == 211 ? QByteArray(1, '\0') : QByteArray(1, char(200));
    };
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPort("/dev/scripted", 9600, 8, 1));
    QVERIFY(m_session->link().ReadInputs() >= 0);
    QVERIFY(m_session->link().IsConnected());

    YtRecorder rec(m_session->link(), &m_chart, &m_timer);  // the default link: the session's
    rec.Setup();
    QSignalSpy lost(&rec, &Recorder::connectionLost);
    rec.Click();
    g_tick += 20;
    rec.Tick();
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.samples()[1].A, 200);

    silent = true;
    g_tick += 20;
    rec.Tick();
    QCOMPARE(lost.size(), 1);
    QCOMPARE(rec.count(), 2);  // nothing stored
    QVERIFY(m_timer.isActive());
    QVERIFY(!m_session->link().IsConnected());

    g_tick += 20;
    rec.Tick();
    QCOMPARE(lost.size(), 1);
    QCOMPARE(rec.count(), 3);
    QCOMPARE(rec.samples()[2].A, InterfaceLink::SimulatedAnalog(1, g_tick, 1.0));
    QCOMPARE(rec.samples()[2].B, InterfaceLink::SimulatedAnalog(2, g_tick, 1.0));
    QCOMPARE(rec.samples()[2].Time, 60);  // the stopwatch ran on
}

void TstRecorders::bitLanesAndStatusAfterFirstSample()
{
    BitRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    QStringList order;
    connect(&rec, &Recorder::statusChanged, this, [&order](const QString& s) { order << "status:" + s; });
    connect(&rec, &Recorder::captionChanged, this, [&order](const QString& s) { order << "caption:" + s; });
    m_link.inputs = 0b00000101;
    rec.Click();
    QCOMPARE(order, QStringList({"caption:&Stop", "status: Bit-Schreiber gestartet"}));
    QVERIFY(m_chart.lines.isEmpty());  // the first sample draws nothing
    QCOMPARE(m_timer.interval(), 20);

    g_tick += 20;
    rec.Tick();
    QCOMPARE(m_chart.lines.size(), 8);  // eight lanes, no edges
    const double levels[] = {0.5, 1, 2.5, 3, 4, 5, 6, 7};
    for (int n = 0; n < 8; ++n) {
        QCOMPARE(m_chart.lines[n].y1, levels[n]);
        QCOMPARE(m_chart.lines[n].y2, levels[n]);
        QCOMPARE(m_chart.lines[n].x2, 0.02);
    }
    // Bit 3 rises: the lane runs at 3 up to the new time, then the edge from 3.5 down to 3.
    m_chart.clear();
    m_link.inputs = 0b00001101;
    g_tick += 20;
    rec.Tick();
    QCOMPARE(m_chart.lines.size(), 9);
    QCOMPARE(m_chart.lines[3].y1, 3.0);
    QCOMPARE(m_chart.lines[4].x1, 0.04);
    QCOMPARE(m_chart.lines[4].x2, 0.04);
    QCOMPARE(m_chart.lines[4].y1, 3.5);
    QCOMPARE(m_chart.lines[4].y2, 3.0);

    m_chart.clear();
    rec.Repaint();
    QCOMPARE(m_chart.lines.size(), 17);
    rec.Click();
    QCOMPARE(order.last(), QString("status: Bit-Schreiber beendet"));
    QVERIFY(!m_timer.isActive());
}

// Export text byte for byte: cells, TABs, CR LF, decimal comma, "%d" for the inputs.
void TstRecorders::exportText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("setting");  // Y-t channel or X-Y x quantity
    QTest::addColumn<QList<QList<int>>>("readings");  // per tick: A, B (Y-t, X-Y) or inputs (bit)
    QTest::addColumn<QString>("text");
    const QList<QList<int>> example = {{120, 64}, {121, 66}};
    QTest::newRow("Y-t, A und B") << "yt" << int(ChAB) << example << "0,00\t2,35\t1,25\r\n0,02\t2,37\t1,29\r\n";
    QTest::newRow("Y-t, A alone: empty third cell") << "yt" << int(ChA) << example << "0,00\t2,35\t\r\n0,02\t2,37\t\r\n";
    QTest::newRow("Y-t, B alone") << "yt" << int(ChB) << example << "0,00\t1,25\t\r\n0,02\t1,29\t\r\n";
    QTest::newRow("Y-t, (A+B): the raw inputs") << "yt" << int(ChAplusB) << example
                                                 << "0,00\t2,35\t1,25\r\n0,02\t2,37\t1,29\r\n";
    QTest::newRow("bit: 0,02 and 255") << "bit" << 0 << QList<QList<int>>{{0}, {255}} << "0,00\t0\r\n0,02\t255\r\n";
    QTest::newRow("X-Y, (A-B) = -64") << "xy" << 2 << QList<QList<int>>{{10, 10}, {0, 64}}
                                      << "0,00\t0,20\r\n-1,25\t1,25\r\n";
}

void TstRecorders::exportText()
{
    QFETCH(QString, kind);
    QFETCH(int, setting);
    QFETCH(QList<QList<int>>, readings);
    QFETCH(QString, text);
    std::unique_ptr<Recorder> rec;
    if (kind == "yt") {
        auto* yt = new YtRecorder(m_session->link(), &m_chart, &m_timer);
        yt->Setup();
        yt->setChannel(setting);
        rec.reset(yt);
    } else if (kind == "xy") {
        auto* xy = new XyRecorder(m_session->link(), &m_chart, &m_timer);
        xy->Setup();
        xy->setQuantityX(setting);
        rec.reset(xy);
    } else {
        auto* bit = new BitRecorder(m_session->link(), &m_chart, &m_timer);
        bit->Setup();
        rec.reset(bit);
    }
    rec->setLink(m_link.link());
    QVERIFY(rec->exportText().isEmpty());
    for (int i = 0; i < readings.size(); ++i) {
        m_link.a = m_link.inputs = readings[i][0];
        m_link.b = readings[i].value(1);
        if (i == 0)
            rec->Click();
        else
            rec->Tick();
        g_tick += 20;
    }
    QCOMPARE(rec->count(), readings.size());
    QCOMPARE(rec->exportText(), text);
    // The decimal comma whatever the locale.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English));
    QCOMPARE(rec->exportText(), text);
    QLocale::setDefault(old);
}

void TstRecorders::autoSaveWritesOnlyWithFolder()
{
    QTemporaryDir dir;
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(12);  // 30 minutes: 1200 ms, an auto-save after every sample
    QSignalSpy status(&rec, &Recorder::statusChanged);
    rec.Click();
    g_tick += 1200;
    rec.Tick();
    QCOMPARE(rec.count(), 2);
    QCOMPARE(status.size(), 1);  // only " TY-Schreiber gestartet": no folder, no file, no report
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    SetSaveFolder(dir.path());
    for (int i = 0; i < 3; ++i) {
        m_link.a = 10 * i;
        g_tick += 1200;
        rec.Tick();
        QCOMPARE(readFile(dir.filePath("TY.txt")), rec.exportText());
    }
    QCOMPARE(rec.count(), 5);
    QCOMPARE(status.size(), 1);  // a successful save sets no status text
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"TY.txt"});  // no temporary file left

    // Fast spans never save.
    QTemporaryDir fastDir;
    SetSaveFolder(fastDir.path());
    rec.Click();
    rec.setSpanIndex(3);
    rec.Click();
    g_tick += 20;
    rec.Tick();
    QVERIFY(QDir(fastDir.path()).entryList(QDir::Files).isEmpty());
}

void TstRecorders::removedFolderReportsAndRecordingGoesOn()
{
    auto dir = std::make_unique<QTemporaryDir>();
    XyRecorder rec(m_session->link(), &m_chart, &m_timer);  // "Mittel": 1000 ms, saves after every tick of a recording
    rec.setLink(m_link.link());
    rec.Setup();
    SetSaveFolder(dir->path());
    QSignalSpy status(&rec, &Recorder::statusChanged);
    m_link.a = 1;
    rec.Click();
    m_link.a = 2;
    rec.Tick();
    QVERIFY(QFile::exists(dir->filePath("XY.txt")));
    dir.reset();  // the folder is removed

    m_link.a = 3;
    rec.Tick();
    QCOMPARE(status.last().first().toString(), QString(" Datei-Fehler!"));
    QVERIFY(rec.recording());
    QCOMPARE(rec.count(), 3);
    m_link.a = 4;
    rec.Tick();
    QCOMPARE(rec.count(), 4);
    QCOMPARE(status.last().first().toString(), QString(" Datei-Fehler!"));  // tried again
}

// A write that fails half-way (here: the file size limit) leaves the previous file whole.
void TstRecorders::failedSaveKeepsPreviousFile()
{
    QTemporaryDir dir;
    BitRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(22);  // 24 hours: 57600 ms
    SetSaveFolder(dir.path());
    QSignalSpy status(&rec, &Recorder::statusChanged);
    rec.Click();
    for (int i = 0; i < 3; ++i) {
        g_tick += 57600;
        rec.Tick();
    }
    const QString saved = readFile(dir.filePath("DD.txt"));
    QCOMPARE(saved.count("\r\n"), 4);

    {
        const FileSizeLimit limit(saved.size() + 5);
        QVERIFY(limit.active());
        for (int i = 0; i < 3; ++i) {
            g_tick += 57600;
            rec.Tick();
        }
    }

    QCOMPARE(status.last().first().toString(), QString(" Datei-Fehler!"));
    QCOMPARE(readFile(dir.filePath("DD.txt")), saved);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"DD.txt"});
    g_tick += 57600;
    rec.Tick();  // the next save succeeds again
    QCOMPARE(readFile(dir.filePath("DD.txt")), rec.exportText());
    QCOMPARE(rec.count(), 8);
}

void TstRecorders::xyStoresOnlyChangedReadings()
{
    XyRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    QCOMPARE(m_timer.interval(), 1000);
    QSignalSpy status(&rec, &Recorder::statusChanged);
    m_link.a = 51;
    m_link.b = 102;
    rec.Tick();  // the tab is shown, no recording: the cursor moves, nothing else
    QCOMPARE(m_chart.markers.size(), 1);
    QVERIFY(m_chart.markers[0].xorMode);
    QVERIFY(!m_chart.xorMode);
    QCOMPARE(status.size(), 0);
    QCOMPARE(rec.count(), 0);

    rec.Click();
    for (int i = 0; i < 3; ++i)
        rec.Tick();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(rec.barPosition(), 0);
    QCOMPARE(status.last().first().toString(), QString(" Verbleibende XY-Messpunkte: 0"));
    // Every tick erases the last cursor and draws the new one.
    QCOMPARE(m_chart.markers.size(), 1 + 2 * 4);
    QVERIFY(m_chart.lines.isEmpty());

    m_link.a = 60;
    rec.Tick();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.barPosition(), 8192);
    m_link.b = 60;
    rec.Tick();
    QCOMPARE(rec.count(), 2);
    QCOMPARE(m_chart.lines.size(), 1);
    QVERIFY(!m_chart.lines[0].xorMode);  // lines are drawn in copy mode
    QCOMPARE(status.last().first().toString(), QString(" Verbleibende XY-Messpunkte: 8191"));

    // After a repaint no cursor is erased: the paint wiped it.
    rec.Repaint();
    QVERIFY(!rec.cursorShown());
    m_chart.clear();
    rec.Tick();
    QCOMPARE(m_chart.markers.size(), 1);
}

void TstRecorders::xyEndsAfter8190PointsWithBarAt3()
{
    XyRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setRateIndex(0);
    rec.xytimeChange();
    QCOMPARE(m_timer.interval(), 10);
    QSignalSpy status(&rec, &Recorder::statusChanged);
    QSignalSpy ended(&rec, &Recorder::recordingEnded);
    rec.Click();
    int ticks = 0;
    while (rec.recording() && ticks < 9000) {
        m_link.a = ticks % 200;
        m_link.b = ticks / 200;
        rec.Tick();
        ++ticks;
    }
    QCOMPARE(ticks, 8191);
    QCOMPARE(rec.count(), 8190);
    QCOMPARE(rec.barPosition(), 3);
    QCOMPARE(rec.caption(), QString("&Start"));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(status.last().first().toString(), QString(" Verbleibende XY-Messpunkte: 3"));
    QCOMPARE(rec.rows().size(), 8190);
    const int statusCount = status.size();
    rec.Tick();  // the cursor goes on, without a status text
    QCOMPARE(status.size(), statusCount);
}

// A recording exported, read off and drawn before and after the voltage switch is the same, byte
// for byte: it keeps the scale it was recorded with, even when the switch changed while it ran.
void TstRecorders::finishedRecordingKeepsItsVoltageScale_data()
{
    QTest::addColumn<bool>("xy");
    QTest::addColumn<bool>("startLow");           // recorded on the 3.3-V scale
    QTest::addColumn<bool>("switchWhileRecording");
    QTest::addColumn<QString>("firstRow");       // the export's first line, on the recording's scale
    QTest::newRow("Y-t on 5 V") << false << false << false << "0,00\t1,00\t2,00\r\n";
    QTest::newRow("Y-t on 3,3 V") << false << true << false << "0,00\t0,66\t1,32\r\n";
    QTest::newRow("Y-t, switched while recording") << false << false << true << "0,00\t1,00\t2,00\r\n";
    QTest::newRow("X-Y on 5 V") << true << false << false << "1,00\t2,00\r\n";
    QTest::newRow("X-Y on 3,3 V") << true << true << false << "0,66\t1,32\r\n";
    QTest::newRow("X-Y, switched while recording") << true << false << true << "1,00\t2,00\r\n";
}

void TstRecorders::finishedRecordingKeepsItsVoltageScale()
{
    QFETCH(bool, xy);
    QFETCH(bool, startLow);
    QFETCH(bool, switchWhileRecording);
    QFETCH(QString, firstRow);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SetSaveFolder(dir.path() + QLatin1Char('/'));
    m_session->voltageScale().setLowVoltage(startLow);

    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    XyRecorder xyRec(m_session->link(), &m_chart, &m_timer);
    Recorder* rec = xy ? static_cast<Recorder*>(&xyRec) : &yt;
    YtReadout ytReadout(&yt);
    XyReadout xyReadout(&xyRec);
    const ReadoutSource& readout = xy ? static_cast<const ReadoutSource&>(xyReadout) : ytReadout;
    rec->setLink(m_link.link());
    yt.Setup();
    yt.setChannel(2);  // A und B-Eingang
    xyRec.Setup();
    m_link.a = 51;
    m_link.b = 102;
    rec->Click();
    for (int i = 1; i < 6; ++i) {
        if (switchWhileRecording && i == 3)
            m_session->voltageScale().setLowVoltage(!startLow);
        g_tick += 200;
        m_link.a = 51 + 10 * i;
        m_link.b = 102 - 7 * i;
        rec->Tick();
    }
    rec->Click();
    QVERIFY(!rec->recording());
    QCOMPARE(rec->scaleA().countsPerUnit(), startLow ? kVoltsDivisor3V3 : kVoltsDivisor5V);

    struct Picture {
        QString text;
        QString readout;
        QString difference;
        QList<double> drawn;
        QByteArray file;
    };
    auto take = [&] {
        Picture p;
        p.text = rec->exportText();
        p.readout = readout.readoutText(2);
        p.difference = readout.differenceText(1, 4);
        m_chart.clear();
        rec->Repaint();
        for (const FakeChart::Line& l : m_chart.lines)
            p.drawn << l.x1 << l.y1 << l.x2 << l.y2;
        rec->AutoSave();
        QFile f(dir.filePath(rec->fileName()));
        if (f.open(QIODevice::ReadOnly))
            p.file = f.readAll();
        return p;
    };
    const Picture before = take();
    QVERIFY(before.text.startsWith(firstRow));
    QCOMPARE(before.file, before.text.toUtf8());
    QVERIFY(!before.drawn.isEmpty());

    m_session->voltageScale().setLowVoltage(!m_session->voltageScale().lowVoltage());
    const Picture after = take();
    QCOMPARE(after.text, before.text);
    QCOMPARE(after.file, before.file);
    QCOMPARE(after.readout, before.readout);
    QCOMPARE(after.difference, before.difference);
    QCOMPARE(after.drawn, before.drawn);

    // The next recording takes the scale in force at its start.
    rec->Click();
    QCOMPARE(rec->scaleA().countsPerUnit(), m_session->voltageScale().divisor());
    rec->Click();
}

// Every number the readout shows, recomputed from the exported text: values are the table's
// cells, differences, sums and products are formed from those cells (never from the raw counts).
// Stores are {A, B, ms}; the X-Y rows store A and B and plot the quantities `channel` names.
using Store = QList<QList<int>>;

void TstRecorders::readoutRecomputedFromExport_data()
{
    QTest::addColumn<bool>("xy");
    QTest::addColumn<int>("channel");  // Y-t channel, or X-Y quantity x * 10 + y
    QTest::addColumn<bool>("lowVoltage");
    QTest::addColumn<Store>("store");
    // 113, 114 and 227 counts are 2,22, 2,24 and 4,45 V: their raw differences round the other way.
    const Store near{{113, 64, 0}, {114, 66, 20}, {227, 65, 45}, {115, 200, 1020}, {0, 255, 1021}};
    const Store products{{120, 64, 0}, {121, 66, 20}, {3, 251, 4205}, {250, 7, 4999}};
    QTest::newRow("Y-t A") << false << 0 << false << near;
    QTest::newRow("Y-t B") << false << 1 << false << near;
    QTest::newRow("Y-t A und B") << false << 2 << false << near;
    QTest::newRow("Y-t A-B") << false << 3 << false << near;
    QTest::newRow("Y-t B-A") << false << 4 << false << products;
    QTest::newRow("Y-t A+B: 2,35 + 1,25") << false << 5 << false << products;
    QTest::newRow("Y-t A*B: 2,35 * 1,25") << false << 6 << false << products;
    QTest::newRow("Y-t A*B on 3,3 V") << false << 6 << true << near;
    QTest::newRow("Y-t A und B on 3,3 V") << false << 2 << true << products;
    QTest::newRow("X-Y A, B: 4,45 - 2,22") << true << 1 << false << near;
    QTest::newRow("X-Y A-B, A+B") << true << 24 << false << products;
    QTest::newRow("X-Y B-A, A on 3,3 V") << true << 30 << true << near;
}

void TstRecorders::readoutRecomputedFromExport()
{
    QFETCH(bool, xy);
    QFETCH(int, channel);
    QFETCH(bool, lowVoltage);
    QFETCH(Store, store);
    m_session->voltageScale().setLowVoltage(lowVoltage);
    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    XyRecorder xyRec(m_session->link(), &m_chart, &m_timer);
    Recorder* rec = xy ? static_cast<Recorder*>(&xyRec) : &yt;
    YtReadout ytReadout(&yt);
    XyReadout xyReadout(&xyRec);
    const ReadoutSource& readout = xy ? static_cast<const ReadoutSource&>(xyReadout) : ytReadout;
    rec->setLink(m_link.link());
    yt.Setup();
    yt.setChannel(channel);
    xyRec.Setup();
    xyRec.setQuantityX(channel / 10);
    xyRec.setQuantityY(channel % 10);
    for (int i = 0; i < store.size(); ++i) {
        m_link.a = store[i][0];
        m_link.b = store[i][1];
        if (i == 0) {
            rec->Click();
        } else {
            g_tick += store[i][2] - store[i - 1][2];
            rec->Tick();
        }
    }
    rec->Click();
    QCOMPARE(rec->count(), store.size());

    // The table as a spreadsheet sees it: cells in hundredths.
    QList<QList<qint64>> table;
    for (const QString& line : rec->exportText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QList<qint64> cells;
        for (const QString& cell : line.split(QLatin1Char('\t')))
            cells << (cell.isEmpty() ? 0 : QString(cell).remove(QLatin1Char(',')).toLongLong());
        table << cells;
    }
    QCOMPARE(table.size(), store.size());

    // The numbers of the readout of row r, from its cells: time first for Y-t, then the values.
    auto shown = [&](int r) {
        const QList<qint64>& c = table[r];
        if (xy)
            return QList<qint64>{c[0], c[1]};
        switch (channel) {
        case ChA:
        case ChB: return QList<qint64>{c[0], c[1]};
        case ChAB: return QList<qint64>{c[0], c[1], c[2]};
        case ChAminusB: return QList<qint64>{c[0], c[1] - c[2]};
        case ChBminusA: return QList<qint64>{c[0], c[2] - c[1]};
        case ChAplusB: return QList<qint64>{c[0], c[1] + c[2]};
        default: return QList<qint64>{c[0], RoundedProduct(c[1], c[2])};
        }
    };
    for (int r = 0; r < table.size(); ++r)
        QCOMPARE(Hundredths(readout.readoutText(r)), shown(r));
    for (int first = 0; first < table.size(); ++first) {
        for (int second = 0; second < table.size(); ++second) {
            const QList<qint64> a = shown(first), b = shown(second);
            QList<qint64> expected;
            for (int k = 0; k < a.size(); ++k)
                expected << b[k] - a[k];
            const qint64 dt = expected[0];
            if (!xy && dt != 0) {  // f = 1 / |Δt| in hundredths of a hertz, rounded
                const qint64 m = dt < 0 ? -dt : dt;
                expected << (2 * 10000 + m) / (2 * m);
            }
            QCOMPARE(Hundredths(readout.differenceText(first, second)), expected);
        }
    }
}

// After a loss the recording goes on with simulated values: their readout says so, and so does a
// difference that takes one of them; the measured part before reads as before.
void TstRecorders::readoutSaysSimulatedAfterALoss_data()
{
    QTest::addColumn<int>("kind");  // 0 Y-t, 1 X-Y, 2 bit
    QTest::newRow("Y-t") << 0;
    QTest::newRow("X-Y") << 1;
    QTest::newRow("Bit") << 2;
}

void TstRecorders::readoutSaysSimulatedAfterALoss()
{
    QFETCH(int, kind);
    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    XyRecorder xyRec(m_session->link(), &m_chart, &m_timer);
    BitRecorder bit(m_session->link(), &m_chart, &m_timer);
    Recorder* recs[] = {&yt, &xyRec, &bit};
    Recorder* rec = recs[kind];
    YtReadout ytReadout(&yt);
    XyReadout xyReadout(&xyRec);
    BitReadout bitReadout(&bit);
    const ReadoutSource* readouts[] = {&ytReadout, &xyReadout, &bitReadout};
    const ReadoutSource& readout = *readouts[kind];
    rec->setLink(m_link.link());
    yt.Setup();
    xyRec.Setup();
    bit.Setup();
    for (int i = 0; i < 6; ++i) {
        m_link.a = 10 + i;
        m_link.inputs = i;
        if (i == 3) {  // the device stops answering: this tick stores nothing
            m_link.a = -1;
            m_link.inputs = -1;
        }
        g_tick += 100;
        if (i == 0)
            rec->Click();
        else
            rec->Tick();
    }
    QCOMPARE(rec->count(), 5);
    QVERIFY(!readout.readoutText(2).contains(QStringLiteral("simuliert")));
    QVERIFY(!readout.differenceText(0, 2).contains(QStringLiteral("simuliert")));
    QVERIFY2(readout.readoutText(3).endsWith(QStringLiteral("  (simuliert)")), qPrintable(readout.readoutText(3)));
    QVERIFY(readout.readoutText(4).endsWith(QStringLiteral("  (simuliert)")));
    QVERIFY(readout.differenceText(0, 4).endsWith(QStringLiteral("  (simuliert)")));
    QVERIFY(readout.differenceText(4, 1).endsWith(QStringLiteral("  (simuliert)")));
}

using Times = QList<int>;

void TstRecorders::rateText_data()
{
    QTest::addColumn<Times>("times");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << Times{} << "";
    QTest::newRow("one") << Times{0} << "1 Messwert";
    QTest::newRow("even") << Times{0, 20, 40, 60} << "4 Messwerte, mittlerer Abstand 20 ms, größte Lücke 20 ms";
    // The mean of 1100 ms over 5 intervals hides the one hole of 1020 ms.
    QTest::newRow("a hole") << Times{0, 20, 40, 1060, 1080, 1100}
                            << "6 Messwerte, mittlerer Abstand 220 ms, größte Lücke 1020 ms";
    QTest::newRow("mean rounded") << Times{0, 25, 51, 76} << "4 Messwerte, mittlerer Abstand 25 ms, größte Lücke 26 ms";
    QTest::newRow("the last gap the largest") << Times{0, 10, 20, 57620}
                                              << "4 Messwerte, mittlerer Abstand 19207 ms, größte Lücke 57600 ms";
    QTest::newRow("two at the same ms") << Times{0, 0} << "2 Messwerte, mittlerer Abstand 0 ms, größte Lücke 0 ms";
}

void TstRecorders::rateText()
{
    QFETCH(Times, times);
    QFETCH(QString, text);
    QCOMPARE(RateText(std::vector<int32_t>(times.begin(), times.end())), text);
}

void TstRecorders::xyRateText_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << 0 << "";
    QTest::newRow("one") << 1 << 0 << "1 Messpunkt";
    QTest::newRow("seconds with a decimal comma") << 350 << 12449 << "350 Messpunkte in 12,4 s";
    QTest::newRow("under a second") << 2 << 10 << "2 Messpunkte in 0,0 s";
    QTest::newRow("at the ink's end, slowest rate") << 8190 << 491340000 << "8190 Messpunkte in 491340,0 s";
}

void TstRecorders::xyRateText()
{
    QFETCH(int, points);
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(XyRateText(points, ms), text);
}

// The rate texts count what the exports hold: counted samples with their times, and the X-Y
// points from the first stored one to the last.
void TstRecorders::recordersRateFromTheirClocks()
{
    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    yt.setLink(m_link.link());
    yt.Setup();
    yt.Click();
    for (int i = 1; i < 5; ++i) {
        g_tick += i == 3 ? 1020 : 20;
        yt.Tick();
    }
    yt.Click();
    QCOMPARE(yt.rateText(), QString("5 Messwerte, mittlerer Abstand 270 ms, größte Lücke 1020 ms"));

    XyRecorder xyRec(m_session->link(), &m_chart, &m_timer);
    xyRec.setLink(m_link.link());
    xyRec.Setup();
    xyRec.Tick();  // the cursor, before the recording
    g_tick += 5000;
    xyRec.Click();  // inputs as before: no point yet
    QCOMPARE(xyRec.rateText(), QString());
    for (int i = 1; i <= 3; ++i) {
        g_tick += 1500;
        m_link.a = i;
        xyRec.Tick();
    }
    g_tick += 1500;
    xyRec.Tick();  // unchanged: not stored
    xyRec.Click();
    QCOMPARE(xyRec.count(), 3);
    QCOMPARE(xyRec.rateText(), QString("3 Messpunkte in 3,0 s"));
}

namespace {
// A device on the fake clock that takes each value when its command arrives: A falls from 4 V
// (raw 204) by one step per 10 ms (for 2 s, then again), the inputs count up by one per 10 ms. Each exchange takes its
// reply time on the clock (a 5-ms pause and the byte), a busy machine's slow one where scripted.
struct TimedDevice {
    uint32_t start = 0;
    int slowRead = -1;          // the read (counted from 0) whose reply takes 90 ms
    int reads = 0;
    QList<uint32_t> readTicks;  // the clock when each command arrived

    int32_t valueAt(uint32_t tick) const { return int32_t(tick - start) / 10; }
    int32_t aAt(uint32_t tick) const { return 204 - valueAt(tick) % 200; }
    int32_t exchange(int32_t value)
    {
        readTicks << g_tick;
        g_tick += reads++ == slowRead ? 90 : 6;
        return value;
    }
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) { return exchange(ch == 1 ? aAt(g_tick) : 64); };
        l.readInputs = [this] { return exchange(valueAt(g_tick) & 0xFF); };
        l.writeOutputs = [](uint8_t) {};
        l.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        return l;
    }
};
}  // namespace

// Ticks due every 20 ms, as the timer runs them: one comes late, or one exchange gets its reply
// late (a busy machine). Every stored sample carries the moment of its own read (its first
// exchange), so value and time agree with the device's curve, and the gap shows in the rate text.
void TstRecorders::sampleCarriesItsReadTime_data()
{
    QTest::addColumn<bool>("bits");
    QTest::addColumn<int>("lateTick");  // the tick that comes 90 ms after it was due
    QTest::addColumn<int>("slowTick");  // the tick whose first exchange takes 90 ms
    QTest::addColumn<QString>("rate");
    // Y-t: two exchanges of 6 ms per tick. A late tick: 20 + 90 ms after the one before. A slow
    // reply: the next tick, due 20 ms later, starts when both exchanges are done, after 96 ms
    // (90 on the bit recorder's one exchange). The mean: the last sample's time over 29.
    QTest::newRow("Y-t, a tick 90 ms late") << false << 7 << -1 << "30 Messwerte, mittlerer Abstand 23 ms, größte Lücke 110 ms";
    QTest::newRow("Y-t, a reply 90 ms late") << false << -1 << 7 << "30 Messwerte, mittlerer Abstand 23 ms, größte Lücke 96 ms";
    QTest::newRow("bit, a tick 90 ms late") << true << 7 << -1 << "30 Messwerte, mittlerer Abstand 23 ms, größte Lücke 110 ms";
    QTest::newRow("bit, a reply 90 ms late") << true << -1 << 7 << "30 Messwerte, mittlerer Abstand 22 ms, größte Lücke 90 ms";
}

void TstRecorders::sampleCarriesItsReadTime()
{
    QFETCH(bool, bits);
    QFETCH(int, lateTick);
    QFETCH(int, slowTick);
    QFETCH(QString, rate);
    TimedDevice device;
    device.start = g_tick;
    const int readsPerTick = bits ? 1 : 2;
    device.slowRead = slowTick < 0 ? -1 : slowTick * readsPerTick;
    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    BitRecorder bit(m_session->link(), &m_chart, &m_timer);
    SpanRecorder& rec = bits ? static_cast<SpanRecorder&>(bit) : yt;
    rec.setLink(device.link());
    yt.Setup();
    bit.Setup();

    // The timer's schedule: a tick runs when it is due or, if the last one still ran, right
    // after it; a tick that ran late makes the next one due an interval after it began.
    uint32_t due = g_tick;
    for (int k = 0; k < 30; ++k) {
        g_tick = std::max(g_tick, due);
        if (k == lateTick)
            g_tick += 90;
        const uint32_t began = g_tick;
        if (k == 0)
            rec.Click();
        else
            rec.Tick();
        due = due + 20 < began ? began + 20 : due + 20;
    }
    rec.Click();
    QCOMPARE(rec.count(), 30);
    QCOMPARE(device.readTicks.size(), 30 * readsPerTick);
    const uint32_t first = device.readTicks[0];
    for (int i = 0; i < 30; ++i) {
        const uint32_t readAt = device.readTicks[i * readsPerTick];
        const int32_t time = bits ? bit.samples()[size_t(i)].Time : yt.samples()[size_t(i)].Time;
        QCOMPARE(time, int32_t(readAt - first));
        // The value belongs to the time it carries: on the device's curve.
        if (bits)
            QCOMPARE(bit.samples()[size_t(i)].Inputs, device.valueAt(readAt));
        else
            QCOMPARE(yt.samples()[size_t(i)].A, device.aAt(readAt));
    }
    QCOMPARE(rec.rateText(), rate);
}

// An X-Y recording's duration runs from its first point's read to its last one's, also when the
// last read's reply came late.
void TstRecorders::xyPointTimedAtItsRead()
{
    TimedDevice device;
    device.start = g_tick;
    device.slowRead = 6;  // the A read of the fourth tick
    XyRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(device.link());
    rec.Setup();
    rec.Click();  // the first point, at once
    for (int i = 1; i < 4; ++i) {
        g_tick += 1000;
        rec.Tick();
    }
    rec.Click();
    QCOMPARE(rec.count(), 4);
    QCOMPARE(device.readTicks[6] - device.readTicks[0], 3000u + 2 * 3 * 6);
    QCOMPARE(rec.rateText(), QString("4 Messpunkte in 3,0 s"));
}

// Lines cut to the plot's box (0..10 s, 0..5 V).
void TstRecorders::clipLine_data()
{
    QTest::addColumn<QList<double>>("line");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QList<double>>("clipped");
    using L = QList<double>;
    QTest::newRow("inside: unchanged") << L{1, 1, 9, 4} << true << L{1, 1, 9, 4};
    QTest::newRow("across the right edge: ends there") << L{8, 1, 12, 3} << true << L{8, 1, 10, 2};
    QTest::newRow("beyond the right edge") << L{12, 1, 30, 3} << false << L{};
    QTest::newRow("ends exactly on the edge") << L{9, 2, 10, 3} << true << L{9, 2, 10, 3};
    QTest::newRow("above the top, through the corner region") << L{4, 6, 6, 4} << true << L{5, 5, 6, 4};
    QTest::newRow("vertical beyond the axis") << L{11, 0, 11, 5} << false << L{};
    QTest::newRow("across both ends") << L{-2, 1, 12, 1} << true << L{0, 1, 10, 1};
    QTest::newRow("a point inside") << L{3, 3, 3, 3} << true << L{3, 3, 3, 3};
}

void TstRecorders::clipLine()
{
    QFETCH(QList<double>, line);
    QFETCH(bool, inside);
    QFETCH(QList<double>, clipped);
    double x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];
    QCOMPARE(ClipLine(x1, y1, x2, y2, 0, 10, 0, 5), inside);
    if (inside) {
        QCOMPARE(x1, clipped[0]);
        QCOMPARE(y1, clipped[1]);
        QCOMPARE(x2, clipped[2]);
        QCOMPARE(y2, clipped[3]);
    }
}

QTEST_GUILESS_MAIN(TstRecorders)
#include "tst_recorders.moc"
