#include "ytrecorder.h"
#include <QTimer>
#include <cmath>
#include "recordertables.h"
#include "voltsdivisor.h"

YtRecorder::YtRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* YTtimer, QObject* parent)
    : SpanRecorder(QStringLiteral("TY"), device, chart, YTtimer, parent)
{
}

void YtRecorder::Setup()
{
    m_timer->stop();
    m_stopWatch.Start();
    YTSamples.assign(kStoreSize, YTSample{0, 0, 0});
}

void YtRecorder::ReleaseStore()
{
    m_timer->stop();
    std::vector<YTSample>().swap(YTSamples);
    m_count = 0;
}

void YtRecorder::Start()
{
    if (!m_trigger.immediate()) {
        const TriggerSetting trigger = m_trigger;
        const PreTrigger pre = beginWait();
        m_wait.arm(pre.samples, pre.ms, [this, trigger](const YTSample& p, const YTSample& s) {
            const ChannelScale input = m_scale.inputScale();
            return YtTriggerFires(trigger, p.A, p.B, s.A, s.B, input, input);
        });
        setCaption(kStop);
        setStatus(QStringLiteral("Warte auf Auslöser …"));
        m_timer->start();
        Tick();  // the first sample of the wait at once
        return;
    }
    beginRecording();
    setCaption(kStop);
    setStatus(QStringLiteral(" TY-Schreiber gestartet"));
    m_timer->start();
    Tick();  // the first sample at time 0
}

void YtRecorder::Stop()
{
    if (stopWait()) {
        m_wait.disarm();
        setStatus(QStringLiteral(" TY-Schreiber beendet, bevor der Auslöser kam; nichts aufgezeichnet"));
        setCaption(kStart);
        return;  // nothing was recorded: the previous recording stays the store
    }
    m_timer->stop();
    setStatus(QStringLiteral(" TY-Schreiber beendet"));
    setCaption(kStart);
    emit recordingEnded();
}

void YtRecorder::drawSegment(const YTSample& p, const YTSample& s, int channel, const ChannelScale& channelScale)
{
    m_chart->DrawLine(p.Time / 1000.0, YtChannelValue(channel, p.A, p.B, channelScale), s.Time / 1000.0,
                      YtChannelValue(channel, s.A, s.B, channelScale));
}

void YtRecorder::Tick()
{
    if (YTSamples.empty())
        return;
    int32_t a = 0, b = 0;
    // The sample's time is that of its first exchange (A); B's follows at once.
    const uint32_t readAt = exchangeTick();
    if (!readAnalog(1, a) || !readAnalog(2, b))
        return;  // nothing stored; the next tick reads from the simulation
    const int32_t t = m_waiting ? waitTime(readAt) : sampleTime(readAt);
    const int ch = m_channel;
    const ChannelScale sa = liveScaleA(), sb = liveScaleB();
    emit liveValues(QStringLiteral("A: ") + sa.text(sa.value(a)), QStringLiteral("B: ") + sb.text(sb.value(b)));
    // The result follows the inputs on every tick, also while waiting and at a first sample, so
    // that it never shows an earlier value as the current one; without a red curve it is empty.
    const ChannelScale cs = YtChannelScale(ch, sa, sb);
    emit liveResult(QStringLiteral("R: ") + (YtDrawsRed(ch) ? cs.text(YtChannelValue(ch, a, b, cs)) : QString()));

    if (m_waiting) {
        if (!offerToWait(YTSample{a, b, t}))
            return;
    } else {
        YTSamples[m_count] = YTSample{a, b, t};
    }
    const YTSample s = YTSamples[m_count];
    lookOfSample(m_count);
    if (m_count > 0) {
        const YTSample& p = YTSamples[m_count - 1];
        if (YtDrawsHighlight(ch)) {
            m_chart->setLineColor(RecorderChart::LineColor::Highlight);
            m_chart->DrawLine(p.Time / 1000.0, sb.value(p.B), s.Time / 1000.0, sb.value(b));
        }
        if (YtDrawsRed(ch)) {
            m_chart->setLineColor(RecorderChart::LineColor::Red);
            drawSegment(p, s, ch, YtChannelScale(ch, scaleA(), scaleB()));
            // Continuous mode on input A: the digital outputs ramp from 0 to 255 over the span.
            const float ramp = float(clockMs()) * 255.0f / float(m_spanMs);
            const long r = std::lrint(ramp);  // halves to even in the default rounding mode
            if (m_continuous && ch == ChA)
                m_link.writeOutputs(static_cast<uint8_t>(r & 0xFF));
        }
    }
    m_chart->setSimulatedLook(false);
    countOrEnd();
}

bool YtRecorder::offerToWait(const YTSample& s)
{
    const bool watchesB = m_trigger.kind == TriggerSetting::BRises || m_trigger.kind == TriggerSetting::BFalls;
    emit waitSample(s.Time / 1000.0, watchesB ? liveScaleB().value(s.B) : liveScaleA().value(s.A));
    std::vector<YTSample> stored;
    if (!m_wait.offer(s, stored))
        return false;
    const int32_t origin = m_wait.originMs();
    endWait(int(stored.size()), origin, s.Time);
    for (size_t i = 0; i < stored.size(); ++i)
        YTSamples[i] = YTSample{stored[i].A, stored[i].B, stored[i].Time - origin};
    setStatus(QStringLiteral(" TY-Schreiber gestartet"));
    return true;
}

void YtRecorder::Repaint()
{
    const int ch = m_channel;
    const ChannelScale& sb = scaleB();
    if (YtDrawsHighlight(ch)) {
        m_chart->setLineColor(RecorderChart::LineColor::Highlight);
        for (int i = 1; i < m_count; ++i) {
            lookOfSample(i);
            m_chart->DrawLine(YTSamples[i - 1].Time / 1000.0, sb.value(YTSamples[i - 1].B), YTSamples[i].Time / 1000.0,
                              sb.value(YTSamples[i].B));
        }
    }
    if (YtDrawsRed(ch)) {
        m_chart->setLineColor(RecorderChart::LineColor::Red);
        const ChannelScale cs = YtChannelScale(ch, scaleA(), sb);
        for (int i = 1; i < m_count; ++i) {
            lookOfSample(i);
            drawSegment(YTSamples[i - 1], YTSamples[i], ch, cs);
        }
    }
    drawLossMarks();
}

void YtRecorder::TimeytChange()
{
    const TimeSpan& row = TimeSpanAt(m_spanIndex);
    m_chart->setXmax(row.spanMs / 1000);
    m_chart->setXdiv(row.xStep);
    m_chart->repaintNow();
}

void YtRecorder::ytchannelChange()
{
    const AxisRange axis = YtChannelAxis(m_channel, shownScaleA());
    m_chart->setCaptionY(YtChannelScale(m_channel, shownScaleA(), shownScaleB()).unit());
    m_chart->setYmin(axis.min);
    m_chart->setYmax(axis.max);
    m_chart->requestRepaint();
}

QStringList YtRecorder::row(int i) const
{
    // Single channels give their input and an empty third cell; every other channel gives the
    // raw inputs A and B in volts. The channel selected now counts, not the one recorded with.
    const YTSample& s = YTSamples[i];
    const QString time = ExportNumber(s.Time / 1000.0);
    if (m_channel == ChA)
        return {time, ExportNumber(scaleA().value(s.A)), QString()};
    if (m_channel == ChB)
        return {time, ExportNumber(scaleB().value(s.B)), QString()};
    return {time, ExportNumber(scaleA().value(s.A)), ExportNumber(scaleB().value(s.B))};
}
