#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "bitrecorder.h"
#include "fakechart.h"
#include "interfacelink.h"
#include "measurementexport.h"
#include "recordertables.h"
#include "session.h"
#include "stopwatch.h"
#include "trigger.h"
#include "voltsdivisor.h"
#include "ytrecorder.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

struct ScriptedLink {
    int32_t a = 0, b = 0, inputs = 0;
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) { return ch == 1 ? a : b; };
        l.readInputs = [this] { return inputs; };
        l.writeOutputs = [](uint8_t) {};
        l.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        return l;
    }
};

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

TriggerSetting ytTrigger(TriggerSetting::Kind kind, double volts, int percent = 0)
{
    TriggerSetting t;
    t.kind = kind;
    t.thresholdVolts = volts;
    t.preTriggerPercent = percent;
    return t;
}
}  // namespace

class TstTrigger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ytDecision_data();
    void ytDecision();
    void bitDecision_data();
    void bitDecision();
    void ytStoreHoldsPreTriggerAndRest_data();
    void ytStoreHoldsPreTriggerAndRest();
    void preTriggerAtItsShareOfTheSpan_data();
    void preTriggerAtItsShareOfTheSpan();
    void stopWhileWaitingKeepsPreviousRecording();
    void resultFollowsTheInputsWhileWaiting_data();
    void resultFollowsTheInputsWhileWaiting();
    void immediateIsThePlainStart();
    void continuousWaitsAgainAfterEachSpan();
    void bitTriggerOnInputWithPreTrigger();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation on the 5-V scale
    FakeChart m_chart;
    QTimer m_timer;
    ScriptedLink m_link;
};

void TstTrigger::init()
{
    g_tick = 100000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
    m_session = std::make_unique<Session>();
    m_chart = FakeChart();
    m_timer.stop();
    m_link = ScriptedLink();
}

void TstTrigger::cleanup()
{
    SetTickSource(nullptr);
    SetSaveFolder(QString());
    m_session.reset();
}

// A sequence of raw readings through a wait: where it fires and what it keeps. Raw 51 is 1 V.
void TstTrigger::ytDecision_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("pre");               // pre-trigger samples
    QTest::addColumn<QList<int>>("readings");   // the watched input, raw
    QTest::addColumn<int>("fires");             // index of the sample that fires, -1: none
    QTest::addColumn<QList<int>>("stored");     // the readings stored when it fired

    using T = TriggerSetting;
    QTest::newRow("A rising") << int(T::ARises) << 2.0 << 2 << QList<int>{10, 20, 50, 101, 103, 130, 200}
                              << 4 << QList<int>{50, 101, 103};
    QTest::newRow("A rising: exactly at the threshold fires") << int(T::ARises) << 2.0 << 1
                                                              << QList<int>{101, 102, 103} << 1 << QList<int>{101, 102};
    QTest::newRow("A rising: from exactly at the threshold does not")
        << int(T::ARises) << 2.0 << 1 << QList<int>{102, 150, 200} << -1 << QList<int>{};
    QTest::newRow("A rising: a fall is no rise") << int(T::ARises) << 2.0 << 0 << QList<int>{200, 150, 50, 10}
                                                 << -1 << QList<int>{};
    QTest::newRow("A falling") << int(T::AFalls) << 1.0 << 3 << QList<int>{200, 150, 100, 52, 40}
                               << 4 << QList<int>{150, 100, 52, 40};
    QTest::newRow("A falling: exactly at the threshold fires") << int(T::AFalls) << 1.0 << 0
                                                               << QList<int>{60, 51} << 1 << QList<int>{51};
    QTest::newRow("never crossing") << int(T::ARises) << 4.0 << 5 << QList<int>{0, 100, 200, 203, 150}
                                    << -1 << QList<int>{};
    QTest::newRow("first sample above: no crossing until it came from below")
        << int(T::ARises) << 2.0 << 10 << QList<int>{200, 210, 90, 120} << 3 << QList<int>{200, 210, 90, 120};
    QTest::newRow("crossing between the first two samples") << int(T::ARises) << 2.0 << 10
                                                             << QList<int>{0, 255, 0} << 1 << QList<int>{0, 255};
    QTest::newRow("pre-trigger 0: the trigger sample alone") << int(T::ARises) << 1.0 << 0
                                                             << QList<int>{1, 2, 3, 4, 60} << 4 << QList<int>{60};
    QTest::newRow("ring wraps: the latest samples kept") << int(T::ARises) << 1.0 << 3
                                                         << QList<int>{1, 2, 3, 4, 5, 6, 7, 60} << 7
                                                         << QList<int>{5, 6, 7, 60};
}

