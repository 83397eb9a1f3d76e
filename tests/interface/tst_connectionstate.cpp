/*
 * Tests how the connection state's mode, port name, port-back flags, device name and changed()
 * signals follow what the link and the connect sequence do. A table of space-separated event words
 * is replayed through a Bench, which drives a scripted device by connecting, reading, writing,
 * scanning ports, acknowledging and disconnecting. The test records the mode text at every
 * changed() signal and compares that list, and the final state, with the row. Each test gets a
 * fresh Session, with the hardware settings set to defaults around it. A separate test checks that
 * voltage-scale changes reach changed() once per real change.
 */
#include <QSignalSpy>
#include <QtTest>
#include "commands.h"
#include "connect.h"
#include "connectionstate.h"
#include "voltsdivisor.h"
#include "interfacelink.h"
#include "scriptedport.h"
#include "session.h"

// The connection state as the link and the connect sequence drive it: a scripted device that
// answers until the test makes it silent.
namespace {
using Mode = ConnectionState::Mode;

// The scripted device opens under this name; scans list it next to /dev/ttyS0, so "portGone"
// removes only this port.
const QString kPort = QStringLiteral("/dev/ttyTEST0");

// The responder captures copies of the shared pointers, so flipping *silent later changes what the
// device answers mid-run.
struct Bench {
    Session& session;
    std::shared_ptr<ScriptedDevice> dev = std::make_shared<ScriptedDevice>();
    std::shared_ptr<bool> silent = std::make_shared<bool>(false);

    explicit Bench(Session& s) : session(s)
    {
        // The byte after DOUT_DEFAULT or AOUT_DEFAULT is a value, not a command; this flag makes
        // the responder skip it. Both commands and their values get no reply even when the device
        // is not silent.
        auto valueFollows = std::make_shared<bool>(false);
        auto silentFlag = silent;
        dev->respond = [silentFlag, valueFollows](uint8_t b, const ScriptedLine&) {
            if (*valueFollows) {
                *valueFollows = false;
                return QByteArray();
            }
            if (b == Cmd::DOUT_DEFAULT || b == Cmd::AOUT_DEFAULT) {
                *valueFollows = true;
                return QByteArray();
            }
            // Once silent, every other command goes unanswered, which the link takes as a lost
            // device.
            if (*silentFlag)
                return QByteArray();
            // Any other command, including the analog and input reads, is answered with 100.
            return QByteArray(1, char(b == Cmd::IDENTIFY ? 3 : 100));  // identifies as an Arduino
        };
    }

    // One event of the table.
    void run(const QString& event)
    {
        ConnectionState& s = session.connectionState();
        if (event == QLatin1String("connect")) {
            // While the opener is in scope, the link's port opens reach dev; the port stays open
            // after the opener goes.
            ScriptedOpener opener(dev);
            ConnectAndIdentify(session.link(), kPort, false);
        } else if (event == QLatin1String("silent")) {
            *silent = true;
        } else if (event == QLatin1String("answers")) {
            *silent = false;
        } else if (event == QLatin1String("readA")) {
            session.link().ReadAnalog(1);
        } else if (event == QLatin1String("readB")) {
            session.link().ReadAnalog(2);
        } else if (event == QLatin1String("readInputs")) {
            session.link().ReadInputs();
        } else if (event == QLatin1String("writeOutputs")) {
            session.link().WriteOutputs(0x0F);
        } else if (event == QLatin1String("acknowledge")) {
            s.acknowledge();
        } else if (event == QLatin1String("disconnect")) {
            // The port is closed before the state hears of it. The "user disconnects" row expects
            // Simulation with no Lost step in between.
            session.link().ClosePort();
            s.disconnectedByUser();
        } else if (event == QLatin1String("portListed")) {
            // A scan remembers kPort as listed. The row "a port never listed has not vanished"
            // shows that portGone before any listing does nothing.
            session.link().PortsScanned({QStringLiteral("/dev/ttyS0"), kPort});
        } else if (event == QLatin1String("portGone")) {
            session.link().PortsScanned({QStringLiteral("/dev/ttyS0")});
        } else {
            // QFAIL returns from run, so a misspelled event fails the row instead of being
            // skipped.
            QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        }
    }
};
}  // namespace

