#include "lbrovant1.h"
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QPainter>
#include <QPixmap>
#include "bitpage.h"
#include "bitrecorder.h"
#include "classview.h"
#include "classviewsource.h"
#include "classviewwindow.h"
#include "diagramm.h"
#include "diagrammchart.h"
#include "connectionindicator.h"
#include "filedialogs.h"
#include "iologic.h"
#include "iopanel.h"
#include "programpage.h"
#include "projectorview.h"
#include "session.h"
#include "startpage.h"
#include "statusline.h"
#include "version.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
constexpr int kDesignHeight = 475;     // client area at 96 DPI, status line included
constexpr int kStatusBarHeight = 23;
constexpr int kIoTab = 1;
constexpr int kXyTab = 3;
constexpr int kProgramTab = 5;
const QString kTabSheet = QStringLiteral(
    "QTabBar::tab { padding: 3px 2px; font-size: 8pt; border: 1px solid palette(mid); border-bottom: none;"
    " background: palette(button); margin-top: 2px; }"
    "QTabBar::tab:selected { background: palette(highlight); color: palette(highlighted-text);"
    " margin-top: 0px; }");

// The projector entry's icon: a screen with a large figure on it. Drawn when first painted, at the
// size and pixel ratio asked for; pixmaps made beforehand would cost at every start.
class ProjectorIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        QPainter& p = *painter;
        p.save();
        p.translate(rect.topLeft());
        p.scale(rect.width() / 16.0, rect.height() / 16.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 40, 40), 1.0));
        p.setBrush(QColor(0, 0, 0));
        p.drawRect(QRectF(0.5, 1.5, 15, 11));
        p.drawLine(QPointF(8, 12.5), QPointF(8, 15));
        p.drawLine(QPointF(4, 15), QPointF(12, 15));
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(255, 255, 0));
        p.drawText(QRectF(0.5, 1.5, 15, 11), Qt::AlignCenter, QStringLiteral("V"));
        p.restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new ProjectorIconEngine; }
};

QIcon projectorIcon()
{
    return QIcon(new ProjectorIconEngine);
}

// The class view's icon: a phone with a QR-like pattern on its screen, drawn like the projector's.
class ClassViewIconEngine : public ProjectorIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        QPainter& p = *painter;
        p.save();
        p.translate(rect.topLeft());
        p.scale(rect.width() / 16.0, rect.height() / 16.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 40, 40), 1.0));
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0));
        // Three finder squares and a few modules.
        for (const QPointF& corner : {QPointF(5, 3), QPointF(9, 3), QPointF(5, 8)})
            p.drawRect(QRectF(corner, QSizeF(2, 2)));
        p.drawRect(QRectF(9, 8, 1, 1));
        p.drawRect(QRectF(10, 9, 1, 1));
        p.drawRect(QRectF(8, 10, 1, 1));
        p.drawRect(QRectF(7, 12.5, 2, 1));
        p.restore();
    }
    QIconEngine* clone() const override { return new ClassViewIconEngine; }
};
}  // namespace

