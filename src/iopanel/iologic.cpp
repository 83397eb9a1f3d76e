#include "iologic.h"
#include <QColor>
#include <algorithm>
#include <cmath>
#include <QTimer>

QString HexHint(int32_t value)
{
    return QStringLiteral("0x")
           + QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(2, QLatin1Char('0'));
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

namespace {
double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor PressedToggleFace(const QColor& platformFace, const QColor& digit)
{
    constexpr double kReadable = 4.5;
    // Styles draw a pressed button a little darker than its face colour; both must read well.
    if (ContrastRatio(platformFace, digit) >= kReadable && ContrastRatio(platformFace.darker(120), digit) >= kReadable)
        return platformFace;
    return QColor(0, 51, 102);  // dark blue: about 8:1 with the light blue digit of a pressed toggle
}
