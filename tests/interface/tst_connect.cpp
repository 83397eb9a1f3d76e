#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include "connect.h"
#include "emulatorprocess.h"
#include "interfacelink.h"
#include "scriptedport.h"
#include "session.h"
#include "settings.h"

// Connecting to a device and naming it: through the device emulator on a pseudo-terminal, through
// scripted devices where the line's baud rate or DTR matters (a pseudo-terminal has neither), and
// through brovant-cli probe.
namespace {

constexpr uint8_t kSlider = 128;  // analog-output value re-sent after connecting
constexpr uint8_t kToggles = 5;   // output byte re-sent after connecting
constexpr int kTimeoutMs = 505;   // one unanswered exchange: the 5-ms pause plus the 500-ms wait
// A first attempt without an answer asks again this often, 5 + 150 ms each, for a board that
// resets when its port is opened.
constexpr int kBoardStartAsks = 6;
constexpr int kBoardStartAskMs = 155;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QString hex(const QByteArray& b)
{
    QStringList parts;
    for (char c : b)
        parts << QString::number(uint8_t(c));
    return parts.join(' ');
}

// Answers the input read with `inputs` and identify with 3, but only while `accepts` says the
// line is right; write commands take their value byte without an answer.
std::shared_ptr<ScriptedDevice> lineDevice(std::function<bool(const ScriptedLine&)> accepts, uint8_t inputs = 0x5A)
{
    auto dev = std::make_shared<ScriptedDevice>();
    auto valueFollows = std::make_shared<bool>(false);
    dev->respond = [accepts, inputs, valueFollows](uint8_t b, const ScriptedLine& line) {
        if (*valueFollows) {
            *valueFollows = false;
            return QByteArray();
        }
        if (!accepts(line))
            return QByteArray();
        if (b == Cmd::DOUT_DEFAULT || b == Cmd::AOUT_DEFAULT) {
            *valueFollows = true;
            return QByteArray();
        }
        if (b == Cmd::DIN_DEFAULT)
            return QByteArray(1, char(inputs));
        if (b == Cmd::IDENTIFY)
            return QByteArray(1, char(3));
        return QByteArray();
    };
    return dev;
}

QString hardwareAt(const QString& port, const QString& rest)
{
    return QStringLiteral(" Hardware an ") + port + rest;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

class TstConnect : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_session = std::make_unique<Session>();
        HardwareSettings() = HardwareSettingsData();
    }
    void cleanup()
    {
        m_session.reset();
        HardwareSettings() = HardwareSettingsData();
    }

    void connectPaths_data();
    void connectPaths();
    void analogCommandBytesOutliveTheConnection();
    void picoAnswersOnlyWithDtrOn();
    void boardThatResetsOnOpen_data();
    void boardThatResetsOnOpen();
    void ctrlPath_data();
    void ctrlPath();
    void probe_data();
    void probe();
    void connectedTickTiming_data();
    void connectedTickTiming();

private:
    std::unique_ptr<Session> m_session;  // a fresh one per test: no port, simulation
};

