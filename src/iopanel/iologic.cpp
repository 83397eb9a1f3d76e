#include "iologic.h"
#include <QTimer>

QString HexHint(int32_t value)
{
    return QStringLiteral("0x")
           + QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(2, QLatin1Char('0'));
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
