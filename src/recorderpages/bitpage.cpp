/*
 * Builds the bit recorder's page: a BitRecorder ticked by the frame's timer, a KeptRuns list that
 * keeps each finished recording, and a control bar with a span list and a continuous check box.
 * The constructor wires the recorder to the runs list. buildControls lays out and connects the
 * bar. setupChart makes the chart with a bit axis up to 8 and hands chart, recorder, runs and
 * overlay to a RunsAndTrigger. The other handlers pass clicks, ticks and paints on to the recorder
 * or the base page; the timer and span handlers build the page first.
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
#include "session.h"

BitPage::BitPage(Session& session, const Frame& frame, QWidget* parent)
    : RecorderPage(session, frame, QStringLiteral("PanelDD"), 44, parent)
{
    m_recorder = new BitRecorder(session.link(), &m_chartAdapter, m_frame.timer, this);
    m_recorder->setSpanIndex(3);  // the list's start-up choice: " 10 Sekunden"
    connectRecorder();
    m_runs = new KeptRuns(Run::Bits, this);
    connect(m_recorder, &SpanRecorder::storeStarted, m_runs, &KeptRuns::storeOverwritten);
    // A recording with no samples is not kept. A non-empty text from keepRecording goes to the
    // status line, and only when the frame gives a status setter.
    connect(m_recorder, &Recorder::recordingEnded, this, [this] {
        if (m_recorder->count() == 0)
            return;
        const QString dropped = m_runs->keepRecording(BitRunFrom(*m_recorder));
        if (!dropped.isEmpty() && m_frame.setStatus)
            m_frame.setStatus(dropped);
    });
}

void BitPage::buildControls()
{
    buildFrame(QStringLiteral("dd"));
    m_startButton->setGeometry(4, 8, 70, 26);

    ddtime = new QComboBox(m_bar);
    ddtime->setObjectName(QStringLiteral("ddtime"));
    ddtime->addItems(TimeSpanItems());
    // The list opens at the recorder's index, so it matches the index set in the constructor.
    ddtime->setCurrentIndex(m_recorder->spanIndex());
    ddtime->setGeometry(78, 8, std::max(112, ddtime->sizeHint().width()), 26);  // no item cut off

    bitdauer = new QCheckBox(QStringLiteral("&Dauer"), m_bar);
    bitdauer->setObjectName(QStringLiteral("bitdauer"));
    bitdauer->setChecked(m_recorder->continuous());
    // Placed 7 pixels right of the list's actual right edge, so it moves along when the list is
    // widened for its longest item.
    bitdauer->setGeometry(ddtime->geometry().right() + 7, 10, std::max(62, bitdauer->sizeHint().width()), 22);

    m_exportButton->setGeometry(392, 6, 30, 30);

    connectControls();
    // A span change goes through ddtimeChange, which builds the page first; the check box goes
    // straight to the recorder.
    connect(ddtime, qOverload<int>(&QComboBox::currentIndexChanged), this, &BitPage::ddtimeChange);
    connect(bitdauer, &QCheckBox::toggled, m_recorder, &BitRecorder::setContinuous);
}

void BitPage::Setup()
{
    setupChartWhenBuilt();
    m_recorder->Setup();
}

void BitPage::setupChart()
{
    ddDiagram = createChart(QStringLiteral("ddDiagram"), std::make_unique<BitReadout>(m_recorder));
    ddDiagram->setYmax(8);
    ddDiagram->setYdiv(1);
    ddDiagram->setXmax(10);
    ddDiagram->setXdiv(0);
    ddDiagram->setCaptionX(QStringLiteral("s"));
    ddDiagram->setCaptionY(QStringLiteral("Bit"));

    RunsAndTrigger::Frame f;
    f.chart = ddDiagram;
    f.recorder = m_recorder;
    f.runs = m_runs;
    f.overlay = m_overlay;
    f.bits = true;
    f.storeReadout = [this] { return std::make_unique<BitReadout>(m_recorder); };
    // Each run readout reads one kept run, chosen by its id.
    f.runReadout = [this](int id) { return std::make_unique<RunReadout>(m_runs, id, nullptr); };
    f.setStatus = [this](const QString& s) {
        if (m_frame.setStatus)
            m_frame.setStatus(s);
    };
    f.chooseFile = m_frame.chooseRunsFile;
    m_runsAndTrigger = new RunsAndTrigger(f, this);
}

void BitPage::paintBeneath()
{
    // RunsAndTrigger exists only after setupChart; before that nothing is drawn beneath.
    if (m_runsAndTrigger)
        m_runsAndTrigger->drawEarlierRuns();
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
    ensureBuilt();
    m_recorder->Tick();
}

void BitPage::ddtimeChange()
{
    ensureBuilt();
    m_recorder->setSpanIndex(ddtime->currentIndex());
    // The span index is always stored, but the recorder applies it to the chart only once the
    // chart exists.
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
