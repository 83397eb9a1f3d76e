/*
 * Draws a readout, two markers and a zoom rectangle over a TDiagramm without touching its picture;
 * an event filter on the chart turns its mouse and key events into press, move, release,
 * double-click and Esc handling. Every change follows one pattern: layout() gives the regions the
 * current state covers, the state changes, layout() runs again, and repaintCovering asks for the
 * union of old and new regions, grown for pen spill. paintEvent then draws at the positions
 * layout() computed. Pixels map to data through the chart's current scale, on linear axes only,
 * and a drag becomes a new chart view through ZoomAxisFor.
 */
#include "chartoverlay.h"
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include "diagramm.h"

namespace {

constexpr int kPad = 3;             // room around a label's text
constexpr int kDot = 4;             // radius of the dot on a curve
constexpr int kMinZoomPixels = 4;   // a drag narrower than this keeps that axis as it is
constexpr double kSmallestZoom = 1e-3;  // of the chart's own range: below that the scale breaks up

const QColor kLabelFill(255, 255, 225);
const QColor kLabelBorder(110, 110, 110);
const QColor kGuide(60, 60, 60);
const QColor kMarkerColors[2] = {QColor(220, 110, 0), QColor(30, 30, 160)};  // apart from the loss mark's purple
const QColor kDragFill(0, 110, 210, 40);

QRect labelBox(const QFontMetrics& fm, const QString& text)
{
    // A label's size, placed at the origin: text width and font height plus kPad on each side.
    // Callers move it into place.
    return QRect(0, 0, fm.horizontalAdvance(text) + 2 * kPad, fm.height() + 2 * kPad);
}

// The strip of a vertical line at x over the plot, a pixel either side for the pen.
QRect vLine(const QRect& plot, int x)
{
    // Three columns centred on x. The extra row covers the line drawn down to plot.top() + height,
    // one row past the plot's last row.
    return QRect(x - 1, plot.top(), 3, plot.height() + 1);
}

// A region grown by two pixels on every side: a pen of one pixel spills half a pixel beyond
// the geometry it outlines, which at a scale factor of 2 or 1.5 is a whole device pixel or
// more outside the region; two logical pixels cover that at any scale.
QRegion Grown(const QRegion& region)
{
    constexpr int kSpill = 2;
    QRegion out;
    for (const QRect& r : region)
        out += r.adjusted(-kSpill, -kSpill, kSpill, kSpill);
    return out;
}

QRect around(const QPoint& p, int r)
{
    // A square of side 2r + 3 centred on p: the radius each way plus a pixel for the pen. For r =
    // 4 that is 11 by 11, starting 5 pixels up and left of p.
    return QRect(p.x() - r - 1, p.y() - r - 1, 2 * r + 3, 2 * r + 3);
}

}  // namespace

ChartOverlay::ChartOverlay(TDiagramm* chart, std::unique_ptr<ReadoutSource> source)
    : QWidget(chart), m_chart(chart), m_source(std::move(source))
{
    setObjectName(chart->objectName() + QStringLiteral("Overlay"));
    // Mouse events go to the chart beneath; the overlay sees them only through the event filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(chart->rect());
    chart->setMouseTracking(true);
    chart->setFocusPolicy(Qt::ClickFocus);  // Esc reaches the chart once it was clicked
    chart->installEventFilter(this);
    // A paint may move everything (a zoom, a new channel): the readout follows to the sample
    // now nearest to the pointer.
    connect(chart, &TDiagramm::OnPainted, this, [this] {
        if (m_hover >= 0)
            m_hover = nearestAt(m_mouse);
    });
}

ChartOverlay::~ChartOverlay()
{
    // m_chart is a QPointer, null once the chart is gone, so the filter is removed only from a
    // living chart.
    if (m_chart)
        m_chart->removeEventFilter(this);
}

void ChartOverlay::setSource(std::unique_ptr<ReadoutSource> source)
{
    if (!source)
        return;
    // Cleared while the old source is still set, because layout() reads the old samples' positions
    // to know what to erase.
    clearMarkers();
    hideReadout();
    m_source = std::move(source);
    update();
    emit sourceChanged();
}

void ChartOverlay::setZoomAllowed(bool allowed)
{
    m_zoomAllowed = allowed;
    // Forbidding zoom also cancels a drag in progress and repaints its rectangle away.
    if (!allowed) {
        resetZoom();
        if (m_dragging) {
            m_dragging = false;
            m_pressed = false;
            repaintCovering(m_drag);
        }
    }
}

