#include "diagramm.h"

#include "canvastext.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

namespace {

// Decimal logarithm as ln(v) / ln(10), the form the chart's scales are defined with. It differs
// from std::log10 in the last bit for some values (1000 gives 2.9999999999999996), which decides
// whether a decade at the end of a logarithmic axis gets its label.
double Log10(double v)
{
    return std::log(v) / std::log(10.0);
}

// Linear axis painters stop after this many grid lines: a step far too small for the range
// (or one lost in the rounding of a large value) would otherwise never reach the end.
constexpr int MaxGridLines = 10000;
// Logarithmic axis painters stop after this many decades. Finite doubles span about 632 of them;
// an infinite maximum would otherwise never be reached.
constexpr int MaxDecades = 700;

// Decimals of a linear axis's labels.
int LinearDecimals(double min, double step)
{
    int d = 1;
    if (std::fabs(min) > 0)
        d = RoundHalfEven(Log10(std::fabs(min))) + 1;
    if (std::isfinite(step) && step == std::floor(step))
        d = 0;
    return d;
}

QPen PenFor(const QColor& color, int width)
{
    // Square caps: a line of width 1 covers both its end points, and the segments of a wider
    // curve overlap at their joints without notches. (Round caps look the same at width 2 but
    // take the raster engine's general stroker, about three times slower.)
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

} // namespace

TDiagramm::TDiagramm(QWidget* parent)
    : QWidget(parent)
{
    // Arial 9 as the chart's labels were laid out for; where Arial itself is missing, the
    // font matcher picks its substitute (a face with the same metrics where one is installed).
    setFont(QFont(QStringLiteral("Arial"), 9));
    m_color = palette().color(QPalette::Base);   // the system's window background
    m_colorGrid = QColor(0x80, 0x80, 0x80);
    m_colorText = QColor(0x80, 0x80, 0x80);
    m_colorLine = QColor(0xFF, 0x00, 0x00);
    m_colorPoint = QColor(0x00, 0x80, 0x00);
    m_captionX = QStringLiteral("X");
    m_captionY = QStringLiteral("Y");
    m_caption = QStringLiteral("Titel");
    m_marker = TMarkerOptions{mtRaute};
    resize(300, 200);
    m_canvas.Pen.Color = m_colorGrid;
    m_canvas.Pen.Width = m_gridPenWidth;
    m_canvas.Brush.Color = m_color;
    // Setting the font above counts as a change; a new chart is painted on first show anyway.
    m_repaintPending = false;
}

TDiagramm::~TDiagramm()
{
    endPainter();
}

// ---- properties -------------------------------------------------------------------------------

// A setter that repaints on a change; `also` is done first (may be empty).
#define TDIAGRAMM_SETTER_THEN(name, type, member, also) \
    void TDiagramm::name(type v)                        \
    {                                                   \
        if (v == member)                                \
            return;                                     \
        member = v;                                     \
        also;                                           \
        requestRepaint();                               \
    }
#define TDIAGRAMM_SETTER(name, type, member) TDIAGRAMM_SETTER_THEN(name, type, member, )

TDIAGRAMM_SETTER(setColor, const QColor&, m_color)
TDIAGRAMM_SETTER(setColorGrid, const QColor&, m_colorGrid)
TDIAGRAMM_SETTER(setColorText, const QColor&, m_colorText)
TDIAGRAMM_SETTER(setSample, bool, m_sample)
TDIAGRAMM_SETTER(setCaptionX, const QString&, m_captionX)
TDIAGRAMM_SETTER(setCaptionY, const QString&, m_captionY)
TDIAGRAMM_SETTER(setCaption, const QString&, m_caption)
TDIAGRAMM_SETTER(setBorderLeft, int, m_borderLeft)
TDIAGRAMM_SETTER(setBorderRight, int, m_borderRight)
TDIAGRAMM_SETTER(setBorderTop, int, m_borderTop)
TDIAGRAMM_SETTER(setBorderBottom, int, m_borderBottom)
TDIAGRAMM_SETTER(setTyp, TDiaType, m_typ)
TDIAGRAMM_SETTER(setMarker, TMarkerOptions, m_marker)

// Axes set anew end a zoom: its view was cut from the old axes.
#define TDIAGRAMM_AXIS_SETTER(name, member) TDIAGRAMM_SETTER_THEN(name, double, member, clearView())

TDIAGRAMM_AXIS_SETTER(setXmin, m_xmin)
TDIAGRAMM_AXIS_SETTER(setXmax, m_xmax)
TDIAGRAMM_AXIS_SETTER(setXdiv, m_xdiv)
TDIAGRAMM_AXIS_SETTER(setYmin, m_ymin)
TDIAGRAMM_AXIS_SETTER(setYmax, m_ymax)
TDIAGRAMM_AXIS_SETTER(setYdiv, m_ydiv)

#undef TDIAGRAMM_SETTER
#undef TDIAGRAMM_AXIS_SETTER
#undef TDIAGRAMM_SETTER_THEN

void TDiagramm::setMarkerGroesse(int s)
{
    if (s >= 0)
        m_markerGroesse = s;
}

void TDiagramm::requestRepaint()
{
    m_repaintPending = true;
    update();
}

// ---- backing image ----------------------------------------------------------------------------

QPainter& TDiagramm::painter()
{
    if (!m_painter.isActive() && !m_image.isNull()) {
        m_painter.begin(&m_image);
        m_painter.setFont(font());
        m_activePen = m_painter.pen();
        if (m_hasView && !m_inAxes)
            clipToPlot(m_painter);
    }
    return m_painter;
}

void TDiagramm::clipToPlot(QPainter& p)
{
    p.setClipRect(plotRect().adjusted(0, 0, 1, 1));  // the axis lines at the right and bottom edge too
}

void TDiagramm::setView(const View& view)
{
    m_view = view;
    m_hasView = true;
    endPainter();  // the clip is set when the painter begins again
    requestRepaint();
}

TDiagramm::View TDiagramm::shownView() const
{
    if (m_hasView)
        return m_view;
    return View{m_scale.xmin, m_scale.xmax, m_scale.xstep, LinearDecimals(m_scale.xmin, m_scale.xstep),
                m_scale.ymin, m_scale.ymax, m_scale.ystep, LinearDecimals(m_scale.ymin, m_scale.ystep)};
}

void TDiagramm::clearView()
{
    if (!m_hasView)
        return;
    m_hasView = false;
    endPainter();
    requestRepaint();
}

void TDiagramm::endPainter()
{
    if (m_painter.isActive())
        m_painter.end();
}

void TDiagramm::ensurePicture()
{
    if (!m_inPaint && (m_renderedSize != size() || !PictureFits(m_image, this)))
        render();
}

QImage TDiagramm::picture()
{
    ensurePicture();
    endPainter();
    return m_image;
}

void TDiagramm::drawnOutsidePaint()
{
    if (!m_inPaint)
        update();
}

void TDiagramm::Paint()
{
    render();
    update();
}

void TDiagramm::render()
{
    ++m_paintCount;
    m_repaintPending = false;
    m_renderedSize = size();
    m_inPaint = true;

    m_left = m_borderLeft;
    m_top = m_borderTop;
    m_width = width() - m_borderLeft - m_borderRight;
    m_height = height() - m_borderTop - m_borderBottom;

    if (!PictureFits(m_image, this)) {
        endPainter();
        m_image = NewPicture(this);
    }

    m_canvas.Brush.Color = m_color;
    m_canvas.Pen.Width = m_gridPenWidth;
    m_canvas.Pen.Color = m_colorGrid;
    if (!m_image.isNull()) {
        endPainter();
        m_image.fill(m_color);  // every pixel, also the last partial one at a fractional ratio
        m_inAxes = true;
        QPainter& p = painter();
        p.setFont(font());
        if (m_hasView)
            drawAxes(m_view.xmin, m_view.xmax, m_view.xstep, m_view.ymin, m_view.ymax, m_view.ystep);
        else
            drawAxes(m_xmin, m_xmax, m_xdiv, m_ymin, m_ymax, m_ydiv);
        m_inAxes = false;
        if (m_hasView)
            clipToPlot(p);  // the data drawn from OnPainted stays inside the plot
    }

    if (m_sample) {
        DrawLine(m_scale.xmin, m_scale.ymin, m_scale.xmax, m_scale.ymax);
        DrawMarker(m_scale.xmin, m_scale.ymin);
        DrawMarker(m_scale.xmax, m_scale.ymax);
    }
    emit OnPainted(this);
    m_inPaint = false;
}

void TDiagramm::paintEvent(QPaintEvent*)
{
    // A resize (the chart fills its panel) changes the plot rectangle: that needs a paint too.
    if (m_repaintPending || m_renderedSize != size() || !PictureFits(m_image, this))
        render();
    endPainter();
    QPainter w(this);
    w.drawImage(QPoint(0, 0), m_image);  // clipped to the region to update
}

void TDiagramm::changeEvent(QEvent* event)
{
    // Labels and captions are measured and drawn with the widget's font.
    if (event->type() == QEvent::FontChange)
        requestRepaint();
    QWidget::changeEvent(event);
}

void TDiagramm::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popUpMenu) {
        m_popUpMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

// ---- coordinates ------------------------------------------------------------------------------

int TDiagramm::ToPixelX(double x) const
{
    const double f = xLog() ? Log10(x / m_scale.xmin) / Log10(m_scale.xmax / m_scale.xmin)
                            : (x - m_scale.xmin) / (m_scale.xmax - m_scale.xmin);
    return m_left + RoundHalfEven(m_width * f);
}

int TDiagramm::ToPixelY(double y) const
{
    const double f = yLog() ? Log10(y / m_scale.ymin) / Log10(m_scale.ymax / m_scale.ymin)
                            : (y - m_scale.ymin) / (m_scale.ymax - m_scale.ymin);
    return (m_top + m_height) - RoundHalfEven(m_height * f);
}

QString TDiagramm::FormatLabel(double value, int width, int decimals)
{
    // A negative count of decimals (a linear axis from a small nonzero minimum with a broken
    // step) has no fixed-point form; up to six significant digits read well there.
    QString s = decimals >= 0 ? QString::number(value, 'f', decimals) : QString::number(value, 'g', 6);
    // A value a hair below zero (a sum of steps such as -1 + 5 * 0.2) rounds to zero: the grid
    // line at zero reads "0.0", not "-0.0".
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) + s.count(QLatin1Char('.')) == s.length() - 1)
        s.remove(0, 1);
    return s.rightJustified(width, QLatin1Char(' '));
}

