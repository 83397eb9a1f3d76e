#include <QElapsedTimer>
#include <QtTest>
#include "interfacelink.h"
#include "latestreads.h"
#include "scriptedport.h"
#include "session.h"

namespace {
uint32_t g_fakeTick = 0;
uint32_t fakeTick() { return g_fakeTick; }

// A device that answers every read command with a fixed byte and ignores write commands' values.
std::shared_ptr<ScriptedDevice> answeringDevice(uint8_t reply)
{
    auto dev = std::make_shared<ScriptedDevice>();
    auto expectValue = std::make_shared<bool>(false);
    dev->respond = [reply, expectValue](uint8_t b, const ScriptedLine&) {
        if (*expectValue) {  // value byte of a write command
            *expectValue = false;
            return QByteArray();
        }
        if (b == 81 || b == 64) {
            *expectValue = true;
            return QByteArray();
        }
        return QByteArray(1, char(reply));
    };
    return dev;
}
}  // namespace

class TstLink : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        HardwareSettings() = HardwareSettingsData();
        SetTickSource(nullptr);
    }
    void cleanup()
    {
        m_session.reset();
        HardwareSettings() = HardwareSettingsData();
        SetTickSource(nullptr);
    }

    void simulationMirrorsAfterTwentySeconds_data();
    void simulationMirrorsAfterTwentySeconds();
    void simulationInputBRunsFourPercentFaster();
    void simulationUsesSinglePrecisionSeconds();
    void readInputsInSimulationMirrorsInputA();
    void writesWhileSimulatingAreOnlyRemembered();
    void connectedOnlyAfterFirstAnsweredInputRead();
    void connectedExchangesUseCommandBytes();
    void silentDeviceFallsBackToSimulation();
    void silentDeviceRightAfterOpen();
    void refusedOpenStaysSimulating();
    void closePortWithNothingOpen();
    void stopWatchWrapsAround();
    void latestReadsFollowSimulatedReads();
    void latestReadsFollowTheDeviceAndKeepTheLastReply();
    void latestReadsSignalOnlyChanges();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: the link's start state
};

void TstLink::simulationMirrorsAfterTwentySeconds_data()
{
    QTest::addColumn<uint>("tick");
    QTest::newRow("start") << 0u;
    QTest::newRow("3.3 s") << 3300u;
    QTest::newRow("1234.567 s") << 1234567u;
}

void TstLink::simulationMirrorsAfterTwentySeconds()
{
    // At factor 1.0 input A has a period of 40 s: 20 s later it mirrors about 127.
    QFETCH(uint, tick);
    const int a = InterfaceLink::SimulatedAnalog(1, tick, 1.0);
    const int b = InterfaceLink::SimulatedAnalog(1, tick + 20000, 1.0);
    QVERIFY2(qAbs((a - 127) + (b - 127)) <= 1, qPrintable(QString("%1 %2").arg(a).arg(b)));
    QVERIFY(a >= 0 && a <= 254);
}

void TstLink::simulationInputBRunsFourPercentFaster()
{
    // After 500 s input A has run 12.5 periods and input B 13: they stand at opposite ends.
    QCOMPARE(InterfaceLink::SimulatedAnalog(1, 500000, 1.0), 0);
    QCOMPARE(InterfaceLink::SimulatedAnalog(2, 500000, 1.0), 254);
    // After the beat period of 1000 s both are back in phase.
    QCOMPARE(InterfaceLink::SimulatedAnalog(1, 1000000, 1.0), 254);
    QCOMPARE(InterfaceLink::SimulatedAnalog(2, 1000000, 1.0), 254);
    // Factor 10 makes everything ten times faster.
    QCOMPARE(InterfaceLink::SimulatedAnalog(1, 50000, 10.0), 0);
    QCOMPARE(InterfaceLink::SimulatedAnalog(2, 50000, 10.0), 254);
}

void TstLink::simulationUsesSinglePrecisionSeconds()
{
    // 4000010.1 s is not representable in single precision and becomes 4000010.0 s; in double
    // precision the steep slope there would move the value by about 2.
    QCOMPARE(InterfaceLink::SimulatedAnalog(1, 4000010000u, 1.0), 127);
    QCOMPARE(InterfaceLink::SimulatedAnalog(1, 4000010100u, 1.0), 127);
}