void ChartOverlay::clearAll()
{
    clearMarkers();
    hideReadout();
    resetZoom();
}

void ChartOverlay::clearMarkers()
{
    const Layout before = layout();
    m_markers[0] = m_markers[1] = -1;
    m_nextMarker = 0;
    refresh(before);
}

void ChartOverlay::resetZoom()
{
    if (m_chart)
        m_chart->clearView();
}

QString ChartOverlay::readoutText() const
{
    if (m_hover < 0 || m_hover >= m_source->count())
        return QString();
    return m_source->readoutText(m_hover);
}

QString ChartOverlay::markerText() const
{
    const int n = m_source->count();
    // Both markers give the differences, marker 1 alone gives "1: " and its readout. Marker 2
    // alone, or an index past the source's count, gives an empty text.
    const bool first = m_markers[0] >= 0 && m_markers[0] < n;
    const bool second = m_markers[1] >= 0 && m_markers[1] < n;
    if (first && second)
        return m_source->differenceText(m_markers[0], m_markers[1]);
    if (first)
        return QStringLiteral("1: ") + m_source->readoutText(m_markers[0]);
    return QString();
}

bool ChartOverlay::linearAxes() const
{
    return m_chart->Typ() == TDiagramm::XLinYLin;
}

bool ChartOverlay::inPlot(const QPoint& pos) const
{
    const QRect plot = m_chart->plotRect();
    // Also takes in the column at left + width and the row at top + height, one past QRect's right
    // and bottom.
    return plot.adjusted(0, 0, 1, 1).contains(pos);
}

QPoint ChartOverlay::pixelOf(double x, double y) const
{
    return QPoint(m_chart->ToPixelX(x), m_chart->ToPixelY(y));
}

int ChartOverlay::nearestAt(const QPoint& pos) const
{
    const QRect plot = m_chart->plotRect();
    const TDiagramm::Scale s = m_chart->currentScale();
    // No sample on logarithmic axes, on an empty plot, or on an empty or reversed scale. Written
    // as !(a > b) so a NaN bound fails too.
    if (!linearAxes() || plot.width() <= 0 || plot.height() <= 0 || !(s.xmax > s.xmin) || !(s.ymax > s.ymin))
        return -1;
    // Example: plot 400 pixels wide from left 50, x from 0 to 10, so pxPerX is 40; a pointer at
    // 130 gives x = 0 + 80 / 40 = 2. y counts upward from the plot's bottom row. The pixel scales
    // go to the source along with the data point.
    const double pxPerX = plot.width() / (s.xmax - s.xmin);
    const double pxPerY = plot.height() / (s.ymax - s.ymin);
    const double x = s.xmin + (pos.x() - plot.left()) / pxPerX;
    const double y = s.ymin + (plot.top() + plot.height() - pos.y()) / pxPerY;
    return m_source->nearest(x, y, pxPerX, pxPerY);
}

