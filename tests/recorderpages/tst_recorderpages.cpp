#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include "bitpage.h"
#include "interfacelink.h"
#include "lbrovant1.h"
#include "iopanel.h"
#include "measurementexport.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// What a user sees of a page's widgets: names, places, visibility, texts, choices and values.
QStringList described(const RecorderPage* page)
{
    QStringList out;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        QString d = QString("%1 %2 %3,%4 %5x%6 %7").arg(w->metaObject()->className(), w->objectName())
                        .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height()).arg(w->isVisibleTo(page));
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            d += " " + items(c).join('|') + " @" + QString::number(c->currentIndex());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            d += " " + b->text() + (b->isChecked() ? " checked" : "") + (b->isEnabled() ? "" : " disabled");
        if (const auto* l = qobject_cast<const QLabel*>(w))
            d += " " + l->text();
        if (const auto* p = qobject_cast<const QProgressBar*>(w))
            d += QString(" %1..%2 =%3").arg(p->minimum()).arg(p->maximum()).arg(p->value());
        out << d;
    }
    return out;
}

// The page's start-up set-up, a click of its Start/Stop button as a program's Schreibe statement
// makes it, a timer tick and the voltage mode, for any of the three pages.
void setUp(RecorderPage* page)
{
    if (auto* yt = qobject_cast<YtPage*>(page))
        yt->Setup();
    else if (auto* xy = qobject_cast<XyPage*>(page))
        xy->Setup();
    else
        qobject_cast<BitPage*>(page)->Setup();
}

void press(RecorderPage* page)
{
    if (auto* yt = qobject_cast<YtPage*>(page))
        yt->ButtonYTClick();
    else if (auto* xy = qobject_cast<XyPage*>(page))
        xy->ButtonXYClick();
    else
        qobject_cast<BitPage*>(page)->ButtonDDClick();
}

void tick(RecorderPage* page)
{
    if (auto* yt = qobject_cast<YtPage*>(page))
        yt->YTtimerTimer();
    else if (auto* xy = qobject_cast<XyPage*>(page))
        xy->xytimerTimer();
    else
        qobject_cast<BitPage*>(page)->DDTimerTimer();
}

void setVoltageMode(RecorderPage* page, bool mode3V3)
{
    if (auto* yt = qobject_cast<YtPage*>(page))
        yt->setVoltageMode(mode3V3);
    else if (auto* xy = qobject_cast<XyPage*>(page))
        xy->setVoltageMode(mode3V3);
}
}  // namespace

class TstRecorderPages;

// The three pages with their timers, set up as at start and built as when their tabs are shown.
struct Pages {
    explicit Pages(TstRecorderPages* test);
    QTimer yt, xy, dd;
    YtPage ytPage;
    XyPage xyPage;
    BitPage bitPage;
};

class TstRecorderPages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsAtStart();
    void userExportCopiesTextAndHtml();
    void ctrlOnExportCopiesThePicture();
    void rightShiftSwapsTableAndChart();
    void autoSaveIgnoresHeldKeys();
    void ctrlOnStartStopChoosesFolderOnly();
    void xyRepaintLeavesNoStrayCursor();
    void xyStartWithStillInputsStoresNothing();
    void rightShiftToldApartByNativeKey_data();
    void rightShiftToldApartByNativeKey();
    void windowWiresRecorders();
    void firstShowOfTabBuildsPage();
    void lateBuiltPageEqualsEarly_data();
    void lateBuiltPageEqualsEarly();
    void rateStaysBesideTheChartUntilTheNextRecording();
    void finishedRecordingKeepsItsAxesAfterTheSwitch();

public:
    RecorderPage::Frame frame(QTimer* timer);
    Session& session() { return *m_session; }

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation on the 5-V scale
    QStringList m_status;
    bool m_ctrl = false;
    bool m_rightShift = false;
    int m_folderDialogs = 0;
};

Pages::Pages(TstRecorderPages* test)
    : ytPage(test->session(), test->frame(&yt)),
      xyPage(test->session(), test->frame(&xy)),
      bitPage(test->session(), test->frame(&dd))
{
    ytPage.Setup();
    xyPage.Setup();
    bitPage.Setup();
    ytPage.ensureBuilt();
    xyPage.ensureBuilt();
    bitPage.ensureBuilt();
}

