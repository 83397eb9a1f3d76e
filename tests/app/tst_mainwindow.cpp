#include <QAction>
#include <QColorSpace>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <QTabBar>
#include "amm.h"
#include "contrast.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "lbrovant1.h"
#include "scriptedport.h"
#include "session.h"
#include "startpage.h"
#include "statusline.h"
#include "version.h"
#include "windowicon.h"

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup() { m_session.reset(); }
    void frameAtStart();
    void timersAtStart_data();
    void timersAtStart();
    void pollingRunsOnlyOnIoTab();
    void versionLabel();
    void windowIconIsThePicture();
    void extendedViewShortcut();
    void closingTheWindowClosesThePort();
    void settingsFileReadAtStart();
    void centredOnTheScreen();
    void statusTextShownVerbatim();
    void ctrlConnectShowsParametersVerbatim();
    void returningToTheIoTabKeepsOutputs();
    void longStatusTextElidedWithWholeTextAsTooltip();
    void enterConnectsRightAfterStart_data();
    void enterConnectsRightAfterStart();
    void activeTabStandsOutAndAllCaptionsFit();
    void listsAndLabelsShowTheirWholeText();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

void TstMainWindow::frameAtStart()
{
    TForm1 w(*m_session);
    QCOMPARE(w.windowTitle(), QString(" Brovant Ferrow"));
    const QStringList expected{"&Brovant", "&Ein-/Ausgänge", "T&Y-Schreiber",
                               "&XY-Schreiber", "&Bit-Schreiber", "&Programm"};
    QCOMPARE(w.PageControl1->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(w.PageControl1->tabText(i), expected[i]);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QCOMPARE(w.StatusText(), QString(" Version für simuliertes Talvex: Arduino, Pi Pico RP2040, DigiSpark"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), 441);  // both input meters with a margin, at 96 DPI
    QCOMPARE(w.ioPanel->Anal1->parentWidget(), w.ioPanel->Panel1);
}

void TstMainWindow::timersAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("running");
    QTest::newRow("TimerCOM") << "TimerCOM" << 1000 << true;
    QTest::newRow("Timer2") << "Timer2" << 50 << true;
    QTest::newRow("YTtimer") << "YTtimer" << 50 << false;
    QTest::newRow("xytimer") << "xytimer" << 1000 << false;
    QTest::newRow("DDTimer") << "DDTimer" << 1000 << false;
    QTest::newRow("TimerRun") << "TimerRun" << 200 << false;
    QTest::newRow("TimerScroll") << "TimerScroll" << 100 << false;
}

void TstMainWindow::timersAtStart()
{
    QFETCH(QString, name);
    QFETCH(int, interval);
    QFETCH(bool, running);
    TForm1 w(*m_session);
    auto* t = w.findChild<QTimer*>(name);
    QVERIFY(t);
    QCOMPARE(t->interval(), interval);
    QCOMPARE(t->isActive(), running);
}

void TstMainWindow::pollingRunsOnlyOnIoTab()
{
    TForm1 w(*m_session);
    w.PageControl1->setCurrentIndex(2);
    QVERIFY(!w.Timer2->isActive());
    w.PageControl1->setCurrentIndex(3);
    QVERIFY(w.xytimer->isActive());  // the X-Y tab runs its cursor timer
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(w.Timer2->isActive());
    QVERIFY(!w.xytimer->isActive());
    w.ioPanel->CheckBoxAUTO->setChecked(true);
    QVERIFY(!w.Timer2->isActive());
    w.PageControl1->setCurrentIndex(0);
    w.PageControl1->setCurrentIndex(1);
    QVERIFY(!w.Timer2->isActive());  // "Messungen Stop" keeps it off
    w.ioPanel->CheckBoxAUTO->setChecked(false);
    QVERIFY(w.Timer2->isActive());
    // The polling timer really drives the meters.
    m_session->link().SetSimulationFactor(10.0);
    QSignalSpy ticks(w.Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait(500));
    QCOMPARE(w.ioPanel->LabelIN->text(), QString::number(m_session->link().LastInputs()));
}

void TstMainWindow::versionLabel()
{
    const QString v = ComposeVersionLabel();
    QVERIFY(v.startsWith("Version 1.8 (beta) - Multiplattform - "));
    const int cr = v.indexOf(QChar(13));
    QVERIFY(cr > 0);
    QVERIFY(v.mid(cr + 1).startsWith("2022/08/19 - Qt " QT_VERSION_STR));
    QVERIFY(v.contains(QRegularExpression(" / (GCC|Clang) \\d+\\.\\d+\\.\\d+ - OS ")));
    QVERIFY(v.endsWith(" - OS " + QSysInfo::buildCpuArchitecture() + "-Linux"));
    TForm1 w(*m_session);
    QCOMPARE(w.startPage->versionText(), v);
    w.startPage->ensureBuilt();
    QVERIFY(w.startPage->LabelVersion->text().contains('\n'));  // shown as a line break
}

