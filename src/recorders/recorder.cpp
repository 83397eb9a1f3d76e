#include "recorder.h"
#include <QTimer>
#include "connectionstate.h"
#include "interfacelink.h"
#include "recordertables.h"
#include "voltsdivisor.h"

const QString Recorder::kStart = QStringLiteral("&Start");
const QString Recorder::kStop = QStringLiteral("&Stop");

RecorderLink RecorderLink::Of(InterfaceLink& device)
{
    RecorderLink link;
    link.readAnalog = [&device](int32_t channel) { return device.ReadAnalog(channel); };
    link.readInputs = [&device] { return device.ReadInputs(); };
    link.writeOutputs = [&device](uint8_t value) { device.WriteOutputs(value); };
    link.now = [] { return QDateTime::currentDateTime(); };
    return link;
}

Recorder::Recorder(InterfaceLink& device, RecorderChart* chart, QTimer* timer, QObject* parent)
    : QObject(parent),
      m_chart(chart),
      m_timer(timer),
      m_link(RecorderLink::Of(device)),
      m_connection(device.connectionState()),
      m_scale(device.voltageScale()),
      m_caption(kStart),
      m_scaleA(m_scale.inputScale()),
      m_scaleB(m_scale.inputScale())
{
    connect(&m_connection, &ConnectionState::changed, this, &Recorder::connectionStateChanged);
}

void Recorder::Click()
{
    if (m_caption == kStart) {
        if (startsAtOnce())
            beginStore();
        Start();
    } else {
        Stop();
    }
}

void Recorder::beginStore(bool lostBefore)
{
    const ChannelScale before = m_scaleA;
    m_scaleA = m_scaleB = m_scale.inputScale();
    const bool changed = m_scaleA != before;
    m_simulated.clear();
    // Started while the loss is not yet acknowledged: every value of it is simulated.
    if (lostBefore || m_connection.mode() == ConnectionState::Mode::Lost)
        m_simulated.lost(0, 0);
    if (changed)
        emit scalesChanged();
}

ChannelScale Recorder::shownScaleA() const
{
    return count() > 0 ? m_scaleA : m_scale.inputScale();
}

ChannelScale Recorder::shownScaleB() const
{
    return count() > 0 ? m_scaleB : m_scale.inputScale();
}

ChannelScale Recorder::liveScaleA() const
{
    // While a triggered start waits, the store and its scales are still the last recording's.
    return recording() && !waiting() ? m_scaleA : m_scale.inputScale();
}

ChannelScale Recorder::liveScaleB() const
{
    return recording() && !waiting() ? m_scaleB : m_scale.inputScale();
}

void Recorder::markLoss()
{
    if (waiting()) {
        m_lostWhileWaiting = true;  // the previous recording's marks stay as they are
        return;
    }
    if (!recording() || m_simulated.isOpen())
        return;
    m_simulated.lost(nextIndex(), recordingTimeMs());
    drawLossMark(m_simulated.stretches().back());
}

void Recorder::connectionStateChanged()
{
    if (!recording())
        return;
    if (waiting()) {
        if (m_connection.mode() == ConnectionState::Mode::Lost)
            m_lostWhileWaiting = true;
        return;
    }
    switch (m_connection.mode()) {
    case ConnectionState::Mode::Lost: markLoss(); break;
    case ConnectionState::Mode::Hardware: m_simulated.measuredAgain(nextIndex()); break;
    case ConnectionState::Mode::Simulation: break;  // acknowledged or disconnected: still simulated
    }
}

void Recorder::drawLossMarks()
{
    m_chart->setSimulatedLook(false);
    for (const SimulatedStretches::Stretch& s : m_simulated.stretches())
        drawLossMark(s);
}

void Recorder::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

bool Recorder::readAnalog(int32_t channel, int32_t& value)
{
    value = m_link.readAnalog(channel);
    if (value >= 0)
        return true;
    markLoss();
    emit connectionLost();
    return false;
}

bool Recorder::readInputs(int32_t& value)
{
    value = m_link.readInputs();
    if (value >= 0)
        return true;
    markLoss();
    emit connectionLost();
    return false;
}

ExportRows Recorder::rows() const
{
    ExportRows out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(row(i));
    return out;
}

QString Recorder::exportText() const
{
    QString text;
    for (int i = 0; i < count(); ++i)
        AppendExportLine(text, row(i));
    return text;
}