RecorderPage::Frame TstRecorderPages::frame(QTimer* timer)
{
    RecorderPage::Frame f;
    f.timer = timer;
    f.setStatus = [this](const QString& s) { m_status << s; };
    f.noHardClick = [] {};
    f.ctrlHeld = [this] { return m_ctrl; };
    f.rightShiftHeld = [this] { return m_rightShift; };
    f.chooseSaveFolder = [this](QWidget*) { ++m_folderDialogs; };
    return f;
}

void TstRecorderPages::init()
{
    g_tick = 50000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
    m_session = std::make_unique<Session>();
    m_status.clear();
    m_ctrl = m_rightShift = false;
    m_folderDialogs = 0;
    QGuiApplication::clipboard()->clear();
}

void TstRecorderPages::cleanup()
{
    SetTickSource(nullptr);
    SetSaveFolder(QString());
    m_session.reset();
}

void TstRecorderPages::controlsAtStart()
{
    Pages pages(this);
    auto& [yt, xy, dd, ytPage, xyPage, bitPage] = pages;

    const QStringList spans = items(ytPage.Timeyt);
    QCOMPARE(spans.size(), 23);
    QCOMPARE(spans.first(), QString("   1 Sekunde"));
    QCOMPARE(spans.at(3), QString(" 10 Sekunden"));
    QCOMPARE(spans.last(), QString(" 24 Stunden"));
    QCOMPARE(items(bitPage.ddtime), spans);
    QCOMPARE(ytPage.Timeyt->currentIndex(), 3);
    QCOMPARE(bitPage.ddtime->currentIndex(), 3);
    QCOMPARE(items(ytPage.ytchannel), QStringList({"A-Eingang", "B-Eingang", "A und B-Eingang", "(A-B)-Eingang",
                                                   "(B-A)-Eingang", "(A+B)-Eingang", "(A*B)-Eingang"}));
    QCOMPARE(ytPage.ytchannel->currentIndex(), 0);
    QCOMPARE(items(xyPage.ComboBoxXYX), QStringList({"A-Eingang", "B-Eingang", "(A-B)-Eingang", "(B-A)-Eingang",
                                                     "(A+B)-Eingang"}));
    QCOMPARE(xyPage.ComboBoxXYX->currentIndex(), 0);
    QCOMPARE(xyPage.ComboBoxXYY->currentIndex(), 1);
    QCOMPARE(items(xyPage.xytime), QStringList({"Sehr Schnell", "Schnell", "Mittel", "Langsam", "Sehr Langsam"}));
    QCOMPARE(xyPage.xytime->currentIndex(), 2);
    QCOMPARE(xyPage.xytime->toolTip(), QString("Messfolge"));
    QCOMPARE(xy.interval(), 1000);
    QCOMPARE(xyPage.xybar->maximum(), 0);  // animated while idle
    QCOMPARE(ytPage.ytdauer->text(), QString("&Dauer"));
    QVERIFY(!ytPage.ytdauer->isChecked());
    QCOMPARE(bitPage.bitdauer->text(), QString("&Dauer"));
    QCOMPARE(ytPage.LabelYTA->x(), 488);
    QCOMPARE(ytPage.LabelYTC->x(), 624);

    RecorderPage* all[] = {&ytPage, &xyPage, &bitPage};
    const char* prefixes[] = {"yt", "xy", "dd"};
    for (int i = 0; i < 3; ++i) {
        RecorderPage* p = all[i];
        const QString prefix = QLatin1String(prefixes[i]);
        QCOMPARE(p->startButton()->text(), QString("&Start"));
        QCOMPARE(p->startButton()->objectName(), "Button" + prefix.toUpper());
        QCOMPARE(p->exportButton()->toolTip(), QString("Kopieren als Text\r\n+Strg Kopieren als Bild"));
        QCOMPARE(p->menu()->objectName(), prefix + "menu");
        QCOMPARE(p->textAction()->text(), QString("Kopieren als Text"));
        QCOMPARE(p->pictureAction()->text(), QString("Kopieren als Bild"));
        QCOMPARE(p->chart()->PopUpMenu(), p->menu());
        QVERIFY(p->grid()->isHidden());
        QCOMPARE(p->grid()->objectName(), prefix + "grid");
    }
    QCOMPARE(ytPage.ytDiagram->CaptionX(), QString("s"));
    QCOMPARE(ytPage.ytDiagram->CaptionY(), QString("V"));
    QCOMPARE(ytPage.ytDiagram->Xmax(), 10.0);
    QCOMPARE(xyPage.xyDiagram->Xmax(), 5.0);
    QCOMPARE(xyPage.xyDiagram->CaptionX(), QString("V"));
    QCOMPARE(bitPage.ddDiagram->Ymax(), 8.0);
    QCOMPARE(bitPage.ddDiagram->Ydiv(), 1.0);
    QCOMPARE(bitPage.ddDiagram->CaptionY(), QString("Bit"));

    // List changes set the axes.
    ytPage.Timeyt->setCurrentIndex(5);
    QCOMPARE(ytPage.ytDiagram->Xmax(), 30.0);
    QCOMPARE(ytPage.ytDiagram->Xdiv(), 2.0);
    ytPage.ytchannel->setCurrentIndex(3);
    QCOMPARE(ytPage.ytDiagram->Ymin(), -5.0);
    xyPage.ComboBoxXYX->setCurrentIndex(4);
    QCOMPARE(xyPage.xyDiagram->Xmax(), 10.0);
    xyPage.xytime->setCurrentIndex(4);
    QCOMPARE(xy.interval(), 60000);
    bitPage.ddtime->setCurrentIndex(22);
    QCOMPARE(bitPage.ddDiagram->Xmax(), 86400.0);
}

