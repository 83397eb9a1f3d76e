#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include "commands.h"
#include "connectionindicator.h"
#include "connectionstate.h"
#include "voltsdivisor.h"
#include "contrast.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "lbrovant1.h"
#include "programpage.h"
#include "scriptedport.h"
#include "session.h"
#include "statusline.h"
#include "ytpage.h"

// The status line's connection indicator in the window, driven by what a lesson does: connect,
// the device falls silent while the meters poll, a recorder records or a program runs,
// acknowledge, connect again.
namespace {
const QString kPort = QStringLiteral("ttyIND0");

// An Arduino with the sketch that answers until `silent` is set.
struct Device {
    std::shared_ptr<ScriptedDevice> dev = std::make_shared<ScriptedDevice>();
    std::shared_ptr<bool> silent = std::make_shared<bool>(false);
    Device()
    {
        auto valueFollows = std::make_shared<bool>(false);
        auto quiet = silent;
        dev->respond = [quiet, valueFollows](uint8_t b, const ScriptedLine&) {
            if (*valueFollows) {
                *valueFollows = false;
                return QByteArray();
            }
            if (b == Cmd::DOUT_DEFAULT || b == Cmd::AOUT_DEFAULT) {
                *valueFollows = true;
                return QByteArray();
            }
            if (*quiet)
                return QByteArray();
            return QByteArray(1, char(b == Cmd::IDENTIFY ? 3 : 100));
        };
    }
};
}  // namespace

class TstConnectionIndicator : public QObject {
    Q_OBJECT
private slots:
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup() { m_session.reset(); }

    void statesAsEvents_data();
    void statesAsEvents();
    void portBackTooltipSelectsThePort();
    void readableOnEveryTabAtNarrowWidth();
    void coloursHaveContrast();
    void voltageScaleShown();
    void rateInStatusTooltipAtRecordingEnd();
    void widthOfTheTextItShows();
    void lossOfAVanishedPortWhileNobodyReads();
    void hintAfterALateFoundLoss();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the program's start state
};

namespace {
// A port the scan lists while it exists: BROVANT_PORTS names a symbolic link to a character
// device, which the test removes to unplug the device and makes again to plug it in.
struct PluggedPort {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ttyPLUG"));
    PluggedPort() { qputenv("BROVANT_PORTS", path.toLocal8Bit()); }
    ~PluggedPort() { qunsetenv("BROVANT_PORTS"); }
    bool plugIn() { return QFile::link(QStringLiteral("/dev/null"), path); }
    bool unplug() { return QFile::remove(path); }
};

bool listed(const IoPanel* panel, const QString& port)
{
    return !panel->ListBoxCOM->findItems(port, Qt::MatchExactly).isEmpty();
}
}  // namespace

void TstConnectionIndicator::statesAsEvents_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tipPart");

    QTest::newRow("start") << "" << "Simulation" << "simuliert";
    QTest::newRow("connect") << "connect" << "Hardware" << "Arduino mit Talvex-Script";
    QTest::newRow("status messages do not overwrite it") << "connect status" << "Hardware" << kPort;
    QTest::newRow("nor does the end of a recording") << "connect silent record status" << "Verbindung verloren" << kPort;
    QTest::newRow("read fails while polling") << "connect silent poll" << "Verbindung verloren" << kPort;
    QTest::newRow("read fails while recording") << "connect silent record" << "Verbindung verloren" << kPort;
    QTest::newRow("read fails while a program runs") << "connect silent program" << "Verbindung verloren" << kPort;
    QTest::newRow("lost stays through the next messages")
        << "connect silent program poll status record" << "Verbindung verloren" << "bestätigen";
    QTest::newRow("acknowledge") << "connect silent poll acknowledge" << "Simulation" << "simuliert";
    QTest::newRow("a click means nothing while connected") << "connect acknowledge" << "Hardware" << kPort;
    QTest::newRow("reconnect") << "connect silent poll answers connect" << "Hardware" << kPort;
    QTest::newRow("reconnect to a silent device") << "connect silent poll connect" << "Simulation" << "simuliert";
    QTest::newRow("disconnect") << "connect disconnect poll" << "Simulation" << "simuliert";
}

