#include "voltsdivisor.h"

void VoltageScale::setDivisor(double countsPerVolt)
{
    if (countsPerVolt == m_divisor || !(countsPerVolt > 0))
        return;  // a divisor of 0 or below would turn every value into infinity
    m_divisor = countsPerVolt;
    emit changed();
}

QString VoltText(double volts)
{
    return ChannelScale().text(volts);
}
