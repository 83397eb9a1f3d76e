/*
 * Draws the runs and the trigger over a Y-t or bit chart. TriggerOverlay shows the live samples
 * and the threshold while a trigger wait is on, and the trigger line afterwards. RunsLegend lists
 * the current recording and the kept runs, and lets the user choose, rename or remove them.
 * RunsAndTrigger builds both of them, the trigger button and its pop-up panel. The panel's
 * controls write a TriggerSetting into the recorder, and the KeptRuns signals drive the legend and
 * the chart overlay's readout source. drawEarlierRuns paints the kept runs into the chart in pale
 * colours while "frühere Messungen" is checked.
 */
#include "runsview.h"
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include "chartoverlay.h"
#include "chartreadout.h"
#include "diagramm.h"
#include "diagrammchart.h"
#include "recordertables.h"
#include "trigger.h"

namespace {

// Used for the trigger button while it is checked, and for the threshold line, the trigger line
// and their labels.
const QColor kTriggerColor(200, 90, 0);
// The samples gathered while the recorder waits for its trigger.
const QColor kTraceColor(70, 70, 70);
// The hues of the runs' A curves (orange, gold, lime, black) and B curves (teal, indigo, violet,
// grey): away from the current recording's red (0°) and highlight blue (about 205°) and from the
// fits' green, magenta, olive and black (pale where those are dark); within a run A and B differ.
const QColor kRunColorsA[4] = {QColor(255, 140, 0), QColor(230, 180, 0), QColor(140, 190, 0), QColor(0, 0, 0)};
const QColor kRunColorsB[4] = {QColor(0, 170, 140), QColor(80, 80, 200), QColor(160, 60, 200), QColor(150, 150, 150)};
const QColor kStoreColor(255, 0, 0);  // the recorder's own red
// Space inside each legend entry left and right of its content, and above and below its text
// (entry height = font height + 2 * kPad).
constexpr int kPad = 3;
constexpr int kKeyGap = 4;  // between a key's line and its name, and between two keys

// "1 Messung", "2 Messungen".
QString RunsCount(int n)
{
    return n == 1 ? QStringLiteral("1 Messung") : QStringLiteral("%1 Messungen").arg(n);
}

// Trigger kinds on input B; they put "B " rather than "A " before the threshold label.
bool watchesB(const TriggerSetting& t)
{
    return t.kind == TriggerSetting::BRises || t.kind == TriggerSetting::BFalls;
}

// The trigger symbol: a rising edge with a small arrow on it.
class TriggerButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The usual button is painted first and the symbol over it, in an inner box that leaves 22% of
    // the width and 25% of the height free on each side; the pen is the trigger colour while
    // checked, else the button's text colour.
    void paintEvent(QPaintEvent* e) override
    {
        QToolButton::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(width() * 0.22, height() * 0.25, -width() * 0.22, -height() * 0.25);
        p.setPen(QPen(isChecked() ? kTriggerColor : palette().color(QPalette::ButtonText), 1.6));
        QPainterPath edge;
        edge.moveTo(r.left(), r.bottom());
        edge.lineTo(r.center().x(), r.bottom());
        edge.lineTo(r.center().x(), r.top());
        edge.lineTo(r.right(), r.top());
        p.drawPath(edge);
        // Two strokes from the centre of the rising edge, down-left and down-right, make an
        // arrowhead pointing up; each is 0.28 of the box height down.
        const double a = r.height() * 0.28;
        const QPointF mid(r.center().x(), r.center().y());
        p.drawLine(mid, mid + QPointF(-a * 0.7, a));
        p.drawLine(mid, mid + QPointF(a * 0.7, a));
    }
};

}  // namespace

// The double modulo maps any id, zero or negative too, into 0 … kMaxRuns-1: id 0 gives ((-1 % n) +
// n) % n = n - 1. A takes hue k % 4; B adds k / 4 to that. So run 2 (k 1) gets A[1] and B[1],
// while run 6 (k 5) gets A[1] and B[(5 + 1) % 4] = B[2].
QColor RunColor(int id, RunCurve curve)
{
    // Runs 1 to 4 pair the hues in order, runs 5 to 10 shift B's: every run a pair of its own.
    const int k = ((id - 1) % KeptRuns::kMaxRuns + KeptRuns::kMaxRuns) % KeptRuns::kMaxRuns;
    return curve == RunCurve::A ? kRunColorsA[k % 4] : kRunColorsB[(k + k / 4) % 4];
}

