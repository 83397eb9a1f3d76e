/*
 * Puts evaluation results over a chart without drawing into the chart's own picture. Each result
 * is a box and a drawing. A menu built once calls evaluate. evaluate reads the readout's source
 * and markers, picks a curve (asking the user when several lie in range) and passes the result to
 * addResult. addResult gives the result a colour and a box, then lets placeBoxes stack the boxes
 * down the plot's left side. The overlay widget lets the mouse through and only paints fitted
 * curves, tangents, means and areas, turning data units into pixels with toPixel. One event
 * filter, installed on the chart, the keep-clear widget and every box, handles resizes, Esc and
 * dragging. m_results is the shared state, and its order sets where the boxes go.
 */
#include "evaluationoverlay.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include "chartoverlay.h"
#include "diagramm.h"

namespace {

// Apart from the recorders' red and highlight curves, the earlier runs' pale hues, the markers'
// orange and navy and the loss mark's purple.
const QColor kResultColors[] = {QColor(0, 140, 60), QColor(200, 0, 140), QColor(128, 128, 0), QColor(0, 0, 0)};
// Used both in each box's palette and in its style sheet, so the two agree.
const QColor kBoxFill(255, 255, 240);
const QColor kRefusal(170, 0, 0);
constexpr int kGap = 6;
// The tangent spans 80 pixels in all; paintEvent turns this into data units with the current zoom.
constexpr int kTangentHalf = 40;  // pixels either side of the point

}  // namespace

QColor ResultColor(int n)
{
    const int count = int(std::size(kResultColors));
    // The double modulo keeps negative n in range: with 4 colours, n = -1 gives (-1 + 4) % 4 = 3,
    // and n = 5 gives 1.
    return kResultColors[(n % count + count) % count];
}

EvaluationOverlay::EvaluationOverlay(TDiagramm* chart, ChartOverlay* readout, std::function<bool()> recording)
    : QWidget(chart), m_chart(chart), m_readout(readout), m_recording(std::move(recording))
{
    setObjectName(chart->objectName() + QStringLiteral("Evaluation"));
    // Clicks reach the chart below, so its markers and zoom keep working; the boxes are separate
    // children of the chart and do take the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(chart->rect());
    // The chart's resizes and key presses reach eventFilter.
    chart->installEventFilter(this);
    // A zoom or a new channel moves everything drawn in data units.
    connect(chart, &TDiagramm::OnPainted, this, [this] { update(); });
    // The default chooser; it can be replaced. It returns an index into names. The disabled title
    // carries no data, and a dismissed menu returns null; both give -1.
    chooseCurve = [this](const QStringList& names) {
        QMenu pick(m_chart);
        pick.setTitle(QStringLiteral("Welche Kurve?"));
        QAction* title = pick.addAction(QStringLiteral("Welche Kurve auswerten?"));
        title->setEnabled(false);
        pick.addSeparator();
        for (int i = 0; i < names.size(); ++i)
            pick.addAction(names[i])->setData(i);
        QAction* chosen = pick.exec(QCursor::pos());
        return chosen && chosen->data().isValid() ? chosen->data().toInt() : -1;
    };
    buildMenu();
    // Widgets created later stack above earlier siblings, so the readout is raised again.
    readout->raise();  // the readout beside the pointer stays on top
}

EvaluationOverlay::~EvaluationOverlay()
{
    // The QPointer members are null once their widget is gone, so filters are removed only from
    // live objects.
    if (m_chart)
        m_chart->removeEventFilter(this);
    if (m_keepClear)
        m_keepClear->removeEventFilter(this);
}

