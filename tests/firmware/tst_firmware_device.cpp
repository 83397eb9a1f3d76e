// The interface firmware (the committed HEX image) on a simulated Arduino Uno: every command of
// the command table, answered or acted on as the host expects.
#include <QTest>
#include <QThread>

#include <memory>

#include "virtualuno.h"

namespace {
constexpr char IDENTIFY = 13;
constexpr char IDENTITY = 3;
const int kOutputPins[8] = { 10, 11, 12, 13, 16, 17, 18, 19 };

// "10:output high" and so on for all eight output pins from an output byte.
QStringList outputPinsFor(quint8 bits)
{
    QStringList pins;
    for (int k = 0; k < 8; ++k)
        pins << QStringLiteral("%1:output %2").arg(kOutputPins[k]).arg((bits >> k) & 1 ? "high" : "low");
    return pins;
}
}  // namespace

class TestFirmwareDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commands_data();
    void commands();
    void identifyAnswersAfterTheFiveMsWait();
    void identifyWaitsTwoMsBeforeTheNextCommand();

private:
    bool waitUntilQuietAfterReceiving(int count, qint64 quietUsec);
    std::unique_ptr<VirtualUnoProcess> m_uno;
    HostPort m_port;
};

void TestFirmwareDevice::initTestCase()
{
    m_uno = std::make_unique<VirtualUnoProcess>(QStringList { QStringLiteral("--firmware"),
                                                              QStringLiteral(BROVANT_FIRMWARE_HEX) });
    QVERIFY2(m_uno->isRunning(), qPrintable(m_uno->error()));
    QString error;
    QVERIFY2(m_port.open(m_uno->port(), &error), qPrintable(error));
    // The sketch starts within milliseconds; give a loaded machine plenty of time anyway.
    QByteArray got;
    for (int attempt = 0; attempt < 20 && got != QByteArray(1, IDENTITY); ++attempt) {
        QVERIFY(m_port.write(QByteArray(1, IDENTIFY)));
        got = m_port.read(1, 1000);
    }
    QCOMPARE(got, QByteArray(1, IDENTITY));
    QThread::msleep(100);
    m_port.read(16, 0);  // a late answer to an earlier attempt
    QList<VirtualUnoProcess::UartEvent> discard;
    QVERIFY(m_uno->takeUartLog(&discard));
}

void TestFirmwareDevice::cleanupTestCase()
{
    m_port.close();
    m_uno.reset();
}

