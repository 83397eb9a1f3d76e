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
    return QLocale().toString(volts, 'f', 2);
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
