/*
 * Builds the X-Y recorder tab's control bar and connects it to an XyRecorder. The bar holds the
 * start button, the X and Y quantity lists with their live value labels, the rate list, the "ink"
 * bar and the export button. The constructor hands the lists' starting indices to the recorder
 * before any change signal is connected. Setup later creates the chart and then sets up the
 * recorder, so the axis handlers only touch the chart once it exists. The remaining handlers pass
 * timer ticks, paints, list changes and export clicks on to the recorder or the base page.
 */
#include "xypage.h"
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include "chartreadout.h"
#include "recordertables.h"

namespace {
// Only a position is given, so adjustSize sizes the label to its text.
QLabel* barLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The index is set here, before XyPage connects currentIndexChanged, so building the bar fires no
// change handler.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items, int index, const QRect& geometry)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    c->setGeometry(geometry);
    return c;
}
}  // namespace

XyPage::XyPage(const Frame& frame, QWidget* parent) : RecorderPage(frame, parent)
{
    m_recorder = new XyRecorder(&m_chartAdapter, m_frame.timer, this);
    buildFrame(QStringLiteral("PanelXY"), QStringLiteral("xy"), 72);
    m_startButton->setGeometry(4, 8, 70, 26);

    barLabel(m_bar, QStringLiteral("X"), 82, 13);
    ComboBoxXYX = list(m_bar, "ComboBoxXYX", XyQuantityItems(), 0, QRect(94, 8, 118, 26));
    barLabel(m_bar, QStringLiteral("Y"), 82, 43);
    ComboBoxXYY = list(m_bar, "ComboBoxXYY", XyQuantityItems(), 1, QRect(94, 38, 118, 26));
    LabelX = new QLabel(QStringLiteral("0,00"), m_bar);
    LabelX->setObjectName(QStringLiteral("LabelX"));
    LabelX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelX->setGeometry(214, 12, 40, 18);
    LabelY = new QLabel(QStringLiteral("0,00"), m_bar);
    LabelY->setObjectName(QStringLiteral("LabelY"));
    LabelY->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelY->setGeometry(214, 42, 40, 18);

    barLabel(m_bar, QStringLiteral("Messfolge:"), 262, 13);
    xytime = list(m_bar, "xytime", XyRateItems(), 2, QRect(328, 8, 94, 26));
    xytime->setToolTip(QStringLiteral("Messfolge"));
    barLabel(m_bar, QStringLiteral("Tinte:"), 262, 45);
    xybar = new QProgressBar(m_bar);
    xybar->setObjectName(QStringLiteral("xybar"));
    xybar->setGeometry(300, 44, 86, 16);
    xybar->setTextVisible(false);
    // A full bar means all points are still available: the value is counted down as points are
    // stored.
    xybar->setRange(0, XyRecorder::kBarMax);
    xybar->setValue(XyRecorder::kBarMax);
    m_exportButton->setGeometry(392, 38, 30, 30);
    // The page starts idle, so the bar shows the busy indicator from the start.
    setBarAnimated(true);

    // The recorder is told the lists' initial choices here because their change signals are only
    // connected below.
    m_recorder->setQuantityX(ComboBoxXYX->currentIndex());
    m_recorder->setQuantityY(ComboBoxXYY->currentIndex());
    m_recorder->setRateIndex(xytime->currentIndex());
    connectRecorder();
    connect(m_recorder, &XyRecorder::liveValues, this, [this](const QString& x, const QString& y) {
        LabelX->setText(x);
        LabelY->setText(y);
    });
    connect(m_recorder, &XyRecorder::barChanged, this, [this](int position) {
        // While the range is 0..0, positions are dropped; setBarAnimated(false) later restores the
        // value from the recorder's stored barPosition.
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
        // Restoring the real range brings back the determinate bar, and the value is taken from
        // the recorder because updates sent while animated were ignored.
        xybar->setRange(0, XyRecorder::kBarMax);
        xybar->setValue(m_recorder->barPosition());
    }
}

void XyPage::Setup()
{
    // The chart only exists from here on; before this, the list handlers skip the recorder's axis
    // updates.
    xyDiagram = createChart(QStringLiteral("xyDiagram"), std::make_unique<XyReadout>(m_recorder));
    // A division of 0 is set for both axes at the 5-V start; setVoltageMode may change these.
    xyDiagram->setYmax(5);
    xyDiagram->setYdiv(0);
    xyDiagram->setXmax(5);
    xyDiagram->setXdiv(0);
    xyDiagram->Canvas().Pen.Width = 1;
    xyDiagram->setCaptionX(QStringLiteral("V"));
    xyDiagram->setCaptionY(QStringLiteral("V"));
    m_recorder->Setup();  // also takes the timer's interval from the rate list
}

void XyPage::ReleaseStore()
{
    m_recorder->ReleaseStore();
}

void XyPage::setVoltageMode(bool mode3V3)
{
    // Example: mode3V3 true gives both axes a maximum of 3.5 with 0.5 divisions; false gives 5.0
    // with a y division of 0 and an x division of 0.5.
    const double max = mode3V3 ? 3.5 : 5.0;
    xyDiagram->setYmax(max);
    xyDiagram->setXmax(max);
    xyDiagram->setYdiv(mode3V3 ? 0.5 : 0.0);
    xyDiagram->setXdiv(0.5);
}

void XyPage::ButtonXYClick()
{
    startStopClick();
    emit clicked();
}

void XyPage::xytimerTimer()
{
    m_recorder->Tick();
}

// The quantity is always stored, so the next tick reads the new one, but the axis range is only
// updated once Setup has made the chart.
void XyPage::ComboBoxXYXChange()
{
    m_recorder->setQuantityX(ComboBoxXYX->currentIndex());
    if (xyDiagram)
        m_recorder->ComboBoxXYXChange();
}

void XyPage::ComboBoxXYYChange()
{
    m_recorder->setQuantityY(ComboBoxXYY->currentIndex());
    if (xyDiagram)
        m_recorder->ComboBoxXYYChange();
}

// Needs no chart check: the recorder only sets its timer's interval from the stored index.
void XyPage::xytimeChange()
{
    m_recorder->setRateIndex(xytime->currentIndex());
    m_recorder->xytimeChange();
}

// A chart paint wipes the picture, so the recorder redraws every stored line and forgets the XOR
// cursor.
void XyPage::XYDiagramPainted()
{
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