// Each row: control commands for the bench, the bytes the host sends, whether the host then
// stays silent for a while, the answer expected, and pin states afterwards ("pin:state").
// Before each row all inputs are open and both analog inputs at 0 V.
void TestFirmwareDevice::commands_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("send");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("pins");

    const QStringList none;
    auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int v : b)
            a.append(char(v));
        return a;
    };

    QTest::newRow("identify answers 3") << none << bytes({ 13 }) << false << bytes({ 3 }) << none;
    QTest::newRow("second identification byte 1 gets no answer")
        << none << bytes({ 13, 1 }) << false << bytes({ 3 }) << none;

    QTest::newRow("60: A0 at 5 V answers 255") << QStringList { "analog A0 5000" } << bytes({ 60 }) << false
                                               << bytes({ 255 }) << none;
    QTest::newRow("48: A0 at 5 V answers 255") << QStringList { "analog A0 5000" } << bytes({ 48 }) << false
                                               << bytes({ 255 }) << none;
    // 15 mV is the reading 3: the two low bits are dropped, not rounded.
    QTest::newRow("60: A0 at reading 3 answers 0") << QStringList { "analog A0 15", "analog A1 5000" }
                                                   << bytes({ 60 }) << false << bytes({ 0 }) << none;
    QTest::newRow("48: A0 near 0 V answers 0") << QStringList { "analog A0 15", "analog A1 5000" } << bytes({ 48 })
                                               << false << bytes({ 0 }) << none;
    // 2 V is the reading 409, 409 / 4 = 102; A0 at 5 V shows that the channel is A1.
    QTest::newRow("58: A1 at 2 V answers 102") << QStringList { "analog A0 5000", "analog A1 2000" } << bytes({ 58 })
                                               << false << bytes({ 102 }) << none;
    // 2502 mV is the reading 512 (Vin * 1024 / 5 V), the first one that answers 128.
    QTest::newRow("49: A1 at reading 512 answers 128") << QStringList { "analog A0 0", "analog A1 2502" }
                                                       << bytes({ 49 }) << false << bytes({ 128 }) << none;

    QTest::newRow("211: all inputs open answer 255 (pull-ups)") << none << bytes({ 211 }) << false << bytes({ 255 })
                                                                << QStringList { "2:input pullup", "9:input pullup" };
    QTest::newRow("211: input pin 2 tied low answers 254") << QStringList { "input 2 low" } << bytes({ 211 }) << false
                                                           << bytes({ 254 }) << none;
    QTest::newRow("211: pins 3 and 8 low clear bits 1 and 6")
        << QStringList { "input 3 low", "input 8 low", "input 4 high" } << bytes({ 211 }) << false << bytes({ 0xBD })
        << none;
    QTest::newRow("211: pin 9 low clears bit 7") << QStringList { "input 9 low" } << bytes({ 211 }) << false
                                                 << bytes({ 0x7F }) << none;
    // The pins of the bits k with bit j of k set are tied low, for j = 0, 1, 2: the three answers
    // spell out each pin's bit number, so every swap of two input pins shows.
    QTest::newRow("211: pins 3, 5, 7, 9 low answer 0x55")
        << QStringList { "input 3 low", "input 5 low", "input 7 low", "input 9 low" } << bytes({ 211 }) << false
        << bytes({ 0x55 }) << none;
    QTest::newRow("211: pins 4, 5, 8, 9 low answer 0x33")
        << QStringList { "input 4 low", "input 5 low", "input 8 low", "input 9 low" } << bytes({ 211 }) << false
        << bytes({ 0x33 }) << none;
    QTest::newRow("211: pins 6, 7, 8, 9 low answer 0x0F")
        << QStringList { "input 6 low", "input 7 low", "input 8 low", "input 9 low" } << bytes({ 211 }) << false
        << bytes({ 0x0F }) << none;

    QTest::newRow("81 0x05 drives pins 10 and 12 high, the others low")
        << none << bytes({ 81, 0xFF, 81, 0x05 }) << false << QByteArray() << outputPinsFor(0x05);
    QTest::newRow("81 0xA0 drives pins 17 and 19 high") << none << bytes({ 81, 0x00, 81, 0xA0 }) << false
                                                        << QByteArray() << outputPinsFor(0xA0);
    // Likewise for the outputs: from the complement, so that every pin has to change.
    for (const int bits : { 0xAA, 0xCC, 0xF0 }) {
        QTest::addRow("81 0x%02X drives its pins high, the others low", bits)
            << none << bytes({ 81, ~bits & 0xFF, 81, bits }) << false << QByteArray() << outputPinsFor(quint8(bits));
    }
    QTest::newRow("81 without its data byte drives all outputs high")
        << none << bytes({ 81, 0x00, 81 }) << true << QByteArray() << outputPinsFor(0xFF);

    QTest::newRow("64 128 runs the PWM of pin 10 at 128")
        << none << bytes({ 81, 0x00, 64, 128 }) << false << QByteArray() << QStringList { "10:pwm 128", "11:output low" };
    QTest::newRow("64 0 holds pin 10 low") << none << bytes({ 64, 128, 64, 0 }) << false << QByteArray()
                                           << QStringList { "10:output low" };
    QTest::newRow("64 255 holds pin 10 high") << none << bytes({ 64, 128, 64, 255 }) << false << QByteArray()
                                              << QStringList { "10:output high" };
    QTest::newRow("81 with bit 0 after 64 drives pin 10 high as a plain output")
        << none << bytes({ 64, 0, 81, 0x01 }) << false << QByteArray() << outputPinsFor(0x01);
    QTest::newRow("81 with bit 0 clear ends a running PWM")
        << none << bytes({ 64, 128, 81, 0x02 }) << false << QByteArray() << outputPinsFor(0x02);
    QTest::newRow("64 without its data byte holds pin 10 high") << none << bytes({ 64, 128, 64 }) << true
                                                                << QByteArray() << QStringList { "10:output high" };

    QTest::newRow("unknown bytes get no answer") << none << bytes({ 0, 7, 42, 59, 61, 210, 255 }) << false
                                                 << QByteArray() << none;
}

