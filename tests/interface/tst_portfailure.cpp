/*
 * Checks how a failed port open is explained to the user, by producing each failure for real on a
 * pseudo-terminal or on a path that does not exist and passing the result of LastPortOpenFailure
 * to PortOpenFailureReason. The data-driven test covers the permission, busy and missing cases,
 * then requires a later successful open to reset the recorded error code to 0. A second test
 * checks that any other error keeps the system's message unchanged. The last one runs the
 * command-line program and reads the reason from its standard error. The failure is fetched right
 * after the failing open, before any other open could record a new one.
 */
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include "portfailure.h"
#include "ptypair.h"
#include "serialport.h"

// Why a port cannot be opened: each situation is made for real and opened through the serial layer.
class TstPortFailure : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the situation to produce, the errno expected in the recorded failure and text
    // fragments the reason must contain.
    void reasonForRealFailures_data();
    void reasonForRealFailures();
    void otherFailuresKeepTheSystemMessage();
    void cliNamesTheReasonOnStandardError();
};

namespace {
// Selects how reasonForRealFailures makes the open fail; Missing is the only case that replaces
// the pseudo-terminal's path with another one.
enum class Situation { NoPermission, HeldByAnother, Missing };

// Runs `open` with the effective user and group "nobody", as a second user without rights would.
bool openAsNobody(const QString& path)
{
    // The effective ids are saved so the process gets root back afterwards; the later
    // OpenPortByName on the node set to root:dialout 0660 needs it.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // The group is dropped before the user, because once the effective user is no longer root,
    // setegid would be refused.
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0)
        return false;
    SerialPortPtr port = OpenSerialDevice(path);
    // Restored in the reverse order: the user first, so that root may set the group back.
    const bool restored = ::seteuid(uid) == 0 && ::setegid(gid) == 0;
    // True only when the open failed and both ids came back; a failed restore also gives false, so
    // the test stops instead of going on as the other user.
    return restored && !port;
}
}  // namespace

void TstPortFailure::reasonForRealFailures_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QStringList>("words");
    // Fragments are checked as substrings, so a row lists pieces of the message rather than the
    // whole sentence.
    QTest::newRow("no permission, group dialout")
        << Situation::NoPermission << EACCES
        << QStringList{"Berechtigung", "Gruppe dialout", "sudo usermod -aG dialout $USER", "anmelden"};
    // The holder's process id is added to these fragments at run time, once it is known.
    QTest::newRow("held exclusively by another process")
        << Situation::HeldByAnother << EBUSY << QStringList{"benutzt", "brovant-holder", "Prozess-ID"};
    QTest::newRow("device does not exist") << Situation::Missing << ENOENT << QStringList{"gibt es nicht (mehr)"};
}

