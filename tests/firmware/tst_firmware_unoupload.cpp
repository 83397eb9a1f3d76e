// brovant-cli against the simulated Uno with its bootloader: the upload of the built-in firmware,
// checked by avrdude reading the flash back, and connecting to a board that resets on every open.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "virtualuno.h"

namespace {
constexpr int kPage = 128;
constexpr int kBootloaderStart = 0x7E00;

// The bytes of an Intel HEX file by address, 0xFF where no record put any.
QByteArray flashImage(const QByteArray& hexText)
{
    QByteArray flash;
    for (QByteArray line : hexText.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(':'))
            continue;
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        if (bytes.size() < 5 || bytes.at(3) != 0)
            continue;
        const int address = (uchar(bytes.at(1)) << 8) | uchar(bytes.at(2));
        const QByteArray data = bytes.mid(4, uchar(bytes.at(0)));
        if (flash.size() < address + data.size())
            flash.append(address + data.size() - flash.size(), char(0xFF));
        flash.replace(address, data.size(), data);
    }
    return flash;
}

struct CliRun {
    int exitCode = -1;
    QStringList out;
    QString err;
    qint64 ms = 0;
};

CliRun runCli(const QStringList& args, int timeoutMs)
{
    CliRun r;
    QTemporaryDir dir;  // working folder without a settings file
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(BROVANT_CLI_PATH), args);
    if (!cli.waitForFinished(timeoutMs)) {
        cli.kill();
        cli.waitForFinished(5000);
        return r;
    }
    r.ms = clock.elapsed();
    r.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    r.out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(cli.readAllStandardError());
    return r;
}
}  // namespace

class TestFirmwareUnoUpload : public QObject {
    Q_OBJECT
private slots:
    void uploadToAnEmptyBoard();
    void probeABoardThatResetsOnOpen();
};

void TestFirmwareUnoUpload::uploadToAnEmptyBoard()
{
    const QString avrdude = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
    QVERIFY2(!avrdude.isEmpty(), "avrdude is not installed (Debian package avrdude)");
    QFile hexFile(QStringLiteral(BROVANT_FIRMWARE_HEX));
    QVERIFY(hexFile.open(QIODevice::ReadOnly));
    const QByteArray image = flashImage(hexFile.readAll());
    const int pages = int((image.size() + kPage - 1) / kPage);

    // Only the bootloader in the flash, reset whenever the port is opened.
    VirtualUnoProcess uno({QStringLiteral("--bootloader"), QStringLiteral("--reset-on-open")});
    QVERIFY2(uno.isRunning(), qPrintable(uno.error()));

    const CliRun up = runCli({QStringLiteral("upload"), uno.port()}, 120000);
    const QString shown = up.out.join('\n') + '\n' + up.err;
    QVERIFY2(up.exitCode == 0, qPrintable(shown));
    for (const QString& line : up.out)
        QVERIFY2(line.startsWith("status: ") || line.startsWith("log: "), qPrintable(line));
    QVERIFY2(up.out.indexOf("log: Sychronisiert.") > 0, qPrintable(shown));
    QVERIFY2(up.out.indexOf("status: Arduino Uno R3 erkannt") > up.out.indexOf("log: Sychronisiert."), qPrintable(shown));
    QVERIFY2(up.out.contains("log: Übertragung beendet. Arduino als Interface bereit."), qPrintable(shown));
    // Connected to the new firmware, at the latest in the third of the connects.
    QCOMPARE(up.out.last(), "status:  Hardware an " + uno.port() + " verhält sich wie ein Arduino mit Talvex-Script");
    QVERIFY(up.out.filter("status:  Hardware an").size() <= 3);

    // avrdude reads the flash back: the image, the rest of its last page zero, nothing else written.
    QTemporaryDir dir;
    const QString readBack = dir.filePath("read.hex");
    const AvrdudeRun reader = RunAvrdude(avrdude, {"-c", "arduino", "-p", "m328p", "-P", uno.port(), "-b", "115200", "-U",
                                                   "flash:r:" + readBack + ":i"});
    QVERIFY2(reader.ok, reader.log.constData());
    QFile readFile(readBack);
    QVERIFY(readFile.open(QIODevice::ReadOnly));
    const QByteArray flash = flashImage(readFile.readAll());
    QVERIFY2(flash.size() >= pages * kPage, qPrintable(QString::number(flash.size())));
    QCOMPARE(flash.left(image.size()), image);
    QCOMPARE(flash.mid(image.size(), pages * kPage - image.size()), QByteArray(pages * kPage - image.size(), '\0'));
    const QByteArray rest = flash.mid(pages * kPage, kBootloaderStart - pages * kPage);
    QCOMPARE(rest.count(char(0xFF)), rest.size());
}

void TestFirmwareUnoUpload::probeABoardThatResetsOnOpen()
{
    // The firmware is in place; opening the port resets the board into its bootloader, which
    // swallows the bytes of about a second before the firmware runs.
    VirtualUnoProcess uno({QStringLiteral("--firmware"), QStringLiteral(BROVANT_FIRMWARE_HEX),
                           QStringLiteral("--bootloader"), QStringLiteral("--reset-on-open")});
    QVERIFY2(uno.isRunning(), qPrintable(uno.error()));

    const CliRun probe = runCli({QStringLiteral("probe"), uno.port()}, 30000);
    QVERIFY2(probe.exitCode == 0, qPrintable(probe.out.join('\n') + '\n' + probe.err));
    QCOMPARE(probe.out.value(0), " Hardware an " + uno.port() + " verhält sich wie ein Arduino mit Talvex-Script");
    qInfo("probe of a board that resets on open: %lld ms", probe.ms);
}

QTEST_GUILESS_MAIN(TestFirmwareUnoUpload)
#include "tst_firmware_unoupload.moc"