void TstRecorderPages::userExportCopiesTextAndHtml()
{
    QTimer timer;
    BitPage page(*m_session, frame(&timer));
    page.Setup();
    page.KopierenalsText2Click();  // no samples: nothing at all
    QVERIFY(m_status.isEmpty());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

    page.ButtonDDClick();
    g_tick += 20;
    page.DDTimerTimer();
    page.ButtonDDClick();
    page.KopierenalsText2Click();
    const QString expected = page.bitRecorder()->exportText();
    QCOMPARE(expected.count("\r\n"), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime->hasHtml());
    QCOMPARE(mime->html().count("<tr>"), 2);
    QVERIFY(mime->html().contains("<td>0,02</td>"));
    QCOMPARE(m_status.last(), QString(" Messdaten in der Zwischenablage"));
    QCOMPARE(page.grid()->rowCount(), 2);
    QCOMPARE(page.grid()->item(1, 0)->text(), QString("0,02"));
}

void TstRecorderPages::ctrlOnExportCopiesThePicture()
{
    QTimer timer;
    YtPage page(*m_session, frame(&timer));
    page.resize(420, 380);
    page.Setup();
    page.ButtonYTClick();
    for (int i = 0; i < 5; ++i) {
        g_tick += 20;
        page.YTtimerTimer();
    }
    m_status.clear();
    m_ctrl = true;
    page.KopierenalsText1Click();
    QVERIFY(m_status.isEmpty());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    const QImage copied = QGuiApplication::clipboard()->image();
    QVERIFY(!copied.isNull());
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), page.ytDiagram->picture().convertToFormat(QImage::Format_RGB32));

    // The pop-up's picture item does the same without Ctrl.
    m_ctrl = false;
    QGuiApplication::clipboard()->clear();
    page.pictureAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), page.ytDiagram->size());
}

void TstRecorderPages::rightShiftSwapsTableAndChart()
{
    QTimer timer;
    XyPage page(*m_session, frame(&timer));
    page.Setup();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    m_session->link().ReadAnalog(1);
    page.ButtonXYClick();
    g_tick += 5000;  // a changed simulated reading
    page.xytimerTimer();
    QCOMPARE(page.xyRecorder()->count(), 2);
    m_rightShift = true;
    page.textAction()->trigger();
    QVERIFY(page.grid()->isVisible());
    QVERIFY(page.chart()->isHidden());
    QCOMPARE(page.grid()->rowCount(), 2);
    QCOMPARE(page.grid()->columnCount(), 2);
    page.Label51Click();
    QVERIFY(page.grid()->isHidden());
    QVERIFY(page.chart()->isVisible());
}