// ---- axes -------------------------------------------------------------------------------------

void TDiagramm::text(QPoint topLeft, const QString& s)
{
    DrawTextOpaque(painter(), topLeft, s, m_colorText, m_canvas.Brush.Color);
}

void TDiagramm::gridLine(QPoint a, QPoint b)
{
    QPainter& p = painter();
    const QPen pen = PenFor(m_colorGrid, m_gridPenWidth);
    if (pen != m_activePen) {
        p.setPen(pen);
        m_activePen = pen;
    }
    p.drawLine(a, b);
}

void TDiagramm::drawAxes(double xmin, double xmax, double xstep, double ymin, double ymax, double ystep)
{
    if (xstep <= 0)
        xstep = (xmax - xmin) / 10;
    if (ystep <= 0)
        ystep = (ymax - ymin) / 10;
    // Written as "not above" so that a NaN range is refused too.
    if (!(xmax > xmin) || !(ymax > ymin))
        return;
    if ((xLog() && xmin <= 0) || (yLog() && ymin <= 0))
        return;
    m_scale = Scale{xmin, xmax, xstep, ymin, ymax, ystep};

    // A view brings the decimals its steps need; the properties' rule gives too few for a zoom.
    if (xLog())
        drawLogX();
    else
        drawLinearX(m_hasView ? m_view.xdecimals : LinearDecimals(xmin, xstep));
    if (yLog())
        drawLogY();
    else
        drawLinearY(m_hasView ? m_view.ydecimals : LinearDecimals(ymin, ystep));
}

