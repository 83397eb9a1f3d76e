/*
 * Ties a YtRecorder to its chart and to a bar with a span list, a channel list, the "Dauer" box
 * and three live labels, and keeps each finished recording in a KeptRuns made in the constructor.
 * When the recorder starts a new store the runs are told it is overwritten, and when a recording
 * ends with samples it is kept, with any text returned shown in the status line. setupChart builds
 * the chart, applies a voltage mode held in m_mode3V3 and then creates RunsAndTrigger, whose
 * callbacks read the recorder and the runs at each call. paintBeneath draws through RunsAndTrigger
 * only once it exists.
 */
#include "ytpage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include "chartreadout.h"
#include "evaluationoverlay.h"
#include "recordertables.h"
#include "session.h"

YtPage::YtPage(Session& session, const Frame& frame, QWidget* parent)
    : RecorderPage(session, frame, QStringLiteral("PanelYT"), 44, parent)
{
    m_recorder = new YtRecorder(session.link(), &m_chartAdapter, m_frame.timer, this);
    // The lists' start-up choices: span " 10 Sekunden", channel A.
    m_recorder->setSpanIndex(3);
    m_recorder->setChannel(0);
    connectRecorder();
    connect(m_recorder, &Recorder::scalesChanged, this, [this] {
        if (m_mode3V3)
            setVoltageMode(*m_mode3V3);
    });
    // Made with the page, not the chart, so recordings are kept even while the page is not built.
    m_runs = new KeptRuns(Run::Yt, this);
    connect(m_recorder, &SpanRecorder::storeStarted, m_runs, &KeptRuns::storeOverwritten);
    connect(m_recorder, &Recorder::recordingEnded, this, [this] {
        // An empty recording (count 0) is not kept.
        if (m_recorder->count() == 0)
            return;
        // A non-empty returned text goes to the status line, when the frame has one; an empty text
        // means nothing to report.
        const QString dropped = m_runs->keepRecording(YtRunFrom(*m_recorder));
        if (!dropped.isEmpty() && m_frame.setStatus)
            m_frame.setStatus(dropped);
    });
}

void YtPage::buildControls()
{
    buildFrame(QStringLiteral("yt"));
    m_startButton->setGeometry(4, 8, 70, 26);

    Timeyt = new QComboBox(m_bar);
    Timeyt->setObjectName(QStringLiteral("Timeyt"));
    Timeyt->addItems(TimeSpanItems());
    Timeyt->setCurrentIndex(m_recorder->spanIndex());
    // Lists as wide as their longest item, at least as designed, so that none is cut off.
    Timeyt->setGeometry(78, 8, std::max(112, Timeyt->sizeHint().width()), 26);

    ytchannel = new QComboBox(m_bar);
    ytchannel->setObjectName(QStringLiteral("ytchannel"));
    ytchannel->addItems(YtChannelItems());
    ytchannel->setCurrentIndex(m_recorder->channel());
    // Placed 5 pixels right of Timeyt's actual right edge, so a widened span list pushes the
    // channel list along.
    ytchannel->setGeometry(Timeyt->geometry().right() + 5, 8, std::max(126, ytchannel->sizeHint().width()), 26);

    ytdauer = new QCheckBox(QStringLiteral("&Dauer"), m_bar);
    ytdauer->setObjectName(QStringLiteral("ytdauer"));
    ytdauer->setChecked(m_recorder->continuous());
    ytdauer->setGeometry(ytchannel->geometry().right() + 7, 10, std::max(58, ytdauer->sizeHint().width()), 22);

    m_exportButton->setGeometry(392, 6, 30, 30);

    // Beyond the bar's designed width: they show only in a widened window.
    LabelYTA = new QLabel(QStringLiteral("A: "), m_bar);
    LabelYTB = new QLabel(QStringLiteral("B: "), m_bar);
    LabelYTC = new QLabel(QStringLiteral("R: "), m_bar);
    const int lefts[] = {488, 560, 624};
    QLabel* labels[] = {LabelYTA, LabelYTB, LabelYTC};
    const char* names[] = {"LabelYTA", "LabelYTB", "LabelYTC"};
    // Each label gets its name and a 68 by 18 box at its own left, all on the same line at y 12.
    for (int i = 0; i < 3; ++i) {
        labels[i]->setObjectName(QLatin1String(names[i]));
        labels[i]->setGeometry(lefts[i], 12, 68, 18);
    }

    connectControls();
    connect(m_recorder, &YtRecorder::liveValues, this, [this](const QString& a, const QString& b) {
        LabelYTA->setText(a);
        LabelYTB->setText(b);
    });
    // The result line goes straight to LabelYTC, with no handler of the page in between.
    connect(m_recorder, &YtRecorder::liveResult, LabelYTC, &QLabel::setText);
    connect(Timeyt, qOverload<int>(&QComboBox::currentIndexChanged), this, &YtPage::TimeytChange);
    connect(ytchannel, qOverload<int>(&QComboBox::currentIndexChanged), this, &YtPage::ytchannelChange);
    // The box drives the recorder directly; the page has no handler for it.
    connect(ytdauer, &QCheckBox::toggled, m_recorder, &YtRecorder::setContinuous);
}