// Auto-saves come from timers: a held Ctrl or right Shift must neither copy a picture (and
// overwrite the user's clipboard) nor skip the save nor swap the table.
void TstRecorderPages::autoSaveIgnoresHeldKeys()
{
    QTemporaryDir dir;
    SetSaveFolder(dir.path());
    QTimer timer;
    YtPage page(*m_session, frame(&timer));
    page.Setup();
    page.ensureBuilt();
    page.Timeyt->setCurrentIndex(12);  // 30 minutes: saves after every sample
    page.ButtonYTClick();
    QGuiApplication::clipboard()->setText("the user's clipboard");
    m_ctrl = m_rightShift = true;
    for (int i = 0; i < 3; ++i) {
        g_tick += 1200;
        page.YTtimerTimer();
    }
    QFile file(dir.filePath("TY.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), page.ytRecorder()->exportText());
    QCOMPARE(page.ytRecorder()->count(), 4);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("the user's clipboard"));
    QVERIFY(page.grid()->isHidden());
    QVERIFY(!page.chart()->isHidden());
}

void TstRecorderPages::ctrlOnStartStopChoosesFolderOnly()
{
    Pages pages(this);
    auto& [yt, xy, dd, ytPage, xyPage, bitPage] = pages;
    m_ctrl = true;
    ytPage.ButtonYTClick();
    QTest::mouseClick(xyPage.startButton(), Qt::LeftButton);
    bitPage.ButtonDDClick();
    QCOMPARE(m_folderDialogs, 3);
    QCOMPARE(ytPage.startButton()->text(), QString("&Start"));
    QCOMPARE(xyPage.startButton()->text(), QString("&Start"));
    QCOMPARE(bitPage.startButton()->text(), QString("&Start"));
    QVERIFY(!yt.isActive() && !dd.isActive());
    QVERIFY(m_status.isEmpty());

    m_ctrl = false;
    QTest::mouseClick(xyPage.startButton(), Qt::LeftButton);
    QCOMPARE(xyPage.startButton()->text(), QString("&Stop"));
    QCOMPARE(xyPage.xybar->maximum(), 8192);
    QCOMPARE(m_status.last(), QString(" Verbleibende XY-Messpunkte: 8192"));  // no cursor yet: the first reading counts as changed
    ytPage.ButtonYTClick();
    QCOMPARE(ytPage.startButton()->text(), QString("&Stop"));
    QCOMPARE(m_status.last(), QString(" TY-Schreiber gestartet"));
}

// The cursor is drawn in XOR; a repaint wipes it, so the next tick must not XOR it back at its
// old place. Erasing the current cursor must then give exactly a fresh paint.
void TstRecorderPages::xyRepaintLeavesNoStrayCursor()
{
    QTimer timer;
    XyPage page(*m_session, frame(&timer));
    page.resize(420, 400);
    page.Setup();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.ComboBoxXYX->setCurrentIndex(2);  // (A-B): -5..5 V
    QCoreApplication::processEvents();
    page.ButtonXYClick();
    for (int i = 0; i < 6; ++i) {
        g_tick += 3000;
        page.xytimerTimer();
    }
    TDiagramm* chart = page.xyDiagram;
    chart->Paint();  // what a paint event does: background, axes, stored points
    for (int i = 0; i < 2; ++i) {
        g_tick += 3000;
        page.xytimerTimer();
    }
    const int32_t a = InterfaceLink::SimulatedAnalog(1, g_tick, 1.0);
    const int32_t b = InterfaceLink::SimulatedAnalog(2, g_tick, 1.0);
    chart->Canvas().Pen.Mode = TDiagramm::pmXor;
    chart->DrawMarker((a - b) / 51.0, b / 51.0);  // erases the current cursor
    chart->Canvas().Pen.Mode = TDiagramm::pmCopy;
    const QImage afterTicks = chart->picture();
    chart->Paint();
    QCOMPARE(afterTicks, chart->picture());
}

// The tab is shown and the inputs stand still (the simulation's clock does not move). A start
// repaints the chart and the bar; neither is a movement of the inputs.
void TstRecorderPages::xyStartWithStillInputsStoresNothing()
{
    QTimer timer;
    XyPage page(*m_session, frame(&timer));
    page.resize(420, 400);
    page.Setup();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.xytimerTimer();  // the cursor follows the inputs while the tab is shown
    QCoreApplication::processEvents();
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QCOMPARE(page.startButton()->text(), QString("&Stop"));
    QCoreApplication::processEvents();  // the repaints the start asked for
    page.xytimerTimer();
    QCOMPARE(page.xyRecorder()->count(), 0);
    QCOMPARE(page.xybar->value(), 0);
    QCOMPARE(m_status.last(), QString(" Verbleibende XY-Messpunkte: 0"));

    g_tick += 3000;  // the inputs move
    page.xytimerTimer();
    QCOMPARE(page.xyRecorder()->count(), 1);
    QCOMPARE(page.xybar->value(), 8192);
    QCOMPARE(m_status.last(), QString(" Verbleibende XY-Messpunkte: 8192"));
    const QString x = page.LabelX->text();
    QVERIFY2(x.contains(',') && !x.contains('.'), qPrintable(x));  // the decimal comma, as in the exports
}

void TstRecorderPages::rightShiftToldApartByNativeKey_data()
{
    QTest::addColumn<quint32>("nativeKey");
    QTest::addColumn<bool>("right");
    QTest::newRow("Shift_R") << quint32(0xFFE2) << true;
    QTest::newRow("Shift_L") << quint32(0xFFE1) << false;
}

void TstRecorderPages::rightShiftToldApartByNativeKey()
{
    QFETCH(quint32, nativeKey);
    QFETCH(bool, right);
    RightShiftKey::install();
    QWidget w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 0, nativeKey, 0);
    QCoreApplication::sendEvent(&w, &press);
    QCOMPARE(RightShiftKey::held(), right);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 0, nativeKey, 0);
    QCoreApplication::sendEvent(&w, &release);
    QVERIFY(!RightShiftKey::held());
}

