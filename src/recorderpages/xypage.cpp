/*
 * Ties an XyRecorder to its chart and to a control bar of two input lists, two live value labels,
 * a rate list and an ink bar. The constructor creates the recorder and gives it its start-up
 * choices, and buildControls lays out the bar and connects the recorder's signals to the labels
 * and the bar and the lists to their handlers. The list and timer handlers call ensureBuilt before
 * reading the widgets and write the list's index into the recorder; the quantity lists call the
 * recorder's own change step only once xyDiagram exists. A voltage mode chosen before the chart
 * exists is held in m_mode3V3 and applied in setupChart.
 */
#include "xypage.h"
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include "chartreadout.h"
#include "recordertables.h"
#include "session.h"

namespace {
// adjustSize gives the label its text's width at once, which the layout in buildControls reads
// through width() before the label is shown.
QLabel* barLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->adjustSize();
    return l;
}

// Items are added before the index is set, so the index picks an existing item; the list is made
// before any handler is connected, so this choice reaches no handler.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}
}  // namespace

XyPage::XyPage(Session& session, const Frame& frame, QWidget* parent)
    : RecorderPage(session, frame, QStringLiteral("PanelXY"), 72, parent)
{
    m_recorder = new XyRecorder(session.link(), &m_chartAdapter, m_frame.timer, this);
    // The lists' start-up choices: X input A, Y input B, rate "Mittel".
    m_recorder->setQuantityX(0);
    m_recorder->setQuantityY(1);
    m_recorder->setRateIndex(2);
    connectRecorder();
    // Each change of scale re-applies the last voltage mode so the axes follow the scale shown;
    // while no mode was ever chosen the optional is empty and nothing happens.
    connect(m_recorder, &Recorder::scalesChanged, this, [this] {
        if (m_mode3V3)
            setVoltageMode(*m_mode3V3);
    });
}

void XyPage::buildControls()
{
    buildFrame(QStringLiteral("xy"));
    auto* labelX = barLabel(m_bar, QStringLiteral("X"));
    ComboBoxXYX = list(m_bar, "ComboBoxXYX", XyQuantityItems(), m_recorder->quantityX());
    auto* labelY = barLabel(m_bar, QStringLiteral("Y"));
    ComboBoxXYY = list(m_bar, "ComboBoxXYY", XyQuantityItems(), m_recorder->quantityY());
    LabelX = new QLabel(QStringLiteral("0,00"), m_bar);
    LabelX->setObjectName(QStringLiteral("LabelX"));
    LabelX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelY = new QLabel(QStringLiteral("0,00"), m_bar);
    LabelY->setObjectName(QStringLiteral("LabelY"));
    LabelY->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* labelRate = barLabel(m_bar, QStringLiteral("Messfolge:"));
    xytime = list(m_bar, "xytime", XyRateItems(), m_recorder->rateIndex());
    xytime->setToolTip(QStringLiteral("Messfolge"));
    auto* labelInk = barLabel(m_bar, QStringLiteral("Tinte:"));
    xybar = new QProgressBar(m_bar);
    xybar->setObjectName(QStringLiteral("xybar"));
    xybar->setTextVisible(false);
    xybar->setRange(0, XyRecorder::kBarMax);
    xybar->setValue(m_recorder->barPosition());

    // Two rows, placed from left to right: every list as wide as its longest item and every label
    // as wide as its text, so that nothing is cut off at any scaling.
    constexpr int kRow1 = 8, kRow2 = 38, kListHeight = 26, kGap = 4;
    m_startButton->setGeometry(4, kRow1, 56, kListHeight);
    // QRect::right() is left + width - 1, so the +1 gives the first free column: the button at 4
    // with width 56 has right() 59, and x becomes 60 + 4 = 64.
    int x = m_startButton->geometry().right() + 1 + kGap;
    labelX->move(x, kRow1 + 5);
    labelY->move(x, kRow2 + 5);
    // One column for both rows, as wide as the wider of the X and Y labels, so both lists start at
    // the same x.
    x += std::max(labelX->width(), labelY->width()) + kGap;
    const int quantityWidth = std::max(ComboBoxXYX->sizeHint().width(), ComboBoxXYY->sizeHint().width());
    ComboBoxXYX->setGeometry(x, kRow1, quantityWidth, kListHeight);
    ComboBoxXYY->setGeometry(x, kRow2, quantityWidth, kListHeight);
    x += quantityWidth + 2;
    // The value labels are sized for the text "-10,00" in their own font, plus 2 pixels.
    const int valueWidth = QFontMetrics(LabelX->font()).horizontalAdvance(QStringLiteral("-10,00")) + 2;
    LabelX->setGeometry(x, kRow1 + 4, valueWidth, 18);
    LabelY->setGeometry(x, kRow2 + 4, valueWidth, 18);
    x += valueWidth + 2 * kGap;
    labelRate->move(x, kRow1 + 5);
    labelInk->move(x, kRow2 + 7);
    const int rateLeft = x + labelRate->width() + kGap;
    xytime->setGeometry(rateLeft, kRow1, xytime->sizeHint().width(), kListHeight);
    const int right = xytime->geometry().right();
    // With width 30 and left at right - 29, the export button's right edge lies exactly on the
    // rate list's right edge.
    m_exportButton->setGeometry(right - 29, kRow2, 30, 30);
    const int inkLeft = x + labelInk->width() + kGap;
    // The ink bar fills the space from its label to kGap before the export button.
    xybar->setGeometry(inkLeft, kRow2 + 6, m_exportButton->x() - kGap - inkLeft, 16);
    // Idle pages start with the busy indicator; a page built during a recording shows the
    // remaining points.
    setBarAnimated(!m_recorder->recording());

    connectControls();
    connect(m_recorder, &XyRecorder::liveValues, this, [this](const QString& x, const QString& y) {
        LabelX->setText(x);
        LabelY->setText(y);
    });
    connect(m_recorder, &XyRecorder::barChanged, this, [this](int position) {
        // While animated the range is 0..0, so positions are dropped here; setBarAnimated(false)
        // re-reads the position when the range comes back.
        if (xybar->maximum() != 0)  // not while animated
            xybar->setValue(position);
    });
    connect(m_recorder, &XyRecorder::barAnimated, this, &XyPage::setBarAnimated);
    connect(m_startButton, &QPushButton::clicked, this, &XyPage::clicked);
    connect(ComboBoxXYX, qOverload<int>(&QComboBox::currentIndexChanged), this, &XyPage::ComboBoxXYXChange);
    connect(ComboBoxXYY, qOverload<int>(&QComboBox::currentIndexChanged), this, &XyPage::ComboBoxXYYChange);
    connect(xytime, qOverload<int>(&QComboBox::currentIndexChanged), this, &XyPage::xytimeChange);
}

