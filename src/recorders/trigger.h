#pragma once
#include <QString>
#include <QStringList>
#include "channelscale.h"
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// What starts a Y-t or bit recording: at once (the plain start), or a crossing between two
// successive samples taken while the recorder waits, with a share of the span kept from before
// the crossing (the pre-trigger).
struct TriggerSetting {
    enum Kind {
        Immediate,     // "sofort"
        ARises,        // "A steigt über"
        AFalls,        // "A fällt unter"
        BRises,        // "B steigt über"
        BFalls,        // "B fällt unter"
        InputsChange,  // "Eingänge ändern sich"
        InputRises,    // "Eingang n wird 1"
        InputFalls,    // "Eingang n wird 0"
    };
    Kind kind = Immediate;
    double thresholdVolts = 2.5;  // A and B
    int input = 0;                // InputRises, InputFalls: 0..7
    int preTriggerPercent = 0;    // of the span's samples: 0, 10, 25 or 50

    bool immediate() const { return kind == Immediate; }
};

// The Y-t bar's list: "sofort", "A steigt über", "A fällt unter", "B steigt über", "B fällt unter".
QStringList YtTriggerItems();
TriggerSetting::Kind YtTriggerKind(int item);
int YtTriggerItem(TriggerSetting::Kind kind);
// The bit bar's list: "sofort", "Eingänge ändern sich", "Eingang 0 wird 1" … "Eingang 7 wird 1",
// "Eingang 0 wird 0" … "Eingang 7 wird 0".
QStringList BitTriggerItems();
void BitTriggerFromItem(int item, TriggerSetting& setting);  // sets kind and input
int BitTriggerItem(const TriggerSetting& setting);
// "Vorlauf": "0 %", "10 %", "25 %", "50 %".
QStringList PreTriggerItems();
int PreTriggerPercentAt(int item);
int PreTriggerItem(int percent);  // -1 for a share not in the list

// The samples of a span of `points` kept from before the trigger.
inline int PreTriggerSamples(int points, int percent)
{
    return std::max(0, points) * std::clamp(percent, 0, 100) / 100;
}
// The time of a span of `spanMs` kept from before the trigger: the trigger stands at this share
// of the span, however many samples the ticks managed to take in it.
inline int32_t PreTriggerMs(int32_t spanMs, int percent)
{
    return int32_t(int64_t(std::max(0, spanMs)) * std::clamp(percent, 0, 100) / 100);
}

// A rising crossing: the previous value below the threshold, the current one at or above it.
// A falling one: the previous value above it, the current one at or below it.
bool RisesThrough(double previous, double current, double threshold);
bool FallsThrough(double previous, double current, double threshold);
// The Y-t decision between two successive samples of the raw inputs, as values of their scales.
bool YtTriggerFires(const TriggerSetting& t, int32_t prevA, int32_t prevB, int32_t a, int32_t b, const ChannelScale& scaleA,
                    const ChannelScale& scaleB);
// The bit decision between two successive input bytes.
bool BitTriggerFires(const TriggerSetting& t, int32_t previous, int32_t inputs);

// The threshold as shown: "2,50 V"; the list item with it, "A steigt über 2,50 V".
QString ThresholdText(double volts, const ChannelScale& scale);

// The last `capacity` samples offered, oldest first on the way out.
template <class Sample>
class PreTriggerRing {
public:
    void reset(int capacity)
    {
        m_buffer.assign(size_t(std::max(0, capacity)), Sample{});
        m_next = 0;
        m_size = 0;
    }
    void push(const Sample& s)
    {
        if (m_buffer.empty())
            return;
        m_buffer[m_next] = s;
        m_next = (m_next + 1) % m_buffer.size();
        m_size = std::min(m_size + 1, m_buffer.size());
    }
    int capacity() const { return int(m_buffer.size()); }
    int size() const { return int(m_size); }
    std::vector<Sample> inOrder() const
    {
        std::vector<Sample> out;
        out.reserve(m_size);
        const size_t first = (m_next + m_buffer.size() - m_size) % std::max<size_t>(1, m_buffer.size());
        for (size_t i = 0; i < m_size; ++i)
            out.push_back(m_buffer[(first + i) % m_buffer.size()]);
        return out;
    }

private:
    std::vector<Sample> m_buffer;
    size_t m_next = 0;
    size_t m_size = 0;
};

// A recorder waiting for its trigger: every sample taken goes through offer(); the decision is
// made between it and the one before, so the first sample of a wait never fires. Samples carry
// their read time in ms (Sample::Time, on the wait's clock).
template <class Sample>
class TriggerWait {
public:
    using Fires = std::function<bool(const Sample& previous, const Sample& current)>;

    // At most `preTriggerSamples` are kept from before the trigger; with `preTriggerMs` of 0 or
    // more, only those of that many ms before it, and the recording's clock starts there.
    void arm(int preTriggerSamples, int32_t preTriggerMs, Fires fires)
    {
        m_ring.reset(preTriggerSamples);
        m_windowMs = preTriggerMs;
        m_fires = std::move(fires);
        m_hasPrevious = false;
        m_armed = true;
    }
    void arm(int preTriggerSamples, Fires fires) { arm(preTriggerSamples, -1, std::move(fires)); }
    void disarm() { m_armed = false; }
    bool armed() const { return m_armed; }

    // True when `s` fires: the wait is over and `stored` holds the samples kept from before it,
    // oldest first, followed by `s`. Otherwise `s` joins the pre-trigger samples.
    bool offer(const Sample& s, std::vector<Sample>& stored)
    {
        if (!m_armed)
            return false;
        if (m_hasPrevious && m_fires(m_previous, s)) {
            const std::vector<Sample> kept = m_ring.inOrder();
            // Where the recording's clock starts: the pre-trigger's length before the trigger,
            // or the oldest sample kept when the wait (or the ring) does not reach back so far.
            m_originMs = kept.empty() ? s.Time : kept.front().Time;
            if (m_windowMs >= 0)
                m_originMs = std::max(m_originMs, s.Time - m_windowMs);
            stored.clear();
            for (const Sample& k : kept)
                if (k.Time >= m_originMs)
                    stored.push_back(k);
            stored.push_back(s);
            m_armed = false;
            return true;
        }
        m_ring.push(s);
        m_previous = s;
        m_hasPrevious = true;
        return false;
    }
    const PreTriggerRing<Sample>& ring() const { return m_ring; }
    // After offer() fired: the wait's time at which the recording's clock starts (0 there).
    int32_t originMs() const { return m_originMs; }

private:
    PreTriggerRing<Sample> m_ring;
    int32_t m_windowMs = -1;
    int32_t m_originMs = 0;
    Fires m_fires;
    Sample m_previous{};
    bool m_hasPrevious = false;
    bool m_armed = false;
};