void TstLink::readInputsInSimulationMirrorsInputA()
{
    SetTickSource(fakeTick);
    m_session->link().SetSimulationFactor(10.0);
    for (uint32_t t : {0u, 777u, 1500u, 3999u}) {
        g_fakeTick = t;
        const int a = m_session->link().ReadAnalog(1);
        QCOMPARE(a, InterfaceLink::SimulatedAnalog(1, t, 10.0));
        QCOMPARE(m_session->link().ReadInputs(), a);
        QCOMPARE(int(m_session->link().LastInputs()), a);
    }
}

void TstLink::writesWhileSimulatingAreOnlyRemembered()
{
    auto dev = answeringDevice(7);
    ScriptedOpener opener(dev);
    m_session->link().WriteOutputs(0x55);
    m_session->link().WriteAnalogOut(200);
    QCOMPARE(int(m_session->link().LastOutputs()), 0x55);
    QCOMPARE(int(m_session->link().LastAnalogOut()), 200);
    // An open port that has not answered yet still counts as not connected for writes.
    QVERIFY(m_session->link().OpenPort("ttyX", 9600, 8, 1));
    m_session->link().WriteOutputs(0x0F);
    QVERIFY(dev->written.isEmpty());
    QCOMPARE(int(m_session->link().LastOutputs()), 0x0F);
}

void TstLink::connectedOnlyAfterFirstAnsweredInputRead()
{
    auto dev = answeringDevice(0xA5);
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPort("ttyX", 19200, 8, 2));
    QCOMPARE(opener.lastName, QString("ttyX"));
    QCOMPARE(dev->line.baud, 19200);
    QCOMPARE(dev->line.stopBits, 2);
    QVERIFY(m_session->link().IsPortOpen());
    QVERIFY(!m_session->link().IsConnected());
    // Between open and the first input read, analog reads are still simulated.
    const int a = m_session->link().ReadAnalog(1);
    QVERIFY(a >= 0 && a <= 254);
    QVERIFY(dev->written.isEmpty());
    QCOMPARE(m_session->link().ReadInputs(), 0xA5);
    QVERIFY(m_session->link().IsConnected());
    QCOMPARE(dev->written, QByteArray(1, char(211)));
    QCOMPARE(int(m_session->link().LastInputs()), 0xA5);
}

void TstLink::connectedExchangesUseCommandBytes()
{
    auto dev = answeringDevice(42);
    ScriptedOpener opener(dev);
    HardwareSettings().adc1 = 48;  // as after a Kerbo detection
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QCOMPARE(m_session->link().ReadInputs(), 42);
    dev->written.clear();
    QCOMPARE(m_session->link().ReadAnalog(1), 42);
    QCOMPARE(m_session->link().ReadAnalog(2), 42);
    QCOMPARE(m_session->link().ReadAnalog(3), 0);  // no exchange for channels the interface lacks
    m_session->link().WriteOutputs(0x55);
    m_session->link().WriteAnalogOut(128);
    QCOMPARE(dev->written, QByteArray::fromHex("303a5155" "4080"));
}

void TstLink::silentDeviceFallsBackToSimulation()
{
    auto dev = answeringDevice(1);
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QCOMPARE(m_session->link().ReadInputs(), 1);
    dev->respond = nullptr;  // the device stops answering
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_session->link().ReadAnalog(2), -1);
    const qint64 took = t.elapsed();
    QVERIFY2(took >= 500 && took < 700, qPrintable(QString::number(took)));
    QVERIFY(!m_session->link().IsConnected());
    QVERIFY(!m_session->link().IsPortOpen());
    QVERIFY(!dev->open);
    // The next read is simulated at once, and writes are no longer sent.
    t.restart();
    const int v = m_session->link().ReadAnalog(2);
    QVERIFY(v >= 0 && v <= 254);
    QVERIFY(t.elapsed() < 50);
    const QByteArray before = dev->written;
    m_session->link().WriteOutputs(3);
    QCOMPARE(dev->written, before);
}

void TstLink::silentDeviceRightAfterOpen()
{
    auto dev = std::make_shared<ScriptedDevice>();
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_session->link().ReadInputs(), -1);
    QVERIFY2(t.elapsed() >= 500 && t.elapsed() < 700, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!m_session->link().IsConnected());
    QVERIFY(!m_session->link().IsPortOpen());
    QCOMPARE(m_session->link().ReceiveByte(), -1);  // no port: only the short pause
}

void TstLink::refusedOpenStaysSimulating()
{
    auto dev = std::make_shared<ScriptedDevice>();
    dev->refuseOpen = true;
    ScriptedOpener opener(dev);
    QVERIFY(!m_session->link().OpenPortWithSettings("ttyX"));
    QVERIFY(!m_session->link().IsPortOpen());
    const int v = m_session->link().ReadInputs();
    QVERIFY(v >= 0 && v <= 254);
}