void TstConnect::connectPaths_data()
{
    QTest::addColumn<QStringList>("device");    // emulator options; empty: no device at all
    QTest::addColumn<QString>("status");        // %1 stands for the port
    QTest::addColumn<bool>("connected");        // the connect result
    QTest::addColumn<bool>("linkStaysUp");      // the link still connected after identification
    QTest::addColumn<int>("timeouts");          // unanswered exchanges while connecting
    QTest::addColumn<QByteArray>("sent");       // what the device receives: connect, re-send, one poll
    QTest::addColumn<QList<int>>("poll");       // A, B and inputs of the poll; empty: no poll

    const QString named = QStringLiteral(" Hardware an %1 verhält sich wie ein ");
    const QByteArray resend = bytes({Cmd::AOUT_DEFAULT, kSlider, Cmd::DOUT_DEFAULT, kToggles});
    const QByteArray pollDefault = bytes({60, 58, 211});

    QTest::newRow("arduino: identify 3, no type query")
        << QStringList{"--variant", "arduino", "--inputs", "165"} << named + "Arduino mit Talvex-Script" << true
        << true << 0 << bytes({211, 211, 13}) + resend + pollDefault << QList<int>{100, 200, 165};
    QTest::newRow("digispark: identify 2, type query unanswered")
        << QStringList{"--variant", "digispark"} << named + "DigiSpark mit Talvex-Script" << true << true << 1
        << bytes({211, 211, 13, 1}) + resend + pollDefault << QList<int>{100, 200, 129};
    QTest::newRow("digispark answering the type query with 15")
        << QStringList{"--variant", "digispark", "--type", "15"} << named + "DigiSpark mit Talvex-Script" << true
        << true << 0 << bytes({211, 211, 13, 1}) + resend + pollDefault << QList<int>{100, 200, 129};
    QTest::newRow("input read only: two timeouts, still an Arduino")
        << QStringList{"--variant", "inputs-only"} << named + "Arduino mit Talvex-Script" << true << true << 2
        << bytes({211, 211, 13, 1}) + resend << QList<int>{};
    QTest::newRow("kerbo: type 10, analog reads on 48 and 49")
        << QStringList{"--variant", "kerbo", "--a", "7", "--b", "250"} << named + "Kerbo-Interface" << true << true
        << 1 << bytes({211, 211, 13, 1}) + resend + bytes({48, 49, 211}) << QList<int>{7, 250, 255};
    QTest::newRow("talvex: type 205")
        << QStringList{"--variant", "talvex", "--type", "205"} << named + "Talvex" << true << true << 1
        << bytes({211, 211, 13, 1}) + resend + pollDefault << QList<int>{100, 200, 255};
    QTest::newRow("type 210 is no talvex")
        << QStringList{"--variant", "talvex", "--type", "210"} << named + "Arduino mit Talvex-Script" << true
        << true << 1 << bytes({211, 211, 13, 1}) + resend + pollDefault << QList<int>{100, 200, 255};
    QTest::newRow("c-control: type 20")
        << QStringList{"--variant", "c-control"} << named + "C-Control" << true << true << 1
        << bytes({211, 211, 13, 1}) + resend + pollDefault << QList<int>{100, 200, 255};
    QTest::newRow("silent: both attempts fail, the first asking again for a starting board")
        << QStringList{"--variant", "silent"} << QStringLiteral(" Hardware an %1 nicht erkannt, nur Simulationswerte.")
        << false << false << 2 << QByteArray(2 + kBoardStartAsks, char(211)) << QList<int>{};
    QTest::newRow("answers only the first input read")
        << QStringList{"--variant", "once"} << named + "Simulation" << true << false << 1 << bytes({211, 211})
        << QList<int>{};
    QTest::newRow("no such port") << QStringList{} << QStringLiteral(" Keine Verbindung.") << false << false << 0
                                  << QByteArray() << QList<int>{};
}