void TstMainWindow::windowIconIsThePicture()
{
    // The compiled-in pixels are the picture's, pixel for pixel, transparency included.
    QImage picture = QImage(BROVANT_ICON_PNG).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    picture.setColorSpace(QColorSpace());  // the file's colour space tag is not part of the icon
    QCOMPARE(WindowIconImage(), picture);
}

void TstMainWindow::extendedViewShortcut()
{
    TForm1 w(*m_session);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.width(), 441);
    // Acts window-wide, also while another tab is in front.
    w.PageControl1->setCurrentIndex(0);
    QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.width(), 441);
    QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.width(), 684);
    QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.width(), 441);
}

void TstMainWindow::closingTheWindowClosesThePort()
{
    auto dev = std::make_shared<ScriptedDevice>();
    ScriptedOpener opener(dev);
    {
        TForm1 w(*m_session);
        QVERIFY(m_session->link().OpenPort("ttyFAKE", 9600, 8, 1));
        QVERIFY(dev->open);
    }
    QVERIFY(!dev->open);
    QVERIFY(!m_session->link().IsPortOpen());
}

void TstMainWindow::settingsFileReadAtStart()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("brovant.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Hard]\naout=65\n");
    f.close();
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        TForm1 w(*m_session);
        QCOMPARE(int(HardwareSettings().aout), 65);
    }
    QDir::setCurrent(old);
    HardwareSettings() = HardwareSettingsData();
}

void TstMainWindow::centredOnTheScreen()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    const QPoint windowCentre = w.frameGeometry().center();
    QVERIFY2((windowCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QString("window centre %1,%2, screen centre %3,%4")
                            .arg(windowCentre.x()).arg(windowCentre.y()).arg(screenCentre.x()).arg(screenCentre.y())));
}

void TstMainWindow::statusTextShownVerbatim()
{
    // A status text carries port names and program output; markup in them is shown as text.
    TForm1 w(*m_session);
    const QString text = " Hardware an /tmp/<b>x</b> nicht erkannt, nur Simulationswerte.";
    w.SetStatus(text);
    QCOMPARE(w.StatusText(), text);
    QLabel plain(text), rich(text);
    plain.setFont(w.StatusBar1->font());
    rich.setFont(w.StatusBar1->font());
    plain.setTextFormat(Qt::PlainText);
    rich.setTextFormat(Qt::RichText);
    QVERIFY(plain.sizeHint() != rich.sizeHint());  // the two renderings can be told apart
    QCOMPARE(w.StatusBar1->sizeHint(), plain.sizeHint());
}

void TstMainWindow::ctrlConnectShowsParametersVerbatim()
{
    // Ctrl held on "Seriell verbinden": a message box names the port and 19200,8,N,2 first.
    auto dev = std::make_shared<ScriptedDevice>();
    dev->refuseOpen = true;
    ScriptedOpener opener(dev);
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString port = "COM<i>7</i>";
    w.ioPanel->ListBoxCOM->addItem(port);
    w.ioPanel->ListBoxCOM->setCurrentRow(0);
    QVERIFY(w.ioPanel->Button1->isEnabled());
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    bool timerDuringBox = true;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            format = box->textFormat();
            timerDuringBox = w.Timer2->isActive();
            box->accept();
        }
    });
    closer.start(10);
    QTest::mouseClick(w.ioPanel->Button1, Qt::LeftButton, Qt::ControlModifier);
    closer.stop();
    QTest::mouseClick(w.ioPanel->Label13, Qt::LeftButton);  // Ctrl released again
    QCOMPARE(shown, port + ":19200,8,N,2");
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(!timerDuringBox);  // polling stays off while the box is open
    QCOMPARE(w.StatusText(), QString(" Keine Verbindung."));
    // Beside the status text, its tooltip names the port that could not be opened.
    QCOMPARE(w.StatusBar1->toolTipText(), "Die Schnittstelle " + port + " lässt sich nicht öffnen.");
    QVERIFY(w.StatusBar1->toolTip().contains("COM&lt;i&gt;7&lt;/i&gt;"));  // shown as text, not markup
    QVERIFY(w.Timer2->isActive());
    w.SetStatus(" anders");
    QVERIFY(w.StatusBar1->toolTipText().isEmpty());  // the reason belongs to the connect attempt only
}

void TstMainWindow::returningToTheIoTabKeepsOutputs()
{
    // A toggle last had the focus; the user works on another tab, where the outputs change (as a
    // running program does), and comes back. The outputs stay as they were set.
    TForm1 w(*m_session);
    auto* other = new QPushButton("x", w.TabSheet3);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QPushButton* bit6 = w.ioPanel->toggles[1];
    QTest::mouseClick(bit6, Qt::LeftButton);
    QCOMPARE(int(m_session->link().LastOutputs()), 0x40);
    QCOMPARE(QApplication::focusWidget(), bit6);
    w.PageControl1->setCurrentIndex(2);
    other->setFocus();
    m_session->link().WriteOutputs(0xF0);
    w.PageControl1->setCurrentIndex(1);
    QCOMPARE(int(m_session->link().LastOutputs()), 0xF0);
    QCOMPARE(w.ioPanel->LabelOUT->text(), QString("240"));
    QCOMPARE(w.ioPanel->ToggleBoxGet(), uint8_t(0xF0));
}



