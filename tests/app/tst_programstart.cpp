// The program itself, started as a user starts it (main() with its start-up threads, the compiled-in
// icon and the translation): it comes up and keeps running, with no warning about threads or the bus,
// both without a session bus and with one, which it then is connected to.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// One run of the program: whether it was still running after 2 s, and its standard error.
struct Run {
    bool keptRunning = false;
    QString errors;
};

class TstProgramStart : public QObject {
    Q_OBJECT
private slots:
    void startsAndKeepsRunning();
    void connectsToTheSessionBus();

private:
    // Starts the program offscreen in an empty folder and lets it run for 2 s; `whileRunning` is
    // called with its process id once it has run that long.
    static Run runProgram(const QProcessEnvironment& env, const std::function<void(qint64 pid)>& whileRunning = {});
    // The toolkit's warnings about objects used across threads or about the bus start with these.
    static void verifyNoWarnings(const QString& errors);
};

Run TstProgramStart::runProgram(const QProcessEnvironment& base, const std::function<void(qint64)>& whileRunning)
{
    Run run;
    QTemporaryDir dir;  // no settings file: the start in simulation
    if (!dir.isValid()) {
        run.errors = QStringLiteral("no temporary folder");
        return run;
    }
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BROVANT_APP_PATH), {});
    if (!program.waitForStarted()) {
        run.errors = QStringLiteral("did not start: ") + program.errorString();
        return run;
    }
    run.keptRunning = !program.waitForFinished(2000);
    if (!run.keptRunning) {
        run.errors = QStringLiteral("ended with %1: %2")
                         .arg(program.exitCode())
                         .arg(QString::fromLocal8Bit(program.readAllStandardError()));
        return run;
    }
    if (whileRunning)
        whileRunning(program.processId());
    program.kill();
    program.waitForFinished();
    run.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

void TstProgramStart::verifyNoWarnings(const QString& errors)
{
    for (const QString& word : {QStringLiteral("QDBus"), QStringLiteral("QThread"), QStringLiteral("QObject")})
        QVERIFY2(!errors.contains(word), qPrintable(errors));
}

void TstProgramStart::startsAndKeepsRunning()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // the bus is looked for, and not found
    const Run run = runProgram(env);
    QVERIFY2(run.keptRunning, qPrintable(run.errors));
    verifyNoWarnings(run.errors);
}

void TstProgramStart::connectsToTheSessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("no dbus-daemon on this machine");
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(bus.waitForStarted());
    QVERIFY(bus.waitForReadyRead(5000));
    const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();
    QVERIFY2(address.startsWith(QStringLiteral("unix:")), qPrintable(address));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QList<uint> connectedPids;
    qint64 programPid = 0;
    const Run run = runProgram(env, [&](qint64 pid) {
        programPid = pid;
        QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("watcher"));
        if (!watcher.isConnected())
            return;
        QDBusConnectionInterface* names = watcher.interface();
        for (const QString& name : names->registeredServiceNames().value()) {
            if (name.startsWith(QLatin1Char(':')) && name != watcher.baseService())
                connectedPids.append(names->servicePid(name).value());
        }
    });
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    bus.kill();
    bus.waitForFinished();
    QVERIFY2(run.keptRunning, qPrintable(run.errors));
    verifyNoWarnings(run.errors);
    QCOMPARE(connectedPids, QList<uint>{uint(programPid)});  // the program is on the bus
}

QTEST_GUILESS_MAIN(TstProgramStart)
#include "tst_programstart.moc"