class TstConnectionState : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        // The settings behind HardwareSettings() outlive the session, so each test starts from,
        // and leaves, the defaults.
        HardwareSettings() = HardwareSettingsData();
    }
    void cleanup()
    {
        // The session goes first, so nothing it owns sees the settings being reset.
        m_session.reset();
        HardwareSettings() = HardwareSettingsData();
    }

    void modeTexts();
    void events_data();
    void events();
    void lowVoltageIsItsOwnChange();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: simulation, 5-V scale, no ports
};

void TstConnectionState::modeTexts()
{
    QCOMPARE(ConnectionState::modeText(Mode::Simulation), QStringLiteral("Simulation"));
    QCOMPARE(ConnectionState::modeText(Mode::Hardware), QStringLiteral("Hardware"));
    QCOMPARE(ConnectionState::modeText(Mode::Lost), QStringLiteral("Verbindung verloren"));
}

void TstConnectionState::events_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("seen");  // the mode at every changed() signal, in order
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("portBack");
    QTest::addColumn<bool>("portWasGone");  // checked where the port is back

    const QString sim = QStringLiteral("Simulation"), hw = QStringLiteral("Hardware"),
                  lost = QStringLiteral("Verbindung verloren");
    // portWasGone is compared only where portBack is true, so rows with portBack false carry an
    // unused true.
    QTest::newRow("start") << "" << QStringList{} << int(Mode::Simulation) << "" << false << true;
    QTest::newRow("reads while simulating change nothing")
        << "readA readB readInputs writeOutputs" << QStringList{} << int(Mode::Simulation) << "" << false << true;
    QTest::newRow("connect") << "connect" << QStringList{hw} << int(Mode::Hardware) << kPort << false << true;
    QTest::newRow("answered reads stay Hardware")
        << "connect readA readB readInputs writeOutputs" << QStringList{hw} << int(Mode::Hardware) << kPort << false << true;
    // The identify byte goes unanswered, so the connect fails without any changed() signal, and
    // the port name stays empty.
    QTest::newRow("connect to a silent device") << "silent connect" << QStringList{} << int(Mode::Simulation) << "" << false << true;
    QTest::newRow("input A unanswered") << "connect silent readA" << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("input B unanswered") << "connect silent readB" << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("inputs unanswered") << "connect silent readInputs" << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    // After a loss, reads are simulated even when the device answers again, so no further signal
    // comes.
    QTest::newRow("lost stays through simulated reads")
        << "connect silent readA answers readA readB readInputs" << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("acknowledge") << "connect silent readA acknowledge" << QStringList{hw, lost, sim}
                                 << int(Mode::Simulation) << "" << false << true;
    QTest::newRow("acknowledge without a loss") << "connect acknowledge" << QStringList{hw} << int(Mode::Hardware) << kPort << false << true;
    QTest::newRow("reconnect") << "connect silent readA answers connect" << QStringList{hw, lost, hw}
                               << int(Mode::Hardware) << kPort << false << true;
    // A failed connect while Lost drops to Simulation and clears the port name.
    QTest::newRow("reconnect to a still silent device") << "connect silent readA connect" << QStringList{hw, lost, sim}
                                                        << int(Mode::Simulation) << "" << false << true;
    QTest::newRow("user disconnects") << "connect disconnect readA" << QStringList{hw, sim} << int(Mode::Simulation) << "" << false << true;
    // Trace: portGone gives Lost, readA while Lost is simulated, and the last scan signals again
    // with the mode still Lost but portBack set.
    QTest::newRow("port listed again") << "portListed connect portGone silent readA portListed"
                                       << QStringList{hw, lost, lost} << int(Mode::Lost) << kPort << true << true;
    // A loss found by a read while the port is listed (a hung device, or one plugged in again
    // before the next scan): the next scan that lists it offers it again.
    QTest::newRow("late-found loss, port still listed") << "portListed connect silent readA portListed"
                                                        << QStringList{hw, lost, lost} << int(Mode::Lost) << kPort << true << false;
    // Without a scan after the loss, portBack stays false.
    QTest::newRow("late-found loss, offered only after a scan") << "portListed connect silent readA"
                                                               << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    // Nobody reads: the scan alone finds the loss.
    QTest::newRow("port vanishes while connected") << "portListed connect portGone"
                                                   << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("vanished port back") << "portListed connect portGone portListed"
                                        << QStringList{hw, lost, lost} << int(Mode::Lost) << kPort << true << true;
    QTest::newRow("vanished after a scan since the connect") << "connect portListed portGone"
                                                             << QStringList{hw, lost} << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("a port never listed has not vanished") << "connect portGone portGone"
                                                          << QStringList{hw} << int(Mode::Hardware) << kPort << false << true;
    // Trace: Hardware, Lost (gone), Lost (back), Hardware (connect); the final scan while
    // connected neither signals nor leaves portBack set.
    QTest::newRow("reconnect after a vanished port") << "portListed connect portGone portListed connect portListed"
                                                     << QStringList{hw, lost, lost, hw} << int(Mode::Hardware) << kPort << false << true;
    QTest::newRow("port unplugged and back") << "portListed connect silent readA portGone portListed"
                                             << QStringList{hw, lost, lost} << int(Mode::Lost) << kPort << true << true;
    // Trace: readA gives Lost, the scan sets portBack, and portGone clears it again, each with its
    // own changed().
    QTest::newRow("port gone again") << "connect silent readA portListed portGone" << QStringList{hw, lost, lost, lost}
                                     << int(Mode::Lost) << kPort << false << true;
    QTest::newRow("port listed while connected means nothing")
        << "connect portListed" << QStringList{hw} << int(Mode::Hardware) << kPort << false << true;
    // Acknowledging while the port is back returns to Simulation and drops both the port name and
    // portBack.
    QTest::newRow("acknowledge ends port back") << "connect silent readA portListed acknowledge"
                                                << QStringList{hw, lost, lost, sim} << int(Mode::Simulation) << "" << false << true;
}