void TstMainWindow::longStatusTextElidedWithWholeTextAsTooltip()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString text = " Hardware an /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0 verhält sich wie ein "
                         "Arduino mit Talvex-Script";
    w.SetStatus(text);
    QApplication::processEvents();
    QCOMPARE(w.width(), 441);  // the window does not grow with the text
    QCOMPARE(w.StatusText(), text);
    const QString shown = w.StatusBar1->shownText();
    QVERIFY2(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY(w.StatusBar1->fontMetrics().horizontalAdvance(shown) <= w.StatusBar1->contentsRect().width());
    QCOMPARE(w.StatusBar1->toolTipText(), text.trimmed());
    // A reason beside a shortened text: the tooltip holds both.
    w.SetStatusReason("Grund");
    QCOMPARE(w.StatusBar1->toolTipText(), text.trimmed() + "\nGrund");
    // A text that fits is shown whole, without a tooltip.
    w.SetStatus(" Keine Verbindung.");
    QCOMPARE(w.StatusBar1->shownText(), QString(" Keine Verbindung."));
    QVERIFY(w.StatusBar1->toolTip().isEmpty());
}

void TstMainWindow::enterConnectsRightAfterStart_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("connects");
    QTest::newRow("I/O tab in front, focus on the tab bar") << 1 << true;
    QTest::newRow("start page in front") << 0 << false;
}

void TstMainWindow::enterConnectsRightAfterStart()
{
    QFETCH(int, tab);
    QFETCH(bool, connects);
    auto dev = std::make_shared<ScriptedDevice>();
    dev->refuseOpen = true;  // a connect attempt ends at once with " Keine Verbindung."
    ScriptedOpener opener(dev);
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ioPanel->ListBoxCOM->addItem("ttyX");
    w.ioPanel->ListBoxCOM->setCurrentRow(0);
    w.PageControl1->setCurrentIndex(tab);
    QTabBar* bar = w.PageControl1->tabBar();
    bar->setFocus();
    const QString before = w.StatusText();
    QTest::keyClick(bar, Qt::Key_Return);
    QCOMPARE(w.StatusText(), connects ? QString(" Keine Verbindung.") : before);
    QCOMPARE(w.PageControl1->currentIndex(), tab);
}

void TstMainWindow::activeTabStandsOutAndAllCaptionsFit()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), 441);
    QTabBar* bar = w.PageControl1->tabBar();
    for (int active : {1, 4}) {
        w.PageControl1->setCurrentIndex(active);
        QApplication::processEvents();
        // Every caption whole (in the tabs' 8-point font), the last tab inside the window: no
        // scrolling, no shortening.
        QFont tabFont = bar->font();
        tabFont.setPointSizeF(8);
        for (int i = 0; i < bar->count(); ++i) {
            const QString caption = bar->tabText(i).remove('&');
            QVERIFY2(bar->tabRect(i).width() > QFontMetrics(tabFont).horizontalAdvance(caption), qPrintable(caption));
        }
        QVERIFY(bar->mapTo(&w, bar->tabRect(bar->count() - 1).topRight()).x() < w.width());
        const QImage picture = bar->grab().toImage();
        const QColor activeFace = DominantColour(picture, bar->tabRect(active).adjusted(2, 2, -2, -2));
        const QColor otherFace = DominantColour(picture, bar->tabRect(active == 1 ? 2 : 1).adjusted(2, 2, -2, -2));
        QVERIFY2(Contrast(activeFace, otherFace) >= 2.0,
                 qPrintable(QString("%1 against %2").arg(activeFace.name(), otherFace.name())));
    }
}

// A control inside the one that holds it, or (placed for a widened window) wholly beyond its edge.
static bool whollyInOrOut(const QWidget* w)
{
    const QRect room = w->parentWidget()->rect();
    return room.contains(w->geometry()) || !room.intersects(w->geometry());
}

// On every tab, every pick list is wide enough for its longest item and every one-line label for
// its text, and each lies inside the control that holds it, as the window opens.
void TstMainWindow::listsAndLabelsShowTheirWholeText()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int tab = 0; tab < w.PageControl1->count(); ++tab) {
        w.PageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = w.PageControl1->widget(tab);
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            if (!box->isVisibleTo(&w) || box->isEditable())
                continue;
            QVERIFY2(box->width() >= box->sizeHint().width(),
                     qPrintable(QString("%1: %2 < %3").arg(box->objectName()).arg(box->width()).arg(box->sizeHint().width())));
            QVERIFY2(whollyInOrOut(box), qPrintable(box->objectName()));
        }
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&w) || label->wordWrap() || label->text().isEmpty())
                continue;
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(QString("%1 \"%2\": %3 < %4").arg(label->objectName(), label->text()).arg(label->width()).arg(label->sizeHint().width())));
            QVERIFY2(whollyInOrOut(label), qPrintable(label->text()));
        }
    }
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