// A 3:2 mix of the run's colour and the background, per channel. For example, (255, 140, 0) on
// white gives (255, (420 + 510) / 5 = 186, 510 / 5 = 102).
QColor PaleRunColor(int id, const QColor& background, RunCurve curve)
{
    const QColor c = RunColor(id, curve);
    // Between the run's colour and the background: under the current recording, told apart.
    return QColor((c.red() * 3 + background.red() * 2) / 5, (c.green() * 3 + background.green() * 2) / 5,
                  (c.blue() * 3 + background.blue() * 2) / 5);
}

// ---- TriggerOverlay ---------------------------------------------------------------------------

TriggerOverlay::TriggerOverlay(TDiagramm* chart, SpanRecorder* recorder, bool bits)
    : QWidget(chart), m_chart(chart), m_rec(recorder), m_bits(bits)
{
    // Named after its chart, so that each chart's overlay has a name of its own.
    setObjectName(chart->objectName() + QStringLiteral("Trigger"));
    // Clicks pass through to the chart beneath, and no background is filled, so only the drawn
    // lines cover the chart.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Covers the whole chart; the event filter keeps this geometry when the chart is resized.
    setGeometry(chart->rect());
    chart->installEventFilter(this);
    // A new wait drops the previous wait's trace. Any change repaints, because the overlay
    // switches between the wait view and the trigger line.
    connect(recorder, &SpanRecorder::waitingChanged, this, [this](bool waiting) {
        if (waiting)
            m_trace.clear();
        update();
    });
    connect(recorder, &SpanRecorder::waitSample, this, [this](double seconds, double value) {
        m_trace << QPointF(seconds, value);
        // Only what fits on the x axis is kept.
        const double span = TimeSpanAt(m_rec->spanIndex()).spanMs / 1000.0;
        // Trims the trace to one x-axis span behind the newest sample: with a 2 s span and a
        // newest sample at 10.5 s, samples before 8.5 s go.
        while (!m_trace.isEmpty() && m_trace.first().x() < seconds - span)
            m_trace.removeFirst();
        // Only the plot is repainted, with a few pixels around it and more room above, because the
        // clip in paintEvent reaches above the plot.
        update(m_chart->plotRect().adjusted(-2, -30, 2, 2));
    });
    // Its drawing depends on the chart's scale, so every chart paint repaints it.
    connect(chart, &TDiagramm::OnPainted, this, [this] { update(); });
}

bool TriggerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false, so the chart still handles its own resize.
    if (watched == m_chart && event->type() == QEvent::Resize)
        setGeometry(m_chart->rect());
    return false;
}

void TriggerOverlay::paintEvent(QPaintEvent*)
{
    const QRect plot = m_chart->plotRect();
    // Drawn only on a linear-linear chart with a plot of non-zero size.
    if (plot.width() <= 0 || plot.height() <= 0 || m_chart->Typ() != TDiagramm::XLinYLin)
        return;
    const TDiagramm::Scale sc = m_chart->currentScale();
    QPainter p(this);
    // The clip spans the plot's width (plus one pixel) from the widget's top to the plot's bottom.
    // Labels above the plot stay whole, and nothing reaches the left, the right or below.
    p.setClipRect(plot.adjusted(0, -plot.top(), 1, 1));
    const QFontMetrics fm(font());
    const TriggerSetting& t = m_rec->trigger();
    if (m_rec->waiting()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The wait's samples, the newest at the right end of the x axis.
        if (!m_trace.isEmpty()) {
            const double newest = m_trace.last().x();
            // Times are placed relative to the newest sample, which sits at xmax: a sample 0.5 s
            // older lies at xmax - 0.5, so the trace scrolls whatever times the samples carry.
            auto px = [&](double seconds) { return m_chart->ToPixelX(sc.xmax - (newest - seconds)); };
            p.setPen(QPen(kTraceColor, 1.5));
            if (m_bits) {
                // Eight lanes: bit n lies at n when clear and at n + 0.5 when set, so 5 (bits 0
                // and 2) puts lane 0 at 0.5, lane 1 at 1 and lane 2 at 2.5. Each step goes across
                // at the old level, then up or down.
                for (int n = 0; n < 8; ++n) {
                    QPolygon line;
                    for (const QPointF& s : m_trace) {
                        const int y = m_chart->ToPixelY(n + 0.5 * ((int(s.y()) >> n) & 1));
                        if (!line.isEmpty())
                            line << QPoint(px(s.x()), line.last().y());
                        line << QPoint(px(s.x()), y);
                    }
                    p.drawPolyline(line);
                }
            } else {
                QPolygon line;
                for (const QPointF& s : m_trace)
                    line << QPoint(px(s.x()), m_chart->ToPixelY(s.y()));
                p.drawPolyline(line);
                p.setBrush(kTraceColor);
                // A dot marks the newest sample at the right end.
                p.drawEllipse(line.last(), 3, 3);
            }
        }
        // The threshold line is drawn only for analogue charts with a trigger that waits.
        if (!m_bits && !t.immediate()) {
            const int y = m_chart->ToPixelY(t.thresholdVolts);
            p.setPen(QPen(kTriggerColor, 1.5, Qt::DashLine));
            p.drawLine(plot.left(), y, plot.right(), y);
            const QString label = (watchesB(t) ? QStringLiteral("B ") : QStringLiteral("A ")) + ThresholdText(t.thresholdVolts, m_rec->shownScaleA());
            p.setPen(kTriggerColor);
            p.drawText(QPoint(plot.left() + 4, y - fm.descent() - 2), label);
        }
        return;
    }
    // After the wait, the line and label are drawn only when labelRect finds a trigger time inside
    // the plot with data recorded.
    const QRect label = labelRect();
    if (label.isNull())
        return;
    // The trigger time is kept in milliseconds; the x axis is in seconds.
    const int x = m_chart->ToPixelX(m_rec->triggerTimeMs() / 1000.0);
    p.setPen(QPen(kTriggerColor, 1.5, Qt::DashLine));
    p.drawLine(x, plot.top(), x, plot.top() + plot.height());
    p.setPen(kTriggerColor);
    p.drawText(QPoint(label.left(), label.top() + fm.ascent()), QStringLiteral("Auslöser"));
}