// The identify sent after the row's bytes is answered only after every answer those bytes
// produced, so an unexpected answer shows up in front of its 3.
void TestFirmwareDevice::commands()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, send);
    QFETCH(bool, pause);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, pins);

    for (int pin = 2; pin <= 9; ++pin)
        QCOMPARE(m_uno->control(QStringLiteral("input %1 open").arg(pin)), QStringLiteral("ok"));
    QCOMPARE(m_uno->control(QStringLiteral("analog A0 0")), QStringLiteral("ok"));
    QCOMPARE(m_uno->control(QStringLiteral("analog A1 0")), QStringLiteral("ok"));
    for (const QString& command : setup)
        QCOMPARE(m_uno->control(command), QStringLiteral("ok"));
    QList<VirtualUnoProcess::UartEvent> discard;
    QVERIFY(m_uno->takeUartLog(&discard));

    QVERIFY(m_port.write(send));
    if (pause)  // longer than the firmware's 5-ms wait for a data byte, in simulated time
        QVERIFY(waitUntilQuietAfterReceiving(send.size(), 30000));
    QVERIFY(m_port.write(QByteArray(1, IDENTIFY)));
    QCOMPARE(m_port.read(reply.size() + 1, 10000), reply + IDENTITY);

    for (const QString& check : pins) {
        const QString pin = check.section(QLatin1Char(':'), 0, 0);
        const QString state = check.section(QLatin1Char(':'), 1);
        QCOMPARE(m_uno->control(QStringLiteral("pin ") + pin), QStringLiteral("ok ") + state);
    }
}

// Waits until the board has received `count` bytes and then run for quietUsec more.
bool TestFirmwareDevice::waitUntilQuietAfterReceiving(int count, qint64 quietUsec)
{
    int received = 0;
    qint64 lastByte = -1;
    for (int polls = 0; polls < 2000; ++polls) {
        QList<VirtualUnoProcess::UartEvent> events;
        if (!m_uno->takeUartLog(&events))
            return false;
        for (const auto& e : events) {
            if (!e.toHost && ++received == count)
                lastByte = e.usec;
        }
        if (lastByte >= 0 && m_uno->simMicros() >= lastByte + quietUsec)
            return true;
        QThread::msleep(5);
    }
    return false;
}

// The answer comes after the 5-ms wait, and at most one 10-ms pass plus that wait after the
// byte arrived (simulated time, so the load of the machine does not matter).
void TestFirmwareDevice::identifyAnswersAfterTheFiveMsWait()
{
    QList<VirtualUnoProcess::UartEvent> log;
    QVERIFY(m_uno->takeUartLog(&log));
    QVERIFY(m_port.write(QByteArray(1, IDENTIFY)));
    QCOMPARE(m_port.read(1, 10000), QByteArray(1, IDENTITY));
    QVERIFY(m_uno->takeUartLog(&log));
    QCOMPARE(log.size(), 2);
    QVERIFY(!log.at(0).toHost && log.at(0).byte == IDENTIFY);
    QVERIFY(log.at(1).toHost && log.at(1).byte == IDENTITY);
    const qint64 latency = log.at(1).usec - log.at(0).usec;
    QVERIFY2(latency >= 4950 && latency <= 17000, qPrintable(QStringLiteral("latency %1 us").arg(latency)));
}

// Two identify bytes at once: the second is read after the 2-ms wait, the 10-ms pass and
// answered after the 5-ms wait, 17 ms after the first answer (15 ms without the 2-ms wait).
void TestFirmwareDevice::identifyWaitsTwoMsBeforeTheNextCommand()
{
    QList<VirtualUnoProcess::UartEvent> log;
    QVERIFY(m_uno->takeUartLog(&log));
    QVERIFY(m_port.write(QByteArray(2, IDENTIFY)));
    QCOMPARE(m_port.read(2, 10000), QByteArray(2, IDENTITY));
    QVERIFY(m_uno->takeUartLog(&log));
    QList<qint64> answers;
    for (const auto& e : log) {
        if (e.toHost)
            answers << e.usec;
    }
    QCOMPARE(answers.size(), 2);
    const qint64 gap = answers.at(1) - answers.at(0);
    QVERIFY2(gap >= 16900 && gap <= 18000, qPrintable(QStringLiteral("gap %1 us").arg(gap)));
}

QTEST_GUILESS_MAIN(TestFirmwareDevice)
#include "tst_firmware_device.moc"
