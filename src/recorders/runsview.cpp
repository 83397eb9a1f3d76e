/*
 * Draws a recorder chart's trigger state and its kept earlier runs, and holds the small popup
 * panel that edits both. TriggerOverlay is a mouse-transparent child that covers the chart. While
 * the recorder waits, it draws the incoming samples and the threshold; afterwards it draws a
 * dashed line at the trigger time. RunsLegend is a clickable strip of run names in the plot's
 * top-left corner: a left click selects an entry in KeptRuns, a right click renames or removes it.
 * RunsAndTrigger builds the button, panel, overlay and legend, and writes the panel's choices into
 * the recorder's TriggerSetting. Its drawEarlierRuns paints kept runs into the chart in pale
 * colours.
 */
#include "runsview.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include "chartoverlay.h"
#include "chartreadout.h"
#include "diagramm.h"
#include "recordertables.h"
#include "trigger.h"

namespace {

// Used for the checked trigger symbol, the threshold line and its label, and the trigger-time line
// and label.
const QColor kTriggerColor(200, 90, 0);
const QColor kTraceColor(70, 70, 70);
// Ten run colours, handed out in turn by RunColor.
const QColor kRunColors[10] = {QColor(31, 119, 180), QColor(44, 160, 44),  QColor(148, 103, 189), QColor(255, 127, 14),
                               QColor(140, 86, 75),  QColor(227, 119, 194), QColor(23, 190, 207), QColor(188, 189, 34),
                               QColor(127, 127, 127), QColor(0, 0, 0)};
// Swatch colour of the legend's entry for the recorder's own store.
const QColor kStoreColor(255, 0, 0);  // the recorder's own red
// Inner padding in pixels around each legend entry's swatch and name.
constexpr int kPad = 3;

bool watchesB(const TriggerSetting& t)
{
    // True for the two kinds that watch input B; the overlay's threshold label then starts with
    // "B", otherwise with "A".
    return t.kind == TriggerSetting::BRises || t.kind == TriggerSetting::BFalls;
}

// The trigger symbol: a rising edge with a small arrow on it.
class TriggerButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QToolButton::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The symbol sits in the middle of the button, inset by 22 % of its width and 25 % of its
        // height on each side.
        const QRectF r = QRectF(rect()).adjusted(width() * 0.22, height() * 0.25, -width() * 0.22, -height() * 0.25);
        // The symbol turns the trigger colour when checked, which settingsChanged makes mean "a
        // crossing trigger is set".
        p.setPen(QPen(isChecked() ? kTriggerColor : palette().color(QPalette::ButtonText), 1.6));
        QPainterPath edge;
        edge.moveTo(r.left(), r.bottom());
        edge.lineTo(r.center().x(), r.bottom());
        edge.lineTo(r.center().x(), r.top());
        edge.lineTo(r.right(), r.top());
        p.drawPath(edge);
        // The arrowhead's two legs are 28 % of the symbol's height long and meet at its centre,
        // pointing up along the rising edge.
        const double a = r.height() * 0.28;
        const QPointF mid(r.center().x(), r.center().y());
        p.drawLine(mid, mid + QPointF(-a * 0.7, a));
        p.drawLine(mid, mid + QPointF(a * 0.7, a));
    }
};

}  // namespace

QColor RunColor(int id)
{
    // Ids cycle through the ten colours starting at 1: ids 1 and 11 get the first, id 10 the last.
    // The added 10 keeps the index in 0..9 for zero or negative ids; for example, id 0 gives (−1 +
    // 10) % 10 = 9.
    return kRunColors[((id - 1) % 10 + 10) % 10];
}

QColor PaleRunColor(int id, const QColor& background)
{
    // Three parts run colour to two parts background per channel: a red of 31 on a background red
    // of 255 gives (93 + 510) / 5 = 120.
    const QColor c = RunColor(id);
    // Between the run's colour and the background: under the current recording, told apart.
    return QColor((c.red() * 3 + background.red() * 2) / 5, (c.green() * 3 + background.green() * 2) / 5,
                  (c.blue() * 3 + background.blue() * 2) / 5);
}

// ---- TriggerOverlay ---------------------------------------------------------------------------