void TstConnect::connectPaths()
{
    QFETCH(QStringList, device);
    QFETCH(QString, status);
    QFETCH(bool, connected);
    QFETCH(bool, linkStaysUp);
    QFETCH(int, timeouts);
    QFETCH(QByteArray, sent);
    QFETCH(QList<int>, poll);

    std::unique_ptr<EmulatorProcess> emu;
    QString port = QStringLiteral("/dev/brovant-no-such-port");
    if (!device.isEmpty()) {
        emu = std::make_unique<EmulatorProcess>(device);
        QVERIFY2(emu->isRunning(), qPrintable(emu->error()));
        port = emu->port();
    }

    QElapsedTimer clock;
    clock.start();
    const ConnectResult result = ConnectAndIdentify(m_session->link(), port, false);
    const qint64 took = clock.elapsed();
    QCOMPARE(result.status, QString(status).replace("%1", port));
    QCOMPARE(result.connected, connected);
    QCOMPARE(m_session->link().IsConnected(), linkStaysUp);
    QCOMPARE(m_session->link().IsPortOpen(), linkStaysUp);
    // Each unanswered exchange costs about 505 ms; answered ones take milliseconds.
    // Without any answer, the first attempt also asks again for a board that is still starting.
    const int asks = connected || device.isEmpty() ? 0 : kBoardStartAsks;
    const int least = timeouts * (kTimeoutMs - 10) + asks * (kBoardStartAskMs - 5);
    QVERIFY2(took >= least && took < least + asks * 15 + 450,
             qPrintable(QString("%1 ms for %2 timeouts and %3 asks").arg(took).arg(timeouts).arg(asks)));

    // What the connect button does next: the slider value, then the toggles' byte when connected.
    m_session->link().WriteAnalogOut(kSlider);
    if (result.connected)
        m_session->link().WriteOutputs(kToggles);
    if (!poll.isEmpty()) {
        QCOMPARE(m_session->link().ReadAnalog(1), poll[0]);
        QCOMPARE(m_session->link().ReadAnalog(2), poll[1]);
        QCOMPARE(m_session->link().ReadInputs(), poll[2]);
    }
    if (!emu)
        return;
    QByteArray got = emu->waitForReceived(sent.size());
    QThread::msleep(100);  // nothing further may arrive
    got = emu->received();
    QVERIFY2(got == sent, qPrintable(QString("received %1, expected %2").arg(hex(got), hex(sent))));
}

void TstConnect::analogCommandBytesOutliveTheConnection()
{
    // A Kerbo interface switches the analog reads to 48 and 49 ...
    {
        EmulatorProcess kerbo({"--variant", "kerbo"});
        QVERIFY2(kerbo.isRunning(), qPrintable(kerbo.error()));
        QVERIFY(ConnectAndIdentify(m_session->link(), kerbo.port(), false).connected);
        QCOMPARE(int(HardwareSettings().adc1), 48);
        QCOMPARE(int(HardwareSettings().adc2), 49);
        m_session->link().ClosePort();
    }
    // ... and they stay in force when an Arduino is connected later; its firmware answers them too.
    {
        EmulatorProcess arduino({"--variant", "arduino", "--a", "33", "--b", "44"});
        QVERIFY2(arduino.isRunning(), qPrintable(arduino.error()));
        const ConnectResult r = ConnectAndIdentify(m_session->link(), arduino.port(), false);
        QCOMPARE(r.status, hardwareAt(arduino.port(), " verhält sich wie ein Arduino mit Talvex-Script"));
        QCOMPARE(int(HardwareSettings().adc1), 48);
        QCOMPARE(int(HardwareSettings().adc2), 49);
        QCOMPARE(m_session->link().ReadAnalog(1), 33);
        QCOMPARE(m_session->link().ReadAnalog(2), 44);
        QCOMPARE(arduino.waitForReceived(5), bytes({211, 211, 13, 48, 49}));
        // The inputs can change while connected.
        QVERIFY(arduino.control("A 201"));
        QCOMPARE(m_session->link().ReadAnalog(1), 201);
        m_session->link().ClosePort();
    }
    // A Talvex interface sets them back to 60 and 58.
    EmulatorProcess talvex({"--variant", "talvex", "--type", "209"});
    QVERIFY2(talvex.isRunning(), qPrintable(talvex.error()));
    QCOMPARE(ConnectAndIdentify(m_session->link(), talvex.port(), false).status, hardwareAt(talvex.port(), " verhält sich wie ein Talvex"));
    QCOMPARE(int(HardwareSettings().adc1), 60);
    QCOMPARE(int(HardwareSettings().adc2), 58);
}

