/*
 * Drives the I/O panel widget against a scripted fake interface and checks what it shows and which
 * bytes it sends. FakeInterface answers the three read commands with bytes a test can set, and
 * swallows the value byte that follows each of the two write commands. init builds a fresh Session
 * with default settings, the C locale, a 50 ms timer and the panel. The panel is wired through a
 * Frame whose callbacks record the status text, report the Ctrl state and collect messages. Most
 * tests connect through connectFake, call the timer handlers directly and compare labels, lamps,
 * meters and the written bytes.
 */
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include "amm.h"
#include "interfacelink.h"
#include "contrast.h"
#include "iopanel.h"
#include "syscolors.h"
#include "scriptedport.h"
#include "session.h"
#include "shape.h"
#include "voltsdivisor.h"

namespace {
// A measurement interface with settable readings; write commands take their value byte silently.
struct FakeInterface {
    // a and b answer the analog commands 60 and 58, inputs answers 211; clearing an answer flag
    // makes that read get nothing back.
    int a = 0, b = 0, inputs = 0;
    bool answerAnalog = true, answerInputs = true;
    std::shared_ptr<ScriptedDevice> dev = std::make_shared<ScriptedDevice>();
    FakeInterface()
    {
        // The flag is shared with the lambda so it survives between calls and tells it that the
        // next byte is a value, not a command.
        auto pendingValue = std::make_shared<bool>(false);
        // The readings are taken through this when each byte arrives, so a test may change a, b,
        // inputs or the flags after connecting.
        dev->respond = [this, pendingValue](uint8_t cmd, const ScriptedLine&) -> QByteArray {
            // The byte after a write command is swallowed without reply; WriteOutputs(5), for
            // example, sends 0x51 then 0x05 and neither gets an answer.
            if (*pendingValue) {
                *pendingValue = false;
                return {};
            }
            switch (cmd) {
            case 60: return answerAnalog ? QByteArray(1, char(a)) : QByteArray();
            case 58: return answerAnalog ? QByteArray(1, char(b)) : QByteArray();
            case 211: return answerInputs ? QByteArray(1, char(inputs)) : QByteArray();
            // 81 and 64 match the default dout and aout commands from the settings; they get no
            // reply and mark the next byte as their value.
            case 81:
            case 64: *pendingValue = true; return {};
            default: return {};
            }
        };
    }
};

// Colours a lamp has for a set bit and for a clear bit.
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);
}  // namespace

class TstIoPanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void inputByteShowsOnLamps_data();
    void inputByteShowsOnLamps();
    void captionsFollowModeWhateverTheLocale_data();
    void captionsFollowModeWhateverTheLocale();
    void failedAnalogReadShowsMinusOneThenSimulates();
    void failedInputReadShowsAllBitsSet();
    void outputsWrittenElsewhereResyncTogglesWithoutSending();
    void toggleClickWritesOutputs();
    void sliderWritesAnalogOutput();
    void wheelMovesSlider_data();
    void wheelMovesSlider();
    void meterClickSwitchesVoltageMode();
    void connectResendsAnalogThenOutputs();
    void connectKeepsPollingOffWhenStopped();
    void disconnectWhileSimulatingStillReports();
    void portListRefreshesOnlyOnCountChange();
    void hexHintsOnMouseEnter();
    void enteringAToggle_data();
    void enteringAToggle();
    void pressedToggleReadable();
    void enterKeyPressesTheDefaultButton_data();
    void enterKeyPressesTheDefaultButton();

private:
    void connectFake();

    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation on the 5-V scale
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<IoPanel> m_panel;
    std::unique_ptr<FakeInterface> m_fake;
    std::unique_ptr<ScriptedOpener> m_opener;
    // Filled or read by the Frame callbacks; m_ctrl is what ctrlHeld reports to the panel.
    QString m_status;
    QStringList m_messages;
    bool m_ctrl = false;
};

