#pragma once
#include <vector>
#include "recorder.h"

// The Y-t recorder: inputs A and B (or a channel formed from them) in volts against time, one
// sample per YTtimer tick, over a span of the time-span table.
class YtRecorder : public SpanRecorder {
    Q_OBJECT
public:
    struct YTSample {
        int32_t A;
        int32_t B;
        int32_t Time;  // ms since the recording's first sample
    };
    static constexpr int kStoreSize = 1504;

    YtRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* YTtimer, QObject* parent = nullptr);

    // Start-up set-up: the timer off, the stopwatch started, the sample store allocated.
    void Setup();
    void ReleaseStore();

    void setChannel(int channel) { m_channel = channel; }  // ytchannel
    int channel() const { return m_channel; }

    void Tick() override;     // YTtimerTimer
    void Repaint() override;  // YTDiagramPainted
    void TimeytChange();      // the x axis for the chosen span, painted at once
    void ytchannelChange();   // the y axis for the chosen channel

    QStringList row(int i) const override;
    const std::vector<YTSample>& samples() const { return YTSamples; }

signals:
    // The live labels: "A: ", "B: " and "R: " with a voltage.
    void liveValues(const QString& a, const QString& b);
    void liveResult(const QString& r);

protected:
    void Start() override;
    void Stop() override;
    int32_t sampleTimeAt(int i) const override { return YTSamples[i].Time; }

private:
    void drawSegment(const YTSample& p, const YTSample& s, int channel, const ChannelScale& channelScale);
    // A sample taken while waiting; true when it fired and is now stored at index m_count.
    bool offerToWait(const YTSample& s);

    std::vector<YTSample> YTSamples;
    TriggerWait<YTSample> m_wait;
    int m_channel = 0;
};