void TstRecorderPages::windowWiresRecorders()
{
    TForm1 w(*m_session);
    QCOMPARE(w.TabSheet3, static_cast<QWidget*>(w.ytPage));
    // The pages are built when first needed, not at start; the recorders are set up at start.
    QVERIFY(!w.ytPage->isBuilt() && !w.xyPage->isBuilt() && !w.bitPage->isBuilt());
    QVERIFY(!w.ytPage->ytRecorder()->samples().empty());
    QCOMPARE(w.xytimer->interval(), 1000);
    QVERIFY(!w.xytimer->isActive());

    // The voltage mode rescales the Y-t and X-Y charts, also when chosen before they exist.
    w.ioPanel->CheckBox2->setChecked(true);
    for (RecorderPage* page : std::initializer_list<RecorderPage*>{w.ytPage, w.xyPage, w.bitPage})
        page->ensureBuilt();
    QVERIFY(w.ytPage->ytDiagram && w.xyPage->xyDiagram && w.bitPage->ddDiagram);
    QCOMPARE(w.ytPage->ytDiagram->Ymax(), 3.5);
    QCOMPARE(w.ytPage->ytDiagram->Ydiv(), 0.5);
    QCOMPARE(w.xyPage->xyDiagram->Xmax(), 3.5);
    QCOMPARE(w.xyPage->xyDiagram->Xdiv(), 0.5);
    w.ioPanel->CheckBox2->setChecked(false);
    QCOMPARE(w.xyPage->xyDiagram->Ymax(), 5.0);
    QCOMPARE(w.ytPage->ytDiagram->Ydiv(), 0.0);

    // xytimer: on the X-Y tab, or while an X-Y recording runs (also one started from elsewhere).
    w.PageControl1->setCurrentIndex(3);
    QVERIFY(w.xytimer->isActive());
    w.PageControl1->setCurrentIndex(5);
    QVERIFY(!w.xytimer->isActive());
    w.xyPage->ButtonXYClick();
    QVERIFY(w.xytimer->isActive());
    w.PageControl1->setCurrentIndex(4);
    QVERIFY(w.xytimer->isActive());
    w.xyPage->ButtonXYClick();
    QVERIFY(!w.xytimer->isActive());

    // The Y-t timer drives the Y-t page, on any tab; the status line shows its texts.
    w.ytPage->ButtonYTClick();
    QVERIFY(w.YTtimer->isActive());
    QCOMPARE(w.StatusText(), QString(" TY-Schreiber gestartet"));
    QCOMPARE(w.YTtimer->interval(), 20);
    QTRY_VERIFY(w.ytPage->ytRecorder()->count() >= 3);
}