TForm1::TForm1(Session& session, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_arguments(arguments)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Brovant Ferrow"));
    setAcceptDrops(true);
    resize(437, kDesignHeight);

    // Timers, with their intervals and running states at start.
    TimerCOM = makeTimer("TimerCOM", 1000, true);
    Timer2 = makeTimer("Timer2", 50, true);
    YTtimer = makeTimer("YTtimer", 50, false);
    xytimer = makeTimer("xytimer", 1000, false);
    DDTimer = makeTimer("DDTimer", 1000, false);
    TimerRun = makeTimer("TimerRun", 200, false);
    TimerScroll = makeTimer("TimerScroll", 100, false);

    StartPage::Frame start;
    start.timerScroll = TimerScroll;
    start.setStatus = [this](const QString& t) { SetStatus(t); };
    start.portName = [this] {
        QStringList names;
        for (const QListWidgetItem* item : ioPanel->ListBoxCOM->selectedItems())
            names << item->text();
        return names.join(QStringLiteral("\r\n"));
    };
    start.connect = [this] { ioPanel->Button1Click(); };
    start.showIoTab = [this] { PageControl1->setCurrentIndex(kIoTab); };
    start.scrollRestartTop = [this] { return ioPanel->Panel1->height(); };
    startPage = new StartPage(m_session, start);
    TabSheet1 = startPage;
    IoPanel::Frame frame;
    frame.timer2 = Timer2;
    frame.setStatus = [this](const QString& t) { SetStatus(t); };
    frame.setStatusReason = [this](const QString& t) { SetStatusReason(t); };
    frame.setWindowWidth = [this](int w) { setWindowWidth(w); };
    frame.showMessage = [this](const QString& t) {
        QMessageBox box(QMessageBox::Information, windowTitle(), t, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);  // a port name is shown as it is, never as markup
        box.exec();
    };
    ioPanel = new IoPanel(m_session, frame);
    TabSheet2 = ioPanel;
    // The recorders' pages; their charts and stores are set up in FormCreate.
    RightShiftKey::install();
    RecorderPage::Frame recorderFrame;
    recorderFrame.setStatus = [this](const QString& t) { SetStatus(t); };
    recorderFrame.noHardClick = [this] { ioPanel->NoHardClick(); };
    recorderFrame.chooseRunsFile = [](QWidget* parent, bool save) { return ChooseRunsFile(parent, save, SaveFolder()); };
    recorderFrame.timer = YTtimer;
    ytPage = new YtPage(m_session, recorderFrame);
    recorderFrame.timer = xytimer;
    xyPage = new XyPage(m_session, recorderFrame);
    recorderFrame.timer = DDTimer;
    bitPage = new BitPage(m_session, recorderFrame);
    TabSheet3 = ytPage;
    TabSheet4 = xyPage;
    TabSheet5 = bitPage;
    ProgramPage::Frame programFrame;
    programFrame.timerRun = TimerRun;
    programFrame.composerWhenShown = true;  // most users never open most of the composer's pages
    programFrame.setStatus = [this](const QString& t) { SetStatus(t); };
    programFrame.setTitle = [this](const QString& t) { setWindowTitle(t); };
    programFrame.showProgramTab = [this] { PageControl1->setCurrentIndex(kProgramTab); };
    programFrame.setMenuVisible = [this](bool visible) { setProgramMenuVisible(visible); };
    programFrame.pressRecorderButton = [this](ProgramHost::Recorder r) { pressRecorderButton(r); };
    programFrame.showError = [this](const QString& t) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), t, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);  // file names and reasons shown as they are
        box.exec();
    };
    programFrame.tabSheet = kTabSheet;
    programPage = new ProgramPage(m_session, programFrame);
    TabSheet6 = programPage;
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);
    PageControl1->addTab(TabSheet1, QStringLiteral("&Brovant"));
    PageControl1->addTab(TabSheet2, QStringLiteral("&Ein-/Ausgänge"));
    PageControl1->addTab(TabSheet3, QStringLiteral("T&Y-Schreiber"));
    PageControl1->addTab(TabSheet4, QStringLiteral("&XY-Schreiber"));
    PageControl1->addTab(TabSheet5, QStringLiteral("&Bit-Schreiber"));
    PageControl1->addTab(TabSheet6, QStringLiteral("&Programm"));
    PageControl1->setCurrentIndex(kIoTab);
    // Compact tabs, so that all six captions fit the narrow window. A style sheet loses the
    // platform's selected-tab look, so the active tab gets the selection colours and stands higher.
    // The sheet is the tab bars' only: a sheet on the tab control would restyle every control on
    // every page, which costs at start and on each page's first showing. Set once the tabs are in,
    // so that they are measured by it once.
    PageControl1->tabBar()->setStyleSheet(kTabSheet);

    StatusBar1 = new StatusLine(QStringLiteral(" Version für simuliertes Talvex: Arduino, Pi Pico RP2040, DigiSpark"));
    statusBar()->addWidget(StatusBar1, 1);
    Indicator = new ConnectionIndicator(m_session.connectionState());
    statusBar()->addPermanentWidget(Indicator);
    // The projector view: F11 on every tab, and a small button at the end of the status line.
    ActionProjector = new QAction(QStringLiteral("Großanzeige"), this);
    ActionProjector->setObjectName(QStringLiteral("ActionProjector"));
    ActionProjector->setShortcut(QKeySequence(Qt::Key_F11));
    ActionProjector->setShortcutContext(Qt::WindowShortcut);
    ActionProjector->setIcon(projectorIcon());
    ActionProjector->setToolTip(QStringLiteral("Großanzeige für den Beamer: Spannungen, Eingänge und Ausgänge "
                                               "bildschirmfüllend (F11; F11 oder Esc kehrt zurück)"));
    addAction(ActionProjector);
    connect(ActionProjector, &QAction::triggered, this, &TForm1::toggleProjectorView);
    ButtonProjector = new QToolButton;
    ButtonProjector->setObjectName(QStringLiteral("ButtonProjector"));
    ButtonProjector->setDefaultAction(ActionProjector);
    ButtonProjector->setAutoRaise(true);
    ButtonProjector->setFocusPolicy(Qt::NoFocus);
    ButtonProjector->setFixedSize(kStatusBarHeight - 2, kStatusBarHeight - 2);
    ButtonProjector->setAccessibleName(QStringLiteral("Großanzeige"));
    statusBar()->addPermanentWidget(ButtonProjector);
    // The class view: its small window from a button beside the projector's.
    ActionClassView = new QAction(QStringLiteral("Klassenansicht"), this);
    ActionClassView->setObjectName(QStringLiteral("ActionClassView"));
    ActionClassView->setIcon(QIcon(new ClassViewIconEngine));
    ActionClassView->setToolTip(QStringLiteral("Klassenansicht: Messwerte und Aufnahme in den Browsern der Klasse "
                                               "(Adresse und QR-Code)"));
    connect(ActionClassView, &QAction::triggered, this, &TForm1::showClassViewWindow);
    ButtonClassView = new QToolButton;
    ButtonClassView->setObjectName(QStringLiteral("ButtonClassView"));
    ButtonClassView->setDefaultAction(ActionClassView);
    ButtonClassView->setAutoRaise(true);
    ButtonClassView->setFocusPolicy(Qt::NoFocus);
    ButtonClassView->setFixedSize(kStatusBarHeight - 2, kStatusBarHeight - 2);
    ButtonClassView->setAccessibleName(QStringLiteral("Klassenansicht"));
    statusBar()->addPermanentWidget(ButtonClassView);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->setSizeGripEnabled(false);

    // A window-wide shortcut, active although no menu shows the entry.
    MenuItemX = new QAction(QStringLiteral("Erweitert"), this);
    MenuItemX->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    MenuItemX->setShortcutContext(Qt::WindowShortcut);
    addAction(MenuItemX);
    connect(MenuItemX, &QAction::triggered, ioPanel, &IoPanel::MenuItemXClick);

    // The main menu holds only "Programm-&Menü", hidden until asked for; its shortcuts are the
    // window's too, so that they act on every tab whether the menu is shown or not. The menu bar
    // itself is made when the menu is first shown.
    MenuItem2 = new QMenu(QStringLiteral("Programm-&Menü"), this);
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem2->addActions(programPage->mainMenuActions);
    addActions(programPage->mainMenuActions);
    setProgramMenuVisible(false);

    connect(TimerCOM, &QTimer::timeout, ioPanel, &IoPanel::Timer1Timer);
    connect(TimerScroll, &QTimer::timeout, startPage, &StartPage::TimerScrollTimer);
    connect(Timer2, &QTimer::timeout, ioPanel, &IoPanel::Timer2Timer);
    connect(YTtimer, &QTimer::timeout, ytPage, &YtPage::YTtimerTimer);
    connect(xytimer, &QTimer::timeout, xyPage, &XyPage::xytimerTimer);
    connect(DDTimer, &QTimer::timeout, bitPage, &BitPage::DDTimerTimer);
    connect(xyPage, &XyPage::clicked, this, &TForm1::switchXyTimer);
    // The polling rule follows the recorders and the program runner while the projector view is open.
    for (const RecorderPage* page : {static_cast<RecorderPage*>(ytPage), static_cast<RecorderPage*>(xyPage),
                                     static_cast<RecorderPage*>(bitPage)})
        connect(page->recorder(), &Recorder::captionChanged, this, &TForm1::updatePolling);
    connect(xyPage, &XyPage::clicked, this, &TForm1::updatePolling);
    connect(xyPage, &XyPage::rateChanged, this, &TForm1::updatePolling);
    connect(programPage, &ProgramPage::runningChanged, this, &TForm1::updatePolling);
    // The voltage mode rescales the Y-t and X-Y charts.
    connect(ioPanel, &IoPanel::voltageModeChanged, this, [this](bool mode3V3) {
        xyPage->setVoltageMode(mode3V3);
        ytPage->setVoltageMode(mode3V3);
    });

    connectConnectionState();

    // The class view reads the recorders and the link's latest values; nothing of it listens
    // until it is switched on.
    m_classSource = new ClassViewSource(m_session, ytPage->ytRecorder(), xyPage->xyRecorder(), bitPage->bitRecorder(),
                                        this);
    m_classSource->setAxes([this](ClassViewSource::Kind kind) -> std::optional<ClassViewSource::Axes> {
        const TDiagramm* chart = kind == ClassViewSource::Kind::Yt    ? ytPage->ytDiagram
                                 : kind == ClassViewSource::Kind::Xy  ? xyPage->xyDiagram
                                 : kind == ClassViewSource::Kind::Bit ? bitPage->ddDiagram
                                                                      : nullptr;
        if (!chart)
            return std::nullopt;
        return ClassViewSource::Axes{chart->Xmin(), chart->Xmax(), chart->Xdiv(), chart->Ymin(), chart->Ymax(),
                                     chart->Ydiv(), chart->CaptionX(), chart->CaptionY()};
    });
    // The page draws the curves in the colours the window draws them in.
    m_classSource->setCurveColors([] {
        return ClassViewSource::CurveColors{RecorderLineColor(RecorderChart::LineColor::Red).name(),
                                            RecorderLineColor(RecorderChart::LineColor::Highlight).name()};
    });
    m_classView = new ClassView(m_classSource, this);
    const auto showClass = [this] {
        Indicator->setClassDevices(m_classView && m_classView->isOn() ? m_classView->devices() : -1);
    };
    connect(m_classView, &ClassView::switched, this, showClass);
    connect(m_classView, &ClassView::devicesChanged, this, showClass);

    // Connected first, so that a tab shown during start-up (a program file on the command line)
    // switches the timers like a user's tab change.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
    FormCreate();

    // Centred on the screen at start, with the width FormCreate set.
    if (const QScreen* s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

TForm1::~TForm1()
{
    // The class view's window and the class view go first, while the indicator, the recorders and
    // the source they read are whole: the server stops and its connections end here.
    delete m_classWindow;
    m_classWindow = nullptr;
    delete m_classView;
    m_classView = nullptr;
    FormDestroy();
}

QTimer* TForm1::makeTimer(const char* name, int interval, bool running)
{
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    if (running)
        t->start();
    return t;
}

void TForm1::FormCreate()
{
    // 1. The three needle meters.
    ioPanel->CreateMeters();
    // 2.-4. The recorders' charts, timers, lists and sample stores.
    ytPage->Setup();
    xyPage->Setup();
    bitPage->Setup();
    // 5. The composer's lists at their first entries; 6. the initial program.
    programPage->SetUpComposerLists();
    programPage->SetInitialProgram();
    // 7. Version label.
    startPage->setVersionText(ComposeVersionLabel());
    // 8. A program file named on the command line; one that is no program file changes nothing.
    if (!m_arguments.isEmpty())
        programPage->OpenProgramFile(m_arguments.constFirst());
    // 9. Window width: the two input meters with a margin.
    setWindowWidth(ioPanel->NarrowWidth());
    // 10. Settings file, read once.
    ReadHardwareSettings();
}

void TForm1::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The device's outputs are left as they are.
    m_session.link().ClosePort();
    bitPage->ReleaseStore();
    xyPage->ReleaseStore();
    ytPage->ReleaseStore();
}