void TstConnect::picoAnswersOnlyWithDtrOn()
{
    auto dev = lineDevice([](const ScriptedLine& line) { return line.dtr; });
    ScriptedOpener opener(dev);
    HardwareSettings().baudrate = 38400;  // the first attempt uses the settings file's parameters
    QList<int> baudPerInputRead;
    auto respond = dev->respond;
    dev->respond = [&baudPerInputRead, respond](uint8_t b, const ScriptedLine& line) {
        if (b == Cmd::DIN_DEFAULT)
            baudPerInputRead << line.baud;
        return respond(b, line);
    };

    const ConnectResult r = ConnectAndIdentify(m_session->link(), "COM7", false);
    QCOMPARE(r.status, QStringLiteral(" Hardware an COM7 verhält sich wie ein Pi Pico RP2040 als Talvex!"));
    QVERIFY(r.connected);
    QVERIFY(m_session->link().IsConnected());
    QVERIFY(dev->line.dtr);  // DTR stays on
    QCOMPARE(dev->opens, 2);
    // The first attempt also asks again in case a board is starting; the second opens anew.
    QCOMPARE(baudPerInputRead, QList<int>(1 + kBoardStartAsks, 38400) << 9600);
    QCOMPARE(dev->line.stopBits, 1);
    QCOMPARE(dev->written, QByteArray(2 + kBoardStartAsks, char(211)));  // no identification in this case
    QCOMPARE(m_session->link().ReadInputs(), 0x5A);
}

void TstConnect::boardThatResetsOnOpen_data()
{
    QTest::addColumn<int>("swallowed");  // bytes lost to the bootloader after every open
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("opens");
    QTest::addColumn<QByteArray>("sent");

    const QByteArray din(1, char(211));
    QTest::newRow("found by asking again on the same port")
        << 3 << false << " Hardware an COM3 verhält sich wie ein Arduino mit Talvex-Script" << 1
        << din.repeated(3 + 1) + din + bytes({13});
    QTest::newRow("still starting after the last ask: the second attempt opens anew")
        << 1 + kBoardStartAsks << false << " Hardware an COM3 nicht erkannt, nur Simulationswerte." << 2
        << din.repeated(1 + kBoardStartAsks + 1);
    QTest::newRow("ctrl: no asking again at 19200 baud")
        << 1 << true << " Hardware an COM3 nicht erkannt, nur Simulationswerte." << 2 << din.repeated(2);
}

void TstConnect::boardThatResetsOnOpen()
{
    // Every open resets the board into its bootloader, which swallows the first bytes.
    QFETCH(int, swallowed);
    QFETCH(bool, ctrl);
    QFETCH(QString, status);
    QFETCH(int, opens);
    QFETCH(QByteArray, sent);
    auto dev = lineDevice([](const ScriptedLine&) { return true; });
    auto respond = dev->respond;
    auto lost = std::make_shared<int>(0);
    auto opensSeen = std::make_shared<int>(0);
    ScriptedDevice* device = dev.get();
    dev->respond = [=](uint8_t b, const ScriptedLine& line) {
        if (*opensSeen != device->opens) {  // opened anew: reset
            *opensSeen = device->opens;
            *lost = 0;
        }
        if (*lost < swallowed) {
            ++*lost;
            return QByteArray();
        }
        return respond(b, line);
    };
    ScriptedOpener opener(dev);

    const ConnectResult r = ConnectAndIdentify(m_session->link(), "COM3", ctrl, [](const QString&) {});
    QCOMPARE(r.status, status);
    QCOMPARE(dev->opens, opens);
    QCOMPARE(dev->written, sent);
}

void TstConnect::ctrlPath_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("deviceBaud");        // the only rate at which the device answers
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("shown");     // texts of the parameter message box
    QTest::addColumn<QList<int>>("attempts");   // the line rate of each input read while connecting

    const QString pico = " Hardware an COM12 verhält sich wie ein Pi Pico RP2040 als Talvex!";
    const QString arduino = " Hardware an COM12 verhält sich wie ein Arduino mit Talvex-Script";
    QTest::newRow("ctrl: a 19200 8N2 interface answers at once")
        << true << 19200 << arduino << QStringList{"COM12:19200,8,N,2"} << QList<int>{19200, 19200};
    QTest::newRow("ctrl: a 9600-only device connects in the second attempt")
        << true << 9600 << pico << QStringList{"COM12:19200,8,N,2"} << QList<int>{19200, 9600};
    QTest::newRow("no ctrl: no message, settings file rate")
        << false << 9600 << arduino << QStringList{} << QList<int>{9600, 9600};
}

