#include "latestreads.h"
#include "stopwatch.h"

int64_t LatestReads::ageMs(Value v) const
{
    if (m_values[v] == kNone)
        return -1;
    return int64_t(uint32_t(TickCount() - m_readAt[v]));  // the 32-bit counter may have wrapped
}

void LatestReads::set(Value v, int32_t value)
{
    ++m_reads;
    if (value < 0)
        return;  // a failed read is no value
    m_readAt[v] = TickCount();
    if (value == m_values[v])
        return;  // an unchanged one needs no repaint
    m_values[v] = value;
    emit changed();
}

void LatestReads::recordAnalog(int32_t channel, int32_t value)
{
    if (channel == 1)
        set(A, value);
    else if (channel == 2)
        set(B, value);
}

void LatestReads::recordInputs(int32_t value)
{
    set(Inputs, value);
}

void LatestReads::outputsChanged()
{
    emit changed();
}