void EvaluationOverlay::buildMenu()
{
    m_menu = new QMenu(QStringLiteral("Auswertung"), m_chart);
    m_menu->setObjectName(m_chart->objectName() + QStringLiteral("Auswertung"));
    m_menu->setToolTipsVisible(true);  // a greyed item's reason
    // Each action keeps its kind and the model's address; every action added here goes into
    // m_dataActions, so updateMenu enables them together.
    auto add = [this](QMenu* menu, const QString& text, EvaluationKind kind, const FitModel* model) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [this, kind, model] { evaluate(kind, model); });
        m_dataActions << a;
        return a;
    };
    add(m_menu, QStringLiteral("Statistik"), EvaluationKind::Statistik, nullptr);
    add(m_menu, QStringLiteral("Steigung"), EvaluationKind::Steigung, nullptr);
    add(m_menu, QStringLiteral("Fläche"), EvaluationKind::Flaeche, nullptr);
    QMenu* fits = m_menu->addMenu(QStringLiteral("Ausgleichskurven"));
    fits->setObjectName(m_menu->objectName() + QStringLiteral("Kurven"));
    for (const FitModel& m : FitModels())
        add(fits, m.item, EvaluationKind::Fit, &m);
    m_menu->addSeparator();
    m_copyText = m_menu->addAction(QStringLiteral("Auswertung kopieren"));
    connect(m_copyText, &QAction::triggered, this, &EvaluationOverlay::copyText);
    QAction* picture = m_menu->addAction(QStringLiteral("Kopieren als Bild mit Auswertung"));
    connect(picture, &QAction::triggered, this, &EvaluationOverlay::copyPicture);
    // The enabled state is worked out afresh each time the menu opens, both from the chart's
    // context menu and from F9.
    connect(m_menu, &QMenu::aboutToShow, this, &EvaluationOverlay::updateMenu);
}

void EvaluationOverlay::updateMenu()
{
    // Only a stopped recording with samples is evaluated; a greyed item says why.
    const bool recording = m_recording();
    const bool data = !recording && m_readout->source()->count() > 0;
    const QString why = recording ? QStringLiteral("Während einer Aufzeichnung wird nicht ausgewertet.")
                        : data    ? QString()
                                  : QStringLiteral("Noch keine Messwerte: zuerst aufzeichnen oder eine Messung öffnen.");
    for (QAction* a : m_dataActions) {
        a->setEnabled(data);
        a->setToolTip(why);
    }
    // Copying the text depends only on there being results, not on the recording; the picture copy
    // is never greyed.
    m_copyText->setEnabled(!m_results.empty());
}

void EvaluationOverlay::popupMenu()
{
    if (!m_chart || !m_chart->isVisible())
        return;
    const QPoint local = m_chart->mapFromGlobal(QCursor::pos());
    // With the pointer outside the chart, the menu opens at the chart's centre, mapped to screen
    // coordinates.
    const QPoint at = m_chart->rect().contains(local) ? QCursor::pos() : m_chart->mapToGlobal(m_chart->rect().center());
    m_menu->popup(at);
}

void EvaluationOverlay::evaluate(EvaluationKind kind, const FitModel* model)
{
    // While recording, nothing is shown at all. Every later failure becomes a refusal box instead,
    // except a declined curve choice.
    if (m_recording())
        return;
    const ReadoutSource* source = m_readout->source();
    // What cannot be evaluated is answered with a box that says why.
    if (source->count() == 0) {
        addResult(EvaluationRefusal(kind, model, QStringLiteral("Keine Messwerte zum Auswerten.")));
        return;
    }
    const QVector<ReadoutSource::Curve> curves = source->curves();
    if (curves.isEmpty()) {
        addResult(EvaluationRefusal(kind, model, source->noCurvesText()));
        return;
    }
    std::optional<ChartView> view;
    // The view is passed on only when the chart reports one; otherwise the range comes from the
    // markers alone.
    if (m_chart->hasView()) {
        const TDiagramm::View v = m_chart->shownView();
        view = ChartView{v.xmin, v.xmax, v.ymin, v.ymax};
    }
    // Where two curves are in the range, the user says which.
    const QVector<int> offered = CurvesInRange(*source, m_readout->marker(0), m_readout->marker(1), view);
    if (offered.isEmpty()) {
        addResult(EvaluationRefusal(kind, model, QStringLiteral("Im Ausschnitt liegen keine Messwerte.")));
        return;
    }
    int curve = offered.first();
    if (offered.size() > 1) {
        QStringList names;
        for (int c : offered)
            names << curves[c].name;
        const int chosen = chooseCurve(names);
        // This also guards against a replaced chooseCurve returning an index outside offered.
        if (chosen < 0 || chosen >= offered.size())
            return;  // declined
        curve = offered[chosen];
    }
    const EvaluationRange range = SelectRange(*source, curve, m_readout->marker(0), m_readout->marker(1), view);
    addResult(Evaluate(kind, model, range, CurveData(*source, curve), m_readout->marker(0)));
}