void TstIoPanel::init()
{
    m_session = std::make_unique<Session>();
    // Reset for each test so the command bytes the panel sends are the defaults that FakeInterface
    // answers.
    HardwareSettings() = HardwareSettingsData();
    // The C locale is the baseline; the caption test sets others and cleanup restores this one.
    QLocale::setDefault(QLocale::c());
    m_timer = std::make_unique<QTimer>();
    // The panel changes this interval itself: tests expect 100 ms after some ticks and 50 ms again
    // after a simulated one.
    m_timer->setInterval(50);
    m_timer->start();
    IoPanel::Frame frame;
    frame.timer2 = m_timer.get();
    frame.setStatus = [this](const QString& s) { m_status = s; };
    frame.ctrlHeld = [this] { return m_ctrl; };
    frame.showMessage = [this](const QString& s) { m_messages << s; };
    m_panel = std::make_unique<IoPanel>(*m_session, frame);
    m_panel->CreateMeters();
    m_fake = std::make_unique<FakeInterface>();
    m_opener = std::make_unique<ScriptedOpener>(m_fake->dev);
    m_status.clear();
    m_messages.clear();
    m_ctrl = false;
}

void TstIoPanel::cleanup()
{
    // The panel is destroyed before the session it was built on.
    m_panel.reset();
    m_opener.reset();
    m_session.reset();
    QLocale::setDefault(QLocale::c());
}

// Opens the fake port and does one input read, which must succeed before the link counts as
// connected. The bytes of that exchange are then cleared, so each test compares only its own
// traffic.
void TstIoPanel::connectFake()
{
    QVERIFY(m_session->link().OpenPortWithSettings("ttyFAKE"));
    QVERIFY(m_session->link().ReadInputs() >= 0);
    QVERIFY(m_session->link().IsConnected());
    m_fake->dev->written.clear();
}

void TstIoPanel::inputByteShowsOnLamps_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QString>("hint");
    // The hint is the byte as 0x with two upper-case hex digits.
    QTest::newRow("all high") << 255 << "0xFF";
    QTest::newRow("all low") << 0 << "0x00";
    QTest::newRow("bits 0 and 7") << 0x81 << "0x81";
}

void TstIoPanel::inputByteShowsOnLamps()
{
    QFETCH(int, inputs);
    QFETCH(QString, hint);
    m_fake->inputs = inputs;
    connectFake();
    // One tick of the polling handler reads the inputs and redraws the label and the lamps.
    m_panel->Timer2Timer();
    QCOMPARE(m_panel->LabelIN->text(), QString::number(inputs));
    QCOMPARE(m_panel->LabelIN->toolTip(), hint);
    // Bit n lights kYellow when set; 0x81, for example, lights bits 0 and 7 and leaves the six
    // between grey.
    for (int bit = 0; bit < 8; ++bit)
        QCOMPARE(m_panel->lamps[bit]->brushColor(), (inputs >> bit) & 1 ? kYellow : kGrey);
    // The lamp of bit 0 is the rightmost one.
    QVERIFY(m_panel->lamps[0]->x() > m_panel->lamps[7]->x());
    QCOMPARE(m_timer->interval(), 100);
}

void TstIoPanel::captionsFollowModeWhateverTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("mode3V3");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("caption");
    // Captions always use a comma and two decimals, whatever the default locale. The values fit
    // raw × 5 / 255 on the 5-V scale and raw × 3.3 / 255 on the 3.3-V scale: 128 gives 2.509…
    // shown as 2,51, and 1.656… shown as 1,66; 51 gives 1,00 and 0,66.
    QTest::newRow("en 5V 255") << "en_US" << false << 255 << "5,00";
    QTest::newRow("en 5V 128") << "en_US" << false << 128 << "2,51";
    QTest::newRow("en 5V 51") << "en_US" << false << 51 << "1,00";
    QTest::newRow("en 3.3V 255") << "en_US" << true << 255 << "3,30";
    QTest::newRow("en 3.3V 128") << "en_US" << true << 128 << "1,66";
    QTest::newRow("en 3.3V 51") << "en_US" << true << 51 << "0,66";
    QTest::newRow("de 5V 128") << "de_DE" << false << 128 << "2,51";
    QTest::newRow("de 3.3V 255") << "de_DE" << true << 255 << "3,30";
    // raw -1: the device stops answering, the meter shows -1 for one tick
    QTest::newRow("en 5V failed read") << "en_US" << false << -1 << "-0,02";
    QTest::newRow("de 3.3V failed read") << "de_DE" << true << -1 << "-0,01";
    // a locale whose own minus sign is U+2212 still gets the plain pattern
    QTest::newRow("sv 5V failed read") << "sv_SE" << false << -1 << "-0,02";
    QTest::newRow("sv 5V 128") << "sv_SE" << false << 128 << "2,51";
}

