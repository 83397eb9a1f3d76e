#pragma once
#include <cstdint>
#include <vector>

// Where a recording went on with simulated values because its device stopped answering: from
// the first sample stored after the loss up to (not including) the first one after a new connect,
// with the moment of the loss on the recording's clock. The sample store does not know about it;
// only the chart draws it.
class SimulatedStretches {
public:
    struct Stretch {
        int from;          // index of the first simulated sample
        int to;            // index of the first measured one again; -1 while still simulated
        int32_t lostAtMs;  // the recording's time when the loss was noticed
    };

    void clear() { m_stretches.clear(); }
    // The device was lost; samples from `index` on are simulated. Ignored while a stretch is open.
    void lost(int index, int32_t ms);
    // A device answers again; samples from `index` on are measured.
    void measuredAgain(int index);

    bool isOpen() const { return !m_stretches.empty() && m_stretches.back().to < 0; }
    bool simulated(int index) const;
    bool empty() const { return m_stretches.empty(); }
    const std::vector<Stretch>& stretches() const { return m_stretches; }

private:
    std::vector<Stretch> m_stretches;
};
