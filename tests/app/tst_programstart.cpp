// The program itself, started as a user starts it (main() with its start-up threads, the compiled-in
// icon and the translation): it comes up and keeps running, with no warning about threads or the bus.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstProgramStart : public QObject {
    Q_OBJECT
private slots:
    void startsAndKeepsRunning();
};

void TstProgramStart::startsAndKeepsRunning()
{
    QTemporaryDir dir;  // no settings file: the start in simulation
    QVERIFY(dir.isValid());
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BROVANT_APP_PATH), {});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(2000);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!ended, qPrintable(QStringLiteral("ended with %1: %2").arg(program.exitCode()).arg(errors)));
    program.kill();
    program.waitForFinished();
    // The toolkit's warnings about objects used across threads or about the bus start with these.
    for (const QString& word : {QStringLiteral("QDBus"), QStringLiteral("QThread"), QStringLiteral("QObject")})
        QVERIFY2(!errors.contains(word), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TstProgramStart)
#include "tst_programstart.moc"
