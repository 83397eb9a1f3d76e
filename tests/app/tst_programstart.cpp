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

class TstProgramStart : public QObject {
    Q_OBJECT
private slots:
    void startsAndKeepsRunning();
    void connectsToTheSessionBus();

private:
    // Starts the program offscreen in an empty folder, lets it run for 2 s and returns its
    // standard error; `whileRunning` is called once it has run that long.
    QString runProgram(const QProcessEnvironment& env, const std::function<void(qint64 pid)>& whileRunning = {});
};

QString TstProgramStart::runProgram(const QProcessEnvironment& base, const std::function<void(qint64)>& whileRunning)
{
    QTemporaryDir dir;  // no settings file: the start in simulation
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BROVANT_APP_PATH), {});
    if (!program.waitForStarted())
        return QStringLiteral("did not start");
    const bool ended = program.waitForFinished(2000);
    if (ended)
        return QStringLiteral("ended with %1: %2")
            .arg(program.exitCode())
            .arg(QString::fromLocal8Bit(program.readAllStandardError()));
    if (whileRunning)
        whileRunning(program.processId());
    program.kill();
    program.waitForFinished();
    return QString::fromLocal8Bit(program.readAllStandardError());
}

void TstProgramStart::startsAndKeepsRunning()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // the bus is looked for, and not found
    const QString errors = runProgram(env);
    // The toolkit's warnings about objects used across threads or about the bus start with these.
    for (const QString& word : {QStringLiteral("QDBus"), QStringLiteral("QThread"), QStringLiteral("QObject"),
                                QStringLiteral("ended with"), QStringLiteral("did not start")})
        QVERIFY2(!errors.contains(word), qPrintable(errors));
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
    const QString errors = runProgram(env, [&](qint64 pid) {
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
    for (const QString& word : {QStringLiteral("QDBus"), QStringLiteral("QThread"), QStringLiteral("QObject"),
                                QStringLiteral("ended with"), QStringLiteral("did not start")})
        QVERIFY2(!errors.contains(word), qPrintable(errors));
    QCOMPARE(connectedPids, QList<uint>{uint(programPid)});  // the program is on the bus
}

QTEST_GUILESS_MAIN(TstProgramStart)
#include "tst_programstart.moc"