// The window opens without the recorder pages' controls; the first switch to a recorder tab shows
// them all at once, and the window asks for the same room before and after.
void TstRecorderPages::firstShowOfTabBuildsPage()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize minimum = w.minimumSizeHint();
    const QSize size = w.size();
    QVERIFY(!w.ytPage->isBuilt() && !w.xyPage->isBuilt() && !w.bitPage->isBuilt());

    w.PageControl1->setCurrentIndex(2);
    QVERIFY(w.ytPage->isBuilt());
    QVERIFY(!w.xyPage->isBuilt() && !w.bitPage->isBuilt());
    QCoreApplication::processEvents();
    for (QWidget* c : std::initializer_list<QWidget*>{w.ytPage->startButton(), w.ytPage->Timeyt,
                                                      w.ytPage->ytchannel, w.ytPage->ytdauer, w.ytPage->chart()})
        QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
    QVERIFY(w.ytPage->grid()->isHidden());
    QVERIFY(w.ytPage->chart()->width() > 300 && w.ytPage->chart()->height() > 200);

    w.PageControl1->setCurrentIndex(3);
    QVERIFY(w.xyPage->xybar->isVisible());
    w.PageControl1->setCurrentIndex(4);
    QVERIFY(w.bitPage->ddtime->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(w.minimumSizeHint(), minimum);
    QCOMPARE(w.size(), size);
}

void TstRecorderPages::lateBuiltPageEqualsEarly_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::newRow("TY-Schreiber") << "yt";
    QTest::newRow("XY-Schreiber") << "xy";
    QTest::newRow("Bit-Schreiber") << "dd";
}