void TstIoPanel::captionsFollowModeWhateverTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, mode3V3);
    QFETCH(int, raw);
    QFETCH(QString, caption);
    QLocale::setDefault(QLocale(locale));
    m_panel->CheckBox2->setChecked(mode3V3);
    m_fake->a = raw;
    m_fake->b = raw;
    connectFake();
    // From here the analog reads get no answer while the input read still does, so only the meters
    // see a failure.
    m_fake->answerAnalog = raw >= 0;
    m_panel->Timer2Timer();
    QCOMPARE(m_panel->Anal1->Value(), raw);
    QCOMPARE(m_panel->Anal1->Caption(), caption);
    if (raw >= 0)  // after a failed read, input B comes from the simulation
        QCOMPARE(m_panel->Anal2->Caption(), caption);
}

void TstIoPanel::failedAnalogReadShowsMinusOneThenSimulates()
{
    m_fake->a = 100;
    m_panel->CheckBoxNeedle->setChecked(true);
    connectFake();
    // Both kinds of read now go unanswered; the first failed read closes the port, so the later
    // reads of the same tick are simulated.
    m_fake->answerAnalog = false;
    m_fake->answerInputs = false;
    m_panel->Timer2Timer();
    QCOMPARE(m_panel->Anal1->Value(), -1);
    QCOMPARE(m_panel->Anal1->Caption(), QString("-0,02"));
    QCOMPARE(m_status, QString(" Verbindung getrennt, Simulation aktiv."));
    QVERIFY(!m_panel->CheckBoxNeedle->isChecked());
    // With the needle option cleared, input 1's needle has the same colour as the output meter
    // Anal3.
    QCOMPARE(m_panel->Anal1->NeedleColor(), m_panel->Anal3->NeedleColor());
    QVERIFY(!m_session->link().IsPortOpen());
    // The later reads of that tick were simulated already.
    QVERIFY(m_panel->Anal2->Value() >= 0);
    // The failing tick leaves the interval at 100 ms, and the next, simulated tick sets it back to
    // 50 ms.
    QCOMPARE(m_timer->interval(), 100);
    m_panel->Timer2Timer();
    QCOMPARE(m_timer->interval(), 50);
    // Simulated readings lie in 0 to 254, the same range the serial-port test accepts.
    QVERIFY(m_panel->Anal1->Value() >= 0 && m_panel->Anal1->Value() <= 254);
}

void TstIoPanel::failedInputReadShowsAllBitsSet()
{
    connectFake();
    m_fake->answerInputs = false;
    m_panel->Timer2Timer();
    // A failed input read is -1, shown in its 32-bit two's-complement form 0xFFFFFFFF, so every
    // lamp lights.
    QCOMPARE(m_panel->LabelIN->text(), QString("-1"));
    QCOMPARE(m_panel->LabelIN->toolTip(), QString("0xFFFFFFFF"));
    for (TShape* lamp : m_panel->lamps)
        QCOMPARE(lamp->brushColor(), kYellow);
    QCOMPARE(m_status, QString(" Verbindung getrennt, Simulation aktiv."));
}

void TstIoPanel::outputsWrittenElsewhereResyncTogglesWithoutSending()
{
    connectFake();
    // The toggles are set from the outputs first; WriteOutputs(5) then changes the outputs without
    // the panel's part.
    m_panel->ToggleBoxSet();
    m_session->link().WriteOutputs(5);  // as a running program does
    m_panel->Timer2Timer();
    for (QPushButton* t : m_panel->toggles) {
        const int tag = t->property("Tag").toInt();
        // Tag holds each toggle's bit value, so 5 = 1 + 4 checks exactly the toggles tagged 1 and
        // 4.
        QCOMPARE(t->isChecked(), tag == 1 || tag == 4);
    }
    QCOMPARE(m_panel->LabelOUT->text(), QString("5"));
    // Only the program's write and the three reads went out: no byte from the re-synchronisation.
    QCOMPARE(m_fake->dev->written, QByteArray::fromHex("5105" "3c3ad3"));
    // toggles[7] is bit 0, now checked, and toggles[6] is bit 1, unchecked, so their text colours
    // must differ.
    QVERIFY(m_panel->toggles[7]->palette().color(QPalette::ButtonText)
            != m_panel->toggles[6]->palette().color(QPalette::ButtonText));
}