void TstConnect::ctrlPath()
{
    QFETCH(bool, ctrl);
    QFETCH(int, deviceBaud);
    QFETCH(QString, status);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, attempts);

    QList<int> stopBitsAtFirstRead;
    auto dev = lineDevice([deviceBaud](const ScriptedLine& line) { return line.baud == deviceBaud; });
    QList<int> baudPerInputRead;
    auto respond = dev->respond;
    dev->respond = [&](uint8_t b, const ScriptedLine& line) {
        if (b == Cmd::DIN_DEFAULT) {
            baudPerInputRead << line.baud;
            stopBitsAtFirstRead << line.stopBits;
        }
        return respond(b, line);
    };
    ScriptedOpener opener(dev);

    QStringList messages;
    InterfaceLink& link = m_session->link();
    const ConnectResult r = ConnectAndIdentify(link, "COM12", ctrl, [&messages, &link](const QString& text) {
        messages << text;
        // The message box comes before the port is touched.
        QVERIFY(!link.IsPortOpen());
    });
    QCOMPARE(r.status, status);
    QVERIFY(r.connected);
    QCOMPARE(messages, shown);
    QCOMPARE(baudPerInputRead, attempts);
    QCOMPARE(stopBitsAtFirstRead.value(0), ctrl ? 2 : 1);
}

void TstConnect::probe_data()
{
    QTest::addColumn<QStringList>("device");  // emulator options; empty: no emulator
    QTest::addColumn<QStringList>("args");    // probe arguments; PORT stands for the emulator's port
    QTest::addColumn<QString>("ini");         // brovant.ini in the working folder; empty: none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");     // standard output lines; %1 stands for the port

    const QString named = " Hardware an %1 verhält sich wie ein ";
    const QStringList arduino{"--variant", "arduino", "--a", "12", "--b", "34", "--inputs", "86"};
    QTest::newRow("arduino") << arduino << QStringList{"PORT"} << QString() << 0
                             << QStringList{named + "Arduino mit Talvex-Script", "A=12", "B=34", "inputs=86"};
    QTest::newRow("ctrl shows no message box")
        << arduino << QStringList{"--ctrl", "PORT"} << QString() << 0
        << QStringList{named + "Arduino mit Talvex-Script", "A=12", "B=34", "inputs=86"};
    QTest::newRow("settings file swaps the analog command bytes")
        << arduino << QStringList{"PORT"} << QString("[Hard]\nadc1=58\nadc2=60\n") << 0
        << QStringList{named + "Arduino mit Talvex-Script", "A=34", "B=12", "inputs=86"};
    QTest::newRow("kerbo") << QStringList{"--variant", "kerbo", "--a", "5"} << QStringList{"PORT"} << QString() << 0
                           << QStringList{named + "Kerbo-Interface", "A=5", "B=200", "inputs=255"};
    QTest::newRow("silent device") << QStringList{"--variant", "silent"} << QStringList{"PORT"} << QString() << 1
                                   << QStringList{" Hardware an %1 nicht erkannt, nur Simulationswerte."};
    QTest::newRow("lost during identification: no simulated values")
        << QStringList{"--variant", "once"} << QStringList{"PORT"} << QString() << 1
        << QStringList{named + "Simulation"};
    QTest::newRow("no such port") << QStringList{} << QStringList{"/dev/brovant-no-such-port"} << QString() << 1
                                  << QStringList{" Keine Verbindung."};
    QTest::newRow("no port") << QStringList{} << QStringList{} << QString() << 2 << QStringList{};
    QTest::newRow("two ports") << QStringList{} << QStringList{"/dev/a", "/dev/b"} << QString() << 2 << QStringList{};
    QTest::newRow("unknown option") << QStringList{} << QStringList{"/dev/a", "--fast"} << QString() << 2
                                    << QStringList{};
}

