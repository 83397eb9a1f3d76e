/*
 * Runs the command-line program as a separate process against small program files written into a
 * temporary directory. It checks the exit code, standard output, standard error and elapsed time
 * of each run. `writeProgram` puts a fixed section header in front of the given lines and ends
 * every line with CR LF; `run` starts the `run` subcommand in that directory and collects a
 * `Result`. The data-driven rows of `exitCodes` show what the codes mean: 0 for a normal end, 1
 * for a file or port that cannot be used, 2 for wrong arguments, and 3 when the step limit stops
 * the run.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include "ptypair.h"

namespace {
// Outcome of one run. exitCode stays -1 when the process times out or does not exit normally, and
// ms stays 0 on a timeout.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};
}  // namespace

class TstCliRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void initialProgram();
    void exitCodes_data();
    void exitCodes();
    void maxStepsStopsEndlessLoop();
    void pauseIsKeptInRealTime();
    void pauseEndsOnWholeIntervals();
    void timeUsesRegionalDecimalSeparator();
    void recorderAndBeepGoToStandardError();
    void runsAgainstConnectedDevice();

private:
    QString writeProgram(const QString& name, const QStringList& lines);
    Result run(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Shared by every slot, so each slot rewrites the files it needs under their fixed names.
    QTemporaryDir m_dir;
};

QString TstCliRun::writeProgram(const QString& name, const QStringList& lines)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // An empty path comes back when the file cannot be created.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Section header ahead of the program lines; each program line is ended with CR LF like the
    // header lines.
    f.write("[DoIt]\r\nDatei=\r\nDatum=\r\nKlasse=\r\nInfo=\r\nDelay=0\r\nVersion=1.10\r\nAutor=Vedrak\r\nLine=10\r\n");
    for (const QString& l : lines)
        f.write(l.toUtf8() + "\r\n");
    return path;
}

Result TstCliRun::run(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());  // no brovant.ini there
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(BROVANT_CLI, QStringList{"run"} + args);
    Result r;
    // After 30 s without an end, the Result comes back with exitCode -1, which no slot expects, so
    // a hanging run fails its comparison.
    if (!p.waitForFinished(30000))
        return r;
    r.ms = t.elapsed();
    // A crash also reports -1, which keeps it apart from the program's own codes 0 to 3.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TstCliRun::initialProgram()
{
    const QString file = writeProgram("initial.brv", {"PROGRAMM", " Schreibe Hallo Welt, Analog A = A-Eingang", "ENDE."});
    const Result r = run({file});
    QCOMPARE(r.exitCode, 0);
    // The value of A-Eingang varies, so only its digits are matched; every Schreibe output ends in
    // a blank before the newline.
    QVERIFY2(QRegularExpression("^HALLO WELT, ANALOG A = \\d+ \\n$").match(r.out).hasMatch(), qPrintable(r.out));
    const QStringList status = r.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(status.size(), 3);
    QCOMPARE(status.first(), QString(" Programm gestartet"));
    // The middle status line repeats the output line without its newline.
    QCOMPARE(status.at(1), ">Programm: " + r.out.chopped(1));
    QCOMPARE(status.last(), QString(" Programm beendet"));
}

void TstCliRun::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    // loop.brv has no ENDE. line; the loop writes 1, 2 and 3, and the run ends after its last
    // line.
    QTest::newRow("several lines, ends without ENDE.") << QStringList{"@loop.brv"} << 0 << "1 \n2 \n3 \n";
    QTest::newRow("with delay") << QStringList{"@loop.brv", "--delay", "5"} << 0 << "1 \n2 \n3 \n";
    // PROGRAMM and Wiederhole take one step each, then three passes of Zahl + 1, Schreibe and Bis
    // take three each: 11 in all. With 10 steps the output is already complete, but the limit ends
    // the run first and gives code 3.
    QTest::newRow("enough steps") << QStringList{"@loop.brv", "--max-steps", "11"} << 0 << "1 \n2 \n3 \n";
    QTest::newRow("too few steps") << QStringList{"@loop.brv", "--max-steps", "10"} << 3 << "1 \n2 \n3 \n";
    QTest::newRow("missing file") << QStringList{"@missing.brv"} << 1 << "";
    QTest::newRow("not a program file") << QStringList{"@hex.brv"} << 1 << "";
    QTest::newRow("no line PROGRAMM") << QStringList{"@noprogram.brv"} << 1 << "";
    // A U+FEFF mark in front of PROGRAMM makes the file fail to load rather than being skipped.
    QTest::newRow("U+FEFF before PROGRAMM") << QStringList{"@bomprogram.brv"} << 1 << "";
    // 0x1F and 0X1F both read as 31.
    QTest::newRow("0x and 0X numbers") << QStringList{"@hexnumber.brv"} << 0 << "31 \n31 \n";
    // Wrong arguments give code 2, whereas a missing or unusable file or port gives code 1.
    QTest::newRow("no file") << QStringList{} << 2 << "";
    QTest::newRow("two files") << QStringList{"@loop.brv", "@loop.brv"} << 2 << "";
    QTest::newRow("unknown option") << QStringList{"@loop.brv", "--fast"} << 2 << "";
    QTest::newRow("delay no number") << QStringList{"@loop.brv", "--delay", "abc"} << 2 << "";
    QTest::newRow("negative delay") << QStringList{"@loop.brv", "--delay", "-1"} << 2 << "";
    QTest::newRow("zero steps") << QStringList{"@loop.brv", "--max-steps", "0"} << 2 << "";
    QTest::newRow("option without value") << QStringList{"@loop.brv", "--port"} << 2 << "";
    QTest::newRow("port that does not exist") << QStringList{"@loop.brv", "--port", "/dev/nonexistent-port"} << 1 << "";
}

void TstCliRun::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    // Every row writes all the files, so that any single row can run on its own.
    writeProgram("loop.brv", {"PROGRAMM", " Wiederhole", " \tZahl + 1", " \tSchreibe Zahl", " Bis Durchläufe = 3"});
    {
        QFile hex(m_dir.filePath("hex.brv"));
        QVERIFY(hex.open(QIODevice::WriteOnly));
        // A line that is not program text, with no section header in front of it.
        hex.write(":100000000C9434000C943E000C943E000C943E0082\r\n");
        QFile none(m_dir.filePath("noprogram.brv"));
        QVERIFY(none.open(QIODevice::WriteOnly));
        // A header, but no PROGRAMM line.
        none.write("[DoIt]\r\nDatei=\r\n");
        QFile bom(m_dir.filePath("bomprogram.brv"));
        QVERIFY(bom.open(QIODevice::WriteOnly));
        bom.write("[DoIt]\r\n\xef\xbb\xbfPROGRAMM\r\n Schreibe 1\r\nENDE.\r\n");
    }
    writeProgram("hexnumber.brv", {"PROGRAMM", " Zahl = 0x1F", " Schreibe Zahl", " Zahl = 0", " Zahl = 0X1F",
                                   " Schreibe Zahl", "ENDE."});
    // Arguments starting with @ name files in the temporary directory; all other arguments pass
    // unchanged.
    for (QString& a : args) {
        if (a.startsWith('@'))
            a = m_dir.filePath(a.mid(1));
    }
    const Result r = run(args);
    QCOMPARE(r.exitCode, code);
    QCOMPARE(r.out, out);
    // Every failing run names the subcommand on standard error.
    if (code != 0)
        QVERIFY2(r.err.contains("brovant-cli run"), qPrintable(r.err));
}

void TstCliRun::maxStepsStopsEndlessLoop()
{
    // Bis Zahl = 1 never holds because nothing changes Zahl, so only the step limit ends this run.
    const QString file = writeProgram("endless.brv", {"PROGRAMM", " Wiederhole", " \tAusgang 0 = T", " Bis Zahl = 1", "ENDE."});
    const Result r = run({file, "--max-steps", "1000"});
    QCOMPARE(r.exitCode, 3);
    QVERIFY(r.err.contains(" Programm beendet"));
    QVERIFY(r.err.contains("1000 Schritten"));
    // The step limit cuts a pending pause short as well.
    const QString pause = writeProgram("longpause.brv", {"PROGRAMM", " Warte 20 Sekunden", "ENDE."});
    // Two steps of 100 ms reach the Warte line, and the limit then ends the run long before the 20
    // s pause would.
    const Result p = run({pause, "--max-steps", "2", "--delay", "100"});
    QCOMPARE(p.exitCode, 3);
    QVERIFY2(p.ms < 10000, qPrintable(QString::number(p.ms)));
}

void TstCliRun::pauseIsKeptInRealTime()
{
    const QString file = writeProgram("pause.brv", {"PROGRAMM", " Schreibe a", " Warte 0.4 Sekunden", " Schreibe b", "ENDE."});
    const Result r = run({file, "--max-steps", "20"});
    QCOMPARE(r.exitCode, 0);  // the pause is waited out, not spun through in steps
    QCOMPARE(r.out, QString("A \nB \n"));
    // The elapsed time of the whole process must cover at least the 0.4 s pause.
    QVERIFY2(r.ms >= 400, qPrintable(QString::number(r.ms)));
}

void TstCliRun::pauseEndsOnWholeIntervals()
{
    // With 100 ms steps the window sees a 0.25 s pause over in the third step after the Warte line
    // (300 ms), and the Uhr Stop line runs one step later: 500 ms after Uhr Start.
    const QString file = writeProgram("steps.brv", {"PROGRAMM", " Uhr Start", " Warte 0.25 Sekunden", " Uhr Stop",
                                                    " Schreibe Zeit", "ENDE."});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    const Result r = run({file, "--delay", "100"}, env);
    QCOMPARE(r.exitCode, 0);
    bool ok = false;
    const double seconds = r.out.trimmed().toDouble(&ok);
    QVERIFY2(ok, qPrintable(r.out));
    // 0.5 s is the value traced above; results up to just under 0.7 s are accepted as well.
    QVERIFY2(seconds >= 0.5 && seconds < 0.7, qPrintable(r.out));
}

void TstCliRun::timeUsesRegionalDecimalSeparator()
{
    // The pause is written with a comma, and both runs below accept it and show a time from 0.25
    // up.
    const QString file = writeProgram("zeit.brv", {"PROGRAMM", " Uhr Start", " Warte 0,25 Sekunden", " Uhr Stop", " Schreibe Zeit", "ENDE."});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "de_DE.UTF-8");
    const Result de = run({file}, env);
    QCOMPARE(de.exitCode, 0);
    // German regional settings print the time with a comma.
    QVERIFY2(QRegularExpression("^0,2[5-9]\\d* \\n$").match(de.out).hasMatch(), qPrintable(de.out));
    env.insert("LC_ALL", "C.UTF-8");
    const Result c = run({file}, env);
    // The C locale prints the same time with a point.
    QVERIFY2(QRegularExpression("^0\\.2[5-9]\\d* \\n$").match(c.out).hasMatch(), qPrintable(c.out));
}

void TstCliRun::recorderAndBeepGoToStandardError()
{
    // TY-Schreiber in the text presses a recorder in the window; with no window, standard error
    // says the recorder is not available.
    const QString file = writeProgram("rec.brv", {"PROGRAMM", " Schreibe TY-Schreiber", " SignalTon", " Neues Blatt", "ENDE."});
    const Result r = run({file});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString("TY-SCHREIBER \n"));
    QVERIFY(r.err.contains("TY-Schreiber ist hier nicht verfügbar"));
    // SignalTon sends the BEL character to standard error.
    QVERIFY(r.err.contains('\a'));
}

void TstCliRun::runsAgainstConnectedDevice()
{
    PtyPair pty;
    if (!pty.isValid())
        QSKIP("no pseudo-terminal available");
    const QString file = writeProgram("device.brv", {"PROGRAMM", " Ausgänge = 5", " Schreibe Eingänge", "ENDE."});
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(BROVANT_CLI, {"run", file, "--port", pty.slaveName()});
    QVERIFY(p.waitForStarted());
    // Play an Arduino interface: identify answered with 3, every input read with 0x2A.
    QByteArray received;
    // Set after byte 81 or 64, so that the value byte following it is recorded but not taken as a
    // command; without this, a value of 211 or 13 would get an answer.
    bool valueFollows = false;
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        const QByteArray bytes = pty.read(1, 20);
        for (char c : bytes) {
            received.append(c);
            if (valueFollows)
                valueFollows = false;
            else if (uint8_t(c) == 211)
                pty.write(QByteArray(1, char(0x2A)));
            else if (uint8_t(c) == 13)
                pty.write(QByteArray(1, char(3)));
            else if (uint8_t(c) == 81 || uint8_t(c) == 64)
                valueFollows = true;
        }
        // Gives QProcess a moment to notice that the process has ended, so that state() changes
        // and the loop stops.
        p.waitForFinished(1);
    }
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(5000);
    QCOMPARE(p.state(), QProcess::NotRunning);
    QCOMPARE(p.exitCode(), 0);
    // 0x2A, returned for the input read of the Schreibe line, prints as 42.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString("42 \n"));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(" Hardware an " + pty.slaveName() + " verh\u00e4lt sich wie ein Arduino mit Talvex-Script\n"),
             qPrintable(err));
    // Connect: input read, identification (input read, identify); then the program's outputs and
    // the input read of its Schreibe line.
    QCOMPARE(received, QByteArray("\xd3\xd3\x0d\x51\x05\xd3"));
}

QTEST_GUILESS_MAIN(TstCliRun)
#include "tst_cli_run.moc"