void TstLink::closePortWithNothingOpen()
{
    m_session->link().ClosePort();
    m_session->link().ClosePort();
    QVERIFY(!m_session->link().IsPortOpen());
    QVERIFY(!m_session->link().IsConnected());
}

void TstLink::stopWatchWrapsAround()
{
    SetTickSource(fakeTick);
    g_fakeTick = 0xFFFFFF00u;
    StopWatch w;
    QCOMPARE(w.Start(), 0);
    g_fakeTick = 0x00000100u;  // the 32-bit tick count wrapped meanwhile
    QCOMPARE(w.Elapsed(), 0x200);
}

void TstLink::latestReadsFollowSimulatedReads()
{
    const LatestReads& latest = m_session->latestReads();
    QCOMPARE(latest.analogA(), LatestReads::kNone);
    QCOMPARE(latest.inputs(), LatestReads::kNone);
    SetTickSource(fakeTick);
    g_fakeTick = 7000;  // a quarter period of B away from its start, so A and B differ
    const int32_t a = m_session->link().ReadAnalog(1);
    const int32_t b = m_session->link().ReadAnalog(2);
    QVERIFY(a != b);
    QCOMPARE(latest.analogA(), a);
    QCOMPARE(latest.analogB(), b);
    QCOMPARE(latest.inputs(), LatestReads::kNone);  // no input read yet
    g_fakeTick = 13000;
    const int32_t f = m_session->link().ReadInputs();
    QCOMPARE(latest.inputs(), f);
    QCOMPARE(latest.analogA(), f);  // the simulated inputs are a read of input A
    QSignalSpy changes(&m_session->latestReads(), &LatestReads::changed);
    m_session->link().WriteOutputs(0x81);
    QCOMPARE(changes.size(), 1);  // the second view repaints the new outputs
    QCOMPARE(int(m_session->link().LastOutputs()), 0x81);
    m_session->link().WriteOutputs(0x81);
    QCOMPARE(changes.size(), 1);  // the same byte again: nothing to repaint
}

void TstLink::latestReadsFollowTheDeviceAndKeepTheLastReply()
{
    auto dev = std::make_shared<ScriptedDevice>();
    dev->respond = [](uint8_t b, const ScriptedLine&) {
        switch (b) {
        case 60: return QByteArray(1, char(120));   // adc1
        case 58: return QByteArray(1, char(200));   // adc2
        case 211: return QByteArray(1, char(0xA5)); // din
        default: return QByteArray();
        }
    };
    ScriptedOpener opener(dev);
    QVERIFY(m_session->link().OpenPortWithSettings("ttyX"));
    QCOMPARE(m_session->link().ReadInputs(), 0xA5);
    QCOMPARE(m_session->link().ReadAnalog(1), 120);
    QCOMPARE(m_session->link().ReadAnalog(2), 200);
    const LatestReads& latest = m_session->latestReads();
    QCOMPARE(latest.analogA(), 120);
    QCOMPARE(latest.analogB(), 200);
    QCOMPARE(latest.inputs(), 0xA5);
    // A read that gets no reply is no value: the last reply stays until the next read.
    dev->respond = nullptr;
    const quint64 reads = latest.readCount();
    QCOMPARE(m_session->link().ReadAnalog(2), -1);
    QCOMPARE(latest.readCount(), reads + 1);
    QCOMPARE(latest.analogB(), 200);
    SetTickSource(fakeTick);
    g_fakeTick = 0;  // the simulation reads 254 on both inputs at tick 0
    QCOMPARE(m_session->link().ReadAnalog(2), 254);
    QCOMPARE(latest.analogB(), 254);
}

void TstLink::latestReadsSignalOnlyChanges()
{
    SetTickSource(fakeTick);
    g_fakeTick = 5000;
    QSignalSpy changed(&m_session->latestReads(), &LatestReads::changed);
    m_session->link().ReadAnalog(1);
    QCOMPARE(changed.count(), 1);
    m_session->link().ReadAnalog(1);  // the same tick, the same value
    QCOMPARE(changed.count(), 1);
    g_fakeTick = 15000;
    m_session->link().ReadAnalog(1);
    QCOMPARE(changed.count(), 2);
    m_session->link().WriteOutputs(0);  // the output byte is 0 already
    QCOMPARE(changed.count(), 2);
    m_session->link().WriteOutputs(4);
    QCOMPARE(changed.count(), 3);
}

QTEST_GUILESS_MAIN(TstLink)
#include "tst_link.moc"
