#include "voltsdivisor.h"

namespace {
double g_voltsDivisor = kVoltsDivisor5V;
}

double VoltsDivisor() { return g_voltsDivisor; }
void SetVoltsDivisor(double countsPerVolt) { g_voltsDivisor = countsPerVolt; }

QString VoltText(double volts)
{
    // The decimal comma of the German window and of the exports, whatever the system's locale;
    // the sign is always '-' and digits are never grouped.
    return QString::number(volts, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