void TstConnectionIndicator::statesAsEvents()
{
    QFETCH(QString, events);
    QFETCH(QString, text);
    QFETCH(QString, tipPart);

    Device device;
    ScriptedOpener opener(device.dev);
    TForm1 w(*m_session);
    w.Timer2->stop();  // the test polls itself
    w.TimerCOM->stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ioPanel->ListBoxCOM->addItem(kPort);
    w.ioPanel->ListBoxCOM->setCurrentRow(0);

    for (const QString& e : events.split(' ', Qt::SkipEmptyParts)) {
        if (e == "connect") {
            w.ioPanel->Button1Click();
            w.Timer2->stop();
        } else if (e == "silent") {
            *device.silent = true;
        } else if (e == "answers") {
            *device.silent = false;
        } else if (e == "poll") {
            w.ioPanel->Timer2Timer();
        } else if (e == "record") {
            w.ytPage->ButtonYTClick();  // the start takes the first sample at once
            w.ytPage->ButtonYTClick();
        } else if (e == "program") {
            w.programPage->ButtonRUNClick();
            for (int i = 0; i < 3; ++i)
                w.programPage->TimerRunTimer();
            if (w.programPage->isRunning())
                w.programPage->ButtonRUNClick();
        } else if (e == "acknowledge") {
            QTest::mouseClick(w.Indicator, Qt::LeftButton);
        } else if (e == "disconnect") {
            QTest::mouseClick(w.ioPanel->NoHard, Qt::LeftButton);
        } else if (e == "status") {
            w.SetStatus(QStringLiteral(" TY-Schreiber beendet"));
        } else {
            QFAIL(qPrintable("unknown event " + e));
        }
    }
    QCOMPARE(w.Indicator->text(), text);
    QVERIFY2(w.Indicator->toolTip().contains(tipPart), qPrintable(w.Indicator->toolTip()));
    QVERIFY(w.Indicator->isVisible());
    const ConnectionState::Mode mode = m_session->connectionState().mode();
    QCOMPARE(ConnectionState::modeText(mode), text);
    QCOMPARE(w.Indicator->palette().color(QPalette::Window), IndicatorLook::face(mode));
}

void TstConnectionIndicator::portBackTooltipSelectsThePort()
{
    Device device;
    ScriptedOpener opener(device.dev);
    TForm1 w(*m_session);
    w.Timer2->stop();
    w.TimerCOM->stop();
    w.ioPanel->ListBoxCOM->addItems({QStringLiteral("ttyA"), kPort});
    w.ioPanel->ListBoxCOM->setCurrentRow(1);
    w.ioPanel->Button1Click();
    w.Timer2->stop();
    *device.silent = true;
    w.ioPanel->Timer2Timer();
    QCOMPARE(w.Indicator->text(), QString("Verbindung verloren"));
    QVERIFY(!w.Indicator->toolTip().contains("Seriell verbinden"));

    // Unplugged: the port list loses it; plugged in again: the port list shows it again.
    m_session->connectionState().setAvailablePorts({QStringLiteral("ttyA")});
    w.ioPanel->ListBoxCOM->setCurrentRow(0);
    QVERIFY(!w.Indicator->toolTip().contains("Seriell verbinden"));
    m_session->connectionState().setAvailablePorts({QStringLiteral("ttyA"), kPort});
    QVERIFY2(w.Indicator->toolTip().contains(kPort + " ist wieder da: Enter auf „Ein-/Ausgänge“ oder „Seriell verbinden“"),
             qPrintable(w.Indicator->toolTip()));
    QCOMPARE(w.Indicator->text(), QString("Verbindung verloren"));  // nothing connects by itself
    QVERIFY(!m_session->link().IsConnected());
    QCOMPARE(w.ioPanel->ListBoxCOM->currentItem()->text(), kPort);  // so that Enter takes this one

    *device.silent = false;
    QTest::keyClick(w.ioPanel, Qt::Key_Return);
    QCOMPARE(w.Indicator->text(), QString("Hardware"));
    QVERIFY(!w.Indicator->toolTip().contains("wieder da"));
}

void TstConnectionIndicator::readableOnEveryTabAtNarrowWidth()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), 441);
    ConnectionState& s = m_session->connectionState();
    w.SetStatus(QStringLiteral(" Hardware an /dev/ttyUSB0 verhält sich wie ein Arduino mit Talvex-Script"));
    s.connectFinished(QStringLiteral("Talvex"), kPort);
    s.deviceLost();
    QApplication::processEvents();
    const int width = w.Indicator->width();
    QVERIFY(QFontMetrics(w.Indicator->font()).horizontalAdvance(w.Indicator->text()) <= w.Indicator->contentsRect().width());
    // The longest text: lost, with the voltage scale.
    m_session->voltageScale().setLowVoltage(true);
    QApplication::processEvents();
    QVERIFY(w.Indicator->width() > width);
    for (int tab = 0; tab < w.PageControl1->count(); ++tab) {
        w.PageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        QVERIFY(w.Indicator->isVisible());
        const QRect r(w.Indicator->mapTo(&w, QPoint(0, 0)), w.Indicator->size());
        QVERIFY2(w.rect().contains(r), qPrintable(QStringLiteral("tab %1").arg(tab)));
        const QFontMetrics fm(w.Indicator->font());
        QVERIFY(fm.horizontalAdvance(w.Indicator->text()) <= w.Indicator->contentsRect().width());
        QVERIFY(fm.height() <= w.Indicator->contentsRect().height() + 2);
    }
    QCOMPARE(w.Indicator->text(), QString("Verbindung verloren · 3,3 V"));
}

