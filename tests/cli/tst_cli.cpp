/*
 * Runs the built command-line tool as a child process and checks its exit codes and output:
 * settings read from a brovant.ini in the working directory, usage errors, the help text and the
 * port list. Every test goes through runCli and compares the Run it gets back.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "ptypair.h"

namespace {
// exitCode stays -1 when the process does not finish in time, so a hang fails the exit-code
// comparison instead of matching it.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// A null ports array (the default) removes BROVANT_PORTS from the inherited environment, so a
// value on the host cannot leak into the test. Any non-null array, even an empty one, is set as
// the variable.
Run runCli(const QStringList& args, const QString& workDir = {}, const QByteArray& ports = {})
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (ports.isNull())
        env.remove("BROVANT_PORTS");
    else
        env.insert("BROVANT_PORTS", QString::fromLocal8Bit(ports));
    p.setProcessEnvironment(env);
    p.start(BROVANT_CLI_PATH, args);
    Run r;
    // On a timeout the default Run is returned and no output is read.
    if (!p.waitForFinished(20000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
}  // namespace

class TstCli : public QObject {
    Q_OBJECT
private slots:
    void settingsFromWorkingDirectory();
    void usageErrors_data();
    void usageErrors();
    void helpListsEveryCommand();
    void portsIncludesExtraPathsSorted();
};

void TstCli::settingsFromWorkingDirectory()
{
    QTemporaryDir dir;
    // A fresh temporary directory holds no brovant.ini, so this first run shows the built-in
    // defaults.
    const Run defaults = runCli({"settings"}, dir.path());
    QCOMPARE(defaults.exitCode, 0);
    QCOMPARE(defaults.out, QString("baudrate=9600\ndatabits=8\nstopbits=1\nadc1=60\nadc2=58\ndin=211\ndout=81\naout=64\n"));
    QFile f(dir.filePath("brovant.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The lines end in CR LF. Two values are not taken as written: adc1=300 is expected back as
    // 44, and adc2=x keeps its default of 58. Keys missing from the file keep their defaults as
    // well.
    f.write("[Hard]\r\nbaudrate=19200\r\nstopbits=2\r\nadc1=300\r\nadc2=x\r\n");
    f.close();
    const Run custom = runCli({"settings"}, dir.path());
    QCOMPARE(custom.exitCode, 0);
    QCOMPARE(custom.out, QString("baudrate=19200\ndatabits=8\nstopbits=2\nadc1=44\nadc2=58\ndin=211\ndout=81\naout=64\n"));
}

void TstCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("settings with argument") << QStringList{"settings", "extra"};
    QTest::newRow("ports with argument") << QStringList{"ports", "-x"};
}

void TstCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = runCli(args);
    // Exit code 2 marks a usage error; stdout must stay empty and stderr must carry a message.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

void TstCli::helpListsEveryCommand()
{
    const Run r = runCli({"--help"});
    QCOMPARE(r.exitCode, 0);
    // Each command must appear after two spaces of indentation, the form of an entry in the
    // command list.
    for (const char* cmd : {"settings", "ports"})
        QVERIFY2(r.out.contains(QString("  %1").arg(cmd)), cmd);
}

void TstCli::portsIncludesExtraPathsSorted()
{
    PtyPair a, b;
    QVERIFY(a.isValid() && b.isValid());
    // b is given before a, and a path that does not exist is appended. The tool must drop the
    // missing path and return the lines sorted, not in the variable's order.
    const Run r = runCli({"ports"}, {}, (b.slaveName() + ":" + a.slaveName() + ":/dev/brovant-missing").toLocal8Bit());
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains(a.slaveName()));
    QVERIFY(lines.contains(b.slaveName()));
    QVERIFY(!lines.contains("/dev/brovant-missing"));
    QStringList sorted = lines;
    sorted.sort();
    QCOMPARE(lines, sorted);
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