void TDiagramm::drawLinearX(int decimals)
{
    const QFontMetrics fm = painter().fontMetrics();
    const int bottom = m_top + m_height;
    double v = m_scale.xmin;
    for (int i = 0; v <= m_scale.xmax + 0.01 * m_scale.xmax && i < MaxGridLines; ++i) {
        const int px = ToPixelX(v);
        gridLine(QPoint(px, bottom), QPoint(px, m_top));
        const QString label = FormatLabel(v, 3, decimals);
        text(QPoint(px - fm.horizontalAdvance(label) / 2 - 3, bottom + 4), label);
        const double next = v + m_scale.xstep;
        if (next == v)
            break;
        v = next;
    }
    gridLine(QPoint(m_left, bottom), QPoint(m_left + m_width, bottom));
    text(QPoint(m_left + m_width - fm.horizontalAdvance(m_captionX) + 4, bottom + fm.height() + 4), m_captionX);
}

void TDiagramm::drawLinearY(int decimals)
{
    const QFontMetrics fm = painter().fontMetrics();
    const int wW = fm.horizontalAdvance(QStringLiteral("W"));
    double v = m_scale.ymin;
    for (int i = 0; v <= m_scale.ymax + 0.01 * m_scale.ymax && i < MaxGridLines; ++i) {
        const int py = ToPixelY(v);
        gridLine(QPoint(m_left, py), QPoint(m_left + m_width, py));
        const QString label = FormatLabel(v, 4, decimals);
        text(QPoint(m_left - fm.horizontalAdvance(label) - wW / 2, py - fm.height() / 2), label);
        const double next = v + m_scale.ystep;
        if (next == v)
            break;
        v = next;
    }
    gridLine(QPoint(m_left, m_top), QPoint(m_left, m_top + m_height));
    text(QPoint(m_left - fm.horizontalAdvance(m_captionY) - wW / 2 + 4, 4), m_captionY);
}

