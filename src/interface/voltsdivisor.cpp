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
    // The decimal comma of the German window and of the exports, whatever the system's locale;
    // the sign is always '-' and digits are never grouped.
    return QString::number(volts, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