void TstTrigger::ytDecision()
{
    QFETCH(int, kind);
    QFETCH(double, volts);
    QFETCH(int, pre);
    QFETCH(QList<int>, readings);
    QFETCH(int, fires);
    QFETCH(QList<int>, stored);
    for (const bool onB : {false, true}) {
        // The same row on input B, the other input moving the opposite way.
        TriggerSetting t = ytTrigger(TriggerSetting::Kind(kind), volts);
        if (onB)
            t.kind = kind == TriggerSetting::ARises ? TriggerSetting::BRises : TriggerSetting::BFalls;
        TriggerWait<YtRecorder::YTSample> wait;
        wait.arm(pre, [t](const YtRecorder::YTSample& p, const YtRecorder::YTSample& s) {
            return YtTriggerFires(t, p.A, p.B, s.A, s.B, ChannelScale::Volts(kVoltsDivisor5V),
                                  ChannelScale::Volts(kVoltsDivisor5V));
        });
        int fired = -1;
        std::vector<YtRecorder::YTSample> kept;
        for (int i = 0; i < readings.size() && fired < 0; ++i) {
            const int32_t other = 255 - readings[i];
            const YtRecorder::YTSample s = onB ? YtRecorder::YTSample{other, readings[i], i}
                                               : YtRecorder::YTSample{readings[i], other, i};
            if (wait.offer(s, kept))
                fired = i;
        }
        QCOMPARE(fired, fires);
        QCOMPARE(wait.armed(), fires < 0);
        QList<int> got;
        for (const auto& s : kept)
            got << (onB ? s.B : s.A);
        QCOMPARE(got, stored);
    }
}

void TstTrigger::bitDecision_data()
{
    QTest::addColumn<int>("item");  // of the bit bar's list
    QTest::addColumn<QList<int>>("inputs");
    QTest::addColumn<int>("fires");
    QTest::newRow("inputs change") << 1 << QList<int>{5, 5, 5, 4, 4} << 3;
    QTest::newRow("inputs change: only the low byte counts") << 1 << QList<int>{5, 5 + 256, 7} << 2;
    QTest::newRow("input 3 becomes 1") << 2 + 3 << QList<int>{0, 1, 7, 8} << 3;
    QTest::newRow("input 3 becomes 1: already 1 at the start") << 2 + 3 << QList<int>{8, 9, 1, 8} << 3;
    QTest::newRow("input 7 becomes 0") << 10 + 7 << QList<int>{0, 128, 255, 127} << 3;
    QTest::newRow("input 0 becomes 0: others change, it never falls") << 10 + 0 << QList<int>{1, 3, 255, 1} << -1;
}

void TstTrigger::bitDecision()
{
    QFETCH(int, item);
    QFETCH(QList<int>, inputs);
    QFETCH(int, fires);
    TriggerSetting t;
    BitTriggerFromItem(item, t);
    QCOMPARE(BitTriggerItem(t), item);
    QCOMPARE(BitTriggerItems().size(), 18);
    int fired = -1;
    for (int i = 1; i < inputs.size() && fired < 0; ++i)
        if (BitTriggerFires(t, inputs[i - 1], inputs[i]))
            fired = i;
    QCOMPARE(fired, fires);
}

