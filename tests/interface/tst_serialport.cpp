#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <thread>
#include "ptypair.h"
#include "serialport.h"

// The real serial layer on a pseudo-terminal pair.
class TstSerialPort : public QObject {
    Q_OBJECT
private slots:
    void silentLineTimesOut();
    void lateByteEndsTheWait();
    void writeReachesTheDevice();
    void secondOpenIsRefused();
    void missingDeviceIsRefused();
    void discardInputDropsPendingBytes();
    void extraPortsFromEnvironment();
};

void TstSerialPort::silentLineTimesOut()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialPortPtr port = OpenSerialDevice(pty.slaveName());
    QVERIFY(port);
    uint8_t b = 0;
    QElapsedTimer t;
    t.start();
    QCOMPARE(port->ReadWithTimeout(&b, 1, 500), 0);
    QVERIFY2(t.elapsed() >= 490 && t.elapsed() < 700, qPrintable(QString::number(t.elapsed())));
}

void TstSerialPort::lateByteEndsTheWait()
{
    PtyPair pty;
    SerialPortPtr port = OpenSerialDevice(pty.slaveName());
    QVERIFY(port);
    std::thread device([&pty] {
        QThread::msleep(100);
        pty.write(QByteArray(1, char(0xA7)));
    });
    uint8_t b = 0;
    QElapsedTimer t;
    t.start();
    const int n = port->ReadWithTimeout(&b, 1, 500);
    const qint64 took = t.elapsed();
    device.join();
    QCOMPARE(n, 1);
    QCOMPARE(int(b), 0xA7);
    QVERIFY2(took >= 90 && took < 300, qPrintable(QString::number(took)));
}

void TstSerialPort::writeReachesTheDevice()
{
    PtyPair pty;
    SerialPortPtr port = OpenSerialDevice(pty.slaveName());
    QVERIFY(port);
    const uint8_t bytes[] = {81, 0x55};
    QCOMPARE(port->Write(bytes, 2), 2);
    QCOMPARE(pty.read(2, 1000), QByteArray::fromHex("5155"));
}

void TstSerialPort::secondOpenIsRefused()
{
    PtyPair pty;
    SerialPortPtr first = OpenSerialDevice(pty.slaveName());
    QVERIFY(first);
    QVERIFY(!OpenSerialDevice(pty.slaveName()));
    first->Close();
    first.reset();
    QVERIFY(OpenSerialDevice(pty.slaveName()));  // free again after closing
}

void TstSerialPort::missingDeviceIsRefused()
{
    QVERIFY(!OpenSerialDevice("/dev/brovant-no-such-port"));
}

void TstSerialPort::discardInputDropsPendingBytes()
{
    PtyPair pty;
    SerialPortPtr port = OpenSerialDevice(pty.slaveName());
    QVERIFY(port);
    pty.write("xyz");
    QThread::msleep(50);
    port->DiscardInput();
    uint8_t b = 0;
    QCOMPARE(port->ReadWithTimeout(&b, 1, 100), 0);
}

void TstSerialPort::extraPortsFromEnvironment()
{
    PtyPair pty;
    qputenv("BROVANT_PORTS", (pty.slaveName() + ":/dev/brovant-no-such-port").toLocal8Bit());
    const QStringList names = ListSerialPorts().split('\n');
    qunsetenv("BROVANT_PORTS");
    QVERIFY(names.contains(pty.slaveName()));
    QVERIFY(!names.contains("/dev/brovant-no-such-port"));
}

QTEST_GUILESS_MAIN(TstSerialPort)
#include "tst_serialport.moc"
