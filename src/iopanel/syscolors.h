#pragma once
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

// The system colours the I/O tab uses, taken from the application palette where Qt has one.
namespace SysColor {
// The light blue of an active title bar's gradient; Qt's palettes have no such role.
inline QColor GradientActiveCaption() { return QColor(185, 209, 234); }
// The same roles as the needle meter's defaults, so lamps, blinker and meters share one grey.
inline QColor GrayText() { return QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }
inline QColor MenuText() { return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText); }
}  // namespace SysColor
