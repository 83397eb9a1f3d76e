/*
 * Records and queries ranges of sample indices holding simulated values, opening one on loss and
 * closing it when measuring resumes.
 */
#include "simulatedstretches.h"

void SimulatedStretches::lost(int index, int32_t ms)
{
    if (!isOpen())
        m_stretches.push_back(Stretch{index, -1, ms});
}

void SimulatedStretches::measuredAgain(int index)
{
    if (!isOpen())
        return;
    Stretch& s = m_stretches.back();
    // Closing at or before its start would leave an empty stretch, which is dropped.
    if (index <= s.from)
        m_stretches.pop_back();  // not one sample was simulated
    else
        s.to = index;
}

bool SimulatedStretches::simulated(int index) const
{
    for (const Stretch& s : m_stretches)
        if (index >= s.from && (s.to < 0 || index < s.to))
            return true;
    return false;
}