QRect TriggerOverlay::labelRect() const
{
    const QRect plot = m_chart->plotRect();
    if (m_rec->waiting() || m_rec->triggerTimeMs() < 0 || m_rec->count() == 0 || plot.width() <= 0 ||
        plot.height() <= 0 || m_chart->Typ() != TDiagramm::XLinYLin)
        return QRect();
    const int x = m_chart->ToPixelX(m_rec->triggerTimeMs() / 1000.0);
    // The right bound is one pixel past plot.right(), so a trigger at the plot's last pixel still
    // shows.
    if (x < plot.left() || x > plot.right() + 1)
        return QRect();
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(QStringLiteral("Auslöser"));
    // The label goes 3 px right of the line, or 3 px left of it when it would pass the plot's
    // right edge.
    const int left = x + 3 + w > plot.right() ? x - 3 - w : x + 3;
    // Y-t: at the foot of the plot.
    int top = plot.top() + plot.height() - fm.descent() - 3 - fm.ascent();
    if (m_bits) {
        // Lane n runs between n (0) and n + 0.5 (1); from n + 0.5 to n + 1 the chart is empty. The
        // label sits in that gap above lane 0, or, where the lanes are too close for it, above the
        // plot, so that it never covers a lane.
        const int gapTop = m_chart->ToPixelY(1.0) + 2, gapBottom = m_chart->ToPixelY(0.5) - 2;
        // Centres the text in the gap, rounding up; otherwise it goes one pixel above the plot,
        // which the paint clip allows.
        top = gapBottom - gapTop >= fm.height() ? (gapTop + gapBottom - fm.height() + 1) / 2
                                                : plot.top() - fm.height() - 1;
    }
    return QRect(left, top, w, fm.height());
}

// ---- RunsLegend -------------------------------------------------------------------------------

RunsLegend::RunsLegend(TDiagramm* chart, KeptRuns* runs, std::function<bool()> hasStore, std::function<int()> channel)
    : QWidget(chart), m_chart(chart), m_runs(runs), m_hasStore(std::move(hasStore)), m_channel(std::move(channel))
{
    setObjectName(chart->objectName() + QStringLiteral("Legend"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Klick: Ablesen, Marken und Auswertung an dieser Messung\n"
                              "Rechte Maustaste: umbenennen oder löschen"));
    // The default confirmation can be replaced, since it is an assignable member. Cancel is both
    // the default and the escape button, so Enter or Escape keeps the run; it returns true only
    // when "Löschen" was clicked.
    confirmRemove = [this](const QString& name) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Messung löschen"),
                        QStringLiteral("„%1“ löschen?").arg(name), QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("MessungLoeschen"));
        box.setTextFormat(Qt::PlainText);  // a name is shown as it is, never as markup
        box.setInformativeText(QStringLiteral("Die Messwerte sind danach fort, außer sie wurden gespeichert."));
        QPushButton* remove = box.addButton(QStringLiteral("Löschen"), QMessageBox::DestructiveRole);
        QPushButton* keep = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        return box.clickedButton() == remove;
    };
    chart->installEventFilter(this);
    // A change in the runs or a chart paint may change the entries or the plot's place, so the
    // legend is laid out again. A new selection only repaints, because the boxes are already sized
    // for bold.
    connect(runs, &KeptRuns::changed, this, &RunsLegend::relayout);
    connect(runs, &KeptRuns::selectedChanged, this, [this] { update(); });
    connect(chart, &TDiagramm::OnPainted, this, &RunsLegend::relayout);
}