void TDiagramm::drawLogX()
{
    const QFontMetrics fm = painter().fontMetrics();
    const int hW = fm.height();
    const int bottom = m_top + m_height;
    const double lmin = Log10(m_scale.xmin);
    const double lmax = Log10(m_scale.xmax);
    const int d = lmin < 0 ? RoundHalfEven(-lmin) : 0;
    // Starts at the rounded decade of the minimum, which may lie left of the plot rectangle.
    double e = RoundHalfEven(lmin);
    for (int i = 0; e <= lmax && i < MaxDecades; ++i, e += 1) {
        const double decade = std::pow(10.0, e);
        double v = decade;
        text(QPoint(ToPixelX(v), bottom + hW / 2), FormatLabel(v, 3, d));
        for (int i = 0; i < 9; ++i) {
            v += decade;
            if (v <= 1.01 * m_scale.xmax)
                gridLine(QPoint(ToPixelX(v), bottom), QPoint(ToPixelX(v), m_top));
        }
    }
    text(QPoint(m_left + m_width, bottom + 8), FormatLabel(m_scale.xmax, 3, d));
    gridLine(QPoint(m_left, bottom), QPoint(m_left + m_width, bottom));
    text(QPoint(m_left + m_width / 2, bottom + 2 * hW), m_captionX);
}