bool Recorder::AutoSave()
{
    if (count() == 0)
        return true;
    emit tableFilled();
    const QString folder = SaveFolder();
    if (folder.isEmpty())
        return true;
    if (SaveExportFile(folder + m_fileName, exportText()))
        return true;
    setStatus(QStringLiteral(" Datei-Fehler!"));
    return false;
}

SpanRecorder::SpanRecorder(const QString& prefix, InterfaceLink& device, RecorderChart* chart, QTimer* timer,
                           QObject* parent)
    : Recorder(device, chart, timer, parent), m_prefix(prefix)
{
    m_fileName = prefix + QStringLiteral(".txt");
}

void SpanRecorder::beginRecording()
{
    const TimeSpan& row = TimeSpanAt(m_spanIndex);
    m_fileName = m_continuous ? TimestampedFileName(m_prefix, m_link.now()) : m_prefix + QStringLiteral(".txt");
    m_count = 0;
    m_triggerMs = -1;
    m_clockOffsetMs = 0;
    emit storeStarted();
    m_points = row.points;
    m_spanMs = row.spanMs;
    m_chart->requestRepaint();  // the old curve disappears at the next paint
    m_timer->setInterval(row.interval());
}

int32_t SpanRecorder::recordingTimeMs() const
{
    // Before the first sample the stopwatch still runs from the last recording.
    return m_count == 0 ? 0 : clockMs();
}

void SpanRecorder::drawLossMark(const SimulatedStretches::Stretch& stretch)
{
    m_chart->DrawLossMark(stretch.lostAtMs / 1000.0);
}

QString SpanRecorder::rateText() const
{
    std::vector<int32_t> times(size_t(std::max(m_count, 0)));
    for (int i = 0; i < m_count; ++i)
        times[size_t(i)] = sampleTimeAt(i);
    return RateText(times);
}

int32_t SpanRecorder::sampleTime(uint32_t readAt)
{
    if (m_count == 0) {
        m_stopWatch.StartAt(readAt);
        m_clockOffsetMs = 0;
    }
    return m_stopWatch.ElapsedAt(readAt) - m_clockOffsetMs;
}

SpanRecorder::PreTrigger SpanRecorder::beginWait()
{
    const TimeSpan& row = TimeSpanAt(m_spanIndex);
    m_timer->setInterval(row.interval());
    m_stopWatch.Start();  // the wait's clock; the recording's counts from the pre-trigger's start
    m_waiting = true;
    m_lostWhileWaiting = false;
    emit waitingChanged(true);
    // Room for up to twice the samples the pre-trigger's time holds at the span's interval, so
    // that ticks that come a little early still cover all of it; the time trims them at the
    // trigger. Never more than the span's points, which the store always has room for.
    const int samples = PreTriggerSamples(row.points, m_trigger.preTriggerPercent);
    return {std::min(row.points, 2 * samples), PreTriggerMs(row.spanMs, m_trigger.preTriggerPercent)};
}

void SpanRecorder::endWait(int stored, int32_t originMs, int32_t triggerMs)
{
    m_waiting = false;
    beginRecording();
    beginStore(m_lostWhileWaiting);
    m_clockOffsetMs = originMs;
    m_triggerMs = triggerMs - originMs;
    m_count = stored - 1;  // the trigger's sample: counted (or not) as any tick's
    emit waitingChanged(false);
}

bool SpanRecorder::stopWait()
{
    if (!m_waiting)
        return false;
    m_waiting = false;
    m_timer->stop();
    emit waitingChanged(false);
    return true;
}

void SpanRecorder::countOrEnd()
{
    const TimeSpan& row = TimeSpanAt(m_spanIndex);
    m_points = row.points;
    m_spanMs = row.spanMs;  // the interval stays as it was started
    // The stored sample's own time: one read within the span counts even when its tick ran late.
    if (m_count < m_points && sampleTimeAt(m_count) < m_spanMs) {
        ++m_count;
    } else {
        // The sample of this tick stays stored at index m_count, drawn but not counted.
        m_timer->stop();
        if (m_continuous) {
            emit recordingEnded();
            setCaption(kStart);  // the click starts a new recording with a new file name
        } else {
            setCaption(kStop);   // the click stops
        }
        Click();
    }
    if (m_timer->interval() >= 1000)
        AutoSave();
}