// -1 stands for the current recording and comes first while there is one. The store run is then
// left out under its own id, so it is not listed twice. Without a current recording it is listed
// like any other run.
QVector<int> RunsLegend::entries() const
{
    QVector<int> ids;
    if (m_hasStore())
        ids << -1;
    for (const Run& r : m_runs->runs())
        if (r.id != m_runs->storeRun() || !m_hasStore())
            ids << r.id;
    return ids;
}

// An id that is not found gives an empty name.
QString RunsLegend::entryName(int id) const
{
    if (id == -1) {
        const Run* store = m_runs->find(m_runs->storeRun());
        return store ? store->name : QStringLiteral("aktuelle Messung");
    }
    const Run* r = m_runs->find(id);
    return r ? r->name : QString();
}

// With no channel function (the bit chart) there is one unnamed key. Otherwise YtDrawsRed and
// YtDrawsHighlight of the channel choose the A and B keys, and a run gets a B key only when it has
// B values.
QVector<RunsLegend::Key> RunsLegend::keyOf(int id) const
{
    const QColor background = m_chart->Color();
    if (!m_channel)  // bit chart: the lanes in one colour
        return {{id == -1 ? m_chart->ColorLine() : PaleRunColor(id, background, RunCurve::A), QString()}};
    // The current recording in the recorder's red and highlight colour, a run pale in its own.
    const int ch = m_channel();
    const Run* run = id == -1 ? nullptr : m_runs->find(id);
    QVector<Key> key;
    if (YtDrawsRed(ch))
        key.push_back({run ? PaleRunColor(id, background, RunCurve::A) : kStoreColor, YtQuantityName(ch)});
    if (YtDrawsHighlight(ch) && (!run || run->hasB))
        key.push_back({run ? PaleRunColor(id, background, RunCurve::B)
                           : QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight),
                       QStringLiteral("B")});
    return key;
}

QFont RunsLegend::boldFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

// Each key's line is one font height long, followed by a gap; a named key adds its name and
// another gap.
int RunsLegend::keyWidth(const QVector<Key>& key) const
{
    // Measured in the bold font: a chosen entry draws everything bold.
    const QFontMetrics fm(boldFont());
    int w = 0;
    for (const Key& k : key) {
        w += fm.height() + kKeyGap;
        if (!k.name.isEmpty())
            w += fm.horizontalAdvance(k.name) + kKeyGap;
    }
    return w;
}

QRect RunsLegend::entryRect(int index) const
{
    // An index out of range gives an empty QRect.
    return m_rects.value(index);
}

// What is left of the entry after the left padding and the keys, minus the right padding.
QRect RunsLegend::entryTextRect(int index) const
{
    const QVector<int> ids = entries();
    if (index < 0 || index >= m_rects.size() || index >= ids.size())
        return QRect();
    return m_rects[index].adjusted(kPad + keyWidth(keyOf(ids[index])), 0, -kPad, 0);
}

QString RunsLegend::shownName(int index, bool bold) const
{
    const QVector<int> ids = entries();
    if (index < 0 || index >= ids.size())
        return QString();
    QFont f = font();
    f.setBold(bold);
    // The name is cut with an ellipsis to fit the text rectangle in the font it is drawn in.
    return QFontMetrics(f).elidedText(entryName(ids[index]), Qt::ElideRight, entryTextRect(index).width());
}