// A triggered Y-t recording on the 1-s span (50 samples at 20 ms): the pre-trigger's share of
// the span before the crossing, then the rest up to the span's 50. The recording's clock starts
// the pre-trigger's time before the trigger (25 %: 250 ms, the first sample kept read at 10 ms),
// or at the wait's first sample when the wait was shorter.
void TstTrigger::ytStoreHoldsPreTriggerAndRest_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("waitTicks");  // samples below the threshold before the crossing
    QTest::addColumn<int>("preKept");
    QTest::addColumn<int>("triggerMs");
    QTest::newRow("0 %") << 0 << 30 << 0 << 0;
    QTest::newRow("10 %: 5 of 50") << 10 << 30 << 5 << 100;
    QTest::newRow("25 %: 12 of 50, the trigger at 250 ms") << 25 << 30 << 12 << 250;
    QTest::newRow("50 %: 25 of 50") << 50 << 30 << 25 << 500;
    QTest::newRow("50 %, a short wait: 7 kept, more after") << 50 << 7 << 7 << 140;
}

void TstTrigger::ytStoreHoldsPreTriggerAndRest()
{
    QFETCH(int, percent);
    QFETCH(int, waitTicks);
    QFETCH(int, preKept);
    QFETCH(int, triggerMs);
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(0);
    rec.setTrigger(ytTrigger(TriggerSetting::ARises, 2.5, percent));
    QSignalSpy status(&rec, &Recorder::statusChanged);
    QSignalSpy ended(&rec, &Recorder::recordingEnded);
    QSignalSpy waitSamples(&rec, &SpanRecorder::waitSample);

    m_link.a = 0;
    rec.Click();
    QVERIFY(rec.waiting());
    QCOMPARE(rec.caption(), QString("&Stop"));
    QCOMPARE(status.last().first().toString(), QString("Warte auf Auslöser …"));
    QCOMPARE(m_timer.interval(), 20);
    QVERIFY(m_timer.isActive());
    for (int i = 1; i < waitTicks; ++i) {
        g_tick += 20;
        m_link.a = i;  // a slow rise below 2,5 V (raw 127.5)
        rec.Tick();
    }
    QVERIFY(rec.waiting());
    QCOMPARE(rec.count(), 0);
    QCOMPARE(waitSamples.size(), waitTicks);
    QCOMPARE(waitSamples.last().at(1).toDouble(), (waitTicks - 1) / kVoltsDivisor5V);

    g_tick += 20;
    m_link.a = 200;  // the switch closes
    rec.Tick();
    QVERIFY(!rec.waiting());
    QCOMPARE(status.last().first().toString(), QString(" TY-Schreiber gestartet"));
    QCOMPARE(rec.count(), preKept + 1);
    QCOMPARE(rec.triggerTimeMs(), triggerMs);
    const int firstMs = triggerMs - preKept * 20;
    for (int i = 0; i < preKept; ++i) {
        QCOMPARE(rec.samples()[i].A, waitTicks - preKept + i);
        QCOMPARE(rec.samples()[i].Time, firstMs + i * 20);
    }
    QCOMPARE(rec.samples()[preKept].A, 200);
    QCOMPARE(rec.samples()[preKept].Time, triggerMs);

    int ticks = 0;
    while (rec.recording() && ticks < 200) {
        g_tick += 20;
        rec.Tick();
        ++ticks;
    }
    QCOMPARE(rec.caption(), QString("&Start"));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(rec.count(), 50);
    QCOMPARE(rec.samples()[49].Time, firstMs + 49 * 20);
    QCOMPARE(rec.rows().first().first(), ExportNumber(firstMs / 1000.0));
}

