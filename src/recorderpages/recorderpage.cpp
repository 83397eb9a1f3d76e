#include "recorderpage.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QGridLayout>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QShortcut>
#include "chartoverlay.h"
#include "evaluationoverlay.h"
#include "recorder.h"

namespace {
bool g_rightShiftHeld = false;

// Native keys of the right Shift key: the X11 keysym Shift_R, and on Windows the virtual key
// VK_RSHIFT or the scan code of the right Shift key.
constexpr quint32 kXkShiftR = 0xFFE2;
constexpr quint32 kVkRShift = 0xA1;
constexpr quint32 kWinScanRShift = 0x36;

// The rate text of the last recording in the chart's bottom-left corner, below the x axis's
// numbers and left of its unit. A child of the chart drawn over it, not into its picture, so
// the copied picture stays as it was; it keeps its corner when the chart is resized.
class RateLabel final : public QLabel {
public:
    explicit RateLabel(QWidget* chart) : QLabel(chart)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(90, 90, 90));
        setPalette(pal);
        chart->installEventFilter(this);
        hide();
    }

    void setRate(const QString& text)
    {
        setText(text);
        setVisible(!text.isEmpty());
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        const QWidget* chart = parentWidget();
        const QSize size = sizeHint();
        setGeometry(2, chart->height() - size.height() - 1, std::min(size.width(), chart->width() - 4), size.height());
    }
};
}  // namespace

void RightShiftKey::install()
{
    static RightShiftKey* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new RightShiftKey;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

bool RightShiftKey::held()
{
    return g_rightShiftHeld;
}

bool RightShiftKey::isRightShift(quint32 nativeVirtualKey, quint32 nativeScanCode)
{
#ifdef Q_OS_WIN
    return nativeVirtualKey == kVkRShift || nativeScanCode == kWinScanRShift;
#else
    Q_UNUSED(nativeScanCode);
    Q_UNUSED(kVkRShift);
    Q_UNUSED(kWinScanRShift);
    return nativeVirtualKey == kXkShiftR;
#endif
}

bool RightShiftKey::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Shift && isRightShift(k->nativeVirtualKey(), k->nativeScanCode()))
            g_rightShiftHeld = event->type() == QEvent::KeyPress;
        break;
    }
    case QEvent::ApplicationDeactivate:
        g_rightShiftHeld = false;  // a release in another program never reaches us
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ChooseSaveFolder(QWidget* parent)
{
    QFileDialog SelectDirectoryDialog1(parent);
    SelectDirectoryDialog1.setObjectName(QStringLiteral("SelectDirectoryDialog1"));
    SelectDirectoryDialog1.setFileMode(QFileDialog::Directory);
    SelectDirectoryDialog1.setOption(QFileDialog::ShowDirsOnly);
    if (SelectDirectoryDialog1.exec() == QDialog::Accepted && !SelectDirectoryDialog1.selectedFiles().isEmpty())
        SetSaveFolder(SelectDirectoryDialog1.selectedFiles().first());
    QMessageBox box(QMessageBox::Information, parent ? parent->window()->windowTitle() : QString(), SaveFolder(),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

RecorderPage::RecorderPage(Session& session, const Frame& frame, const QString& panel, int barHeight,
                           QWidget* parent)
    : QWidget(parent), m_session(session), m_frame(frame)
{
    if (!m_frame.ctrlHeld)
        m_frame.ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; };
    if (!m_frame.rightShiftHeld)
        m_frame.rightShiftHeld = &RightShiftKey::held;
    if (!m_frame.chooseSaveFolder)
        m_frame.chooseSaveFolder = &ChooseSaveFolder;
    if (!m_frame.chooseRunsFile)
        m_frame.chooseRunsFile = [](QWidget* parent, bool save) {
            const QString folder = SaveFolder();
            const QString filter = QStringLiteral("Messungen (*.csv);;Exporte der Schreiber (*.txt);;Alle Dateien (*)");
            return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Messungen speichern"),
                                                       folder + QStringLiteral("Messungen.csv"), QStringLiteral("Messungen (*.csv)"))
                        : QFileDialog::getOpenFileName(parent, QStringLiteral("Messungen öffnen"), folder, filter);
        };

    m_chartPanel = new QFrame;
    m_chartPanel->setObjectName(panel);
    m_chartPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Chart and table share the panel's one cell; only one of them is visible at a time.
    auto* cell = new QGridLayout(m_chartPanel);
    cell->setContentsMargins(0, 0, 0, 0);

    m_bar = new QFrame;
    m_bar->setObjectName(panel + QLatin1Char('2'));
    m_bar->setMinimumHeight(barHeight);
    m_chartPanel->setMinimumHeight(120);
    m_bar->setFrameStyle(QFrame::Panel | QFrame::Raised);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_chartPanel);
    m_splitter->addWidget(m_bar);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({400, barHeight});  // the chart takes what the bar leaves
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
}