void EvaluationOverlay::addResult(const EvaluationResult& result)
{
    Shown s;
    s.result = result;
    // Only successful results use up a colour: ok, refusal, ok gets colours 0 and 1, and the
    // refusal gets dark red.
    s.color = result.ok ? ResultColor(m_colorIndex++) : kRefusal;
    s.box = makeBox(result, s.color);
    m_results.push_back(s);
    // Placed before it is shown, so the box never flashes at its default position.
    placeBoxes();
    s.box->show();
    // The new box is a later child of the chart and would cover the readout.
    m_readout->raise();
    update();
}

QFrame* EvaluationOverlay::makeBox(const EvaluationResult& result, const QColor& color)
{
    // A child of the chart, not of this overlay, because the overlay lets the mouse through and
    // the box must take the close click and the drag.
    auto* box = new QFrame(m_chart);
    box->setObjectName(QStringLiteral("EvaluationBox"));
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, kBoxFill);
    pal.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(pal);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(2);
    // The style sheet draws the frame in the result's colour; refusals get dark red.
    box->setStyleSheet(QStringLiteral("QFrame#EvaluationBox { border: 2px solid %1; background: %2; }")
                           .arg(color.name(), kBoxFill.name()));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 3, 3, 5);
    layout->setSpacing(1);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(result.title, box);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    auto* close = new QToolButton(box);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("Schließen"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setCursor(Qt::ArrowCursor);
    close->setObjectName(QStringLiteral("EvaluationBoxClose"));
    QSizePolicy keep = close->sizePolicy();  // the box keeps its size while the copy leaves it out
    keep.setRetainSizeWhenHidden(true);
    close->setSizePolicy(keep);
    head->addWidget(title, 1);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);
    // Plain text, so numbers or names with angle brackets are shown as they are.
    auto* body = new QLabel(result.lines.join(QLatin1Char('\n')), box);
    body->setTextFormat(Qt::PlainText);
    if (!result.ok)
        body->setStyleSheet(QStringLiteral("color: %1;").arg(kRefusal.name()));
    layout->addWidget(body);
    // The index is looked up at click time, since closing earlier boxes shifts the later ones.
    connect(close, &QToolButton::clicked, this, [this, box] {
        for (int i = 0; i < int(m_results.size()); ++i)
            if (m_results[i].box == box) {
                closeResult(i);
                return;
            }
    });
    box->setCursor(Qt::OpenHandCursor);  // a box can be moved off the curve it hides
    // Mouse events on the box go through eventFilter to dragBox.
    box->installEventFilter(this);
    box->adjustSize();
    return box;
}

void EvaluationOverlay::placeBoxes()
{
    // Down the plot's left side, in columns when they do not fit beneath one another.
    const QRect plot = m_chart->plotRect();
    int top = plot.top() + kGap;
    if (m_keepClear && !m_keepClear->isHidden())
        top = std::max(top, m_keepClear->geometry().bottom() + 1 + kGap);
    int x = plot.left() + kGap, y = top, columnWidth = 0;
    for (Shown& s : m_results) {
        const QSize size = s.box->sizeHint();
        if (s.moved) {  // where the user put it, kept inside the chart
            const QRect r(s.box->pos(), size);
            // A dragged box is pulled back only when it overruns the right or bottom edge. With
            // the chart 500 wide and the box's right edge at 520, it moves 21 left. Dragged boxes
            // take no part in the column flow.
            s.box->setGeometry(r.translated(std::min(0, m_chart->width() - r.right() - 1),
                                            std::min(0, m_chart->height() - r.bottom() - 1)));
            continue;
        }
        // Example: boxes 100 high, top 26, plot bottom 240. They go at y 26 and 132; the next at
        // 238 would end at 338, so it starts a new column at x plus the widest box plus 6. The y >
        // top test places a box taller than the plot alone in its column instead of moving on
        // forever.
        if (y > top && y + size.height() > plot.bottom()) {
            x += columnWidth + kGap;
            y = top;
            columnWidth = 0;
        }
        s.box->setGeometry(QRect(QPoint(x, y), size));
        y += size.height() + kGap;
        columnWidth = std::max(columnWidth, size.width());
    }
}

