#include "latestreads.h"

LatestReads& LatestReads::instance()
{
    static LatestReads reads;
    return reads;
}

void LatestReads::set(int32_t& field, int32_t value)
{
    ++m_reads;
    if (value < 0 || value == field)
        return;  // a failed read is no value; an unchanged one needs no repaint
    field = value;
    emit changed();
}

void LatestReads::recordAnalog(int32_t channel, int32_t value)
{
    if (channel == 1)
        set(m_a, value);
    else if (channel == 2)
        set(m_b, value);
}

void LatestReads::recordInputs(int32_t value)
{
    set(m_inputs, value);
}

void LatestReads::outputsChanged()
{
    emit changed();
}

void LatestReads::resetForTest()
{
    m_a = m_b = m_inputs = kNone;
    m_reads = 0;
    emit changed();
}
