/*
 * Paints a filled, outlined rectangle; each colour setter repaints only when the colour really
 * changes.
 */
#include "shape.h"
#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent), m_brush(Qt::white), m_pen(Qt::black) {}

void TShape::setBrushColor(const QColor& c)
{
    if (c == m_brush)
        return;
    m_brush = c;
    update();
}

void TShape::setPenColor(const QColor& c)
{
    if (c == m_pen)
        return;
    m_pen = c;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    // One pixel smaller, so the outline's right and bottom edges stay inside the widget and
    // visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