// A 25-% pre-trigger over 10 s puts the trigger at 2,50 s, however far apart the ticks came;
// every sample kept carries the time it was read, counted from 2,5 s before the trigger.
void TstTrigger::preTriggerAtItsShareOfTheSpan_data()
{
    QTest::addColumn<bool>("bits");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("stepMs");   // between the ticks, the timer's 20 ms or a busy machine's
    QTest::addColumn<int>("waitTicks"); // samples before the one that fires
    QTest::addColumn<int>("triggerMs");
    QTest::addColumn<int>("kept");      // samples stored with the trigger's
    QTest::newRow("Y-t 25 %, ticks on time") << false << 25 << 20 << 300 << 2500 << 126;
    QTest::newRow("Y-t 25 %, ticks 21 ms apart") << false << 25 << 21 << 300 << 2500 << 120;
    QTest::newRow("Y-t 25 %, ticks 19 ms apart") << false << 25 << 19 << 300 << 2500 << 132;
    QTest::newRow("Y-t 50 %, a wait of 1 s") << false << 50 << 20 << 50 << 1000 << 51;
    QTest::newRow("bit 10 %, ticks 33 ms apart") << true << 10 << 33 << 300 << 1000 << 31;
}

void TstTrigger::preTriggerAtItsShareOfTheSpan()
{
    QFETCH(bool, bits);
    QFETCH(int, percent);
    QFETCH(int, stepMs);
    QFETCH(int, waitTicks);
    QFETCH(int, triggerMs);
    QFETCH(int, kept);
    YtRecorder yt(m_session->link(), &m_chart, &m_timer);
    BitRecorder bit(m_session->link(), &m_chart, &m_timer);
    SpanRecorder& rec = bits ? static_cast<SpanRecorder&>(bit) : yt;
    rec.setLink(m_link.link());
    yt.Setup();
    bit.Setup();
    rec.setSpanIndex(3);  // 10 s, 500 samples at 20 ms
    TriggerSetting t = ytTrigger(TriggerSetting::ARises, 2.5, percent);
    if (bits)
        BitTriggerFromItem(2 + 0, t);  // "Eingang 0 wird 1"
    t.preTriggerPercent = percent;
    rec.setTrigger(t);
    auto timeAt = [&](int i) { return bits ? bit.samples()[size_t(i)].Time : yt.samples()[size_t(i)].Time; };

    const uint32_t start = g_tick;
    m_link.a = 0;
    m_link.inputs = 0;
    rec.Click();
    for (int i = 1; i < waitTicks; ++i) {
        g_tick += stepMs;
        rec.Tick();
    }
    QVERIFY(rec.waiting());
    g_tick += stepMs;
    const uint32_t fired = g_tick;
    m_link.a = 200;
    m_link.inputs = 1;
    rec.Tick();
    QVERIFY(!rec.waiting());
    QCOMPARE(rec.triggerTimeMs(), triggerMs);
    QCOMPARE(rec.count(), kept);
    QCOMPARE(timeAt(kept - 1), triggerMs);
    // Each kept sample at its own read, on the clock that puts the trigger at its share.
    for (int i = 0; i < kept; ++i)
        QCOMPARE(timeAt(i), triggerMs - int(fired - start) + (waitTicks - kept + 1 + i) * stepMs);
    QVERIFY(timeAt(0) >= 0);
    QVERIFY(timeAt(0) < stepMs);

    // The span ends 10 s after the recording's start: the trigger's share of it lay before.
    while (rec.recording()) {
        g_tick += stepMs;
        rec.Tick();
    }
    QVERIFY(timeAt(rec.count() - 1) < 10000);
    QVERIFY(timeAt(rec.count()) >= 10000 || rec.count() == 500);
}

