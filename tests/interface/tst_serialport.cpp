#include <QElapsedTimer>
#include <QSerialPortInfo>
#include <QThread>
#include <QtTest>
#include <thread>
#include "ptypair.h"
#include "interfacelink.h"
#include "serialport.h"
#include "session.h"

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
    void systemPortsAsAFullEnumeration();
    void extraPortsFromEnvironment_data();
    void extraPortsFromEnvironment();
    void lineParametersGoInAsOneSet_data();
    void lineParametersGoInAsOneSet();
    void vanishedDeviceFallsBackToSimulation();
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

void TstSerialPort::systemPortsAsAFullEnumeration()
{
    // The list names the ports a full enumeration of the system names, in its order, although the
    // system is asked again only when a device node came or went in /dev.
    qunsetenv("BROVANT_PORTS");
    QStringList full;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        full << info.portName();
    QCOMPARE(ListSerialPorts(), full.join('\n'));
    // Nothing changed: nothing enumerated. (Another program may change /dev meanwhile, which rightly
    // counts; so a few rounds are allowed for one quiet one.)
    bool quiet = false;
    for (int round = 0; round < 3 && !quiet; ++round) {
        const int enumerations = SystemPortEnumerations();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(ListSerialPorts(), full.join('\n'));
        quiet = SystemPortEnumerations() == enumerations;
    }
    QVERIFY(quiet);
    const int enumerations = SystemPortEnumerations();

    const QString node = QStringLiteral("/dev/brovant-test-%1").arg(QCoreApplication::applicationPid());
    QFile f(node);
    if (!f.open(QIODevice::WriteOnly))
        QSKIP("cannot create a file in /dev to stand for a new device");
    f.close();
    QCOMPARE(ListSerialPorts(), full.join('\n'));
    const bool seenNew = SystemPortEnumerations() > enumerations;
    QVERIFY(f.remove());
    QVERIFY(seenNew);
    const int afterAdd = SystemPortEnumerations();
    QCOMPARE(ListSerialPorts(), full.join('\n'));
    QVERIFY(SystemPortEnumerations() > afterAdd);  // a node that went away is noticed too
}

void TstSerialPort::extraPortsFromEnvironment_data()
{
    // In a folder with a link "emu" to a pseudo-terminal, a plain file and a subfolder.
    // PTY stands for the pseudo-terminal's path, DIR for the folder (the working directory).
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("absolute path") << "PTY" << QStringList{"PTY"};
    QTest::newRow("relative link made absolute") << "emu" << QStringList{"DIR/emu"};
    QTest::newRow("dot-relative link") << "./emu" << QStringList{"DIR/emu"};
    QTest::newRow("listed twice, shown once") << "PTY:PTY:DIR/emu:emu" << QStringList{"DIR/emu", "PTY"};
    QTest::newRow("missing path") << "/dev/brovant-no-such-port" << QStringList{};
    QTest::newRow("plain file is no device") << "DIR/plain" << QStringList{};
    QTest::newRow("folder is no device") << "DIR/sub" << QStringList{};
    QTest::newRow("empty entries") << "::PTY::" << QStringList{"PTY"};
    QTest::newRow("very long name") << QString(5000, 'x') + ":PTY" << QStringList{"PTY"};
    QTest::newRow("empty variable") << "" << QStringList{};
}

void TstSerialPort::extraPortsFromEnvironment()
{
    QFETCH(QString, variable);
    QFETCH(QStringList, added);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QFile::link(pty.slaveName(), base + "/emu"));
    QFile plain(base + "/plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(base).mkdir("sub"));
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base));
    auto expand = [&](QString s) { return s.replace("PTY", pty.slaveName()).replace("DIR", base); };

    qunsetenv("BROVANT_PORTS");
    const QStringList system = ListSerialPorts().split('\n', Qt::SkipEmptyParts);
    qputenv("BROVANT_PORTS", expand(variable).toLocal8Bit());
    QStringList names = ListSerialPorts().split('\n', Qt::SkipEmptyParts);
    qunsetenv("BROVANT_PORTS");
    for (const QString& n : system)
        names.removeOne(n);
    names.sort();
    QStringList expected;
    for (const QString& a : added)
        expected << expand(a);
    expected.sort();
    QCOMPARE(names, expected);
    // What the list offers can be opened as it is, from any working directory.
    QDir::setCurrent(oldDir);
    for (const QString& n : names)
        QVERIFY2(OpenSerialDevice(n), qPrintable(n));
}

void TstSerialPort::lineParametersGoInAsOneSet_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QString>("line");  // what the line is set to after opening
    QTest::newRow("accepted") << 19200 << 8 << 2 << "19200 8N2";
    QTest::newRow("three stop bits give two") << 38400 << 8 << 3 << "38400 8N2";
    QTest::newRow("zero stop bits give one") << 19200 << 8 << 0 << "19200 8N1";
    // A refused set leaves the opening defaults in force as a whole, not the parts that were taken.
    QTest::newRow("nine data bits refused") << 19200 << 9 << 2 << "9600 8N1";
    QTest::newRow("baud rate 0 refused") << 0 << 8 << 2 << "9600 8N1";
    QTest::newRow("negative baud rate refused") << -19200 << 8 << 2 << "9600 8N1";
}

void TstSerialPort::lineParametersGoInAsOneSet()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(QString, line);
    PtyPair pty;
    QVERIFY(pty.isValid());
    Session session;
    QVERIFY(session.link().OpenPort(pty.slaveName(), baud, dataBits, stopBits));
    QCOMPARE(pty.lineSettings(), line);
    // The port still works after a refused set.
    std::thread device([&pty] {
        if (pty.read(1, 2000) == QByteArray(1, char(211)))
            pty.write(QByteArray(1, char(0x3C)));
    });
    const int r = session.link().ReadInputs();
    device.join();
    QCOMPARE(r, 0x3C);
    session.link().ClosePort();
}

void TstSerialPort::vanishedDeviceFallsBackToSimulation()
{
    // An adapter pulled out while connected: the next read fails at once instead of hanging,
    // and the link closes the port and simulates from then on.
    PtyPair pty;
    QVERIFY(pty.isValid());
    Session session;
    QVERIFY(session.link().OpenPortWithSettings(pty.slaveName()));
    std::thread device([&pty] {
        if (pty.read(1, 2000) == QByteArray(1, char(211)))
            pty.write(QByteArray(1, char(0x81)));
    });
    const int first = session.link().ReadInputs();
    device.join();
    QCOMPARE(first, 0x81);
    QVERIFY(session.link().IsConnected());
    pty.hangUp();
    QElapsedTimer t;
    t.start();
    session.link().WriteOutputs(0x0F);  // a write to the vanished device is lost silently
    QCOMPARE(session.link().ReadAnalog(1), -1);
    QVERIFY2(t.elapsed() < 700, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!session.link().IsConnected());
    QVERIFY(!session.link().IsPortOpen());
    const int simulated = session.link().ReadInputs();
    QVERIFY(simulated >= 0 && simulated <= 254);
    QCOMPARE(int(session.link().LastOutputs()), 0x0F);
    // Opening it again fails cleanly.
    QVERIFY(!session.link().OpenPortWithSettings(pty.slaveName()) || session.link().ReadInputs() < 0);
}

QTEST_GUILESS_MAIN(TstSerialPort)
#include "tst_serialport.moc"