void YtPage::Setup()
{
    setupChartWhenBuilt();
    m_recorder->Setup();
}

void YtPage::setupChart()
{
    ytDiagram = createChart(QStringLiteral("ytDiagram"), std::make_unique<YtReadout>(m_recorder));
    ytDiagram->setYmax(5);
    ytDiagram->setYdiv(0);
    ytDiagram->setXmax(10);
    ytDiagram->setXdiv(0);
    ytDiagram->setCaptionX(QStringLiteral("s"));
    ytDiagram->setCaptionY(m_recorder->shownScaleA().unit());
    enableEvaluation();
    if (m_mode3V3)
        setVoltageMode(*m_mode3V3);  // a mode chosen before the chart existed

    // The runs and trigger controls are created only here, so runsAndTrigger() stays null until
    // the chart exists.
    RunsAndTrigger::Frame f;
    f.chart = ytDiagram;
    f.recorder = m_recorder;
    f.runs = m_runs;
    f.overlay = m_overlay;
    // Each call makes a new readout over the recorder's current store.
    f.storeReadout = [this] { return std::make_unique<YtReadout>(m_recorder); };
    f.runReadout = [this](int id) { return std::make_unique<RunReadout>(m_runs, id, m_recorder); };
    // Checks m_frame.setStatus at each call, so a frame without a status line is skipped.
    f.setStatus = [this](const QString& s) {
        if (m_frame.setStatus)
            m_frame.setStatus(s);
    };
    f.chooseFile = m_frame.chooseRunsFile;
    // Read at each call, so the legend follows the current channel choice.
    f.channel = [this] { return m_recorder->channel(); };
    m_runsAndTrigger = new RunsAndTrigger(f, this);
    m_evaluation->keepClearOf(m_runsAndTrigger->legend());  // the key of the curves stays readable
}

void YtPage::paintBeneath()
{
    // Before the chart exists there are no runs controls to draw with.
    if (m_runsAndTrigger)
        m_runsAndTrigger->drawEarlierRuns();
}

void YtPage::ReleaseStore()
{
    m_recorder->ReleaseStore();
}

void YtPage::setVoltageMode(bool mode3V3)
{
    m_mode3V3 = mode3V3;
    if (!ytDiagram)
        return;  // applied when the chart is created
    // The axis of the recording the chart shows, whose curve keeps its scale after the switch.
    const ChannelScale shown = m_recorder->shownScaleA();
    ytDiagram->setYmax(shown.axisMax());
    ytDiagram->setYdiv(shown.axisStep());
    // Repainted at once so the new axis shows.
    ytDiagram->Paint();
}

void YtPage::ButtonYTClick()
{
    startStopClick();
}

void YtPage::YTtimerTimer()
{
    ensureBuilt();
    m_recorder->Tick();
}

void YtPage::TimeytChange()
{
    ensureBuilt();
    m_recorder->setSpanIndex(Timeyt->currentIndex());
    // The span is stored either way; the recorder's change step runs only once ytDiagram exists.
    if (ytDiagram)
        m_recorder->TimeytChange();
}

void YtPage::ytchannelChange()
{
    ensureBuilt();
    m_recorder->setChannel(ytchannel->currentIndex());
    if (ytDiagram)
        m_recorder->ytchannelChange();
}

void YtPage::YTDiagramPainted()
{
    m_recorder->Repaint();
}

void YtPage::KopierenalsText1Click()
{
    textExportClick();
}

void YtPage::ytASbitmapClick()
{
    pictureClick();
}