void TstIoPanel::pressedToggleReadable()
{
    // Measured from the toggles' pictures: the digit of a pressed toggle (and of a released one)
    // against the face it is drawn on.
    m_session->link().WriteOutputs(0x08);
    m_panel->ToggleBoxSet();
    QPushButton* pressed = m_panel->toggles[4];
    QPushButton* released = m_panel->toggles[5];
    QVERIFY(pressed->isChecked() && !released->isChecked());
    QColor faces[2];
    for (QPushButton* t : {pressed, released}) {
        const QImage picture = t->grab().toImage();
        const QRect inside = picture.rect().adjusted(3, 3, -3, -3);  // within the button's frame
        // The face is the picture's most common colour inside the frame, the digit the colour most
        // unlike it; their contrast ratio must reach 4.5.
        const QColor face = DominantColour(picture, inside);
        const QColor digit = MostContrastingColour(picture, inside, face);
        QVERIFY2(Contrast(face, digit) >= 4.5,
                 qPrintable(QString("%1: digit %2 on %3").arg(t->objectName(), digit.name(), face.name())));
        // The bool index is 1 only for the released toggle, so faces[0] holds the pressed face and
        // faces[1] the released one.
        faces[t == released] = face;
    }
    QVERIFY(Contrast(faces[0], faces[1]) >= 3.0);  // pressed and released told apart at a glance
    // The pressed digit keeps the light colour it is given.
    QCOMPARE(pressed->palette().color(QPalette::ButtonText), SysColor::GradientActiveCaption());
}

void TstIoPanel::toggleClickWritesOutputs()
{
    connectFake();
    QPushButton* bit3 = m_panel->toggles[4];
    // The ampersand makes 3 the toggle's keyboard mnemonic; toggles[4] carries bit 3.
    QCOMPARE(bit3->text(), QString("&3"));
    bit3->click();
    QCOMPARE(int(m_session->link().LastOutputs()), 8);
    QCOMPARE(m_panel->LabelOUT->text(), QString("8"));
    // Exactly one write: the dout command 81 followed by the value 8.
    QCOMPARE(m_fake->dev->written, QByteArray::fromHex("5108"));
}

void TstIoPanel::sliderWritesAnalogOutput()
{
    connectFake();
    // Setting the slider alone sends 0x40 0x80, the aout command 64 with the value 128.
    m_panel->TrackBarDAC->setValue(128);
    QCOMPARE(m_panel->Anal3->Value(), 128);
    QCOMPARE(m_panel->Anal3->Caption(), QString("2,51"));
    QCOMPARE(m_fake->dev->written, QByteArray::fromHex("4080"));
    m_panel->CheckBox2->setChecked(true);
    // The change handler is called directly to recompute the caption under the new mode: 128 × 3.3
    // / 255 gives 1,66.
    m_panel->TrackBarDACChange();
    QCOMPARE(m_panel->Anal3->Caption(), QString("1,66"));
    QCOMPARE(m_panel->Anal3->Scale(), QString("0;1;2;3;4;5"));  // the output meter keeps its scale
}

void TstIoPanel::wheelMovesSlider_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    // A notch is 120 units of delta and one slider step: 240 gives +2, -120 gives -1, and 60 moves
    // nothing.
    QTest::newRow("two notches up") << 240 << 102;
    QTest::newRow("one notch down") << -120 << 99;
    QTest::newRow("half a notch") << 60 << 100;
}

void TstIoPanel::wheelMovesSlider()
{
    QFETCH(int, delta);
    QFETCH(int, expected);
    m_panel->TrackBarDAC->setValue(100);
    QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_panel->TrackBarDAC, &ev);
    QCOMPARE(m_panel->TrackBarDAC->value(), expected);
}