void RunsLegend::relayout()
{
    const QRect plot = m_chart->plotRect();
    // Sized for the bold font a chosen entry is written in, so that no name is cut when chosen
    // and the entries stay where they are when the choice moves; a pixel more for the rounding
    // of glyph widths on a scaled screen.
    const QFontMetrics fm(boldFont());
    const int h = fm.height() + 2 * kPad;
    // At least 60 px wide, even over a very narrow plot.
    const int maxWidth = std::max(60, plot.width() - 8);
    m_rects.clear();
    int x = 0, y = 0, width = 0;
    for (int id : entries()) {
        // Padding, keys, the name, one pixel for rounding and padding again, capped at maxWidth.
        const int w =
            std::min(maxWidth, kPad + keyWidth(keyOf(id)) + fm.horizontalAdvance(entryName(id)) + 1 + kPad);
        // The first entry of a row never wraps, so an entry as wide as maxWidth sits alone on its
        // row.
        if (x > 0 && x + w > maxWidth) {
            x = 0;
            y += h;
        }
        m_rects << QRect(x, y, w, h);
        // 2 px between entries; width follows the right end of the widest row.
        x += w + 2;
        width = std::max(width, x);
    }
    // With no entries the legend hides; it is shown again only by RunsAndTrigger::updateLegend.
    if (m_rects.isEmpty()) {
        hide();
        return;
    }
    // Placed 4 px inside the plot's top-left corner.
    setGeometry(plot.left() + 4, plot.top() + 4, width, y + h);
    update();
}

void RunsLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QVector<int> ids = entries();
    const int selected = m_runs->selected();
    for (int i = 0; i < ids.size() && i < m_rects.size(); ++i) {
        const QRect r = m_rects[i];
        const int id = ids[i];
        // A selection of -1 means the current recording.
        const bool isSelected = id == -1 ? selected == -1 : selected == id;
        p.setPen(isSelected ? QPen(Qt::black, 1) : QPen(QColor(150, 150, 150), 1));
        // A half-transparent white, so the curves beneath show faintly; the chosen entry is more
        // opaque.
        p.setBrush(QColor(255, 255, 255, isSelected ? 245 : 210));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QFont f = font();
        f.setBold(isSelected);
        p.setFont(f);
        const QFontMetrics fm(f);
        const QFontMetrics bold(boldFont());
        // The key: a short thick line in each curve's colour, then the curve's name.
        int x = r.left() + kPad;
        for (const Key& k : keyOf(id)) {
            // The line is as long as the bold font is high, the same as in keyWidth, so the name
            // lands where entryTextRect expects it.
            p.fillRect(QRect(x, r.center().y() - 1, bold.height(), 3), k.color);
            x += bold.height() + kKeyGap;
            if (!k.name.isEmpty()) {
                p.setPen(Qt::black);
                p.drawText(QRect(x, r.top(), bold.horizontalAdvance(k.name), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                           k.name);
                x += bold.horizontalAdvance(k.name) + kKeyGap;
            }
        }
        p.setPen(Qt::black);
        p.drawText(entryTextRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shownName(i, isSelected));
    }
}

int RunsLegend::entryAt(const QPoint& pos) const
{
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(pos))
            return i;
    return -1;
}

void RunsLegend::mousePressEvent(QMouseEvent* event)
{
    const int i = entryAt(event->position().toPoint());
    const QVector<int> ids = entries();
    if (i < 0 || i >= ids.size())
        return;
    // Left-click selects; KeptRuns' selectedChanged then makes RunsAndTrigger switch the chart's
    // readout to that entry.
    if (event->button() == Qt::LeftButton)
        m_runs->select(ids[i]);
    // The right button's menu comes with the context menu event that follows the press.
}

void RunsLegend::contextMenuEvent(QContextMenuEvent* event)
{
    const int i = entryAt(event->pos());
    const QVector<int> ids = entries();
    // The current recording's entry acts on the store run's id, so renaming or removing it changes
    // the kept run behind it.
    const int id = i < 0 || i >= ids.size() ? 0 : (ids[i] == -1 ? m_runs->storeRun() : ids[i]);
    if (!m_runs->find(id)) {
        event->ignore();  // no entry, or the running recording, which is no kept run yet: the chart's menu
        return;
    }
    // Taken here: the chart under the legend would open its own menu after this one.
    event->accept();
    showMenu(id, event->globalPos());
}

void RunsLegend::showMenu(int id, const QPoint& globalPos)
{
    const Run* run = m_runs->find(id);
    if (!run)
        return;
    QMenu menu(this);
    menu.setObjectName(objectName() + QStringLiteral("Menu"));
    QAction* rename = menu.addAction(QStringLiteral("Umbenennen …"));
    QAction* remove = menu.addAction(QStringLiteral("Löschen …"));
    QAction* chosen = menu.exec(globalPos);
    run = m_runs->find(id);  // the menu's event loop may have changed the runs
    if (!run)
        return;
    if (chosen == rename) {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Messung umbenennen"), QStringLiteral("Name:"),
                                                   QLineEdit::Normal, run->name, &ok);
        if (ok)
            m_runs->rename(id, name);
    } else if (chosen == remove) {
        removeRun(id);
    }
}