TriggerOverlay::TriggerOverlay(TDiagramm* chart, SpanRecorder* recorder, bool bits)
    : QWidget(chart), m_chart(chart), m_rec(recorder), m_bits(bits)
{
    setObjectName(chart->objectName() + QStringLiteral("Trigger"));
    // Clicks go through to the chart below; the overlay only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(chart->rect());
    // The overlay covers the whole chart, and the event filter keeps it that size after each
    // resize.
    chart->installEventFilter(this);
    connect(recorder, &SpanRecorder::waitingChanged, this, [this](bool waiting) {
        // A new wait starts with an empty trace. Any change of waiting repaints, so the overlay
        // switches between the trace view and the trigger-time line.
        if (waiting)
            m_trace.clear();
        update();
    });
    connect(recorder, &SpanRecorder::waitSample, this, [this](double seconds, double value) {
        m_trace << QPointF(seconds, value);
        // Only what fits on the x axis is kept.
        const double span = TimeSpanAt(m_rec->spanIndex()).spanMs / 1000.0;
        // For example, with a 2 s span and the newest sample at 10 s, every sample before 8 s is
        // dropped.
        while (!m_trace.isEmpty() && m_trace.first().x() < seconds - span)
            m_trace.removeFirst();
        // Repaints only the plot, widened 30 px upward and 2 px on the other sides. This covers
        // the threshold label drawn above its line and pen width at the edges.
        update(m_chart->plotRect().adjusted(-2, -30, 2, 2));
    });
    // Redrawn after every chart paint so the marks follow the chart's current scale.
    connect(chart, &TDiagramm::OnPainted, this, [this] { update(); });
}

bool TriggerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::Resize)
        setGeometry(m_chart->rect());
    // Never consumes the event, so the chart still handles its own resize.
    return false;
}