void TstPortFailure::reasonForRealFailures()
{
    QFETCH(Situation, situation);
    QFETCH(int, errorCode);
    QFETCH(QStringList, words);

    PtyPair pty;
    QVERIFY(pty.isValid());
    QString port = pty.slaveName();
    // Declared outside the switch so the holder keeps running until the reason has been built
    // below.
    QProcess holder;
    QStringList expected = words;
    switch (situation) {
    case Situation::NoPermission: {
        // Changing the node's owner and switching to another user both need root, so the case is
        // skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("acting as a second user without rights needs root");
        const group* dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("this system has no group dialout");
        // Like a USB serial adapter: owner root, group dialout, read and write for both only.
        const QByteArray path = QFile::encodeName(port);
        // Owner root, group dialout and mode 0660 leave no rights for a user in neither, so the
        // open as that user fails with EACCES.
        QVERIFY(::chown(path.constData(), 0, dialout->gr_gid) == 0);
        QVERIFY(::chmod(path.constData(), 0660) == 0);
        QVERIFY(openAsNobody(port));
        break;
    }
    case Situation::HeldByAnother: {
        // The helper program gets the port as its only argument and is expected to print the line
        // "held" once it holds the port.
        holder.start(QStringLiteral(BROVANT_HOLDER_PATH), {port});
        QVERIFY(holder.waitForStarted());
        // Waiting up to 10 s for that line ensures the port is held before the test's own open, so
        // the result is EBUSY and not a race with the helper.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        QVERIFY(!OpenSerialDevice(port));
        // The reason must name the process that holds the port, so its process id joins the
        // expected fragments.
        expected << QString::number(holder.processId());
        break;
    }
    case Situation::Missing:
        // A path in /tmp made unique by the test's process id, which nothing creates, so the open
        // fails with ENOENT.
        port = QStringLiteral("/tmp/brovant-dev-12-missing-%1").arg(::getpid());
        QVERIFY(!OpenSerialDevice(port));
        break;
    }
    const PortOpenFailure failure = LastPortOpenFailure();
    const QString reason = PortOpenFailureReason(port, failure);  // while the holder still runs
    // Only the HeldByAnother case starts the holder; its standard input is closed and it is given
    // up to 10 s to finish.
    if (holder.state() != QProcess::NotRunning) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }
    QCOMPARE(failure.errorCode, errorCode);
    // Every reason must contain the port path, in addition to the row's fragments.
    QVERIFY2(reason.contains(port), qPrintable(reason));
    for (const QString& w : expected)
        QVERIFY2(reason.contains(w), qPrintable(QStringLiteral("'%1' not in: %2").arg(w, reason)));
    // A successful open clears the failure again.
    if (situation != Situation::Missing) {
        // The Missing path still cannot be opened, so it is left out; in the other cases the test
        // runs as root again or the holder has finished.
        QVERIFY(OpenPortByName(port));
        QCOMPARE(LastPortOpenFailure().errorCode, 0);
    }
}

void TstPortFailure::otherFailuresKeepTheSystemMessage()
{
    // A regular file is no serial device: the system's message is passed on unchanged.
    QTemporaryFile file;
    QVERIFY(file.open());
    // A temporary regular file exists but is refused as a serial device, giving an error outside
    // the three situations above.
    QVERIFY(!OpenSerialDevice(file.fileName()));
    const PortOpenFailure failure = LastPortOpenFailure();
    QVERIFY(!failure.systemMessage.isEmpty());
    const QString reason = PortOpenFailureReason(file.fileName(), failure);
    // endsWith requires the system's message to stand unchanged at the very end of the reason,
    // after the file name.
    QVERIFY2(reason.contains(file.fileName()) && reason.endsWith(failure.systemMessage), qPrintable(reason));
    QVERIFY(!reason.contains("Berechtigung") && !reason.contains("benutzt"));
}

void TstPortFailure::cliNamesTheReasonOnStandardError()
{
    // The process id makes the path unique and nothing creates it, so both commands fail to open
    // it.
    const QString port = QStringLiteral("/tmp/brovant-dev-12-gone-%1").arg(::getpid());
    QTemporaryFile program;
    QVERIFY(program.open());
    // A minimal program file with CRLF line ends, giving the run command something to load before
    // it opens the port.
    program.write("[DoIt]\r\nDatei=\r\nDatum=\r\nKlasse=\r\nInfo=\r\nDelay=0\r\nVersion=1.10\r\nAutor=x\r\n"
                  "Line=10\r\nPROGRAMM\r\nENDE.\r\n");
    program.close();
    // The probe command and the run command with --port must both exit with code 1 and name the
    // missing device on standard error.
    for (const QStringList& args :
         {QStringList{"probe", port}, QStringList{"run", program.fileName(), "--port", port}}) {
        QProcess p;
        p.start(QStringLiteral(BROVANT_CLI_PATH), args);
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(port + " gibt es nicht (mehr)"), qPrintable(err));
    }
}

QTEST_GUILESS_MAIN(TstPortFailure)
#include "tst_portfailure.moc"