void TstTrigger::stopWhileWaitingKeepsPreviousRecording()
{
    QTemporaryDir dir;
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    m_link.a = 100;
    rec.Click();
    for (int i = 0; i < 5; ++i) {
        g_tick += 20;
        rec.Tick();
    }
    rec.Click();
    const QString before = rec.exportText();
    const QString file = rec.fileName();
    QCOMPARE(rec.count(), 6);

    rec.setContinuous(true);  // a waiting start takes no new file name
    rec.setTrigger(ytTrigger(TriggerSetting::AFalls, 1.0, 50));
    QSignalSpy ended(&rec, &Recorder::recordingEnded);
    QSignalSpy status(&rec, &Recorder::statusChanged);
    const int repaints = m_chart.repaintRequests;
    rec.Click();
    for (int i = 0; i < 40; ++i) {
        g_tick += 20;
        m_link.a = 60 + i % 3;  // never below 1 V
        rec.Tick();
    }
    QVERIFY(rec.waiting());
    rec.Click();
    QVERIFY(!rec.waiting());
    QVERIFY(!m_timer.isActive());
    QCOMPARE(rec.caption(), QString("&Start"));
    QCOMPARE(status.last().first().toString(),
             QString(" TY-Schreiber beendet, bevor der Auslöser kam; nichts aufgezeichnet"));
    QCOMPARE(ended.size(), 0);  // nothing was recorded
    QCOMPARE(rec.count(), 6);
    QCOMPARE(rec.exportText(), before);
    QCOMPARE(rec.fileName(), file);
    QCOMPARE(m_chart.repaintRequests, repaints);  // the old curve stays on the chart

    // The next trigger clears it at last.
    rec.Click();
    g_tick += 20;
    m_link.a = 10;
    rec.Tick();
    QCOMPARE(rec.count(), 2);  // 50 % kept the one sample before
    QVERIFY(m_chart.repaintRequests > repaints);
}

// While the recorder waits for its trigger, the result label follows the inputs on every tick
// (the last recording's value would pass for a current one); a channel without a red curve has
// no result.
void TstTrigger::resultFollowsTheInputsWhileWaiting_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("results");  // after the wait's ticks with A 153, 102, 76 and B 51
    QTest::newRow("A-Eingang") << int(ChA) << QStringList{"R: 3,00", "R: 2,00", "R: 1,49"};
    QTest::newRow("B-Eingang: no result") << int(ChB) << QStringList{"R: ", "R: ", "R: "};
    QTest::newRow("(A-B)-Eingang") << int(ChAminusB) << QStringList{"R: 2,00", "R: 1,00", "R: 0,49"};
}

void TstTrigger::resultFollowsTheInputsWhileWaiting()
{
    QFETCH(int, channel);
    QFETCH(QStringList, results);
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setChannel(channel);
    QSignalSpy result(&rec, &YtRecorder::liveResult);
    m_link.a = 204;
    m_link.b = 51;
    rec.Click();
    g_tick += 20;
    rec.Tick();
    rec.Click();

    rec.setTrigger(ytTrigger(TriggerSetting::AFalls, 0.5));  // never: A stays above 0,5 V
    const int32_t as[] = {153, 102, 76};
    for (int i = 0; i < 3; ++i) {
        m_link.a = as[i];
        if (i == 0)
            rec.Click();
        else
            rec.Tick();
        g_tick += 20;
        QVERIFY(rec.waiting());
        QCOMPARE(result.last().first().toString(), results[i]);
    }
}