void RecorderPage::ensureBuilt()
{
    if (m_built)
        return;
    m_built = true;
    buildControls();
    if (m_setUp)
        setupChart();
}

void RecorderPage::setVisible(bool visible)
{
    // Every show of the page comes here (the tab widget shows its current page, a parent shows
    // its children) before the page is visible: the controls made now are shown and laid out
    // with it, before its first paint.
    if (visible)
        ensureBuilt();
    QWidget::setVisible(visible);
}

void RecorderPage::showEvent(QShowEvent* event)
{
    if (m_exportButton && m_exportButton->icon().isNull())
        m_exportButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QWidget::showEvent(event);
}

void RecorderPage::setupChartWhenBuilt()
{
    m_setUp = true;
    if (m_built)
        setupChart();
}

void RecorderPage::buildFrame(const QString& prefix)
{
    // The table fills the same panel as the chart; it is shown in its place with right Shift.
    m_grid = new QTableWidget(m_chartPanel);
    m_grid->setObjectName(prefix + QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVisible(false);
    static_cast<QGridLayout*>(m_chartPanel->layout())->addWidget(m_grid, 0, 0);

    m_startButton = new QPushButton(QStringLiteral("&Start"), m_bar);
    m_startButton->setObjectName(QStringLiteral("Button") + prefix.toUpper());
    m_startButton->setCursor(Qt::PointingHandCursor);
    connect(m_startButton, &QPushButton::clicked, this, [this] { startStopClick(); });

    m_exportButton = new QToolButton(m_bar);
    m_exportButton->setObjectName(QStringLiteral("BitBtn") + prefix.toUpper());
    m_exportButton->setToolTip(QStringLiteral("Kopieren als Text\r\n+Strg Kopieren als Bild"));
    connect(m_exportButton, &QToolButton::clicked, this, [this] { textExportClick(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(prefix + QStringLiteral("menu"));
    m_textAction = m_menu->addAction(QStringLiteral("Kopieren als Text"));
    m_textAction->setObjectName(prefix + QStringLiteral("AStext"));
    m_pictureAction = m_menu->addAction(QStringLiteral("Kopieren als Bild"));
    m_pictureAction->setObjectName(prefix + QStringLiteral("ASbitmap"));
    connect(m_textAction, &QAction::triggered, this, [this] { textExportClick(); });
    connect(m_pictureAction, &QAction::triggered, this, [this] { pictureClick(); });
}

RecorderPage::~RecorderPage()
{
    delete m_evaluation;  // reads the overlay's source
    delete m_overlay;  // before the recorder it reads from, a child of this page too
}

TDiagramm* RecorderPage::createChart(const QString& name, std::unique_ptr<ReadoutSource> readout)
{
    auto* chart = new TDiagramm(m_chartPanel);
    chart->setObjectName(name);
    static_cast<QGridLayout*>(m_chartPanel->layout())->addWidget(chart, 0, 0);
    chart->setPopUpMenu(m_menu);
    m_chartAdapter.setChart(chart);
    connect(chart, &TDiagramm::OnPainted, this, [this] {
        paintBeneath();
        recorder()->Repaint();
    });

    // A recording overwrites the store and draws on the chart's own axes: markers and zoom go.
    m_overlay = new ChartOverlay(chart, std::move(readout));
    m_overlay->setZoomAllowed(!recorder()->recording());
    auto* rate = new RateLabel(chart);
    rate->setObjectName(name + QStringLiteral("Rate"));
    m_rateLabel = rate;
    rate->setRate(recorder()->recording() && !recorder()->waiting() ? QString() : recorder()->rateText());
    // The text stays from the end of a recording until the next one starts; a wait for the
    // trigger keeps the last recording on the chart, and its text with it, until it fires.
    connect(recorder(), &Recorder::recordingEnded, rate, [this, rate] { rate->setRate(recorder()->rateText()); });
    if (auto* span = qobject_cast<SpanRecorder*>(recorder()))
        connect(span, &SpanRecorder::storeStarted, rate, [rate] { rate->setRate(QString()); });
    connect(recorder(), &Recorder::captionChanged, m_overlay, [this] {
        if (recorder()->recording()) {
            m_overlay->clearAll();
            if (!recorder()->waiting())
                static_cast<RateLabel*>(m_rateLabel)->setRate(QString());
        }
        m_overlay->setZoomAllowed(!recorder()->recording());
    });
    return chart;
}

void RecorderPage::enableEvaluation()
{
    m_evaluation = new EvaluationOverlay(chart(), m_overlay, [this] { return recorder()->recording(); });
    m_menu->addSeparator();
    m_menu->addMenu(m_evaluation->menu());
    auto* key = new QShortcut(QKeySequence(Qt::Key_F9), this);  // acts only while the page is shown
    connect(key, &QShortcut::activated, m_evaluation, &EvaluationOverlay::popupMenu);
    connect(recorder(), &Recorder::captionChanged, m_evaluation, [this] {
        if (recorder()->recording())
            m_evaluation->closeAll();
    });
}

void RecorderPage::connectRecorder()
{
    Recorder* rec = recorder();
    connect(rec, &Recorder::statusChanged, this, [this](const QString& s) {
        if (m_frame.setStatus)
            m_frame.setStatus(s);
    });
    connect(rec, &Recorder::connectionLost, this, [this] {
        if (m_frame.noHardClick)
            m_frame.noHardClick();
    });
}

void RecorderPage::connectControls()
{
    Recorder* rec = recorder();
    connect(rec, &Recorder::captionChanged, m_startButton, &QPushButton::setText);
    connect(rec, &Recorder::tableFilled, this, [this] {
        if (m_grid->isVisible())
            fillGrid(recorder()->rows());
    });
    m_startButton->setText(rec->caption());
}

void RecorderPage::startStopClick()
{
    ensureBuilt();  // a recording draws on the chart and shows its state on the bar
    if (m_frame.ctrlHeld()) {
        m_frame.chooseSaveFolder(this);
        return;
    }
    recorder()->Click();
}

void RecorderPage::fillGrid(const ExportRows& rows)
{
    m_grid->clearContents();
    m_grid->setRowCount(int(rows.size()));
    m_grid->setColumnCount(rows.isEmpty() ? 0 : int(rows.first().size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void RecorderPage::textExportClick()
{
    ensureBuilt();
    if (m_frame.ctrlHeld()) {
        pictureClick();
        return;
    }
    if (recorder()->count() == 0)
        return;
    const ExportRows rows = recorder()->rows();
    fillGrid(rows);
    auto* mime = new QMimeData;
    mime->setText(ExportText(rows));
    mime->setHtml(ExportHtml(rows));
    QGuiApplication::clipboard()->setMimeData(mime);
    if (m_frame.setStatus)
        m_frame.setStatus(QStringLiteral(" Messdaten in der Zwischenablage"));
    if (m_frame.rightShiftHeld()) {
        m_grid->setVisible(!m_grid->isVisible());
        chart()->setVisible(!m_grid->isVisible());
    }
}

void RecorderPage::pictureClick()
{
    // The picture the chart shows now, live drawing included.
    ensureBuilt();
    QGuiApplication::clipboard()->setImage(chart()->picture());
}
