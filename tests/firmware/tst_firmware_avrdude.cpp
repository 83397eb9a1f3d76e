// The simulated Uno checked by a program written elsewhere: avrdude programs the firmware
// through the board's bootloader and reads it back, and the board then runs it.
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "virtualuno.h"

namespace {
constexpr char IDENTIFY = 13;
constexpr char IDENTITY = 3;

// Sends identify until the answer is 3: after a reset the bootloader has the line for about
// a second and swallows what comes. False when no 3 came before the deadline.
bool waitForIdentity(HostPort& port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!port.write(QByteArray(1, IDENTIFY)))
            return false;
        const QByteArray got = port.read(1, 300);
        if (got == QByteArray(1, IDENTITY))
            return true;
    }
    return false;
}

int stateValue(const QString& state, const QString& key)
{
    for (const QString& part : state.split(QLatin1Char(' '))) {
        if (part.startsWith(key + QLatin1Char('=')))
            return part.mid(key.size() + 1).toInt();
    }
    return -1;
}
}  // namespace

class TestFirmwareAvrdude : public QObject {
    Q_OBJECT
private slots:
    void programVerifyAndRun();
};

void TestFirmwareAvrdude::programVerifyAndRun()
{
    const QString avrdude = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
    QVERIFY2(!avrdude.isEmpty(), "avrdude is not installed (Debian package avrdude)");

    // An empty board with the Uno's bootloader, reset whenever the port is opened.
    VirtualUnoProcess uno({ QStringLiteral("--bootloader"), QStringLiteral("--reset-on-open") });
    QVERIFY2(uno.isRunning(), qPrintable(uno.error()));

    const AvrdudeRun programmed =
        RunAvrdude(avrdude, { QStringLiteral("-c"), QStringLiteral("arduino"), QStringLiteral("-p"),
                              QStringLiteral("m328p"), QStringLiteral("-P"), uno.port(), QStringLiteral("-b"),
                              QStringLiteral("115200"), QStringLiteral("-U"),
                              QStringLiteral("flash:w:%1:i").arg(BROVANT_FIRMWARE_HEX) });
    const QByteArray& log = programmed.log;
    QVERIFY2(programmed.ok, log.constData());
    QVERIFY2(log.contains("device signature = 0x1e950f"), log.constData());
    QVERIFY2(log.contains("bytes of flash verified"), log.constData());

    // Opening the port resets the board into the bootloader, which hands over to the new
    // firmware while the port stays open.
    const int resetsBefore = stateValue(uno.control(QStringLiteral("state")), QStringLiteral("resets"));
    QVERIFY(resetsBefore >= 0);
    HostPort port;
    QString error;
    QVERIFY2(port.open(uno.port(), &error), qPrintable(error));
    QVERIFY2(waitForIdentity(port, 20000), "the programmed firmware does not answer identify with 3");
    const QString state = uno.control(QStringLiteral("state"));
    QVERIFY2(state.startsWith(QLatin1String("ok app ")), qPrintable(state));
    QVERIFY2(stateValue(state, QStringLiteral("resets")) > resetsBefore, qPrintable(state));

    // The firmware keeps running: outputs it was told to drive are still driven 200 ms later.
    // A board caught in watchdog resets would have them low again.
    QVERIFY(port.write(QByteArray("\x51\x05", 2) + IDENTIFY));
    QCOMPARE(port.read(1, 10000), QByteArray(1, IDENTITY));
    const qint64 since = uno.simMicros();
    QVERIFY(since >= 0);
    QDeadlineTimer deadline(60000);
    while (uno.simMicros() < since + 200000 && !deadline.hasExpired())
        QThread::msleep(10);
    QVERIFY(!deadline.hasExpired());
    QCOMPARE(uno.control(QStringLiteral("pin 10")), QStringLiteral("ok output high"));
    QCOMPARE(uno.control(QStringLiteral("pin 12")), QStringLiteral("ok output high"));
    QCOMPARE(uno.control(QStringLiteral("pin 11")), QStringLiteral("ok output low"));

    // The firmware stays in the flash across the next reset.
    port.close();
    QVERIFY2(port.open(uno.port(), &error), qPrintable(error));
    QVERIFY2(waitForIdentity(port, 20000), "no answer after the second reset");
}

QTEST_GUILESS_MAIN(TestFirmwareAvrdude)
#include "tst_firmware_avrdude.moc"