void TForm1::PageControl1Change()
{
    const int index = PageControl1->currentIndex();
    // Selected while the window is hidden, the page gets no show event yet; its controls are made now.
    if (PageControl1->currentWidget() == startPage)
        startPage->ensureBuilt();
    switchXyTimer();
    applyPolling();
    ioPanel->ToggleBoxSet();
    setProgramMenuVisible(index == kProgramTab && programPage->CheckBoxMenu->isChecked());
}

void TForm1::setProgramMenuVisible(bool visible)
{
    MenuItem2->menuAction()->setVisible(visible);
    if (!menuWidget()) {
        if (!visible)
            return;  // no menu bar yet: nothing to hide
        menuBar()->addMenu(MenuItem2);
    }
    menuBar()->setVisible(visible);  // an empty menu bar would still take its height
}

void TForm1::pressRecorderButton(ProgramHost::Recorder recorder)
{
    switch (recorder) {
    case ProgramHost::Recorder::YT: ytPage->ButtonYTClick(); break;
    case ProgramHost::Recorder::XY: xyPage->ButtonXYClick(); break;
    case ProgramHost::Recorder::Bit: bitPage->ButtonDDClick(); break;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    programPage->FormDropFiles(paths);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter right after start, with the focus still on the tab bar, connects as on the I/O tab itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && PageControl1->currentWidget() == ioPanel) {
        QCoreApplication::sendEvent(ioPanel, event);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::switchXyTimer()
{
    // Also after a click on the X-Y Start/Stop button: a recording started from another tab (by
    // a program's Schreibe statement) records without waiting for the next tab change.
    SetTimerEnabled(xytimer, xyPage->recording() || PageControl1->currentIndex() == kXyTab);
}

void TForm1::connectConnectionState()
{
    ConnectionState& state = m_session.connectionState();
    connect(ioPanel->NoHard, &QPushButton::clicked, &state, &ConnectionState::disconnectedByUser);
    // After the port list's refresh, which is connected before. A connected device whose port has
    // gone from the list is lost, whoever reads it or not, and reported as after a failed read.
    connect(TimerCOM, &QTimer::timeout, this, [this] {
        if (m_session.link().PortsScanned(ioPanel->ListBox2))
            ioPanel->NoHardClick();
    });
    connect(&state, &ConnectionState::changed, this, &TForm1::connectionStateChanged);
    connect(ytPage->recorder(), &Recorder::recordingEnded, this,
            [this] { SetStatusReason(ytPage->ytRecorder()->rateText()); });
    connect(bitPage->recorder(), &Recorder::recordingEnded, this,
            [this] { SetStatusReason(bitPage->bitRecorder()->rateText()); });
}

void TForm1::connectionStateChanged()
{
    // The lost device's port is back: select it, so that Enter or "Seriell verbinden" connects
    // it again (the indicator's tooltip says so). It never connects by itself.
    const ConnectionState& state = m_session.connectionState();
    if (!state.portBack()) {
        m_portBackSelected = false;
        return;
    }
    if (m_portBackSelected)
        return;
    m_portBackSelected = true;
    const QList<QListWidgetItem*> items = ioPanel->ListBoxCOM->findItems(state.portName(), Qt::MatchExactly);
    if (!items.isEmpty())
        ioPanel->ListBoxCOM->setCurrentItem(items.first());
}

void TForm1::SetStatus(const QString& text)
{
    StatusBar1->setStatus(text);
}

void TForm1::SetStatusReason(const QString& reason)
{
    StatusBar1->setReason(reason);
}

QString TForm1::StatusText() const
{
    return StatusBar1->text();
}

void TForm1::setWindowWidth(int width)
{
    resize(width, height());
}

PollingSituation TForm1::pollingSituation() const
{
    PollingSituation s;
    s.ioTabShown = PageControl1->currentIndex() == kIoTab;
    s.measurementsStopped = ioPanel->measurementsStopped();
    s.projectorOpen = projectorOpen();
    s.recordingOrProgram = ytPage->recorder()->recording() || bitPage->recorder()->recording()
                           || xyPage->recording() || programPage->isRunning();
    // The X-Y cursor reads A and B on its tab.
    s.cursorIntervalMs = PageControl1->currentIndex() == kXyTab && xytimer->isActive() ? xytimer->interval() : 0;
    return s;
}

void TForm1::applyPolling()
{
    const int polled = PolledValues(pollingSituation());
    ioPanel->setReadsAnalog(polled == 0 || (polled & PollA));
    SetTimerEnabled(Timer2, polled != 0);
}

void TForm1::updatePolling()
{
    // Without the view the window's own rule holds, which only a tab change or "Messungen Stop" applies.
    if (m_projector)
        applyPolling();
}

bool TForm1::projectorOpen() const
{
    return m_projector && m_projector->isOpen();
}

void TForm1::showClassViewWindow()
{
    if (!m_classWindow)
        m_classWindow = new ClassViewWindow(m_classView, this);
    m_classWindow->show();
    m_classWindow->raise();
    m_classWindow->activateWindow();
}

void TForm1::toggleProjectorView()
{
    if (projectorOpen()) {
        m_projector->close();
        return;
    }
    if (!m_projector) {
        m_projector = new ProjectorView(m_session, this);
        // Q shows the class view's address as a large QR code while the view is on.
        m_projector->setQrText([this] {
            const QStringList addresses = m_classView ? m_classView->addresses() : QStringList();
            return addresses.isEmpty() ? QString() : addresses.constFirst();
        });
        connect(m_projector, &ProjectorView::closed, this, [this] {
            updatePolling();
            activateWindow();
            raise();
        });
    }
    m_projector->open(screen());
    updatePolling();
}
