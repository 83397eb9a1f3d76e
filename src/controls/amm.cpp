/*
 * Draws an analog meter into an off-screen picture and shows it by copying that picture in
 * paintEvent. Each setter stores an accepted change and calls Paint, which renders at once and
 * schedules an update. image() and paintEvent render only when the picture no longer fits the
 * widget's size or device pixel ratio. render draws the scale's ticks and labels, then the needle,
 * then the lower band over the needle's foot. A left click inside the widget emits OnClick, and a
 * right click opens the assigned menu.
 */
#include "amm.h"

#include "canvastext.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// The system colours the meter's defaults and texts refer to.
QColor WindowBackgroundColor(const QWidget* w) { return w->palette().color(QPalette::Base); }
QColor GreyTextColor(const QWidget* w) { return w->palette().color(QPalette::Disabled, QPalette::WindowText); }
QColor MenuTextColor(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

constexpr double Pi = 3.14159265358979323846;

// A point at `angle` degrees, `radius` pixels from the pivot. The meter's radius is negative,
// which turns the arc upwards: 45 degrees lies upper left, 135 degrees upper right.
QPoint Polar(int cx, int cy, double angle, double radius)
{
    // Converts degrees to radians. With angle 90 and radius -108, cos is 0 and sin is 1, so the
    // point is (cx, cy - 108): straight above the pivot.
    const double rad = angle / 180.0 * Pi;
    return QPoint(cx + RoundHalfEven(std::cos(rad) * radius), cy + RoundHalfEven(std::sin(rad) * radius));
}

} // namespace

TAnal::TAnal(QWidget* parent)
    : QWidget(parent)
{
    resize(190, 145);
    // Stored directly, without painting.
    m_bkColor = WindowBackgroundColor(this);
    m_bbColor = GreyTextColor(this);
    m_value = 0;
    m_max = 255;
    m_minor = 1;
    m_scale = QStringLiteral("0;1;2;3;4;5");
    m_caption = QStringLiteral("Volt");
    m_needleColor = MenuTextColor(this);
}

TAnal::~TAnal() = default;

void TAnal::setBKColor(const QColor& c)
{
    // An equal value returns early, so it neither redraws nor raises paintCount.
    if (c == m_bkColor)
        return;
    m_bkColor = c;
    Paint();
}

void TAnal::setBBColor(const QColor& c)
{
    if (c == m_bbColor)
        return;
    m_bbColor = c;
    Paint();
}

void TAnal::setNeedleColor(const QColor& c)
{
    if (c == m_needleColor)
        return;
    m_needleColor = c;
    Paint();
}

void TAnal::setValue(int v)
{
    if (v == m_value)
        return;
    m_value = v;
    Paint();
}

void TAnal::setMax(int v)
{
    // Refusing values below 2 also keeps render's division by m_max away from zero.
    if (v == m_max || v < 2)
        return;
    m_max = v;
    Paint();
}

void TAnal::setMinor(int v)
{
    if (v == m_minor || v < 0 || v > 10)
        return;
    m_minor = v;
    Paint();
}

void TAnal::setScale(const QString& s)
{
    if (s == m_scale || s.length() <= 2)
        return;
    m_scale = s;
    Paint();
}

void TAnal::setCaption(const QString& s)
{
    if (s == m_caption)
        return;
    m_caption = s;
    Paint();
}

QFont TAnal::drawingFont() const
{
    // The point size is copied when the widget's font has one, otherwise the pixel size. With
    // neither, the face keeps its default size.
    QFont f(ControlsFontFamily());
    const QFont& own = font();
    if (own.pointSizeF() > 0)
        f.setPointSizeF(own.pointSizeF());
    else if (own.pixelSize() > 0)
        f.setPixelSize(own.pixelSize());
    return f;
}

void TAnal::Paint()
{
    render();
    update();
}

QImage TAnal::image()
{
    if (!PictureFits(m_image, this))
        render();
    return m_image;
}