void TstConnect::probe()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, args);
    QFETCH(QString, ini);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);

    std::unique_ptr<EmulatorProcess> emu;
    QString port;
    if (!device.isEmpty()) {
        emu = std::make_unique<EmulatorProcess>(device);
        QVERIFY2(emu->isRunning(), qPrintable(emu->error()));
        port = emu->port();
        args.replaceInStrings(QRegularExpression("^PORT$"), port);
    }
    QTemporaryDir dir;  // the working folder, where the settings file is looked up
    QVERIFY(dir.isValid());
    if (!ini.isEmpty()) {
        QFile f(dir.filePath("brovant.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }

    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(BROVANT_CLI_PATH), QStringList{"probe"} + args);
    QVERIFY2(cli.waitForFinished(20000), "brovant-cli probe did not finish");
    const QString stdOut = QString::fromUtf8(cli.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(QString("exit %1, stderr: %2").arg(cli.exitCode()).arg(stdErr)));
    QStringList lines = stdOut.split('\n');
    QCOMPARE(lines.takeLast(), QString());  // the output ends with a line end
    if (exitCode == 2) {
        QVERIFY(stdOut.isEmpty());
        QVERIFY2(stdErr.contains("Aufruf: brovant-cli probe PORT [--ctrl]"), qPrintable(stdErr));
        return;
    }
    QCOMPARE(lines, out.replaceInStrings("%1", port.isEmpty() ? args.value(0) : port));
}

void TstConnect::connectedTickTiming_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::newRow("firmware pauses") << QStringList{"--variant", "arduino"};
    QTest::newRow("no device pauses") << QStringList{"--variant", "arduino", "--fast"};
}

void TstConnect::connectedTickTiming()
{
    // The three exchanges of one connected poll, timed; the medians are printed. While connected
    // the poll runs every 100 ms.
    QFETCH(QStringList, device);
    EmulatorProcess emu(device + QStringList{"--a", "17", "--b", "230", "--inputs", "129"});
    QVERIFY2(emu.isRunning(), qPrintable(emu.error()));
    QVERIFY(ConnectAndIdentify(m_session->link(), emu.port(), false).connected);

    constexpr int kTicks = 30;
    QList<qint64> a, b, in, total;
    QElapsedTimer clock;
    for (int i = 0; i < kTicks; ++i) {
        clock.start();
        const int ra = m_session->link().ReadAnalog(1);
        const qint64 t1 = clock.nsecsElapsed();
        const int rb = m_session->link().ReadAnalog(2);
        const qint64 t2 = clock.nsecsElapsed();
        const int ri = m_session->link().ReadInputs();
        const qint64 t3 = clock.nsecsElapsed();
        QCOMPARE(ra, 17);
        QCOMPARE(rb, 230);
        QCOMPARE(ri, 129);
        a << t1;
        b << t2 - t1;
        in << t3 - t2;
        total << t3;
    }
    const auto ms = [](qint64 ns) { return QString::number(ns / 1e6, 'f', 1); };
    qInfo("%s: median over %d ticks: A %s ms, B %s ms, inputs %s ms, tick %s ms (max %s ms)",
          QTest::currentDataTag(), kTicks, qPrintable(ms(median(a))), qPrintable(ms(median(b))),
          qPrintable(ms(median(in))), qPrintable(ms(median(total))),
          qPrintable(ms(*std::max_element(total.begin(), total.end()))));
    // Generous for a loaded machine, yet far below a single reply timeout of 505 ms.
    QVERIFY2(median(total) < 250'000'000, qPrintable(ms(median(total))));
    QVERIFY(median(a) >= 5'000'000);  // every exchange includes the 5-ms pause before the reply is read
}

QTEST_GUILESS_MAIN(TstConnect)
#include "tst_connect.moc"
