#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include "amm.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "lbrovant1.h"
#include "scriptedport.h"
#include "startpage.h"
#include "version.h"

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { InterfaceLink::ResetForTest(); }
    void frameAtStart();
    void timersAtStart_data();
    void timersAtStart();
    void pollingRunsOnlyOnIoTab();
    void versionLabel();
    void extendedViewShortcut();
    void closingTheWindowClosesThePort();
    void settingsFileReadAtStart();
};

void TstMainWindow::frameAtStart()
{
    TForm1 w;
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
    TForm1 w;
    auto* t = w.findChild<QTimer*>(name);
    QVERIFY(t);
    QCOMPARE(t->interval(), interval);
    QCOMPARE(t->isActive(), running);
}

void TstMainWindow::pollingRunsOnlyOnIoTab()
{
    TForm1 w;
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
    InterfaceLink::SetSimulationFactor(10.0);
    QSignalSpy ticks(w.Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait(500));
    QCOMPARE(w.ioPanel->LabelIN->text(), QString::number(InterfaceLink::LastInputs()));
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
    TForm1 w;
    QCOMPARE(w.startPage->versionText(), v);
    QVERIFY(w.startPage->LabelVersion->text().contains('\n'));  // shown as a line break
}

void TstMainWindow::extendedViewShortcut()
{
    TForm1 w;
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
        TForm1 w;
        QVERIFY(InterfaceLink::OpenPort("ttyFAKE", 9600, 8, 1));
        QVERIFY(dev->open);
    }
    QVERIFY(!dev->open);
    QVERIFY(!InterfaceLink::IsPortOpen());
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
        TForm1 w;
        QCOMPARE(int(HardwareSettings().aout), 65);
    }
    QDir::setCurrent(old);
    HardwareSettings() = HardwareSettingsData();
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
