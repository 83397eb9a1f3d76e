#include "canvastext.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

int RoundHalfEven(double v)
{
    constexpr double limit = 32767.0;
    if (!(v > -limit))        // also catches NaN
        return v > 0 ? static_cast<int>(limit) : -static_cast<int>(limit);
    if (v > limit)
        return static_cast<int>(limit);
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless changed.
    return static_cast<int>(std::nearbyint(v));
}

QString ControlsFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

void DrawTextOpaque(QPainter& p, QPoint topLeft, const QString& text,
                    const QColor& color, const QColor& background)
{
    if (text.isEmpty())
        return;
    const QFontMetrics fm = p.fontMetrics();
    const QRect cell(topLeft.x(), topLeft.y(), fm.horizontalAdvance(text), fm.height());
    p.fillRect(cell, background);
    const QPen oldPen = p.pen();
    p.setPen(color);
    // Clipped to the cell: a glyph's overhang would otherwise leave anti-aliased pixels outside
    // it that the next text's background does not cover.
    p.setClipRect(cell);
    p.drawText(QPoint(topLeft.x(), topLeft.y() + fm.ascent()), text);
    p.setClipping(false);
    p.setPen(oldPen);
}

namespace {
QSize picturePixels(const QWidget* widget)
{
    return (QSizeF(widget->size()) * widget->devicePixelRatioF()).toSize();
}
}  // namespace

bool PictureFits(const QImage& picture, const QWidget* widget)
{
    if (widget->size().isEmpty())
        return picture.isNull();
    return picture.size() == picturePixels(widget) && picture.devicePixelRatio() == widget->devicePixelRatioF();
}

QImage NewPicture(const QWidget* widget)
{
    if (widget->size().isEmpty())
        return QImage();
    QImage picture(picturePixels(widget), QImage::Format_RGB32);
    picture.setDevicePixelRatio(widget->devicePixelRatioF());
    return picture;
}