void TstIoPanel::meterClickSwitchesVoltageMode()
{
    QSignalSpy spy(m_panel.get(), &IoPanel::voltageModeChanged);
    // A click on a meter flips the voltage mode: on Anal3 it switches to 3.3 V, on Anal1 back to 5
    // V. Each flip emits voltageModeChanged with the new state, true for 3.3 V.
    QTest::mouseClick(m_panel->Anal3, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(m_panel->CheckBox2->isChecked());
    QCOMPARE(m_panel->Anal1->Scale(), QString("0;;;1;;;2;;;3;3.3"));
    QCOMPARE(m_panel->Anal2->Scale(), QString("0;;;1;;;2;;;3;3.3"));
    // The session's voltage scale follows the mode, so simulated and measured values use the same
    // divisor.
    QCOMPARE(m_session->voltageScale().divisor(), kVoltsDivisor3V3);
    QTest::mouseClick(m_panel->Anal1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!m_panel->CheckBox2->isChecked());
    QCOMPARE(m_panel->Anal1->Scale(), QString("0;1;2;3;4;5"));
    QCOMPARE(m_session->voltageScale().divisor(), kVoltsDivisor5V);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
}

void TstIoPanel::connectResendsAnalogThenOutputs()
{
    m_panel->ListBoxCOM->addItem("ttyFAKE");
    m_panel->ListBoxCOM->setCurrentRow(0);
    m_panel->TrackBarDAC->setValue(77);
    m_panel->toggles[0]->setChecked(true);  // bit 7
    m_panel->toggles[7]->setChecked(true);  // bit 0
    // Stopped so the check below shows that the connect starts polling again.
    m_timer->stop();
    m_panel->Button1Click();
    QVERIFY(m_session->link().IsConnected());
    // identify gets no answer from this interface, so the type query follows; then the re-send.
    QVERIFY(m_fake->dev->written.endsWith(QByteArray::fromHex("404d" "5181")));
    QVERIFY(m_panel->CheckBoxNeedle->isChecked());
    // A successful connect turns the needle option on and draws input 1's needle red.
    QCOMPARE(m_panel->Anal1->NeedleColor(), QColor(255, 0, 0));
    QVERIFY(m_timer->isActive());
    QVERIFY(m_status.startsWith(" Hardware an ttyFAKE verhält sich wie ein "));
}

void TstIoPanel::connectKeepsPollingOffWhenStopped()
{
    // With AUTO checked the polling timer is stopped, and a failed connect must not restart it;
    // unchecking AUTO starts it again.
    m_panel->CheckBoxAUTO->setChecked(true);
    QVERIFY(!m_timer->isActive());
    m_panel->ListBoxCOM->addItem("ttyFAKE");
    m_panel->ListBoxCOM->setCurrentRow(0);
    m_fake->answerInputs = false;  // nothing answers: both attempts fail
    m_panel->Button1Click();
    QCOMPARE(m_status, QString(" Hardware an ttyFAKE nicht erkannt, nur Simulationswerte."));
    QVERIFY(!m_timer->isActive());
    QVERIFY(!m_panel->CheckBoxNeedle->isChecked());
    m_panel->CheckBoxAUTO->setChecked(false);
    QVERIFY(m_timer->isActive());
}

void TstIoPanel::disconnectWhileSimulatingStillReports()
{
    // Disconnecting while no port is open still reports the simulation status.
    m_panel->NoHard->click();
    QCOMPARE(m_status, QString(" Verbindung getrennt, Simulation aktiv."));
}

void TstIoPanel::portListRefreshesOnlyOnCountChange()
{
    QVERIFY(!m_panel->Button1->isEnabled());
    // The variable adds an existing device path to the scan, so unsetting it later must drop
    // exactly one entry.
    qputenv("BROVANT_PORTS", "/dev/null");  // any existing device path joins the scan
    m_panel->Timer1Timer();
    const int first = m_panel->ListBoxCOM->count();
    QVERIFY(first >= 1);
    QVERIFY(!m_panel->ListBoxCOM->findItems("/dev/null", Qt::MatchExactly).isEmpty());
    QCOMPARE(m_panel->ListBoxCOM->currentRow(), 0);
    QVERIFY(m_panel->Button1->isEnabled());
    // Same count on the next scan: the user's selection stays.
    if (first > 1) {
        m_panel->ListBoxCOM->setCurrentRow(1);
        m_panel->Timer1Timer();
        QCOMPARE(m_panel->ListBoxCOM->currentRow(), 1);
    }
    // Each Timer1Timer tick also switches Shape1's colour, so two ticks in a row differ.
    const QColor blink = m_panel->Shape1->brushColor();
    m_panel->Timer1Timer();
    QVERIFY(m_panel->Shape1->brushColor() != blink);
    qunsetenv("BROVANT_PORTS");
    m_panel->Timer1Timer();
    // The count has changed, so the list is rebuilt one entry shorter.
    QCOMPARE(m_panel->ListBoxCOM->count(), first - 1);
}

void TstIoPanel::hexHintsOnMouseEnter()
{
    // The outputs are written without a connection; the hint is made when the mouse enters the
    // label.
    m_session->link().WriteOutputs(0xA);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(m_panel->LabelOUT, &enter);
    QCOMPARE(m_panel->LabelOUT->toolTip(), QString("0x0A"));
}

void TstIoPanel::enteringAToggle_data()
{
    QTest::addColumn<int>("reason");   // Qt::FocusReason
    QTest::addColumn<int>("toggle");   // index in component order: 0 is ToggleBox7, 7 is ToggleBox0
    QTest::addColumn<bool>("writes");  // the toggles' state (0) replaces the outputs
    // Only Tab onto ToggleBox7 and Backtab onto ToggleBox1 write. Tab onto ToggleBox0 and focus
    // from window activation, a page change or a closed popup leave the outputs alone.
    QTest::newRow("tab onto ToggleBox7") << int(Qt::TabFocusReason) << 0 << true;
    QTest::newRow("backtab onto ToggleBox1") << int(Qt::BacktabFocusReason) << 6 << true;
    QTest::newRow("tab onto ToggleBox0") << int(Qt::TabFocusReason) << 7 << false;
    QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << 0 << false;
    QTest::newRow("page change") << int(Qt::OtherFocusReason) << 0 << false;
    QTest::newRow("popup closed") << int(Qt::PopupFocusReason) << 0 << false;
}

void TstIoPanel::enteringAToggle()
{
    // Keyboard focus entering a toggle writes the toggles as they are. Focus that only comes back
    // must not: the toggles may not show a change made elsewhere yet.
    QFETCH(int, reason);
    QFETCH(int, toggle);
    QFETCH(bool, writes);
    connectFake();
    m_session->link().WriteOutputs(0xF0);  // a running program; the toggles are not synchronised yet
    // Cleared after the program's write so only bytes caused by the focus event are compared.
    m_fake->dev->written.clear();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(m_panel->toggles[toggle], &focusIn);
    QCOMPARE(int(m_session->link().LastOutputs()), writes ? 0 : 0xF0);
    // The unsynchronised toggles are all off, so a write sends 0x51 0x00 and replaces 0xF0 with 0.
    QCOMPARE(m_fake->dev->written, writes ? QByteArray::fromHex("5100") : QByteArray());
}

void TstIoPanel::enterKeyPressesTheDefaultButton_data()
{
    QTest::addColumn<QString>("focus");     // object to focus before Enter
    QTest::addColumn<bool>("portSelected");
    QTest::addColumn<QString>("status");    // empty: no handler ran
    QTest::newRow("in the port list") << "ListBoxCOM" << true << " Keine Verbindung.";
    QTest::newRow("on an option") << "CheckBoxNeedle" << true << " Keine Verbindung.";
    QTest::newRow("on a toggle") << "ToggleBox3" << true << " Keine Verbindung.";
    QTest::newRow("a focused button takes Enter itself") << "NoHard" << true
                                                          << " Verbindung getrennt, Simulation aktiv.";
    QTest::newRow("no port selected: connect is disabled") << "ListBoxCOM" << false << "";
}

void TstIoPanel::enterKeyPressesTheDefaultButton()
{
    QFETCH(QString, focus);
    QFETCH(bool, portSelected);
    QFETCH(QString, status);
    m_fake->dev->refuseOpen = true;  // a connect attempt ends at once with " Keine Verbindung."
    // Names are set so findChild can look up the row's target; ToggleBox3 is not renamed here, so
    // the panel must already carry that name.
    m_panel->NoHard->setObjectName("NoHard");
    m_panel->ListBoxCOM->setObjectName("ListBoxCOM");
    m_panel->CheckBoxNeedle->setObjectName("CheckBoxNeedle");
    m_panel->ListBoxCOM->addItem("ttyFAKE");
    if (portSelected)
        m_panel->ListBoxCOM->setCurrentRow(0);
    // Connect is enabled only while a port is selected.
    QCOMPARE(m_panel->Button1->isEnabled(), portSelected);
    // Key events need a shown and active window, so the test waits until it is active before
    // focusing.
    m_panel->show();
    m_panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    auto* target = m_panel->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Return goes to the focused widget; unless that is a button, the default button Button1 takes
    // it and the refused open sets " Keine Verbindung.".
    QTest::keyClick(target, Qt::Key_Return);
    // An empty expected status means no handler ran, as when Button1 is disabled.
    QCOMPARE(m_status, status);
}

QTEST_MAIN(TstIoPanel)
#include "tst_iopanel.moc"