void TAnal::render()
{
    // Counted before the null check, so a draw attempt on an empty widget counts too.
    ++m_paintCount;
    const int W = width();
    const int H = height();
    if (!PictureFits(m_image, this))
        m_image = NewPicture(this);
    // An empty widget gets a null picture from NewPicture, and nothing is drawn.
    if (m_image.isNull())
        return;

    QString rest = m_scale;
    const QString caption = m_caption;
    // n is the number of gaps between major ticks: "0;1;2;3;4;5" has 5 separators, giving 6 ticks.
    // A scale with no ';' gets n = 1, which gives two ticks and avoids a division by zero.
    int n = static_cast<int>(rest.count(QLatin1Char(';')));
    if (n == 0)
        n = 1;

    QPainter p(&m_image);
    p.setFont(drawingFont());
    const QColor textColor = MenuTextColor(this);

    // Geometry, integer arithmetic with truncating division.
    const int avg = (W + H) / 2;
    // For the default size 190x145: avg = 167, half = 83, cy = 167 - 42 = 125, cx = 95, r = 167 -
    // 125 - 150 = -108.
    const int half = (avg * 5) / 10;                 // height of the upper band
    const int cy = avg - (avg - half) / 2;           // needle pivot
    const int cx = W / 2;
    const int r = avg - cy - (avg * 9) / 10;         // negative for normal sizes: arc opens upwards

    // Upper band; the outline has the fill's colour.
    p.fillRect(QRect(0, 0, W, half), m_bkColor);
    DrawTextOpaque(p, QPoint(3, 3), caption, textColor, m_bkColor);

    p.setPen(QPen(textColor, 1));
    for (int k = 0; k <= n; ++k) {
        // Major ticks run from 45 to 135 degrees in n equal steps. With n = 5, k = 1 gives 63
        // degrees.
        double theta = 45 + 90.0 * k / n;
        p.drawLine(Polar(cx, cy, theta, r * 0.86), Polar(cx, cy, theta, r));

        const QPoint at = Polar(cx, cy, theta, r * 1.1);
        QString label;
        // Labels are taken left to right from the working copy, one per major tick.
        const int semi = static_cast<int>(rest.indexOf(QLatin1Char(';')));
        if (semi >= 0) {
            label = rest.left(semi);
            rest.remove(0, semi + 1);
        } else {
            label = rest;   // the last label; it stays for any further ticks
        }
        DrawTextOpaque(p, at - QPoint(4, 5), label, textColor, m_bkColor);

        // The last major tick lies at exactly 135, since 90.0 * n / n is 90, so no minor ticks
        // follow it.
        if (theta < 135) {
            // With n = 5 and Minor 1, the step is 90 / 5 / 2 = 9 degrees: one minor tick midway
            // between each pair of major ticks.
            const double step = 90.0 / n / (m_minor + 1);
            for (int m = 0; m < m_minor; ++m) {
                theta += step;
                p.drawLine(Polar(cx, cy, theta, r * 0.92), Polar(cx, cy, theta, r * 0.86));
            }
        }
    }

    DrawTextOpaque(p, QPoint(cx - 10, half - 16), QStringLiteral("Volt"), textColor, m_bkColor);

    p.setPen(QPen(m_needleColor, 1));
    // With Value 128 and Max 255 the needle stands at 45 + 45.18 = about 90.2 degrees, nearly
    // upright.
    const double needle = 45 + 90.0 * m_value / m_max;
    p.drawLine(QPoint(cx, cy), Polar(cx, cy, needle, r));

    // Lower band, drawn over the needle's foot.
    p.fillRect(QRect(0, half, W, H - half), m_bbColor);
    const QString digits = QString::number(m_value);
    // The digits are shifted left by 3 units per digit to stand roughly centred under the pivot.
    DrawTextOpaque(p, QPoint(cx - 3 * static_cast<int>(digits.length()), half + 10), digits, textColor, m_bbColor);
}

void TAnal::paintEvent(QPaintEvent*)
{
    // Property changes have already rendered, so a paint event only renders after a size or ratio
    // change.
    if (!PictureFits(m_image, this))
        render();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_image);  // clipped to the region to update
}

void TAnal::changeEvent(QEvent* event)
{
    // The texts follow the widget's font size and the palette's text colour.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        Paint();
    QWidget::changeEvent(event);
}

void TAnal::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void TAnal::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both press and release with the left button, and the release inside the
    // widget. Releasing outside emits nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit OnClick(this);
    QWidget::mouseReleaseEvent(event);
}

void TAnal::contextMenuEvent(QContextMenuEvent* event)
{
    // m_popUpMenu is a QPointer, so a deleted menu reads as null and the event goes to the base
    // class.
    if (m_popUpMenu) {
        m_popUpMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}
