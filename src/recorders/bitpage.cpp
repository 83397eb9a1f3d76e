/*
 * Builds the bit recorder's bar in the constructor: a span list, the "Dauer" box and the start and
 * export buttons, with the recorder made first. Setup then creates ddDiagram with one lane per bit
 * on a y axis of 0 to 8 and sets up the recorder's store. The handlers pass the span and the
 * timer's ticks to the recorder, and the recorder's change step runs only once the chart exists.
 */
#include "bitpage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include "chartreadout.h"
#include "recordertables.h"

BitPage::BitPage(const Frame& frame, QWidget* parent) : RecorderPage(frame, parent)
{
    m_recorder = new BitRecorder(&m_chartAdapter, m_frame.timer, this);
    buildFrame(QStringLiteral("PanelDD"), QStringLiteral("dd"), 44);
    m_startButton->setGeometry(4, 8, 70, 26);

    ddtime = new QComboBox(m_bar);
    ddtime->setObjectName(QStringLiteral("ddtime"));
    ddtime->addItems(TimeSpanItems());
    // Start-up span at index 3; the recorder takes it from the list further down.
    ddtime->setCurrentIndex(3);
    ddtime->setGeometry(78, 8, std::max(112, ddtime->sizeHint().width()), 26);  // no item cut off

    bitdauer = new QCheckBox(QStringLiteral("&Dauer"), m_bar);
    bitdauer->setObjectName(QStringLiteral("bitdauer"));
    bitdauer->setGeometry(ddtime->geometry().right() + 7, 10, std::max(62, bitdauer->sizeHint().width()), 22);

    m_exportButton->setGeometry(392, 6, 30, 30);

    // Set before the list's signal is connected, so ddtimeChange is not called for the start-up
    // choice.
    m_recorder->setSpanIndex(ddtime->currentIndex());
    connectRecorder();
    connect(ddtime, qOverload<int>(&QComboBox::currentIndexChanged), this, &BitPage::ddtimeChange);
    // The box drives the recorder directly, with no page handler.
    connect(bitdauer, &QCheckBox::toggled, m_recorder, &BitRecorder::setContinuous);
}

void BitPage::Setup()
{
    ddDiagram = createChart(QStringLiteral("ddDiagram"), std::make_unique<BitReadout>(m_recorder));
    ddDiagram->setYmax(8);
    ddDiagram->setYdiv(1);
    ddDiagram->setXmax(10);
    ddDiagram->setXdiv(0);
    ddDiagram->setCaptionX(QStringLiteral("s"));
    ddDiagram->setCaptionY(QStringLiteral("Bit"));
    m_recorder->Setup();
}

void BitPage::ReleaseStore()
{
    m_recorder->ReleaseStore();
}

void BitPage::ButtonDDClick()
{
    startStopClick();
}

void BitPage::DDTimerTimer()
{
    m_recorder->Tick();
}

void BitPage::ddtimeChange()
{
    m_recorder->setSpanIndex(ddtime->currentIndex());
    // The span is stored either way; the axes change only once ddDiagram exists.
    if (ddDiagram)
        m_recorder->ddtimeChange();
}

void BitPage::DDDiagramPainted()
{
    m_recorder->Repaint();
}

void BitPage::KopierenalsText2Click()
{
    textExportClick();
}

void BitPage::ddASbitmapClick()
{
    pictureClick();
}