void TDiagramm::drawLogY()
{
    QPainter& p = painter();
    const QFontMetrics fm = p.fontMetrics();
    const int hW = fm.height();
    const double lmin = Log10(m_scale.ymin);
    const double lmax = Log10(m_scale.ymax);
    const int d = lmin < 0 ? RoundHalfEven(-lmin) : 0;
    // Unlike the x axis: starts at the minimum itself and stops before the maximum's decade.
    double e = lmin;
    for (int i = 0; e < lmax && i < MaxDecades; ++i, e += 1) {
        const double decade = std::pow(10.0, e);
        double v = decade;
        text(QPoint(m_left - 4, ToPixelY(v) + 4), FormatLabel(v, 4, d));
        for (int i = 0; i < 9; ++i) {
            v += decade;
            if (v <= 1.01 * m_scale.ymax)
                gridLine(QPoint(m_left, ToPixelY(v)), QPoint(m_left + m_width, ToPixelY(v)));
        }
    }
    text(QPoint(m_left - 4, m_top + 4), FormatLabel(m_scale.ymax, 4, d));
    gridLine(QPoint(m_left, m_top), QPoint(m_left, m_top + m_height));

    // The caption stands vertically, reading upwards, centred at half the plot's height, its
    // cell starting at two text heights left of the plot.
    if (!m_captionY.isEmpty()) {
        const int w = fm.horizontalAdvance(m_captionY);
        p.save();
        p.translate(m_left - 2 * hW, m_top + m_height / 2 + w / 2);
        p.rotate(-90);
        text(QPoint(0, 0), m_captionY);
        p.restore();
        m_activePen = p.pen();
    }
}

// ---- drawing in data units --------------------------------------------------------------------

void TDiagramm::drawShape(const QRect* ellipse, const QLine* lines, int count)
{
    const QPen pen = PenFor(m_canvas.Pen.Color, m_canvas.Pen.Width);
    const QBrush brush(m_canvas.Brush.Color);

    if (m_canvas.Pen.Mode == pmCopy) {
        QPainter& p = painter();
        if (!p.isActive())
            return;
        if (pen != m_activePen) {
            p.setPen(pen);
            m_activePen = pen;
        }
        if (ellipse) {
            p.setBrush(brush);
            p.drawEllipse(*ellipse);
        }
        p.drawLines(lines, count);
        drawnOutsidePaint();
        return;
    }

    // XOR: draw the shape onto a transparent layer first, so that every pixel it covers is
    // XOR-ed exactly once, even where its segments meet or overlap.
    QRect bounds = ellipse ? *ellipse : QRect();
    for (int i = 0; i < count; ++i)
        bounds |= QRect(lines[i].p1(), lines[i].p2()).normalized();
    const int margin = std::max(1, m_canvas.Pen.Width) + 1;
    bounds = bounds.adjusted(-margin, -margin, margin, margin);
    // The same area in the picture's pixels, which are smaller than a unit above ratio 1.
    const qreal ratio = m_image.devicePixelRatio();
    QRect pixels = QRectF(QPointF(bounds.topLeft()) * ratio, QSizeF(bounds.size()) * ratio)
                       .toAlignedRect()
                       .intersected(m_image.rect());
    if (m_hasView) {
        const QRect plot = plotRect().adjusted(0, 0, 1, 1);
        pixels = pixels.intersected(QRectF(QPointF(plot.topLeft()) * ratio, QSizeF(plot.size()) * ratio).toAlignedRect());
    }
    if (pixels.isEmpty())
        return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-QPointF(pixels.topLeft()) / ratio);
        lp.setPen(pen);
        if (ellipse) {
            lp.setBrush(brush);
            lp.drawEllipse(*ellipse);
        }
        lp.drawLines(lines, count);
    }
    endPainter();
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(m_image.scanLine(pixels.top() + y)) + pixels.left();
        for (int x = 0; x < layer.width(); ++x) {
            if (qAlpha(src[x]) != 0)
                dst[x] ^= src[x] & 0x00FFFFFF;
        }
    }
    drawnOutsidePaint();
}

