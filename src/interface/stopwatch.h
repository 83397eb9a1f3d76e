#pragma once
#include <cstdint>

// The system's millisecond tick count since start, low 32 bits.
uint32_t TickCount();

// Tests may replace the tick source (nullptr restores the system clock).
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

// Millisecond stopwatch on the tick count; wraps around with the 32-bit counter.
class StopWatch {
public:
    int32_t Start() { m_start = TickCount(); return 0; }
    int32_t Elapsed() const { return static_cast<int32_t>(TickCount() - m_start); }
    // The same for a moment taken earlier with TickCount(): a read's time, kept until it is stored.
    void StartAt(uint32_t tick) { m_start = tick; }
    int32_t ElapsedAt(uint32_t tick) const { return static_cast<int32_t>(tick - m_start); }
private:
    uint32_t m_start = 0;
};