ChartOverlay::Layout ChartOverlay::layout() const
{
    Layout l;
    if (!m_chart)
        return l;
    // Regions only; paintEvent must draw at the same places, or parts of the drawing stay behind
    // after a change.
    const QFontMetrics fm(font());
    const QRect plot = m_chart->plotRect();
    const int n = m_source->count();
    const bool time = m_source->timeAxis();

    // Where a sample is marked: a line through the plot at its time, a dot on every curve; on
    // the X-Y chart a ring around the point.
    auto sampleRegion = [&](int i, int ring) {
        QRegion r;
        const double x = m_source->xOf(i);
        const int px = m_chart->ToPixelX(x);
        // The time line only where its column lies within the plot, including the column past its
        // right edge.
        if (time && px >= plot.left() && px <= plot.right() + 1)
            r += vLine(plot, px);
        for (double y : m_source->ysOf(i))
            r += around(pixelOf(x, y), ring);
        return r;
    };

    if (m_hover >= 0 && m_hover < n) {
        l.hover = sampleRegion(m_hover, time ? kDot : kDot + 2);
        // Below right of the pointer, or on the other side where the chart ends; never outside.
        QRect box = labelBox(fm, m_source->readoutText(m_hover));
        // Example: overlay 300 wide, label 100 wide, pointer at x 250: 264 + 100 overflows, so x
        // becomes 250 - 10 - 100 = 140. The clamp then keeps it within 0..200. qMax(0, …) keeps
        // the range valid when the label is wider than the overlay.
        QPoint at = m_mouse + QPoint(14, 16);
        if (at.x() + box.width() > width())
            at.rx() = m_mouse.x() - 10 - box.width();
        if (at.y() + box.height() > height())
            at.ry() = m_mouse.y() - 10 - box.height();
        at.rx() = qBound(0, at.x(), qMax(0, width() - box.width()));
        at.ry() = qBound(0, at.y(), qMax(0, height() - box.height()));
        box.moveTopLeft(at);
        l.label = box;
        // One more pixel right and below, where drawRect's pen draws the border.
        l.hover += box.adjusted(0, 0, 1, 1);
    }
    for (int k = 0; k < 2; ++k) {
        const int i = m_markers[k];
        if (i < 0 || i >= n)
            continue;
        l.markers += sampleRegion(i, kDot + 1);
        const QString number = QString::number(k + 1);
        // The number sits just right of the marker line at the plot's top on a time chart, and
        // above right of the first point on the X-Y chart. paintEvent uses the same formula.
        const QPoint p = time ? QPoint(m_chart->ToPixelX(m_source->xOf(i)) + 3, plot.top() + 1)
                              : pixelOf(m_source->xOf(i), m_source->ysOf(i).value(0)) + QPoint(kDot + 4, -fm.height() - kDot);
        l.markers += QRect(p, QSize(fm.horizontalAdvance(number) + 2, fm.height() + 1));
    }
    const QString text = markerText();
    if (!text.isEmpty()) {
        // In the top margin, flush with the plot's right edge.
        QRect box = labelBox(fm, text);
        // Clamped at 0, so a narrow chart or a thin top margin puts the label at the widget's
        // edge.
        box.moveTopLeft(QPoint(qMax(0, plot.right() + 1 - box.width()), qMax(0, plot.top() - box.height() - 3)));
        l.markerText = box;
    }
    return l;
}

QRegion ChartOverlay::repaintCovering(const QRegion& region)
{
    m_lastRepaintRegion = Grown(region) & rect();
    update(m_lastRepaintRegion);
    return m_lastRepaintRegion;
}

void ChartOverlay::refresh(const Layout& before)
{
    const Layout after = layout();
    // Old and new places of every part, so whatever moved or vanished is erased and its new place
    // drawn.
    repaintCovering(before.hover + after.hover + before.markers + after.markers + before.markerText.adjusted(0, 0, 1, 1) +
                    after.markerText.adjusted(0, 0, 1, 1));
}

void ChartOverlay::moveTo(const QPoint& pos)
{
    // No readout during a drag or outside the plot. With none before and none now, nothing
    // repaints and m_mouse keeps its old value.
    const int hover = m_dragging || !inPlot(pos) ? -1 : nearestAt(pos);
    if (hover < 0 && m_hover < 0)
        return;
    const Layout before = layout();
    m_mouse = pos;
    m_hover = hover;
    const Layout after = layout();
    m_lastMoveRegion = repaintCovering(before.hover + after.hover);
}

void ChartOverlay::hideReadout()
{
    if (m_hover < 0)
        return;
    const Layout before = layout();
    m_hover = -1;
    repaintCovering(before.hover);
}

void ChartOverlay::press(const QPoint& pos)
{
    m_pressed = true;
    m_dragging = false;
    m_pressPos = pos;
}

void ChartOverlay::release(const QPoint& pos)
{
    m_pressed = false;
    m_markerSet.invalidate();  // valid again only if this click sets a marker
    if (m_dragging) {
        m_dragging = false;
        repaintCovering(m_drag);
        zoomTo(m_drag);
        return;
    }
    // A release within the drag distance is a click. A longer move that did not become a drag
    // (zoom forbidden, logarithmic axes, press outside the plot) sets nothing.
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        setMarkerAt(pos);
}

void ChartOverlay::setMarkerAt(const QPoint& pos)
{
    if (!inPlot(pos))
        return;
    const int i = nearestAt(pos);
    if (i < 0)
        return;
    const Layout before = layout();
    // The state before this click, kept for the double click that may take it back.
    m_markersBefore[0] = m_markers[0];
    m_markersBefore[1] = m_markers[1];
    m_markersBefore[2] = m_nextMarker;
    m_markerSet.start();
    // Trace from the start: click A gives {A, -1}, next 1; click B gives {A, B}, next 0; click C
    // gives {C, -1}, next 1.
    m_markers[m_nextMarker] = i;
    if (m_nextMarker == 0)
        m_markers[1] = -1;  // the third click starts a new pair
    m_nextMarker = 1 - m_nextMarker;
    refresh(before);
}