void TDiagramm::DrawLine(double x1, double y1, double x2, double y2)
{
    // A value of 0 or less has no position on a logarithmic axis: such a line is left out.
    if ((xLog() && (x1 <= 0 || x2 <= 0)) || (yLog() && (y1 <= 0 || y2 <= 0)))
        return;
    m_canvas.Pen.Width = m_linePenWidth;
    m_canvas.Pen.Color = m_colorLine;
    const QLine line(ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2));
    drawShape(nullptr, &line, 1);
}

void TDiagramm::DrawText(double x, double y, const QString& s, const QColor& color, bool rightAligned)
{
    if ((xLog() && x <= 0) || (yLog() && y <= 0))
        return;
    QPainter& p = painter();
    if (!p.isActive())
        return;
    const int left = ToPixelX(x) - (rightAligned ? p.fontMetrics().horizontalAdvance(s) : 0);
    DrawTextOpaque(p, QPoint(left, ToPixelY(y)), s, color, m_color);
    drawnOutsidePaint();
}

void TDiagramm::DrawTextAtPixel(const QPoint& topLeft, const QString& s, const QColor& color)
{
    QPainter& p = painter();
    if (!p.isActive())
        return;
    DrawTextOpaque(p, topLeft, s, color, m_color);
    drawnOutsidePaint();
}

void TDiagramm::DrawDotAtPixel(const QPoint& centre, int radius, const QColor& color)
{
    QPainter& p = painter();
    if (!p.isActive())
        return;
    const QPen oldPen = p.pen();
    const QBrush oldBrush = p.brush();
    p.setPen(color);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
    p.setPen(oldPen);
    p.setBrush(oldBrush);
    drawnOutsidePaint();
}

QSize TDiagramm::TextSize(const QString& s)
{
    QPainter& p = painter();
    const QFontMetrics fm = p.isActive() ? p.fontMetrics() : fontMetrics();
    return QSize(fm.horizontalAdvance(s), fm.height());
}

void TDiagramm::DrawMarker(double x, double y)
{
    if ((xLog() && x <= 0) || (yLog() && y <= 0))
        return;
    m_canvas.Pen.Color = m_colorPoint;
    const int px = ToPixelX(x);
    const int py = ToPixelY(y);
    const int s = m_markerGroesse;

    QLine lines[20];
    int n = 0;
    auto seg = [&](int x1, int y1, int x2, int y2) { lines[n++] = QLine(x1, y1, x2, y2); };
    if (m_marker.contains(mtKreuz)) {
        seg(px - s, py - s, px + s, py + s);
        seg(px + s, py - s, px - s, py + s);
    }
    if (m_marker.contains(mtRaute)) {
        seg(px, py - s, px + s, py);
        seg(px + s, py, px, py + s);
        seg(px, py + s, px - s, py);
        seg(px - s, py, px, py - s);
    }
    if (m_marker.contains(mtKasten)) {
        seg(px - s, py - s, px + s, py - s);
        seg(px + s, py - s, px + s, py + s);
        seg(px + s, py + s, px - s, py + s);
        seg(px - s, py + s, px - s, py - s);
    }
    if (m_marker.contains(mtDelta)) {
        seg(px, py - s, px + s, py + s);
        seg(px + s, py + s, px - s, py + s);
        seg(px - s, py + s, px, py - s);
    }
    if (m_marker.contains(mtPunkt))
        seg(px, py, px + 1, py + 1);
    if (m_marker.contains(mtPlus)) {
        seg(px - s, py, px + s, py);
        seg(px, py - s, px, py + s);
    }
    // The circle comes first, so the other shapes stand over its filling.
    const QRect circle(px - s, py - s, 2 * s, 2 * s);
    const bool withCircle = m_marker.contains(mtKreis);
    if (withCircle || n > 0)
        drawShape(withCircle ? &circle : nullptr, lines, n);
}
