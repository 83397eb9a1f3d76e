#include "voltsdivisor.h"
#include <QLocale>

namespace {
double g_voltsDivisor = kVoltsDivisor5V;
}

double VoltsDivisor() { return g_voltsDivisor; }
void SetVoltsDivisor(double countsPerVolt) { g_voltsDivisor = countsPerVolt; }

QString VoltText(double volts)
{
    // Only the decimal separator follows the locale; the sign is always '-' and digits are never
    // grouped (some locales would give U+2212 or a group separator).
    return QString::number(volts, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}