void TriggerOverlay::paintEvent(QPaintEvent*)
{
    const QRect plot = m_chart->plotRect();
    // Draws nothing for an empty plot or for any chart type other than linear-linear, whose pixel
    // mapping is used below.
    if (plot.width() <= 0 || plot.height() <= 0 || m_chart->Typ() != TDiagramm::XLinYLin)
        return;
    const TDiagramm::Scale sc = m_chart->currentScale();
    QPainter p(this);
    // The clip is the plot horizontally, one pixel wider and taller, but reaches up to the
    // widget's top edge so text above the plot still shows.
    p.setClipRect(plot.adjusted(0, -plot.top(), 1, 1));
    const QFontMetrics fm(font());
    const TriggerSetting& t = m_rec->trigger();
    if (m_rec->waiting()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The wait's samples, the newest at the right end of the x axis.
        if (!m_trace.isEmpty()) {
            const double newest = m_trace.last().x();
            // Places each sample so the newest lands at sc.xmax: a sample 0.5 s older than the
            // newest is drawn at xmax − 0.5.
            auto px = [&](double seconds) { return m_chart->ToPixelX(sc.xmax - (newest - seconds)); };
            p.setPen(QPen(kTraceColor, 1.5));
            if (m_bits) {
                // One step line per input bit n, at height n when the bit is 0 and n + 0.5 when it
                // is 1; a value of 5 lifts bits 0 and 2.
                for (int n = 0; n < 8; ++n) {
                    QPolygon line;
                    for (const QPointF& s : m_trace) {
                        const int y = m_chart->ToPixelY(n + 0.5 * ((int(s.y()) >> n) & 1));
                        // The line first runs level to the new x at the old height, so each change
                        // shows as a vertical step.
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
                // Marks the newest sample; the trace is not empty here.
                p.drawEllipse(line.last(), 3, 3);
            }
        }
        // The threshold line only appears for a Y-t chart with a crossing trigger; bit triggers
        // carry no threshold.
        if (!m_bits && !t.immediate()) {
            const int y = m_chart->ToPixelY(t.thresholdVolts);
            p.setPen(QPen(kTriggerColor, 1.5, Qt::DashLine));
            p.drawLine(plot.left(), y, plot.right(), y);
            const QString label = (watchesB(t) ? QStringLiteral("B ") : QStringLiteral("A ")) + ThresholdText(t.thresholdVolts);
            p.setPen(kTriggerColor);
            p.drawText(QPoint(plot.left() + 4, y - fm.descent() - 2), label);
        }
        return;
    }
    // With a negative trigger time or an empty store, no trigger line is drawn.
    if (m_rec->triggerTimeMs() < 0 || m_rec->count() == 0)
        return;
    const int x = m_chart->ToPixelX(m_rec->triggerTimeMs() / 1000.0);
    // The line is skipped outside the plot; one pixel past the right edge is still allowed.
    if (x < plot.left() || x > plot.right() + 1)
        return;
    p.setPen(QPen(kTriggerColor, 1.5, Qt::DashLine));
    p.drawLine(x, plot.top(), x, plot.top() + plot.height());
    p.setPen(kTriggerColor);
    const QString label = QStringLiteral("Auslöser");
    const int w = fm.horizontalAdvance(label);
    // The label goes right of the line unless it would pass the plot's right edge, in which case
    // it goes to the left.
    const int left = x + 3 + w > plot.right() ? x - 3 - w : x + 3;
    p.drawText(QPoint(left, plot.top() + plot.height() - fm.descent() - 3), label);
}

// ---- RunsLegend -------------------------------------------------------------------------------

RunsLegend::RunsLegend(TDiagramm* chart, KeptRuns* runs, std::function<bool()> hasStore)
    : QWidget(chart), m_chart(chart), m_runs(runs), m_hasStore(std::move(hasStore))
{
    setObjectName(chart->objectName() + QStringLiteral("Legend"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Klick: Ablesen, Marken und Auswertung an dieser Messung\n"
                              "Rechte Maustaste: umbenennen oder löschen"));
    chart->installEventFilter(this);
    // A change in the run list can change entries and widths, so it needs a full relayout; a new
    // selection only needs a repaint.
    connect(runs, &KeptRuns::changed, this, &RunsLegend::relayout);
    connect(runs, &KeptRuns::selectedChanged, this, [this] { update(); });
    // Relayout after each chart paint keeps the legend on the plot's corner when the plot
    // rectangle moves or resizes.
    connect(chart, &TDiagramm::OnPainted, this, &RunsLegend::relayout);
}

QVector<int> RunsLegend::entries() const
{
    // Id −1 stands for the recorder's own store and comes first whenever hasStore says there is
    // one. The kept run that is the store is then left out so it is not listed twice.
    QVector<int> ids;
    if (m_hasStore())
        ids << -1;
    for (const Run& r : m_runs->runs())
        if (r.id != m_runs->storeRun() || !m_hasStore())
            ids << r.id;
    return ids;
}

QString RunsLegend::entryName(int id) const
{
    // The store entry takes the kept store run's name when there is one, otherwise the fixed
    // label.
    if (id == -1) {
        const Run* store = m_runs->find(m_runs->storeRun());
        return store ? store->name : QStringLiteral("aktuelle Messung");
    }
    const Run* r = m_runs->find(id);
    // Returns an empty name for an unknown id.
    return r ? r->name : QString();
}

QRect RunsLegend::entryRect(int index) const
{
    // value() yields an empty QRect for an index outside the current layout.
    return m_rects.value(index);
}

void RunsLegend::relayout()
{
    const QRect plot = m_chart->plotRect();
    const QFontMetrics fm(font());
    // Each entry is the padded swatch (one line height wide) plus the padded name. Its width is
    // capped at the plot width less 8 px, but never below 60 px.
    const int h = fm.height() + 2 * kPad;
    const int swatch = fm.height();
    const int maxWidth = std::max(60, plot.width() - 8);
    m_rects.clear();
    int x = 0, y = 0, width = 0;
    for (int id : entries()) {
        const int w = std::min(maxWidth, swatch + 2 * kPad + fm.horizontalAdvance(entryName(id)) + 2 * kPad);
        // Entries flow into rows: an entry that would pass maxWidth starts a new row unless it is
        // the first in its row. For example, with maxWidth 200 and entries 120 and 90 wide, the
        // second goes to the next row since 122 + 90 > 200.
        if (x > 0 && x + w > maxWidth) {
            x = 0;
            y += h;
        }
        m_rects << QRect(x, y, w, h);
        // Entries are 2 px apart, and the width includes the trailing gap of the widest row.
        x += w + 2;
        width = std::max(width, x);
    }
    // Without entries the legend is hidden; relayout never shows it itself, which is left to
    // RunsAndTrigger::updateLegend.
    if (m_rects.isEmpty()) {
        hide();
        return;
    }
    // Placed 4 px inside the plot's top-left corner, tall enough for every row.
    setGeometry(plot.left() + 4, plot.top() + 4, width, y + h);
    update();
}

void RunsLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const QVector<int> ids = entries();
    const int selected = m_runs->selected();
    // Both sizes are bounded because entries() is evaluated anew and may differ from the list
    // m_rects was laid out for.
    for (int i = 0; i < ids.size() && i < m_rects.size(); ++i) {
        const QRect r = m_rects[i];
        const int id = ids[i];
        // The store entry counts as selected when KeptRuns::selected() is −1.
        const bool isSelected = id == -1 ? selected == -1 : selected == id;
        p.setPen(isSelected ? QPen(Qt::black, 1) : QPen(QColor(150, 150, 150), 1));
        // The selected entry is nearly opaque; the others let more of the chart show through.
        p.setBrush(QColor(255, 255, 255, isSelected ? 245 : 210));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The swatch is a 5 px high bar, one line height wide, centred on the text line.
        const QRect sw(r.left() + kPad, r.top() + kPad + fm.height() / 2 - 2, fm.height(), 5);
        p.fillRect(sw, id == -1 ? kStoreColor : RunColor(id));
        QFont f = font();
        f.setBold(isSelected);
        p.setFont(f);
        p.setPen(Qt::black);
        const QRect text = r.adjusted(kPad + fm.height() + kPad, 0, -kPad, 0);
        // The name is elided at the right using the metrics of the font actually drawn, bold when
        // selected.
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(entryName(id), Qt::ElideRight, text.width()));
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
    // The hit index must also be valid in the current entries, which may have changed since the
    // layout.
    if (i < 0 || i >= ids.size())
        return;
    const int id = ids[i];
    if (event->button() == Qt::LeftButton)
        m_runs->select(id);
    else if (event->button() == Qt::RightButton)
        showMenu(id == -1 ? m_runs->storeRun() : id, event->globalPosition().toPoint());
}

void RunsLegend::showMenu(int id, const QPoint& globalPos)
{
    const Run* run = m_runs->find(id);
    if (!run)
        return;  // the running recording is no kept run yet
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("Umbenennen …"));
    QAction* remove = menu.addAction(QStringLiteral("Löschen"));
    // exec blocks until the menu closes and returns null when it is dismissed, in which case
    // neither branch runs.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == rename) {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Messung umbenennen"), QStringLiteral("Name:"),
                                                   QLineEdit::Normal, run->name, &ok);
        // Cancel leaves the name as it was; an accepted text, even an empty one, goes to rename
        // unchanged.
        if (ok)
            m_runs->rename(id, name);
    } else if (chosen == remove) {
        m_runs->remove(id);
    }
}

