/*
 * Runs the device emulator as a child process and talks to it while a test runs. The constructor
 * starts it with its log written to a file in the temporary folder and takes the first line of its
 * standard output as the port path. received() reads the bytes back from the RX lines of that log,
 * and control() writes a line to the emulator's standard input and waits for its answer. Any
 * failure while starting leaves the port empty and the reason in m_error, so isRunning() is false.
 */
#include "emulatorprocess.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

QString EmulatorProcess::programPath()
{
    return QStringLiteral(BROVANT_EMULATOR_PATH);
}

EmulatorProcess::EmulatorProcess(const QStringList& args)
{
    // An empty build path means there is no emulator to start, so the object stays not running.
    if (programPath().isEmpty()) {
        m_error = QStringLiteral("the device emulator is not part of this build");
        return;
    }
    m_process.setProgram(programPath());
    m_process.setArguments(args + QStringList{"--log", m_dir.filePath("device.log")});
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return;
    }
    // The first line on standard output is the path of the port.
    QDeadlineTimer deadline(5000);
    // A single ready-read may carry only part of a line, so the wait repeats until a whole line is
    // in or the 5 s are spent.
    while (!m_process.canReadLine() && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    if (!m_process.canReadLine()) {
        m_error = QStringLiteral("no port path: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        return;
    }
    m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

EmulatorProcess::~EmulatorProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // terminate() sends SIGTERM, which lets the emulator leave its loop and remove its link
        // before exiting; kill() follows only if it is still running after 3 s.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QByteArray EmulatorProcess::received() const
{
    QFile log(m_dir.filePath("device.log"));
    QByteArray bytes;
    if (!log.open(QIODevice::ReadOnly))
        return bytes;
    // Only complete lines count; the emulator may be writing the last one right now.
    const QList<QByteArray> lines = log.readAll().split('\n');
    // The last element after splitting is either empty (after a final newline) or a line still
    // being written, so it is skipped: "RX 13\nRX 6" yields only the byte 13.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith("RX "))
            bytes.append(char(lines[i].mid(3).toInt()));
    return bytes;
}

QByteArray EmulatorProcess::waitForReceived(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray bytes = received();
    while (bytes.size() < count && !deadline.hasExpired()) {
        QThread::msleep(5);
        bytes = received();
    }
    return bytes;
}

bool EmulatorProcess::control(const QString& line, int timeoutMs)
{
    m_process.write((line + '\n').toLocal8Bit());
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray answer = m_process.readLine().trimmed();
            if (answer.startsWith("ok "))
                return true;
            if (answer.startsWith("error "))
                return false;
        }
        // At least 1 ms, so the final pass still waits briefly rather than returning at once.
        m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    }
    return false;
}
