#pragma once
#include <vector>
#include "recorder.h"

// The bit recorder: the eight digital inputs as eight lanes over a span of the time-span table,
// bit n drawn at n when low and at n + 0.5 when high, with vertical edges where it changes.
class BitRecorder : public SpanRecorder {
    Q_OBJECT
public:
    struct DDSample {
        int32_t Inputs;  // bit n = digital input n
        int32_t Time;    // ms since the recording's first sample
    };
    static constexpr int kStoreSize = 1504;

    BitRecorder(InterfaceLink& device, RecorderChart* chart, QTimer* DDTimer, QObject* parent = nullptr);

    void Setup();  // the sample store allocated
    void ReleaseStore();

    void Tick() override;     // DDTimerTimer
    void Repaint() override;  // DDDiagramPainted
    void ddtimeChange();      // the x axis for the chosen span

    QStringList row(int i) const override;
    const std::vector<DDSample>& samples() const { return DDSamples; }

protected:
    void Start() override;
    void Stop() override;
    int32_t sampleTimeAt(int i) const override { return DDSamples[i].Time; }

private:
    void drawLanes(const DDSample& p, const DDSample& s);
    // A sample taken while waiting; true when it fired and is now stored at index m_count.
    bool offerToWait(const DDSample& s);

    std::vector<DDSample> DDSamples;
    TriggerWait<DDSample> m_wait;
};