bool RunsLegend::removeRun(int id)
{
    const Run* run = m_runs->find(id);
    // Checked again after the dialog, whose event loop may have removed the run.
    if (!run || !confirmRemove(run->name) || !m_runs->find(id))
        return false;
    m_runs->remove(id);
    return true;
}

bool RunsLegend::eventFilter(QObject* watched, QEvent* event)
{
    // Lays the entries out again for the new plot size; false lets the chart handle the resize
    // too.
    if (watched == m_chart && event->type() == QEvent::Resize)
        relayout();
    return false;
}

// ---- RunsAndTrigger ---------------------------------------------------------------------------

RunsAndTrigger::RunsAndTrigger(const Frame& frame, QObject* parent) : QObject(parent), m_frame(frame)
{
    TDiagramm* chart = frame.chart;
    // Prefix of all the object names below, as in RecorderPage::buildFrame.
    const QString prefix = frame.bits ? QStringLiteral("dd") : QStringLiteral("yt");

    m_triggerOverlay = new TriggerOverlay(chart, frame.recorder, frame.bits);
    // There is a current recording when the recorder holds samples or records past its wait. The
    // bit chart passes no channel function, so its legend uses one colour.
    m_legend = new RunsLegend(
        chart, frame.runs,
        [this] { return m_frame.recorder->count() > 0 || (m_frame.recorder->recording() && !m_frame.recorder->waiting()); },
        frame.bits ? std::function<int()>() : [this] { return m_frame.channel ? m_frame.channel() : 0; });
    // Stays hidden until "frühere Messungen" is checked (updateLegend).
    m_legend->hide();

    // Beside the chart in its panel, over its top-left corner (left free by the chart): the
    // chart's own picture stays without it.
    m_button = new TriggerButton(chart->parentWidget());
    m_button->setObjectName(prefix + QStringLiteral("Ausloeser"));
    m_button->setToolTip(QStringLiteral("Auslöser, Vorlauf und frühere Messungen"));
    m_button->setCheckable(true);
    m_button->setAutoRaise(true);
    const int side = std::max(20, chart->fontMetrics().height() + 6);
    // The chart's position is in its parent's coordinates, which are also the button's, so the
    // button lands 2 px inside the chart's corner.
    m_button->setGeometry(QRect(chart->pos() + QPoint(2, 2), QSize(side, side)));
    m_button->raise();
    // The click's own toggle is undone: the checked state always shows whether the trigger waits.
    // The click only opens the panel.
    connect(m_button, &QToolButton::clicked, this, [this] {
        m_button->setChecked(!m_frame.recorder->trigger().immediate());
        showPanel();
    });

    // A popup frame closes when the user clicks outside it.
    m_panel = new QFrame(chart, Qt::Popup);
    m_panel->setObjectName(prefix + QStringLiteral("AusloeserPanel"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* form = new QFormLayout;
    m_trigger = new QComboBox(m_panel);
    m_trigger->setObjectName(prefix + QStringLiteral("Trigger"));
    m_trigger->addItems(frame.bits ? BitTriggerItems() : YtTriggerItems());
    form->addRow(QStringLiteral("Auslöser"), m_trigger);
    if (!frame.bits) {
        m_threshold = new QDoubleSpinBox(m_panel);
        m_threshold->setObjectName(prefix + QStringLiteral("Schwelle"));
        // German locale: the threshold is typed with a decimal comma.
        m_threshold->setLocale(QLocale(QLocale::German, QLocale::Germany));
        // The inputs' values: the threshold is one of them, in their unit.
        const ChannelScale input = frame.recorder->shownScaleA();
        m_threshold->setDecimals(input.decimals());
        m_threshold->setRange(0.0, 5.0);
        m_threshold->setSingleStep(0.1);
        m_threshold->setSuffix(QLatin1Char(' ') + input.unit());
        // Set before the connections below, so this value does not call settingsChanged by itself.
        m_threshold->setValue(frame.recorder->trigger().thresholdVolts);
        form->addRow(QStringLiteral("Schwelle"), m_threshold);
    }
    m_pre = new QComboBox(m_panel);
    m_pre->setObjectName(prefix + QStringLiteral("Vorlauf"));
    m_pre->addItems(PreTriggerItems());
    form->addRow(QStringLiteral("Vorlauf"), m_pre);
    m_showEarlier = new QCheckBox(QStringLiteral("frühere Messungen"), m_panel);
    m_showEarlier->setObjectName(prefix + QStringLiteral("Frueher"));
    m_save = new QPushButton(QStringLiteral("Messungen speichern …"), m_panel);
    m_save->setObjectName(prefix + QStringLiteral("Speichern"));
    m_open = new QPushButton(QStringLiteral("Messungen öffnen …"), m_panel);
    m_open->setObjectName(prefix + QStringLiteral("Oeffnen"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->addLayout(form);
    layout->addWidget(m_showEarlier);
    layout->addWidget(m_save);
    layout->addWidget(m_open);

    // Connected after the items were added, so filling the boxes calls nothing.
    connect(m_trigger, qOverload<int>(&QComboBox::currentIndexChanged), this, &RunsAndTrigger::settingsChanged);
    connect(m_pre, qOverload<int>(&QComboBox::currentIndexChanged), this, &RunsAndTrigger::settingsChanged);
    if (m_threshold)
        connect(m_threshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &RunsAndTrigger::settingsChanged);
    connect(m_showEarlier, &QCheckBox::toggled, this, [this] {
        updateLegend();
        m_frame.chart->requestRepaint();
    });
    // The popup is closed before the file dialog opens; an empty path means the dialog was
    // cancelled.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_panel->hide();
        const QString path = m_frame.chooseFile(m_frame.chart, true);
        if (!path.isEmpty())
            saveRuns(path);
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        m_panel->hide();
        const QString path = m_frame.chooseFile(m_frame.chart, false);
        if (!path.isEmpty())
            openRuns(path);
    });
    // The legend follows every change of the runs; the chart repaints only when earlier runs are
    // drawn.
    connect(frame.runs, &KeptRuns::changed, this, [this] {
        updateLegend();
        if (earlierShown())
            m_frame.chart->requestRepaint();
    });
    connect(frame.runs, &KeptRuns::selectedChanged, this, &RunsAndTrigger::selectionChanged);
    connect(frame.recorder, &Recorder::captionChanged, this, &RunsAndTrigger::updateLegend);
    // Writes the panel's state into the recorder at once: the first item of each box, and for Y-t
    // the threshold read from the recorder.
    settingsChanged();
}

bool RunsAndTrigger::earlierShown() const
{
    return m_showEarlier->isChecked();
}

void RunsAndTrigger::showPanel()
{
    // Sized first, so the panel opens at its full size just below the button.
    m_panel->adjustSize();
    QPoint at = m_button->mapToGlobal(QPoint(0, m_button->height()));
    m_panel->move(at);
    m_panel->show();
    m_trigger->setFocus();
}

void RunsAndTrigger::settingsChanged()
{
    // Starts from the recorder's setting, so fields the panel does not show are kept.
    TriggerSetting t = m_frame.recorder->trigger();
    if (m_frame.bits) {
        BitTriggerFromItem(m_trigger->currentIndex(), t);
    } else {
        t.kind = YtTriggerKind(m_trigger->currentIndex());
        t.thresholdVolts = m_threshold->value();
        m_threshold->setEnabled(!t.immediate());
    }
    t.preTriggerPercent = PreTriggerPercentAt(m_pre->currentIndex());
    // Threshold and pre-trigger mean nothing for an immediate start, so they are disabled then.
    m_pre->setEnabled(!t.immediate());
    m_frame.recorder->setTrigger(t);
    m_button->setChecked(!t.immediate());
    m_triggerOverlay->update();
}

void RunsAndTrigger::updateLegend()
{
    if (!earlierShown()) {
        m_legend->hide();
        return;
    }
    // Laid out before it is shown. The button is raised again so it stays above the chart in their
    // common panel.
    m_legend->relayout();
    m_legend->show();
    m_legend->raise();
    m_button->raise();
}

void RunsAndTrigger::selectionChanged()
{
    const int id = m_frame.runs->selected();
    // -1 reads off the current recording, any other id off that kept run.
    m_frame.overlay->setSource(id < 0 ? m_frame.storeReadout() : m_frame.runReadout(id));
    m_legend->update();
}

void RunsAndTrigger::drawEarlierRuns()
{
    if (!earlierShown())
        return;
    TDiagramm* chart = m_frame.chart;
    // Each curve sets the chart's line colour; the colour found here is restored at the end.
    const QColor keep = chart->ColorLine();
    const TDiagramm::Scale sc = chart->currentScale();
    const int ch = m_frame.channel ? m_frame.channel() : 0;
    for (const Run& run : m_frame.runs->runs()) {
        // While the recorder still holds samples it draws its store itself; once it is empty, the
        // store run is drawn here like any other.
        if (run.id == m_frame.runs->storeRun() && m_frame.recorder->count() > 0)
            continue;  // the recorder draws its store itself
        const QColor paleA = PaleRunColor(run.id, chart->Color(), RunCurve::A);
        const QColor paleB = PaleRunColor(run.id, chart->Color(), RunCurve::B);
        chart->setColorLine(paleA);
        for (int i = 1; i < run.size(); ++i) {
            const double t0 = run.t[i - 1], t1 = run.t[i];
            // Segments wholly left or right of the axis are skipped early.
            if (t0 > sc.xmax || t1 < sc.xmin)
                continue;  // wholly beyond the axis; a segment across its edge is cut there
            if (run.kind == Run::Bits) {
                // Bit values are kept as numbers in a and rounded back to integers before their
                // bits are read.
                const int b0 = qRound(run.a[i - 1]), b1 = qRound(run.a[i]);
                for (int n = 0; n < 8; ++n) {
                    // Same lanes as the live trace: level n or n + 0.5, a flat piece, then a step
                    // at t1 when the bit changed.
                    const double yp = n + 0.5 * ((b0 >> n) & 1), y = n + 0.5 * ((b1 >> n) & 1);
                    DrawLineInPlot(chart, t0, yp, t1, yp);
                    if (y != yp)
                        DrawLineInPlot(chart, t1, y, t1, yp);
                }
                continue;
            }
            if (YtDrawsHighlight(ch) && run.hasB) {
                chart->setColorLine(paleB);
                DrawLineInPlot(chart, t0, run.b[i - 1], t1, run.b[i]);
            }
            double v0 = 0, v1 = 0;
            // A segment is drawn only when RunChannelValue yields a value at both of its ends.
            if (YtDrawsRed(ch) && RunChannelValue(run, ch, i - 1, v0) && RunChannelValue(run, ch, i, v1)) {
                chart->setColorLine(paleA);
                DrawLineInPlot(chart, t0, v0, t1, v1);
            }
        }
    }
    chart->setColorLine(keep);  // the bit recorder draws in the chart's colour as it is
}

bool RunsAndTrigger::saveRuns(const QString& path)
{
    // With no runs nothing is written and the status line says so.
    if (m_frame.runs->runs().isEmpty()) {
        m_frame.setStatus(QStringLiteral(" Keine Messungen zum Speichern"));
        return false;
    }
    if (!SaveRunsFile(path, m_frame.runs->runs())) {
        m_frame.setStatus(QStringLiteral(" Datei-Fehler!"));
        return false;
    }
    m_frame.setStatus(QStringLiteral(" %1 gespeichert: %2").arg(RunsCount(int(m_frame.runs->runs().size())), QFileInfo(path).fileName()));
    return true;
}

bool RunsAndTrigger::openRuns(const QString& path)
{
    // The file is read as runs of this chart's kind, bits or Y-t.
    const RunsRead read = ReadRunsFile(path, m_frame.bits ? Run::Bits : Run::Yt);
    if (!read.error.isEmpty()) {
        m_frame.setStatus(QStringLiteral(" %1 nicht geöffnet: %2").arg(QFileInfo(path).fileName(), read.error));
        return false;
    }
    const KeptRuns::Opened opened = m_frame.runs->addOpened(read.runs);
    // The display is switched on only when at least one run was added.
    if (opened.added > 0)
        m_showEarlier->setChecked(true);  // opened to be looked at
    QString status = QStringLiteral(" %1 geöffnet: %2").arg(RunsCount(opened.added), QFileInfo(path).fileName());
    // Columns skipped, runs there already, runs that went or found no room.
    QStringList remarks;
    // The reader's note and the adding's remarks, each only when not empty.
    for (const QString& r : {read.note, opened.remarks})
        if (!r.isEmpty())
            remarks << r;
    if (!remarks.isEmpty())
        status += QStringLiteral(" – ") + remarks.join(QStringLiteral("; "));
    m_frame.setStatus(status);
    // True only when at least one run was added, even if the file was read without error.
    return opened.added > 0;
}