// "sofort" with every other trigger setting changed: the plain start, store, timing, drawing,
// export and auto-save byte for byte as with the defaults.
void TstTrigger::immediateIsThePlainStart()
{
    struct Run {
        QString text, file;
        QList<FakeChart::Line> lines;
        QStringList status;
    };
    auto record = [this](bool changedSettings) {
        QTemporaryDir dir;
        SetSaveFolder(dir.path());
        FakeChart chart;
        YtRecorder rec(m_session->link(), &chart, &m_timer);
        rec.setLink(m_link.link());
        rec.Setup();
        rec.setSpanIndex(12);  // 30 minutes: auto-saves after every sample
        rec.setChannel(ChAB);
        if (changedSettings) {
            TriggerSetting t = ytTrigger(TriggerSetting::Immediate, 0.5, 50);
            t.input = 3;
            rec.setTrigger(t);
        }
        Run r;
        connect(&rec, &Recorder::statusChanged, this, [&r](const QString& s) { r.status << s; });
        g_tick = 100000;
        for (int i = 0; i < 8; ++i) {
            m_link.a = (i * 37) % 256;
            m_link.b = (i * 91) % 256;
            if (i == 0)
                rec.Click();
            else
                rec.Tick();
            g_tick += 1200 + i;
        }
        rec.Click();
        r.text = rec.exportText();
        r.file = readFile(dir.filePath("TY.txt"));
        r.lines = chart.lines;
        return r;
    };
    const Run plain = record(false);
    const Run immediate = record(true);
    QCOMPARE(immediate.text, plain.text);
    QCOMPARE(immediate.file, plain.file);
    QCOMPARE(immediate.status, plain.status);
    QCOMPARE(immediate.status.first(), QString(" TY-Schreiber gestartet"));
    QCOMPARE(immediate.lines.size(), plain.lines.size());
    for (int i = 0; i < plain.lines.size(); ++i) {
        QCOMPARE(immediate.lines[i].x2, plain.lines[i].x2);
        QCOMPARE(immediate.lines[i].y2, plain.lines[i].y2);
    }
    QCOMPARE(plain.text.count("\r\n"), 8);
}

void TstTrigger::continuousWaitsAgainAfterEachSpan()
{
    YtRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(0);
    rec.setContinuous(true);
    rec.setTrigger(ytTrigger(TriggerSetting::BRises, 3.0, 10));
    QSignalSpy ended(&rec, &Recorder::recordingEnded);
    m_link.b = 0;
    rec.Click();
    g_tick += 20;
    m_link.b = 255;
    rec.Tick();
    QVERIFY(!rec.waiting());
    while (ended.isEmpty()) {
        g_tick += 20;
        rec.Tick();
    }
    // The span's end started the next recording, which waits for its own trigger.
    QVERIFY(rec.waiting());
    QCOMPARE(rec.caption(), QString("&Stop"));
    QCOMPARE(rec.count(), 50);  // the finished recording stays until it fires
}

void TstTrigger::bitTriggerOnInputWithPreTrigger()
{
    BitRecorder rec(m_session->link(), &m_chart, &m_timer);
    rec.setLink(m_link.link());
    rec.Setup();
    rec.setSpanIndex(1);  // 2 s, 100 samples
    TriggerSetting t;
    BitTriggerFromItem(2 + 3, t);  // "Eingang 3 wird 1"
    t.preTriggerPercent = 10;
    rec.setTrigger(t);
    QSignalSpy status(&rec, &Recorder::statusChanged);
    m_link.inputs = 0b1000'0001;
    rec.Click();
    QCOMPARE(status.last().first().toString(), QString("Warte auf Auslöser …"));
    for (int i = 0; i < 20; ++i) {
        g_tick += 20;
        m_link.inputs ^= 0b0000'0110;  // other inputs change: no trigger
        rec.Tick();
    }
    QVERIFY(rec.waiting());
    g_tick += 20;
    m_link.inputs |= 0b0000'1000;
    rec.Tick();
    QVERIFY(!rec.waiting());
    QCOMPARE(status.last().first().toString(), QString(" Bit-Schreiber gestartet"));
    QCOMPARE(rec.count(), 11);
    QCOMPARE(rec.triggerTimeMs(), 200);
    QCOMPARE(rec.samples()[0].Time, 0);
    QCOMPARE(rec.samples()[10].Inputs & 0b1000, 0b1000);
    QCOMPARE(rec.samples()[9].Inputs & 0b1000, 0);
    QVERIFY(m_chart.lines.size() >= 8);  // the trigger's sample drawn at once
}

QTEST_GUILESS_MAIN(TstTrigger)
#include "tst_trigger.moc"