void XyPage::setBarAnimated(bool on)
{
    // A busy indicator (range 0..0) while idle; the remaining points while recording.
    if (on) {
        xybar->setRange(0, 0);
    } else {
        xybar->setRange(0, XyRecorder::kBarMax);
        // Re-read here because positions sent while animated were not shown.
        xybar->setValue(m_recorder->barPosition());
    }
}

void XyPage::Setup()
{
    setupChartWhenBuilt();
    m_recorder->Setup();  // also takes the timer's interval from the rate list
}

void XyPage::setupChart()
{
    // The chart's readout reads the points through m_recorder.
    xyDiagram = createChart(QStringLiteral("xyDiagram"), std::make_unique<XyReadout>(m_recorder));
    xyDiagram->setYmax(5);
    xyDiagram->setYdiv(0);
    xyDiagram->setXmax(5);
    xyDiagram->setXdiv(0);
    xyDiagram->Canvas().Pen.Width = 1;
    // Both captions take scale A's unit, since both axes are set from that scale in
    // setVoltageMode.
    xyDiagram->setCaptionX(m_recorder->shownScaleA().unit());
    xyDiagram->setCaptionY(m_recorder->shownScaleA().unit());
    enableEvaluation();
    if (m_mode3V3)
        setVoltageMode(*m_mode3V3);  // a mode chosen before the chart existed
}

void XyPage::ReleaseStore()
{
    m_recorder->ReleaseStore();
}

void XyPage::setVoltageMode(bool mode3V3)
{
    // Stored before the chart check, so setupChart and scalesChanged can apply it later.
    m_mode3V3 = mode3V3;
    if (!xyDiagram)
        return;  // applied when the chart is created
    // The axes of the recording the chart shows, whose curve keeps its scale after the switch.
    const ChannelScale shown = m_recorder->shownScaleA();
    xyDiagram->setYmax(shown.axisMax());
    xyDiagram->setXmax(shown.axisMax());
    xyDiagram->setYdiv(shown.axisStep());
    // The X step stays 0.5 whatever the scale; only Y takes the scale's step.
    xyDiagram->setXdiv(0.5);
}

void XyPage::ButtonXYClick()
{
    startStopClick();
    // Emitted after startStopClick has run.
    emit clicked();
}

void XyPage::xytimerTimer()
{
    ensureBuilt();
    m_recorder->Tick();
}

void XyPage::ComboBoxXYXChange()
{
    ensureBuilt();
    // The choice is stored in the recorder even before the chart exists; the recorder's change
    // step runs only once xyDiagram is set.
    m_recorder->setQuantityX(ComboBoxXYX->currentIndex());
    if (xyDiagram)
        m_recorder->ComboBoxXYXChange();
}

void XyPage::ComboBoxXYYChange()
{
    ensureBuilt();
    m_recorder->setQuantityY(ComboBoxXYY->currentIndex());
    if (xyDiagram)
        m_recorder->ComboBoxXYYChange();
}

void XyPage::xytimeChange()
{
    ensureBuilt();
    m_recorder->setRateIndex(xytime->currentIndex());
    // Unlike the quantity lists, the recorder's change step runs here whether or not the chart
    // exists, and rateChanged follows it.
    m_recorder->xytimeChange();
    emit rateChanged();
}

void XyPage::XYDiagramPainted()
{
    // Called after the chart is painted, so the recorder draws its points over the fresh picture.
    m_recorder->Repaint();
}

void XyPage::Label51Click()
{
    textExportClick();
}

void XyPage::xyASbitmapClick()
{
    pictureClick();
}