void EvaluationOverlay::closeResult(int index)
{
    if (index < 0 || index >= int(m_results.size()))
        return;
    delete m_results[index].box;
    m_results.erase(m_results.begin() + index);
    // The remaining boxes that were placed automatically close up.
    placeBoxes();
    update();
}

void EvaluationOverlay::closeAll()
{
    for (Shown& s : m_results)
        delete s.box;
    m_results.clear();
    // After a full clear, colours start again with the first.
    m_colorIndex = 0;
    update();
}

void EvaluationOverlay::copyText()
{
    QList<EvaluationResult> results;
    for (const Shown& s : m_results)
        results << s.result;
    // With no results, the clipboard is left as it was.
    if (!results.isEmpty())
        QGuiApplication::clipboard()->setText(EvaluationClipboardText(results));
}

QImage EvaluationOverlay::pictureWithResults() const
{
    // The chart as shown, with everything over it: markers, curves and boxes, but without the
    // boxes' close buttons, which belong to the screen only.
    if (!m_chart)
        return QImage();
    // Only buttons that are visible now are hidden, so only those are shown again afterwards; the
    // retained size policy keeps each box from shrinking in the copy.
    QList<QToolButton*> hidden;
    for (const Shown& s : m_results)
        for (QToolButton* b : s.box->findChildren<QToolButton*>(QStringLiteral("EvaluationBoxClose")))
            if (b->isVisible()) {
                b->hide();
                hidden << b;
            }
    // grab renders the chart together with its child widgets, so the overlay's drawing and the
    // boxes are in the image.
    const QImage picture = m_chart->grab().toImage();
    for (QToolButton* b : hidden)
        b->show();
    return picture;
}

void EvaluationOverlay::copyPicture()
{
    QGuiApplication::clipboard()->setImage(pictureWithResults());
}

QPointF EvaluationOverlay::toPixel(double x, double y) const
{
    const QRect plot = m_chart->plotRect();
    const TDiagramm::Scale s = m_chart->currentScale();
    // A linear map, with y flipped because pixel rows grow downwards. Example: plot left 50, width
    // 400, x range 0 to 10, x = 2.5 gives 50 + 400 · 0.25 = 150. Callers must make sure both
    // ranges are non-empty, as paintEvent does.
    return QPointF(plot.left() + plot.width() * (x - s.xmin) / (s.xmax - s.xmin),
                   plot.top() + plot.height() - plot.height() * (y - s.ymin) / (s.ymax - s.ymin));
}

void EvaluationOverlay::keepClearOf(QWidget* widget)
{
    // The filter moves from the old widget to the new one; null just stops keeping anything clear.
    if (m_keepClear)
        m_keepClear->removeEventFilter(this);
    m_keepClear = widget;
    if (widget)
        widget->installEventFilter(this);
    placeBoxes();
}

bool EvaluationOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_keepClear) {
        const QEvent::Type t = event->type();
        if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
            placeBoxes();
        // The keep-clear widget's events are watched, never consumed.
        return false;
    }
    if (watched != m_chart)
        return dragBox(watched, event);
    if (event->type() == QEvent::Resize) {
        // The overlay keeps covering the whole chart.
        setGeometry(m_chart->rect());
        placeBoxes();
    } else if (event->type() == QEvent::KeyPress) {
        // Esc closes the results first; the next Esc clears the markers and the zoom.
        auto* e = static_cast<QKeyEvent*>(event);
        // Consuming the key keeps the chart from also clearing markers and zoom. With no results
        // the key passes through.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !m_results.empty()) {
            closeAll();
            return true;
        }
    }
    return false;
}

