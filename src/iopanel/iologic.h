#pragma once
#include <QString>
#include <cstdint>
#include "voltsdivisor.h"  // VoltText, VoltageScale

// Plain rules of the I/O tab, free of widgets.

// "0x" and at least two upper-case hexadecimal digits; a negative value shows all 32 bits.
QString HexHint(int32_t value);

// The slider step of a wheel turn: one notch (120) is one position, truncated toward zero.
int WheelSteps(int angleDelta);

class QColor;
// Contrast of two colours as the accessibility guidelines measure it: 1.0 (same) to 21.0.
double ContrastRatio(const QColor& a, const QColor& b);

// The face of a pressed output toggle: the platform's face where `digit` reads well on it
// (contrast at least 4.5:1, also on the slightly darker face a pressed button is drawn with),
// otherwise a dark blue on which the light digit reads.
QColor PressedToggleFace(const QColor& platformFace, const QColor& digit);

class QTimer;
// Starts or stops a timer like an "enabled" flag: switching it on while it runs does not restart it.
void SetTimerEnabled(QTimer* timer, bool enabled);