// One page built at once (as the window built them at start), one left unbuilt; the 3.3-V mode is
// chosen and a recording is started by a program's click and runs while the page was never shown.
// Shown afterwards, both show the same chart and the same bar; unbuilt, the page asks the window
// for the same room as a built one.
void TstRecorderPages::lateBuiltPageEqualsEarly()
{
    QFETCH(QString, recorder);
    QTimer timers[2];
    std::unique_ptr<RecorderPage> pages[2];
    for (int i = 0; i < 2; ++i) {
        if (recorder == "yt")
            pages[i] = std::make_unique<YtPage>(*m_session, frame(&timers[i]));
        else if (recorder == "xy")
            pages[i] = std::make_unique<XyPage>(*m_session, frame(&timers[i]));
        else
            pages[i] = std::make_unique<BitPage>(*m_session, frame(&timers[i]));
        pages[i]->resize(460, 400);
        setUp(pages[i].get());
    }
    RecorderPage* early = pages[0].get();
    RecorderPage* late = pages[1].get();
    early->ensureBuilt();
    QVERIFY(!late->isBuilt());
    QVERIFY(!late->startButton() && !late->chart());
    QCOMPARE(late->minimumSizeHint(), early->minimumSizeHint());
    QCOMPARE(late->sizeHint(), early->sizeHint());

    QStringList statuses[2];
    for (int i = 0; i < 2; ++i) {
        m_status.clear();
        g_tick = 50000;
        setVoltageMode(pages[i].get(), true);
        press(pages[i].get());
        timers[i].stop();  // the test ticks itself
        for (int n = 0; n < 40; ++n) {
            g_tick += recorder == "xy" ? 1500 : 100;
            tick(pages[i].get());
        }
        press(pages[i].get());
        statuses[i] = m_status;
    }
    QVERIFY(late->isBuilt());
    QCOMPARE(statuses[1], statuses[0]);
    QVERIFY(late->recorder()->count() > 10);
    QCOMPARE(late->recorder()->exportText(), early->recorder()->exportText());

    for (RecorderPage* page : {early, late}) {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    QCoreApplication::processEvents();
    QCOMPARE(described(late), described(early));
    QVERIFY(late->chart()->isVisible());
    QCOMPARE(late->chart()->picture(), early->chart()->picture());
}

// The rate text stays in the chart's corner, below the plot, whatever the status line shows
// meanwhile; the next recording takes it away.
void TstRecorderPages::rateStaysBesideTheChartUntilTheNextRecording()
{
    Pages pages(this);
    YtPage& page = pages.ytPage;
    page.resize(430, 420);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel* rate = page.rateLabel();
    QVERIFY(rate);
    QVERIFY(!rate->isVisible());

    page.Timeyt->setCurrentIndex(0);  // 1 s
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    while (page.ytRecorder()->recording()) {
        g_tick += 20;
        page.YTtimerTimer();
    }
    QVERIFY(rate->isVisible());
    QCOMPARE(rate->text(), page.ytRecorder()->rateText());
    QVERIFY(rate->text().contains(QStringLiteral("größte Lücke 20 ms")));
    QVERIFY(rate->geometry().top() > page.chart()->plotRect().bottom());
    QVERIFY(page.chart()->rect().contains(rate->geometry()));

    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    QCOMPARE(m_status.last(), QString(" Messdaten in der Zwischenablage"));
    QVERIFY(rate->isVisible());
    page.chart()->resize(page.chart()->width(), page.chart()->height() + 40);
    QVERIFY(rate->geometry().top() > page.chart()->plotRect().bottom());

    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QVERIFY(page.ytRecorder()->recording());
    QVERIFY(!rate->isVisible());
}

// After the voltage switch a finished recording keeps the axes of the scale it was recorded
// with, as its curve, readout and export do; the next recording takes the new scale's axes.
void TstRecorderPages::finishedRecordingKeepsItsAxesAfterTheSwitch()
{
    Pages pages(this);
    YtPage& yt = pages.ytPage;
    XyPage& xy = pages.xyPage;
    yt.Timeyt->setCurrentIndex(0);  // 1 s
    yt.ButtonYTClick();
    pages.yt.stop();  // the test ticks itself
    while (yt.ytRecorder()->recording()) {
        g_tick += 20;
        yt.YTtimerTimer();
    }
    xy.ButtonXYClick();
    pages.xy.stop();
    for (int i = 0; i < 5; ++i) {
        g_tick += 100;
        xy.xytimerTimer();
    }
    xy.ButtonXYClick();
    QVERIFY(yt.ytRecorder()->count() > 0);
    QVERIFY(xy.xyRecorder()->count() > 1);
    const QString ytExport = yt.ytRecorder()->exportText(), xyExport = xy.xyRecorder()->exportText();

    m_session->voltageScale().setLowVoltage(true);
    yt.setVoltageMode(true);
    xy.setVoltageMode(true);
    QCOMPARE(yt.ytDiagram->Ymax(), 5.0);
    QCOMPARE(yt.ytDiagram->Ydiv(), 0.0);
    QCOMPARE(xy.xyDiagram->Xmax(), 5.0);
    QCOMPARE(xy.xyDiagram->Ymax(), 5.0);
    QCOMPARE(yt.ytRecorder()->exportText(), ytExport);
    QCOMPARE(xy.xyRecorder()->exportText(), xyExport);
    // Another channel: the axis of the recording's scale, 255 counts = 5 V.
    yt.ytchannel->setCurrentIndex(ChAplusB);
    QCOMPARE(yt.ytDiagram->Ymax(), 10.0);
    yt.ytchannel->setCurrentIndex(ChA);
    QCOMPARE(yt.ytDiagram->Ymax(), 5.0);

    // The next recordings are on the 3.3-V scale, and so are their axes.
    yt.ButtonYTClick();
    QCOMPARE(yt.ytDiagram->Ymax(), 3.5);
    QCOMPARE(yt.ytDiagram->Ydiv(), 0.5);
    yt.ButtonYTClick();
    xy.ButtonXYClick();
    QCOMPARE(xy.xyDiagram->Xmax(), 3.5);
    QCOMPARE(xy.xyDiagram->Ymax(), 3.5);
    xy.ButtonXYClick();
}

QTEST_MAIN(TstRecorderPages)
#include "tst_recorderpages.moc"