void ChartOverlay::zoomTo(const QRect& pixels)
{
    const QRect plot = m_chart->plotRect();
    TDiagramm::View v = m_chart->shownView();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    // Data units per pixel of the view shown now, which may already be zoomed.
    const double xPer = (v.xmax - v.xmin) / plot.width();
    const double yPer = (v.ymax - v.ymin) / plot.height();
    const int bottom = plot.top() + plot.height();
    // Not below ten steps of the data's resolution (a millisecond, one count), and no more
    // labels than fit: side by side under the x axis with a digit's room between, one above the
    // other beside the y axis with half a line between.
    const QFontMetrics fm(m_chart->font());
    // Asks ZoomAxisFor for bounds, step and decimals. A label's room is the widest end value with
    // a minus sign plus one digit across, or 1.5 lines upward. When the steps are too dense it
    // asks again with at most room / label steps, at least 1. Example: 400 pixels, 10 steps,
    // 60-pixel labels: 40 < 60, so it asks for at most 6 steps.
    auto fitted = [&](double a, double b, double smallest, int room, bool across) {
        ZoomAxis z = ZoomAxisFor(a, b, smallest);
        const double widest = std::max(std::fabs(z.min), std::fabs(z.max));
        const int label = across ? fm.horizontalAdvance(QStringLiteral("-") + QString::number(widest, 'f', z.decimals)) +
                                       fm.horizontalAdvance(QLatin1Char('0'))
                                 : fm.height() * 3 / 2;
        const int steps = int(std::lround((z.max - z.min) / z.step));
        if (steps > 0 && room / steps < label)
            z = ZoomAxisFor(a, b, smallest, std::max(1, room / std::max(1, label)));
        return z;
    };
    if (pixels.width() >= kMinZoomPixels) {
        // right() + 1 takes in the last dragged column whole. Example: plot left 50, view 0..10
        // over 400 pixels, so xPer is 0.025; a drag over columns 150..249 gives 2.5 to 5.
        const ZoomAxis a = fitted(v.xmin + (pixels.left() - plot.left()) * xPer,
                                  v.xmin + (pixels.right() + 1 - plot.left()) * xPer,
                                  std::max((m_chart->Xmax() - m_chart->Xmin()) * kSmallestZoom, 10 * m_source->resolutionX()),
                                  plot.width(), true);
        v.xmin = a.min, v.xmax = a.max, v.xstep = a.step, v.xdecimals = a.decimals;
    }
    if (pixels.height() >= kMinZoomPixels) {
        // Rows count upward from the plot's bottom, so the drag's lowest row gives the smaller
        // value.
        const ZoomAxis a = fitted(v.ymin + (bottom - pixels.bottom() - 1) * yPer,
                                  v.ymin + (bottom - pixels.top()) * yPer,
                                  std::max((m_chart->Ymax() - m_chart->Ymin()) * kSmallestZoom, 10 * m_source->resolutionY()),
                                  plot.height(), false);
        v.ymin = a.min, v.ymax = a.max, v.ystep = a.step, v.ydecimals = a.decimals;
    }
    m_chart->setView(v);
}