void TstConnectionState::events()
{
    QFETCH(QString, events);
    QFETCH(QStringList, seen);
    QFETCH(int, mode);
    QFETCH(QString, port);
    QFETCH(bool, portBack);
    QFETCH(bool, portWasGone);

    ConnectionState& s = m_session->connectionState();
    QStringList modes;
    const QMetaObject::Connection c =
        connect(&s, &ConnectionState::changed, this, [&] { modes << ConnectionState::modeText(s.mode()); });
    // The Bench is built after connecting, so the signals caused by every event are recorded.
    Bench bench(*m_session);
    // SkipEmptyParts turns the "start" row's empty string into no events at all.
    for (const QString& e : events.split(' ', Qt::SkipEmptyParts))
        bench.run(e);
    disconnect(c);

    QCOMPARE(modes, seen);
    QCOMPARE(int(s.mode()), mode);
    QCOMPARE(s.portName(), port);
    QCOMPARE(s.portBack(), portBack);
    if (portBack)
        QCOMPARE(s.portWasGone(), portWasGone);
    // A device name is reported only in Hardware mode, from the IDENTIFY answer of 3.
    QCOMPARE(s.deviceName(), s.mode() == Mode::Hardware ? QStringLiteral("Arduino mit Talvex-Script") : QString());
    // The link counts as connected exactly when the state is in Hardware mode.
    QCOMPARE(m_session->link().IsConnected(), s.mode() == Mode::Hardware);
}

void TstConnectionState::lowVoltageIsItsOwnChange()
{
    // The scale is the voltage scale's; the connection state passes its changes on once each.
    ConnectionState& s = m_session->connectionState();
    QSignalSpy spy(&s, &ConnectionState::changed);
    m_session->voltageScale().setLowVoltage(true);
    // The second call changes nothing, so it emits no changed().
    m_session->voltageScale().setLowVoltage(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(s.lowVoltage());
    // Low voltage selects the 3.3-V divisor on the scale.
    QCOMPARE(m_session->voltageScale().divisor(), kVoltsDivisor3V3);
    QCOMPARE(s.mode(), Mode::Simulation);
    // Setting the divisor directly counts as a change too and turns lowVoltage off.
    m_session->voltageScale().setDivisor(kVoltsDivisor5V);
    QCOMPARE(spy.count(), 2);
    QVERIFY(!s.lowVoltage());
    // Each session has a scale of its own, and a new one starts on the 5-V scale.
    m_session->voltageScale().setLowVoltage(true);
    // Building a second session leaves this one's scale alone, and its signals do not reach this
    // spy. The third count comes from this session's own switch back to low voltage.
    Session other;
    QVERIFY(!other.connectionState().lowVoltage());
    QCOMPARE(other.voltageScale().divisor(), kVoltsDivisor5V);
    QCOMPARE(spy.count(), 3);
    QVERIFY(s.lowVoltage());
}

QTEST_GUILESS_MAIN(TstConnectionState)
#include "tst_connectionstate.moc"