void TstConnectionIndicator::coloursHaveContrast()
{
    // Measured on the drawn indicator: its face and the strongest glyph colour.
    ConnectionIndicator indicator(m_session->connectionState());
    indicator.resize(indicator.sizeHint());
    QSet<QRgb> faces;
    ConnectionState& s = m_session->connectionState();
    for (int m = 0; m < 3; ++m) {
        if (m == 1)
            s.connectFinished(QStringLiteral("Talvex"), kPort);
        if (m == 2)
            s.deviceLost();
        const QImage shot = indicator.grab().toImage();
        const QColor face = DominantColour(shot, shot.rect());
        const QColor glyph = MostContrastingColour(shot, shot.rect(), face);
        QCOMPARE(face, IndicatorLook::face(s.mode()));
        QVERIFY2(Contrast(face, glyph) >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(indicator.text()).arg(Contrast(face, glyph))));
        faces.insert(face.rgb());
    }
    QCOMPARE(faces.size(), 3);  // each state its own colour
    const QColor lost = IndicatorLook::face(ConnectionState::Mode::Lost);
    QVERIFY(lost.red() > 150 && lost.green() < 60 && lost.blue() < 60);  // lost is red
}

void TstConnectionIndicator::voltageScaleShown()
{
    TForm1 w(*m_session);
    w.Timer2->stop();
    QCOMPARE(w.Indicator->text(), QString("Simulation"));
    w.ioPanel->AnalClick();  // a click on a meter switches the scale
    QCOMPARE(w.Indicator->text(), QString("Simulation · 3,3 V"));
    QVERIFY(w.Indicator->toolTip().contains("3,3-V-Messbereich"));
    w.ioPanel->AnalClick();
    QCOMPARE(w.Indicator->text(), QString("Simulation"));
}

void TstConnectionIndicator::rateInStatusTooltipAtRecordingEnd()
{
    TForm1 w(*m_session);
    w.show();  // the status line at its width: the short end text is shown whole
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ytPage->ButtonYTClick();
    QTRY_VERIFY_WITH_TIMEOUT(w.ytPage->ytRecorder()->count() >= 5, 5000);
    w.ytPage->ButtonYTClick();
    QCOMPARE(w.StatusText(), QString(" TY-Schreiber beendet"));
    const YtRecorder* rec = w.ytPage->ytRecorder();
    const int n = rec->count();
    const double mean = double(rec->samples()[n - 1].Time - rec->samples()[0].Time) / (n - 1);
    int largest = 0;
    for (int i = 1; i < n; ++i)
        largest = std::max(largest, rec->samples()[i].Time - rec->samples()[i - 1].Time);
    const QString tip = w.StatusBar1->toolTipText();
    QCOMPARE(tip, QStringLiteral("%1 Messwerte, mittlerer Abstand %2 ms, größte Lücke %3 ms").arg(n).arg(qRound(mean)).arg(largest));
    QVERIFY(mean >= 20);  // the span's interval is the least it can be
    w.SetStatus(QStringLiteral(" Programm gestartet"));
    QVERIFY(w.StatusBar1->toolTipText().isEmpty());  // the next message takes it away
}