bool ChartOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Every event returns false except a double click and a handled Esc, so the chart still gets
    // its own events.
    if (watched != m_chart)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(m_chart->rect());
        break;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A drag starts only from a press inside the plot, with zoom allowed and linear axes, once
        // the pointer has moved the system's drag distance.
        if (m_pressed && !m_dragging && m_zoomAllowed && linearAxes() && inPlot(m_pressPos) &&
            (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            hideReadout();
        }
        if (m_dragging) {
            const QRect old = m_drag;
            // Clipped to the plot and its edge column and row.
            m_drag = QRect(m_pressPos, pos).normalized().intersected(m_chart->plotRect().adjusted(0, 0, 1, 1));
            repaintCovering(QRegion(old) + m_drag);
        }
        const Qt::CursorShape shape = inPlot(pos) ? Qt::CrossCursor : Qt::ArrowCursor;
        // The cursor is set only when it changes between cross and arrow, not on every move.
        if (m_crossCursor != (shape == Qt::CrossCursor)) {
            m_crossCursor = shape == Qt::CrossCursor;
            if (m_crossCursor)
                m_chart->setCursor(shape);
            else
                m_chart->unsetCursor();
        }
        // After the drag check, so a drag just begun gets no readout, since moveTo gives -1 while
        // dragging.
        moveTo(pos);
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Ctrl, Shift and Alt clicks keep whatever they mean elsewhere; the right button its menu.
        if (e->button() == Qt::LeftButton && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)))
            press(e->position().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Only a press the overlay took leads to a release; a modified press sets m_pressed to
        // nothing.
        if (e->button() == Qt::LeftButton && m_pressed)
            release(e->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)))
            break;
        // The double click's first click set a marker: take it back, then leave the zoom. (Its
        // second press came before this event; its release sets nothing.)
        m_pressed = false;
        // Taken back only when a marker was set within the double-click interval; otherwise the
        // double click just resets the zoom.
        if (m_markerSet.isValid() && m_markerSet.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            const Layout before = layout();
            m_markers[0] = m_markersBefore[0];
            m_markers[1] = m_markersBefore[1];
            m_nextMarker = m_markersBefore[2];
            m_markerSet.invalidate();
            refresh(before);
        }
        resetZoom();
        // Consumed, so the chart does not act on the double click too.
        return true;
    }
    case QEvent::Leave:
        hideReadout();
        break;
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Only Esc with no modifier.
        if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier)
            break;
        // Whether Esc changes anything. Only then it is consumed; otherwise the chart or its
        // parents still get it.
        const bool any = m_markers[0] >= 0 || m_markers[1] >= 0 || m_chart->hasView() || m_dragging;
        if (m_dragging) {
            m_dragging = false;
            m_pressed = false;
            repaintCovering(m_drag);
        }
        clearMarkers();
        resetZoom();
        if (any)
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

void ChartOverlay::paintEvent(QPaintEvent*)
{
    if (!m_chart)
        return;
    const Layout l = layout();
    // Nothing shown: no painter is opened.
    if (l.hover.isEmpty() && l.markers.isEmpty() && l.markerText.isNull() && !m_dragging)
        return;
    QPainter p(this);
    const QFontMetrics fm(font());
    const QRect plot = m_chart->plotRect();
    const bool time = m_source->timeAxis();
    const int n = m_source->count();

    auto drawSample = [&](int i, const QColor& color, Qt::PenStyle style, int ring) {
        const double x = m_source->xOf(i);
        const int px = m_chart->ToPixelX(x);
        p.setPen(QPen(color, 1, style));
        p.setBrush(Qt::NoBrush);
        // The same condition as the line in layout()'s region.
        if (time && px >= plot.left() && px <= plot.right() + 1)
            p.drawLine(px, plot.top(), px, plot.top() + plot.height());
        for (double y : m_source->ysOf(i)) {
            const QPoint c = pixelOf(x, y);
            p.setPen(QPen(color, 2));
            // On a time chart the dots are filled white; the X-Y chart's rings stay hollow.
            p.setBrush(time ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
            p.drawEllipse(c, ring, ring);
        }
    };
    auto drawLabel = [&](const QRect& box, const QString& text) {
        p.setPen(kLabelBorder);
        p.setBrush(kLabelFill);
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawText(box.adjusted(kPad, kPad, -kPad, -kPad), Qt::AlignLeft | Qt::AlignVCenter, text);
    };

    // Drawn in this order so that the readout lies over the markers and their label, and the drag
    // rectangle lies over everything.
    for (int k = 0; k < 2; ++k) {
        const int i = m_markers[k];
        if (i < 0 || i >= n)
            continue;
        drawSample(i, kMarkerColors[k], Qt::DashLine, kDot + 1);
        const QString number = QString::number(k + 1);
        const QPoint at = time ? QPoint(m_chart->ToPixelX(m_source->xOf(i)) + 3, plot.top() + 1)
                               : pixelOf(m_source->xOf(i), m_source->ysOf(i).value(0)) + QPoint(kDot + 4, -fm.height() - kDot);
        p.setPen(kMarkerColors[k]);
        p.drawText(QRect(at, QSize(fm.horizontalAdvance(number) + 2, fm.height() + 1)), Qt::AlignLeft | Qt::AlignTop, number);
    }
    if (!l.markerText.isNull())
        drawLabel(l.markerText, markerText());
    if (m_hover >= 0 && m_hover < n) {
        drawSample(m_hover, kGuide, Qt::DotLine, time ? kDot : kDot + 2);
        drawLabel(l.label, m_source->readoutText(m_hover));
    }
    if (m_dragging) {
        p.setPen(QPen(kGuide, 1, Qt::DashLine));
        p.setBrush(kDragFill);
        p.drawRect(m_drag);
    }
}
