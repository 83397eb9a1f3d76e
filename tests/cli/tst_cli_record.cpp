/*
 * Runs the tool's record command for the "yt", "bit" and "xy" recorders, both without a port and
 * against an EmulatorProcess that serves one. It checks the exported text, the status lines on
 * stderr, the files left in a folder, and the exit codes. Exports are CR LF lines of tab-separated
 * cells with decimal commas, and exportLines checks that form before any line is inspected. Every
 * run uses m_dir as its working directory, which holds no brovant.ini. Tests that must act during
 * a run, by pulling the device, sending a signal or firing a trigger, start the QProcess
 * themselves and hand it to finish.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include "emulatorprocess.h"

namespace {
struct Run {
    int exitCode = -1;
    QString out;
    QStringList err;  // one status text or message per line
};

// A timeout or an abnormal exit such as a crash leaves exitCode at -1, so neither can pass for an
// expected exit code. The default wait is 30 s.
Run finish(QProcess& p, int timeoutMs = 30000)
{
    Run r;
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // Empty pieces are dropped, so each entry is exactly one status text or message.
    r.err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

Run record(const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);  // no brovant.ini there
    p.start(BROVANT_CLI_PATH, QStringList{"record"} + args);
    return finish(p);
}

// The export's lines without their CR LF; false when a line lacks it.
bool exportLines(const QString& text, QStringList& lines)
{
    // Empty text is accepted and gives no lines, because split yields one empty string and
    // removeLast drops it. For "a\r\nb\r\n", split yields a, b and "", and the trailing "" is
    // removed.
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        return false;
    lines = text.split("\r\n");
    lines.removeLast();
    // A lone LF or CR left inside a line shows a line ending other than CR LF.
    for (const QString& l : lines)
        if (l.contains('\n') || l.contains('\r'))
            return false;
    return true;
}

QString readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty string, which then fails any comparison with
    // a non-empty export.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

class TstCliRecord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void simulationExportAndStatus();
    void againstEmulator_data();
    void againstEmulator();
    void exitCodes_data();
    void exitCodes();
    void filesInFolder();
    void deviceLostGoesOnInSimulation();
    void signalEndsContinuousRecording();
    void triggerAgainstEmulator_data();
    void triggerAgainstEmulator();
    void noTriggerWritesNothing();

private:
    QTemporaryDir m_dir;
};

void TstCliRecord::simulationExportAndStatus()
{
    // Given no port, the recorder runs one span of --span 0 and stops by itself. Both status lines
    // start with a space.
    const Run r = record({"yt", "--span", "0"}, m_dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QStringList({" TY-Schreiber gestartet", " TY-Schreiber beendet"}));
    QStringList lines;
    QVERIFY(exportLines(r.out, lines));
    // The span's point count depends on timing, so only a range of 40 to 50 is required.
    QVERIFY2(lines.size() >= 40 && lines.size() <= 50, qPrintable(QString::number(lines.size())));
    QVERIFY(lines.first().startsWith("0,00\t"));
    // The time cell has a single digit before the comma, so every time in this span must stay
    // under 10.
    const QRegularExpression line("^\\d,\\d\\d\\t\\d,\\d\\d\\t$");  // A-Eingang: an empty third cell
    for (const QString& l : lines)
        QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
}

void TstCliRecord::againstEmulator_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("line");  // every line after the time cell
    QTest::addColumn<int>("minLines");
    QTest::addColumn<int>("maxLines");
    // Each row's expected cells follow from the emulator settings that againstEmulator starts it
    // with.
    QTest::newRow("yt A und B") << QStringList{"yt", "--span", "0", "--channel", "2"} << "\t2,35\t1,25" << 10 << 50;
    QTest::newRow("yt 3.3 V") << QStringList{"yt", "--span", "0", "--volts", "3.3"} << "\t1,55\t" << 10 << 50;
    QTest::newRow("bit") << QStringList{"bit", "--span", "0"} << "\t5" << 10 << 50;
    // The readings stand still: one point only.
    QTest::newRow("xy (A-B) over B") << QStringList{"xy", "--x", "2", "--rate", "0", "--duration", "1"}
                                     << "1,10\t1,25" << 1 << 1;
}

void TstCliRecord::againstEmulator()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    QFETCH(int, minLines);
    QFETCH(int, maxLines);
    EmulatorProcess emu({"--variant", "arduino", "--a", "120", "--b", "64", "--inputs", "5"});
    QVERIFY2(emu.isRunning(), qPrintable(emu.error()));
    const Run r = record(args + QStringList{"--port", emu.port()}, m_dir.path());
    QCOMPARE(r.exitCode, 0);
    // The first status line names the port and what the hardware was recognised as.
    QCOMPARE(r.err.first(), " Hardware an " + emu.port() + " verhält sich wie ein Arduino mit Talvex-Script");
    QStringList lines;
    QVERIFY(exportLines(r.out, lines));
    QVERIFY2(lines.size() >= minLines && lines.size() <= maxLines, qPrintable(QString::number(lines.size())));
    // xy lines have no time cell and are compared whole. yt and bit lines may carry a time of any
    // number of digits before the expected cells.
    const bool timed = args.first() != "xy";
    for (const QString& l : lines) {
        if (timed)
            QVERIFY2(QRegularExpression("^\\d+,\\d\\d" + QRegularExpression::escape(line) + "$").match(l).hasMatch(),
                     qPrintable(l));
        else
            QCOMPARE(l, line);
    }
}

void TstCliRecord::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no recorder") << QStringList{} << 2;
    QTest::newRow("unknown recorder") << QStringList{"zt"} << 2;
    QTest::newRow("span too large") << QStringList{"yt", "--span", "23"} << 2;
    QTest::newRow("span no number") << QStringList{"bit", "--span", "x"} << 2;
    QTest::newRow("channel for bit") << QStringList{"bit", "--channel", "1"} << 2;
    QTest::newRow("x out of range") << QStringList{"xy", "--x", "5"} << 2;
    QTest::newRow("rate for yt") << QStringList{"yt", "--rate", "1"} << 2;
    QTest::newRow("continuous for xy") << QStringList{"xy", "--continuous"} << 2;
    QTest::newRow("volts 12") << QStringList{"yt", "--volts", "12"} << 2;
    QTest::newRow("duration 0") << QStringList{"yt", "--duration", "0"} << 2;
    QTest::newRow("option without value") << QStringList{"yt", "--folder"} << 2;
    QTest::newRow("unknown option") << QStringList{"yt", "--fast"} << 2;
    QTest::newRow("missing folder") << QStringList{"yt", "--folder", "/nonexistent/brovant"} << 1;
    QTest::newRow("port that does not exist") << QStringList{"yt", "--port", "/dev/nonexistent-brovant"} << 1;
    QTest::newRow("silent device") << QStringList{"bit", "--port", "@silent"} << 1;
    QTest::newRow("trigger for xy") << QStringList{"xy", "--trigger", "A>2"} << 2;
    QTest::newRow("yt trigger without threshold") << QStringList{"yt", "--trigger", "A>"} << 2;
    QTest::newRow("yt trigger on input C") << QStringList{"yt", "--trigger", "C>2,5"} << 2;
    QTest::newRow("yt trigger above 5 V") << QStringList{"yt", "--trigger", "A>7"} << 2;
    QTest::newRow("bit trigger on input 8") << QStringList{"bit", "--trigger", "8=1"} << 2;
    QTest::newRow("bit trigger in yt form") << QStringList{"bit", "--trigger", "A>2"} << 2;
    QTest::newRow("pretrigger not in the list") << QStringList{"yt", "--trigger", "A>2", "--pretrigger", "30"} << 2;
    QTest::newRow("pretrigger without trigger") << QStringList{"yt", "--pretrigger", "25"} << 2;
}

void TstCliRecord::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    std::unique_ptr<EmulatorProcess> emu;
    // "@silent" is a placeholder, replaced by the port of a silent emulator started only for this
    // row. The unique_ptr keeps that emulator alive until the test ends.
    if (args.contains("@silent")) {
        emu = std::make_unique<EmulatorProcess>(QStringList{"--variant", "silent"});
        QVERIFY2(emu->isRunning(), qPrintable(emu->error()));
        args.replace(args.indexOf("@silent"), emu->port());
    }
    const Run r = record(args, m_dir.path());
    QCOMPARE(r.exitCode, code);
    QVERIFY(r.out.isEmpty());  // nothing recorded
    QVERIFY(!r.err.isEmpty());
    if (args.contains("/dev/nonexistent-brovant")) {
        // The status line's text, then why the port could not be opened.
        QCOMPARE(r.err.first(), QString(" Keine Verbindung."));
        QVERIFY2(r.err.at(1).contains("/dev/nonexistent-brovant"), qPrintable(r.err.join('|')));
    }
}

void TstCliRecord::filesInFolder()
{
    // A recording that ends with its span leaves its file, equal to the export.
    QTemporaryDir dir;
    const Run yt = record({"yt", "--span", "0", "--channel", "2", "--folder", dir.path()}, m_dir.path());
    QCOMPARE(yt.exitCode, 0);
    // A recording that ends with its span leaves exactly one file, named TY.txt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"TY.txt"});
    QCOMPARE(readFile(dir.filePath("TY.txt")), yt.out);

    // A continuous recording leaves one complete, time-stamped file per span.
    QTemporaryDir cont;
    // A continuous run with --duration 2.5 and span 0 is expected to start three spans and write
    // three files. Sorting by name puts the newest 14-digit stamp last, and that file must equal
    // stdout.
    const Run bit = record({"bit", "--span", "0", "--continuous", "--duration", "2.5", "--folder", cont.path()},
                           m_dir.path());
    QCOMPARE(bit.exitCode, 0);
    const QStringList files = QDir(cont.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    QCOMPARE(bit.err.count(" Bit-Schreiber gestartet"), 3);
    QCOMPARE(bit.err.last(), QString(" Bit-Schreiber beendet"));
    for (const QString& f : files) {
        QVERIFY2(QRegularExpression("^DD\\d{14}\\.txt$").match(f).hasMatch(), qPrintable(f));
        QStringList lines;
        QVERIFY(exportLines(readFile(cont.filePath(f)), lines));
        QVERIFY(!lines.isEmpty() && lines.size() <= 50);
        QVERIFY(lines.first().startsWith("0,00\t"));
    }
    QCOMPARE(readFile(cont.filePath(files.last())), bit.out);
}

void TstCliRecord::deviceLostGoesOnInSimulation()
{
    // Held in a unique_ptr so that reset can remove the device in the middle of the run.
    auto emu = std::make_unique<EmulatorProcess>(QStringList{"--variant", "arduino", "--a", "120", "--b", "64"});
    QVERIFY2(emu->isRunning(), qPrintable(emu->error()));
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(BROVANT_CLI_PATH, {"record", "yt", "--span", "2", "--port", emu->port()});
    QVERIFY(p.waitForStarted());
    // 1,5 s in, the emulator is destroyed while a --span 2 recording is still running. Exit code 3
    // then marks the lost device, and recording goes on in simulation.
    QTest::qWait(1500);
    emu.reset();  // the device is gone
    const Run r = finish(p);
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.err.contains(" Verbindung getrennt, Simulation aktiv."));
    // If no line contains "ab Zeile", value(0) gives an empty string, the match fails, and the
    // failure message shows all of stderr.
    const QString lostAt = r.err.filter("ab Zeile").value(0);
    const QRegularExpressionMatch m = QRegularExpression("ab Zeile (\\d+) ").match(lostAt);
    QVERIFY2(m.hasMatch(), qPrintable(r.err.join('|')));
    QStringList lines;
    QVERIFY(exportLines(r.out, lines));
    const int first = m.captured(1).toInt();
    QVERIFY(first > 5 && first < lines.size());
    for (int i = 0; i < first - 1; ++i)
        QVERIFY2(lines[i].endsWith("\t2,35\t"), qPrintable(lines[i]));
    QVERIFY(!lines.last().endsWith("\t2,35\t"));  // simulated values go on
    QCOMPARE(r.err.last(), QString(" TY-Schreiber beendet"));
}

void TstCliRecord::signalEndsContinuousRecording()
{
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(BROVANT_CLI_PATH, {"record", "yt", "--span", "3", "--continuous", "--folder", dir.path()});
    QVERIFY(p.waitForStarted());
    QTest::qWait(1200);
    ::kill(p.processId(), SIGINT);
    const Run r = finish(p);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.last(), QString(" TY-Schreiber beendet"));
    QStringList lines;
    QVERIFY(exportLines(r.out, lines));
    QVERIFY(lines.size() > 20);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(readFile(dir.filePath(files.first())), r.out);
}

// A triggered recording on the emulator: the input changes while brovant-cli waits; the export
// holds the pre-trigger's samples before it and the rest after it.
void TstCliRecord::triggerAgainstEmulator_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("change");  // the emulator's control line that fires the trigger
    QTest::addColumn<QString>("before");  // every pre-trigger line after its time cell
    QTest::addColumn<QString>("after");   // every later line after its time cell
    QTest::addColumn<int>("preLines");    // the pre-trigger's samples at the span's interval
    QTest::addColumn<int>("maxLines");    // the span's points
    QTest::addColumn<QString>("triggerAt");  // the trigger's time cell: its share of the span
    QTest::newRow("yt A rises through 2,5 V, 10 % of 2 s")
        << QStringList{"yt", "--trigger", "A>2,5", "--pretrigger", "10", "--span", "1"} << "A 200" << "\t1,96\t"
        << "\t3,92\t" << 10 << 100 << "0,20";
    QTest::newRow("yt B falls under 1.2 V") << QStringList{"yt", "--trigger", "B<1.2", "--channel", "2", "--span", "0"}
                                            << "B 10" << "\t1,96\t1,25" << "\t1,96\t0,20" << 0 << 50 << "0,00";
    QTest::newRow("bit input 3 becomes 1, 25 % of 2 s")
        << QStringList{"bit", "--trigger", "3=1", "--pretrigger", "25", "--span", "1"} << "IN 13" << "\t5" << "\t13"
        << 25 << 100 << "0,50";
    QTest::newRow("bit inputs change") << QStringList{"bit", "--trigger", "change", "--span", "0"} << "IN 4" << "\t5"
                                       << "\t4" << 0 << 50 << "0,00";
}

void TstCliRecord::triggerAgainstEmulator()
{
    QFETCH(QStringList, args);
    QFETCH(QString, change);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, preLines);
    QFETCH(int, maxLines);
    QFETCH(QString, triggerAt);
    EmulatorProcess emu({"--variant", "arduino", "--a", "100", "--b", "64", "--inputs", "5"});
    QVERIFY2(emu.isRunning(), qPrintable(emu.error()));
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    // peek leaves the data in the buffer, so finish can still read the whole of stderr.
    p.setReadChannel(QProcess::StandardError);  // peeked while it runs, read whole at the end
    p.start(BROVANT_CLI_PATH, QStringList{"record"} + args + QStringList{"--port", emu.port()});
    QVERIFY(p.waitForStarted());
    // The input must not change before the tool reports that it waits for the trigger; this polls
    // for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(p.peek(1 << 16)).contains("Warte auf Auslöser"), 5000);
    // Long enough for the pre-trigger's samples (one read per sample, two on the Y-t recorder).
    const int waiting = emu.received().size();
    // This waits for preLines + 3 more reads, doubled on yt. For the first row that is 2 × (10 +
    // 3) = 26 more messages to the emulator.
    emu.waitForReceived(waiting + (args.first() == "yt" ? 2 : 1) * (preLines + 3));
    QVERIFY(emu.control(change));
    const Run r = finish(p);
    QCOMPARE(r.exitCode, 0);
    const QString kind = args.first() == "yt" ? "TY" : "Bit";
    // mid(1) skips the hardware line and keeps the rest in order: the waiting notice, the start
    // and the end.
    QCOMPARE(r.err.mid(1), QStringList({"Warte auf Auslöser …", " " + kind + "-Schreiber gestartet",
                                         " " + kind + "-Schreiber beendet"}));
    QStringList lines;
    QVERIFY(exportLines(r.out, lines));
    QVERIFY2(lines.size() > preLines + 2 && lines.size() <= maxLines, qPrintable(QString::number(lines.size())));
    // The pre-trigger's lines hold the samples read in its time before the trigger: as many as
    // the ticks managed, never more than its share of the points. The trigger's line stands at
    // its share of the span, at its own read time.
    int pre = 0;
    while (pre < lines.size() && QRegularExpression("^\\d+,\\d\\d" + QRegularExpression::escape(before) + "$").match(lines[pre]).hasMatch())
        ++pre;
    // pre counts the leading lines with the pre-trigger value. It may not exceed preLines, and it
    // is zero exactly when no pre-trigger was asked for.
    QVERIFY2(pre <= preLines && (preLines == 0) == (pre == 0), qPrintable(QString::number(pre)));
    // The first line with the new value is the trigger line, and its time is the pre-trigger's
    // share of the span. For example, 10 % gives "0,20" and 25 % gives "0,50".
    QVERIFY2(lines[pre].startsWith(triggerAt + "\t"), qPrintable(lines[pre]));
    for (int i = pre; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression("^\\d+,\\d\\d" + QRegularExpression::escape(after) + "$").match(lines[i]).hasMatch(),
                 qPrintable(QString("%1: %2").arg(i).arg(lines[i])));
}

void TstCliRecord::noTriggerWritesNothing()
{
    EmulatorProcess emu({"--variant", "arduino", "--a", "120", "--b", "64", "--inputs", "5"});
    QVERIFY2(emu.isRunning(), qPrintable(emu.error()));
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    // The trigger A<1 cannot fire, because the emulator is started as in againstEmulator, where A
    // reads 2,35.
    const Run r = record({"yt", "--span", "0", "--trigger", "A<1", "--pretrigger", "50", "--folder", dir.path(),
                          "--port", emu.port()},
                         m_dir.path());
    QCOMPARE(r.exitCode, 3);
    // The tool waits at least 1 s, then gives up with exit code 3, an empty stdout and no file in
    // the folder.
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.value(1), QString("Warte auf Auslöser …"));
    QCOMPARE(r.err.last(), QString("brovant-cli record: kein Auslöser innerhalb von 1 s; nichts aufgezeichnet"));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Stopped while it waits: nothing either.
    const Run stopped = record({"bit", "--trigger", "0=0", "--duration", "0.5", "--port", emu.port()}, m_dir.path());
    QCOMPARE(stopped.exitCode, 3);
    QVERIFY(stopped.out.isEmpty());
    QCOMPARE(stopped.err.last(), QString("brovant-cli record: beendet, bevor der Auslöser kam; nichts aufgezeichnet"));
}

QTEST_GUILESS_MAIN(TstCliRecord)
#include "tst_cli_record.moc"
