#include "iologic.h"
#include <QLocale>
#include <QTimer>
#include "voltsdivisor.h"

namespace {
double g_voltsDivisor = kVoltsDivisor5V;
}

double VoltsDivisor() { return g_voltsDivisor; }
void SetVoltsDivisor(double countsPerVolt) { g_voltsDivisor = countsPerVolt; }

QString HexHint(int32_t value)
{
    return QStringLiteral("0x")
           + QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString VoltText(double volts)
{
    // Only the decimal separator follows the locale; the sign is always '-' and digits are never
    // grouped (some locales would give U+2212 or a group separator).
    return QString::number(volts, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

double RawToVolts(int32_t raw, bool mode3V3)
{
    return mode3V3 ? raw * 3.3 / 255.0 : raw / 51.0;
}

int WheelSteps(int angleDelta)
{
    return angleDelta / 120;  // C++ division truncates toward zero
}

void SetTimerEnabled(QTimer* timer, bool enabled)
{
    if (!timer || timer->isActive() == enabled)
        return;
    if (enabled)
        timer->start();
    else
        timer->stop();
}
