#include <QSignalSpy>
#include <QtTest>
#include "scriptedport.h"
#include "session.h"

// A session owns the device link and everything that describes it; two sessions share nothing,
// so that a test (or a second device) starts from the program's start state without resetting
// anything.
class TstSession : public QObject {
    Q_OBJECT
private slots:
    void startsAsTheProgramStarts();
    void sessionsShareNothing();
    void endingASessionClosesItsPort();
};

void TstSession::startsAsTheProgramStarts()
{
    Session s;
    QVERIFY(!s.link().IsPortOpen());
    QVERIFY(!s.link().IsConnected());
    QCOMPARE(int(s.link().LastOutputs()), 0);
    QCOMPARE(int(s.link().LastInputs()), 0);
    QCOMPARE(int(s.link().LastAnalogOut()), 0);
    QCOMPARE(s.link().SimulationFactor(), 1.0);
    QCOMPARE(s.connectionState().mode(), ConnectionState::Mode::Simulation);
    QCOMPARE(s.voltageScale().divisor(), kVoltsDivisor5V);
    QCOMPARE(s.latestReads().analogA(), LatestReads::kNone);
    QCOMPARE(s.latestReads().readCount(), quint64(0));
    // The link, the state and the scale are the session's own, and wired to each other.
    QCOMPARE(&s.link().connectionState(), &s.connectionState());
    QCOMPARE(&s.link().latestReads(), &s.latestReads());
    QCOMPARE(&s.link().voltageScale(), &s.voltageScale());
    QSignalSpy changed(&s.connectionState(), &ConnectionState::changed);
    s.voltageScale().setLowVoltage(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(s.connectionState().lowVoltage());
}

void TstSession::sessionsShareNothing()
{
    // A device that answers every read command with 200 and falls silent on demand.
    auto dev = std::make_shared<ScriptedDevice>();
    auto silent = std::make_shared<bool>(false);
    dev->respond = [silent](uint8_t, const ScriptedLine&) {
        return *silent ? QByteArray() : QByteArray(1, char(200));
    };
    ScriptedOpener opener(dev);

    Session first, second;
    QSignalSpy secondChanged(&second.connectionState(), &ConnectionState::changed);
    QSignalSpy secondReads(&second.latestReads(), &LatestReads::changed);
    first.link().WriteOutputs(0x0F);  // remembered while simulating
    first.link().SetSimulationFactor(10.0);
    QVERIFY(first.link().OpenPortWithSettings(QStringLiteral("ttyX")));
    QCOMPARE(first.link().ReadInputs(), 200);
    first.connectionState().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    first.voltageScale().setLowVoltage(true);
    QCOMPARE(first.link().ReadAnalog(1), 200);
    *silent = true;
    QCOMPARE(first.link().ReadAnalog(2), -1);
    QCOMPARE(first.connectionState().mode(), ConnectionState::Mode::Lost);

    // Nothing of it reached the other session.
    QVERIFY(!second.link().IsPortOpen());
    QCOMPARE(int(second.link().LastOutputs()), 0);
    QCOMPARE(int(second.link().LastInputs()), 0);
    QCOMPARE(second.link().SimulationFactor(), 1.0);
    QCOMPARE(second.connectionState().mode(), ConnectionState::Mode::Simulation);
    QVERIFY(!second.connectionState().lowVoltage());
    QCOMPARE(second.latestReads().readCount(), quint64(0));
    QCOMPARE(secondChanged.count(), 0);
    QCOMPARE(secondReads.count(), 0);
    QCOMPARE(first.latestReads().analogA(), 200);
}

void TstSession::endingASessionClosesItsPort()
{
    auto dev = std::make_shared<ScriptedDevice>();
    dev->respond = [](uint8_t, const ScriptedLine&) { return QByteArray(1, char(1)); };
    ScriptedOpener opener(dev);
    {
        Session s;
        QVERIFY(s.link().OpenPortWithSettings(QStringLiteral("ttyX")));
        QVERIFY(dev->open);
    }
    QVERIFY(!dev->open);
}

QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
