/*
 * Records the eight input bits as samples of inputs and time in milliseconds into a store of
 * kStoreSize entries. Start either begins recording at once or arms a wait whose test is
 * BitTriggerFires on the previous and current inputs; while waiting, Tick offers each sample to
 * the wait, and when it fires the held samples are copied to the store's start with times rebased
 * to the trigger's origin. Each tick draws the step from the previous sample to the new one, and
 * Repaint redraws all stored steps.
 */
#include "bitrecorder.h"
#include <QTimer>
#include "recordertables.h"

BitRecorder::BitRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* DDTimer, QObject* parent)
    : SpanRecorder(QStringLiteral("DD"), device, chart, DDTimer, parent)
{
}

void BitRecorder::Setup()
{
    // kStoreSize zero samples; until this runs, and after ReleaseStore, Tick returns at once on
    // the empty store.
    DDSamples.assign(kStoreSize, DDSample{0, 0});
}

void BitRecorder::ReleaseStore()
{
    m_timer->stop();
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<DDSample>().swap(DDSamples);
    m_count = 0;
}

void BitRecorder::Start()
{
    if (!m_trigger.immediate()) {
        // Copied into the test, so a change of settings after Start does not alter the armed wait.
        const TriggerSetting trigger = m_trigger;
        const PreTrigger pre = beginWait();
        m_wait.arm(pre.samples, pre.ms, [trigger](const DDSample& p, const DDSample& s) {
            return BitTriggerFires(trigger, p.Inputs, s.Inputs);
        });
        m_timer->start();
        setCaption(kStop);
        setStatus(QStringLiteral("Warte auf Auslöser …"));
        Tick();  // the first sample of the wait at once
        return;
    }
    beginRecording();
    m_timer->start();
    setCaption(kStop);
    Tick();
    setStatus(QStringLiteral(" Bit-Schreiber gestartet"));  // after the first sample
}

void BitRecorder::Stop()
{
    if (stopWait()) {
        m_wait.disarm();
        setCaption(kStart);
        setStatus(QStringLiteral(" Bit-Schreiber beendet, bevor der Auslöser kam; nichts aufgezeichnet"));
        return;  // nothing was recorded: the previous recording stays the store
    }
    m_timer->stop();
    setCaption(kStart);
    setStatus(QStringLiteral(" Bit-Schreiber beendet"));
    emit recordingEnded();
}

void BitRecorder::drawLanes(const DDSample& p, const DDSample& s)
{
    // Milliseconds to the chart's seconds.
    const double tp = p.Time / 1000.0, t = s.Time / 1000.0;
    for (int n = 0; n < 8; ++n) {
        const int b = (s.Inputs >> n) & 1;
        const int bp = (p.Inputs >> n) & 1;
        // Lane n lies at y = n when the bit is low and n + 0.5 when high: inputs 5 put bit 0 at
        // 0.5, bit 1 at 1 and bit 2 at 2.5.
        const double y = float(n) + 0.5f * float(b);  // the lane's level, formed in single precision
        const double yp = float(n) + 0.5f * float(bp);
        // The previous level runs up to the new sample's time; a vertical edge is added there only
        // when the bit changed.
        m_chart->DrawLine(tp, yp, t, yp);
        if (b != bp)
            m_chart->DrawLine(t, y, t, yp);
    }
}

void BitRecorder::Tick()
{
    if (DDSamples.empty())
        return;
    int32_t v = 0;
    const uint32_t readAt = exchangeTick();
    if (!readInputs(v))
        return;  // nothing stored; the next tick reads from the simulation
    if (m_waiting) {
        // False means the trigger has not fired: nothing is stored, drawn or counted.
        if (!offerToWait(DDSample{v, waitTime(readAt)}))
            return;
    } else {
        DDSamples[m_count] = DDSample{v, sampleTime(readAt)};
    }
    // The first sample has no predecessor, so no step is drawn for it.
    if (m_count > 0) {
        lookOfSample(m_count);
        drawLanes(DDSamples[m_count - 1], DDSamples[m_count]);
        m_chart->setSimulatedLook(false);
    }
    countOrEnd();
}

bool BitRecorder::offerToWait(const DDSample& s)
{
    emit waitSample(s.Time / 1000.0, s.Inputs);
    std::vector<DDSample> stored;
    if (!m_wait.offer(s, stored))
        return false;
    // Held samples are rebased so the origin becomes 0: with origin 1200, a sample at 1350 is
    // stored at 150.
    const int32_t origin = m_wait.originMs();
    endWait(int(stored.size()), origin, s.Time);
    for (size_t i = 0; i < stored.size(); ++i)
        DDSamples[i] = DDSample{stored[i].Inputs, stored[i].Time - origin};
    setStatus(QStringLiteral(" Bit-Schreiber gestartet"));
    return true;
}

void BitRecorder::Repaint()
{
    // From 1, since each step needs the sample before it.
    for (int i = 1; i < m_count; ++i) {
        lookOfSample(i);
        drawLanes(DDSamples[i - 1], DDSamples[i]);
    }
    drawLossMarks();
}

void BitRecorder::ddtimeChange()
{
    const TimeSpan& row = TimeSpanAt(m_spanIndex);
    m_chart->setXmax(row.spanMs / 1000);
    m_chart->setXdiv(row.xStep);
}

QStringList BitRecorder::row(int i) const
{
    // Time in seconds, inputs as a decimal number: inputs 5 give "5".
    return {ExportNumber(DDSamples[i].Time / 1000.0), QString::asprintf("%d", DDSamples[i].Inputs)};
}