bool EvaluationOverlay::dragBox(QObject* watched, QEvent* event)
{
    // A box follows the left button: press on it, move, release.
    const auto it = std::find_if(m_results.begin(), m_results.end(), [&](const Shown& s) { return s.box == watched; });
    if (it == m_results.end())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* e = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (e->button() != Qt::LeftButton)
            return false;
        // The press point inside the box, kept so the same point stays under the pointer while
        // dragging.
        m_dragOffset = e->position().toPoint();
        m_dragging = it->box;
        it->box->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseMove: {
        // Moves without an earlier press on this same box go on to the box.
        if (m_dragging != it->box || !(e->buttons() & Qt::LeftButton))
            return false;
        const QPoint to = it->box->mapToParent(e->position().toPoint()) - m_dragOffset;
        const QSize size = it->box->size();
        // std::max(0, …) keeps the upper bound at least 0 for a box larger than the chart, as
        // std::clamp needs lo ≤ hi; such a box sticks to the top-left corner.
        it->box->move(std::clamp(to.x(), 0, std::max(0, m_chart->width() - size.width())),
                      std::clamp(to.y(), 0, std::max(0, m_chart->height() - size.height())));
        // From now on placeBoxes leaves this box where the user put it.
        it->moved = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging == it->box) {
            m_dragging = nullptr;
            it->box->setCursor(Qt::OpenHandCursor);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void EvaluationOverlay::paintEvent(QPaintEvent*)
{
    if (!m_chart || m_results.empty())
        return;
    const TDiagramm::Scale sc = m_chart->currentScale();
    const QRect plot = m_chart->plotRect();
    // toPixel maps linearly, so nothing is drawn on other chart types, on an empty scale or on an
    // empty plot.
    if (!(sc.xmax > sc.xmin) || !(sc.ymax > sc.ymin) || plot.width() <= 0 || plot.height() <= 0 ||
        m_chart->Typ() != TDiagramm::XLinYLin)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The extra pixel lets lines on the plot's right and bottom edges be drawn.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    const double pxPerX = plot.width() / (sc.xmax - sc.xmin);
    for (const Shown& s : m_results) {
        const EvaluationResult& r = s.result;
        if (!r.ok)
            continue;
        if (r.area.size() > 1) {
            // The area runs from the baseline y = 0 up to the first point, along the points and
            // back down to the baseline, so parts below zero are filled too.
            QPainterPath path(toPixel(r.area.x.front(), 0));
            for (int i = 0; i < r.area.size(); ++i)
                path.lineTo(toPixel(r.area.x[i], r.area.y[i]));
            path.lineTo(toPixel(r.area.x.back(), 0));
            path.closeSubpath();
            QColor fill = s.color;
            fill.setAlpha(50);
            p.fillPath(path, fill);
        }
        p.setPen(QPen(s.color, 2));
        if (r.model) {
            // The curve every two pixels over the range.
            // (bounded before the conversion: a hostile run's range may be any size)
            const int steps = int(std::clamp((r.x1 - r.x0) * pxPerX / 2, 2.0, 100000.0));
            QPainterPath path;
            bool open = false;
            for (int k = 0; k <= steps; ++k) {
                const double x = r.x0 + (r.x1 - r.x0) * k / steps;
                const double y = r.model->value(x, r.params.data());
                // A point that is not finite, or is too far off the chart, breaks the path; the
                // next good point starts a new piece.
                if (!std::isfinite(y)) {
                    open = false;
                    continue;
                }
                const QPointF pt = toPixel(x, y);
                if (std::fabs(pt.y()) > 1e6) {  // far off the chart: the painter cannot take it
                    open = false;
                    continue;
                }
                if (open)
                    path.lineTo(pt);
                else
                    path.moveTo(pt);
                open = true;
            }
            p.drawPath(path);
        }
        if (r.tangent) {
            // Example: at 20 px per unit, dx = 2, so the line always runs 40 px either side
            // whatever the zoom.
            const double dx = kTangentHalf / pxPerX;
            p.drawLine(toPixel(r.px - dx, r.py - r.slope * dx), toPixel(r.px + dx, r.py + r.slope * dx));
            p.setBrush(Qt::white);
            p.drawEllipse(toPixel(r.px, r.py), 4, 4);
            p.setBrush(Qt::NoBrush);
        }
        if (r.meanLine) {
            // The dashed pen carries over only until the next result's setPen.
            p.setPen(QPen(s.color, 2, Qt::DashLine));
            p.drawLine(toPixel(r.x0, r.mean), toPixel(r.x1, r.mean));
        }
    }
}