// The indicator takes the width of its text, not of its longest one: the status line beside it
// keeps the rest of the narrow window.
void TstConnectionIndicator::widthOfTheTextItShows()
{
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.width(), 441);
    ConnectionState& s = m_session->connectionState();
    auto widths = [&] {
        QApplication::processEvents();
        const QFontMetrics fm(w.Indicator->font());
        const int text = fm.horizontalAdvance(w.Indicator->text());
        // Never cut, and no wider than its text with a margin of a character on each side.
        [&] { QVERIFY(text <= w.Indicator->contentsRect().width()); }();
        [&] { QVERIFY(w.Indicator->width() <= text + 2 * fm.averageCharWidth() + 2); }();
        return QPair<int, int>(w.Indicator->width(), w.StatusBar1->width());
    };
    const auto simulation = widths();
    s.connectFinished(QStringLiteral("Arduino"), kPort);
    const auto hardware = widths();
    s.deviceLost();
    const auto lost = widths();
    QVERIFY(simulation.first < lost.first && hardware.first < lost.first);
    // What the indicator does not take, the status line gets.
    QCOMPARE(simulation.first + simulation.second, lost.first + lost.second);
    QVERIFY(hardware.second > lost.second);
    w.SetStatus(QStringLiteral(" TY-Schreiber gestartet"));
    s.acknowledge();
    widths();
    QCOMPARE(w.StatusBar1->shownText(), QString(" TY-Schreiber gestartet"));
}

// Connected, on the program tab, nothing reads; the device is unplugged. The port scan, which
// runs every second anyway, finds the loss: as after a failed read, the link simulates and the
// status line says so. Plugged in again, the port is offered for Enter.
void TstConnectionIndicator::lossOfAVanishedPortWhileNobodyReads()
{
    PluggedPort port;
    QVERIFY(port.plugIn());
    Device device;
    ScriptedOpener opener(device.dev);
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(listed(w.ioPanel, port.path));
    w.ioPanel->ListBoxCOM->setCurrentItem(w.ioPanel->ListBoxCOM->findItems(port.path, Qt::MatchExactly).first());
    w.ioPanel->Button1Click();
    QCOMPARE(w.Indicator->text(), QString("Hardware"));
    w.PageControl1->setCurrentIndex(5);
    QVERIFY(!w.Timer2->isActive() && !w.YTtimer->isActive() && !w.DDTimer->isActive() && !w.xytimer->isActive());
    QTest::qWait(1200);  // a scan with the port listed
    QCOMPARE(w.Indicator->text(), QString("Hardware"));
    const QByteArray before = device.dev->written;

    QVERIFY(port.unplug());
    QTRY_COMPARE_WITH_TIMEOUT(w.Indicator->text(), QString("Verbindung verloren"), 2500);
    QVERIFY(!m_session->link().IsConnected());
    QVERIFY(!m_session->link().IsPortOpen());
    QCOMPARE(w.StatusText(), QString(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!w.ioPanel->CheckBoxNeedle->isChecked());
    QCOMPARE(device.dev->written, before);  // found without a single exchange
    QVERIFY(!w.Indicator->toolTip().contains("Seriell verbinden"));

    QVERIFY(port.plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(w.Indicator->toolTip().contains(port.path + " ist wieder da: Enter"), 2500);
    QCOMPARE(w.ioPanel->ListBoxCOM->currentItem()->text(), port.path);
    QCOMPARE(w.Indicator->text(), QString("Verbindung verloren"));  // nothing connects by itself
}

// The device stops answering while its port stays listed (it hung, or was plugged in again before
// the next scan); a read finds the loss. The next scan that lists the port offers it again.
void TstConnectionIndicator::hintAfterALateFoundLoss()
{
    PluggedPort port;
    QVERIFY(port.plugIn());
    Device device;
    ScriptedOpener opener(device.dev);
    TForm1 w(*m_session);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(listed(w.ioPanel, port.path));
    w.ioPanel->ListBoxCOM->setCurrentItem(w.ioPanel->ListBoxCOM->findItems(port.path, Qt::MatchExactly).first());
    w.ioPanel->Button1Click();
    QCOMPARE(w.Indicator->text(), QString("Hardware"));
    *device.silent = true;
    QTRY_COMPARE(w.Indicator->text(), QString("Verbindung verloren"));  // the I/O tab's polling read it
    QVERIFY(!w.Indicator->toolTip().contains("Seriell verbinden"));
    w.ioPanel->ListBoxCOM->clearSelection();
    QTRY_VERIFY_WITH_TIMEOUT(w.Indicator->toolTip().contains(port.path + " ist noch da: Enter"), 2500);
    QCOMPARE(w.ioPanel->ListBoxCOM->selectedItems().size(), 1);
    QCOMPARE(w.ioPanel->ListBoxCOM->selectedItems().first()->text(), port.path);
    QVERIFY(w.ioPanel->Button1->isEnabled());

    *device.silent = false;
    QTest::keyClick(w.ioPanel, Qt::Key_Return);
    QCOMPARE(w.Indicator->text(), QString("Hardware"));
    QVERIFY(!w.Indicator->toolTip().contains("noch da"));
}

QTEST_MAIN(TstConnectionIndicator)
#include "tst_connectionindicator.moc"