bool RunsLegend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::Resize)
        relayout();
    return false;
}

// ---- RunsAndTrigger ---------------------------------------------------------------------------

RunsAndTrigger::RunsAndTrigger(const Frame& frame, QObject* parent) : QObject(parent), m_frame(frame)
{
    TDiagramm* chart = frame.chart;
    // Object names get "dd" for a bit chart and "yt" for a Y-t chart.
    const QString prefix = frame.bits ? QStringLiteral("dd") : QStringLiteral("yt");

    m_triggerOverlay = new TriggerOverlay(chart, frame.recorder, frame.bits);
    // The legend lists a store entry once the recorder holds samples, or while it records and is
    // not waiting for its trigger.
    m_legend = new RunsLegend(chart, frame.runs, [this] {
        return m_frame.recorder->count() > 0 || (m_frame.recorder->recording() && !m_frame.recorder->waiting());
    });
    // Stays hidden until updateLegend finds earlier runs switched on.
    m_legend->hide();

    // Beside the chart in its panel, over its top-left corner (left free by the chart): the
    // chart's own picture stays without it.
    m_button = new TriggerButton(chart->parentWidget());
    m_button->setObjectName(prefix + QStringLiteral("Ausloeser"));
    m_button->setToolTip(QStringLiteral("Auslöser, Vorlauf und frühere Messungen"));
    m_button->setCheckable(true);
    m_button->setAutoRaise(true);
    // The button is a square of the chart's line height plus 6 px (at least 20 px), placed 2 px
    // inside the chart's top-left corner in the parent's coordinates.
    const int side = std::max(20, chart->fontMetrics().height() + 6);
    m_button->setGeometry(QRect(chart->pos() + QPoint(2, 2), QSize(side, side)));
    m_button->raise();
    connect(m_button, &QToolButton::clicked, this, [this] {
        // Clicking a checkable button toggles it; this puts the check back to whether a trigger is
        // set, so the check shows the trigger state, not the click.
        m_button->setChecked(!m_frame.recorder->trigger().immediate());
        showPanel();
    });

    // A Qt::Popup frame closes when the user clicks outside it.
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
        // German locale, so the spin box uses a decimal comma; values run from 0 to 5 V in steps
        // of 0.1.
        m_threshold->setLocale(QLocale(QLocale::German, QLocale::Germany));
        m_threshold->setDecimals(2);
        m_threshold->setRange(0.0, 5.0);
        m_threshold->setSingleStep(0.1);
        m_threshold->setSuffix(QStringLiteral(" V"));
        // The spin box starts from the recorder's own threshold.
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

    // Each change of trigger, pre-trigger or threshold writes the whole setting anew.
    connect(m_trigger, qOverload<int>(&QComboBox::currentIndexChanged), this, &RunsAndTrigger::settingsChanged);
    connect(m_pre, qOverload<int>(&QComboBox::currentIndexChanged), this, &RunsAndTrigger::settingsChanged);
    if (m_threshold)
        connect(m_threshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &RunsAndTrigger::settingsChanged);
    // The checkbox shows or hides the legend and repaints the chart, whose painting draws earlier
    // runs through drawEarlierRuns.
    connect(m_showEarlier, &QCheckBox::toggled, this, [this] {
        updateLegend();
        m_frame.chart->requestRepaint();
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The panel is hidden before the file dialog; an empty path leaves everything unchanged.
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
    // After a change to the run list, the chart is repainted only when earlier runs are on it.
    connect(frame.runs, &KeptRuns::changed, this, [this] {
        updateLegend();
        if (earlierShown())
            m_frame.chart->requestRepaint();
    });
    connect(frame.runs, &KeptRuns::selectedChanged, this, &RunsAndTrigger::selectionChanged);
    connect(frame.recorder, &Recorder::captionChanged, this, &RunsAndTrigger::updateLegend);
    // Pushes the panel's initial state into the recorder. Both lists start at their first item,
    // i.e. immediate and 0 %, with the threshold taken from the recorder, so any other kind the
    // recorder held is replaced.
    settingsChanged();
}

bool RunsAndTrigger::earlierShown() const
{
    return m_showEarlier->isChecked();
}

void RunsAndTrigger::showPanel()
{
    m_panel->adjustSize();
    // Opens just below the button with left edges aligned, in global coordinates because the popup
    // is a top-level window.
    QPoint at = m_button->mapToGlobal(QPoint(0, m_button->height()));
    m_panel->move(at);
    m_panel->show();
    m_trigger->setFocus();
}

void RunsAndTrigger::settingsChanged()
{
    // Starts from the recorder's setting so fields the panel does not edit in this mode (threshold
    // for bits, input for Y-t) keep their values.
    TriggerSetting t = m_frame.recorder->trigger();
    if (m_frame.bits) {
        BitTriggerFromItem(m_trigger->currentIndex(), t);
    } else {
        t.kind = YtTriggerKind(m_trigger->currentIndex());
        t.thresholdVolts = m_threshold->value();
        // Threshold and pre-trigger are disabled for an immediate start, since they only matter
        // for a crossing.
        m_threshold->setEnabled(!t.immediate());
    }
    t.preTriggerPercent = PreTriggerPercentAt(m_pre->currentIndex());
    m_pre->setEnabled(!t.immediate());
    m_frame.recorder->setTrigger(t);
    m_button->setChecked(!t.immediate());
    // Repaints the overlay so the threshold line follows the new setting.
    m_triggerOverlay->update();
}

void RunsAndTrigger::updateLegend()
{
    if (!earlierShown()) {
        m_legend->hide();
        return;
    }
    m_legend->relayout();
    m_legend->show();
    // The legend is raised, then the button above it, so the button stays on top at the chart's
    // corner.
    m_legend->raise();
    m_button->raise();
}

void RunsAndTrigger::selectionChanged()
{
    const int id = m_frame.runs->selected();
    // −1 feeds the overlay from the store's readout; any other id feeds it from that run's
    // readout.
    m_frame.overlay->setSource(id < 0 ? m_frame.storeReadout() : m_frame.runReadout(id));
    m_legend->update();
}

void RunsAndTrigger::drawEarlierRuns()
{
    if (!earlierShown())
        return;
    TDiagramm* chart = m_frame.chart;
    // The chart's line colour is saved here and restored at the end.
    const QColor keep = chart->ColorLine();
    const TDiagramm::Scale sc = chart->currentScale();
    // The channel comes from the frame's callback, or 0 when there is none.
    const int ch = m_frame.channel ? m_frame.channel() : 0;
    for (const Run& run : m_frame.runs->runs()) {
        if (run.id == m_frame.runs->storeRun() && m_frame.recorder->count() > 0)
            continue;  // the recorder draws its store itself
        // Each run is blended toward the chart's background colour.
        chart->setColorLine(PaleRunColor(run.id, chart->Color()));
        for (int i = 1; i < run.size(); ++i) {
            const double t0 = run.t[i - 1], t1 = run.t[i];
            // Skips any segment with an end past the x range (1e-9 s tolerance), so only segments
            // lying wholly in view are drawn.
            if (t1 > sc.xmax + 1e-9 || t0 < sc.xmin - 1e-9)
                continue;
            if (run.kind == Run::Bits) {
                // Bits are rounded and drawn as in the overlay: bit n at n, or n + 0.5 when set,
                // with a vertical step at t1 where a bit changes.
                const int b0 = qRound(run.a[i - 1]), b1 = qRound(run.a[i]);
                for (int n = 0; n < 8; ++n) {
                    const double yp = n + 0.5 * ((b0 >> n) & 1), y = n + 0.5 * ((b1 >> n) & 1);
                    chart->DrawLine(t0, yp, t1, yp);
                    if (y != yp)
                        chart->DrawLine(t1, y, t1, yp);
                }
                continue;
            }
            // B is drawn when the run has it and the channel setting draws the highlight. The red
            // channel is drawn only when RunChannelValue yields values for both ends.
            if (YtDrawsHighlight(ch) && run.hasB)
                chart->DrawLine(t0, run.b[i - 1], t1, run.b[i]);
            double v0 = 0, v1 = 0;
            if (YtDrawsRed(ch) && RunChannelValue(run, ch, i - 1, v0) && RunChannelValue(run, ch, i, v1))
                chart->DrawLine(t0, v0, t1, v1);
        }
    }
    chart->setColorLine(keep);  // the bit recorder draws in the chart's colour as it is
}

bool RunsAndTrigger::saveRuns(const QString& path)
{
    // With no runs, a status message is set, no file is written, and the result is false.
    if (m_frame.runs->runs().isEmpty()) {
        m_frame.setStatus(QStringLiteral(" Keine Messungen zum Speichern"));
        return false;
    }
    if (!SaveRunsFile(path, m_frame.runs->runs())) {
        m_frame.setStatus(QStringLiteral(" Datei-Fehler!"));
        return false;
    }
    // The status shows the count of runs saved and only the file name.
    m_frame.setStatus(QStringLiteral(" %1 Messungen gespeichert: %2").arg(m_frame.runs->runs().size()).arg(QFileInfo(path).fileName()));
    return true;
}

bool RunsAndTrigger::openRuns(const QString& path)
{
    // Reads only runs of this chart's kind, bits or Y-t.
    const RunsRead read = ReadRunsFile(path, m_frame.bits ? Run::Bits : Run::Yt);
    if (!read.error.isEmpty()) {
        m_frame.setStatus(QStringLiteral(" %1 nicht geöffnet: %2").arg(QFileInfo(path).fileName(), read.error));
        return false;
    }
    const KeptRuns::Opened opened = m_frame.runs->addOpened(read.runs);
    if (opened.added > 0)
        m_showEarlier->setChecked(true);  // opened to be looked at
    QString status = QStringLiteral(" %1 Messungen geöffnet: %2").arg(opened.added).arg(QFileInfo(path).fileName());
    // Columns skipped, runs there already, runs that went or found no room.
    QStringList remarks;
    // The file's note and the adding remarks follow a dash, joined by "; ", with empty ones left
    // out.
    for (const QString& r : {read.note, opened.remarks})
        if (!r.isEmpty())
            remarks << r;
    if (!remarks.isEmpty())
        status += QStringLiteral(" – ") + remarks.join(QStringLiteral("; "));
    m_frame.setStatus(status);
    // A read that added nothing returns false, even though the status lists what was opened.
    return opened.added > 0;
}
