/*
 * Starts the simulated Uno bench as a child process, talks to its pseudo-terminal as the host, and
 * runs avrdude with retries. The constructor reads the bench's first line to learn the port path.
 * After that, each control call writes one command line and waits for one answer line; takeUartLog
 * and simMicros parse those answers. HostPort opens the port path as a raw 9600-baud non-blocking
 * line and reads and writes it with poll and deadlines. RunAvrdude runs avrdude again only after a
 * synchronisation failure, and gathers the output of every run.
 */
#include "virtualuno.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

QString VirtualUnoProcess::programPath()
{
    return QStringLiteral(BROVANT_VIRTUAL_UNO_PATH);
}

VirtualUnoProcess::VirtualUnoProcess(const QStringList& args)
{
    const QString program = programPath();
    // isRunning tests only m_port, so each early return leaves the port empty and the object not
    // running, with the reason in m_error.
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("brovant-virtual-uno was not built (libsimavr missing?)");
        return;
    }
    m_process.start(program, args);
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return;
    }
    // First line: "ok pty <path>". A loaded machine may take a while to get there.
    const QDeadlineTimer deadline(30000);
    // The loop stops on a complete line, at the deadline, or when the bench exits. The qMax keeps
    // each wait at 1 ms or more, so waitForReadyRead does not return at once.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("ok pty "))) {
        m_error = QStringLiteral("no port from brovant-virtual-uno (got '%1'): %2")
                      .arg(line, QString::fromUtf8(m_process.readAllStandardError()));
        return;
    }
    // "ok pty " has 7 characters, so "ok pty /dev/pts/4" gives "/dev/pts/4".
    m_port = line.mid(7);
}

VirtualUnoProcess::~VirtualUnoProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Both the quit command and the end of input ask the bench to stop. If it is still running
    // after 10 s, it is killed.
    m_process.write("quit\n");
    m_process.closeWriteChannel();  // end of input also ends the bench
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString VirtualUnoProcess::control(const QString& line, int timeoutMs)
{
    // A bench that is not running gives the same empty answer as a timeout, so callers see both as
    // a bad answer.
    if (m_process.state() != QProcess::Running)
        return QString();
    m_process.write(line.toUtf8() + '\n');
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    if (!m_process.canReadLine())
        return QString();
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

bool VirtualUnoProcess::takeUartLog(QList<UartEvent>* events)
{
    events->clear();
    // Each token after "ok" has the form direction:microseconds:hex byte. For example,
    // "rx:2083:31" becomes toHost false, usec 2083, byte 0x31.
    const QStringList parts = control(QStringLiteral("uartlog")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.value(0) != QLatin1String("ok"))
        return false;
    for (int i = 1; i < parts.size(); ++i) {
        const QStringList f = parts.at(i).split(QLatin1Char(':'));
        bool okTime = false, okByte = false;
        // value() returns an empty string for a missing field, so building e before the check
        // never indexes out of range.
        UartEvent e { f.value(0) == QLatin1String("tx"), f.value(1).toLongLong(&okTime),
                      quint8(f.value(2).toUInt(&okByte, 16)) };
        if (f.size() != 3 || !okTime || !okByte || (f.at(0) != QLatin1String("tx") && f.at(0) != QLatin1String("rx")))
            return false;
        events->append(e);
    }
    return true;
}

qint64 VirtualUnoProcess::simMicros()
{
    const QString reply = control(QStringLiteral("state"));
    // With no "usec=" token, or an empty answer on timeout, the result is -1.
    for (const QString& part : reply.split(QLatin1Char(' '))) {
        if (part.startsWith(QLatin1String("usec=")))
            return part.mid(5).toLongLong();
    }
    return -1;
}

bool HostPort::open(const QString& path, QString* error)
{
    close();
    // O_NONBLOCK keeps read and write from blocking, since waiting is done with poll. O_NOCTTY
    // stops the terminal from becoming the controlling terminal.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    termios tio {};
    // tcgetattr fails on a file that is not a terminal. close() then resets m_fd to -1, so isOpen
    // is false.
    if (tcgetattr(m_fd, &tio) != 0) {
        *error = QStringLiteral("%1 is no terminal").arg(path);
        close();
        return false;
    }
    // Raw mode turns off echo, line editing and byte translation, so firmware bytes pass
    // unchanged.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        *error = QStringLiteral("cannot set the line of %1").arg(path);
        close();
        return false;
    }
    return true;
}

void HostPort::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool HostPort::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    const QDeadlineTimer deadline(10000);
    // A partial write moves done forward. After EAGAIN, EINTR or a zero-byte write, the loop waits
    // up to 10 ms for room and tries again, for at most 10 s.
    while (m_fd >= 0 && done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd pfd { m_fd, POLLOUT, 0 };
            ::poll(&pfd, 1, 10);
        }
    }
    return done == bytes.size();
}

QByteArray HostPort::read(int count, int timeoutMs)
{
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (m_fd >= 0 && got.size() < count) {
        pollfd pfd { m_fd, POLLIN, 0 };
        // Once the deadline has passed, the wait is 0, so poll only checks; if nothing is ready it
        // returns 0 and the loop ends.
        const int r = ::poll(&pfd, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(pfd.revents & POLLIN))
            break;  // timeout, or the line is gone
        char buf[256];
        // The read size is capped at both the buffer size and the bytes still missing, so at most
        // count bytes are returned.
        const ssize_t n = ::read(m_fd, buf, size_t(qMin<qsizetype>(sizeof buf, count - got.size())));
        if (n > 0)
            got.append(buf, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

AvrdudeRun RunAvrdude(const QString& avrdude, const QStringList& arguments, int attempts)
{
    AvrdudeRun run;
    QByteArray earlier;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QProcess programmer;
        programmer.setProcessChannelMode(QProcess::MergedChannels);
        programmer.start(avrdude, arguments);
        if (!programmer.waitForStarted(30000)) {
            run.log = earlier + programmer.errorString().toUtf8();
            return run;
        }
        // When a run is killed after 120 s, finished stays false, and the test below returns
        // without another attempt.
        run.finished = programmer.waitForFinished(120000);
        const QByteArray log = programmer.readAll();
        if (!run.finished) {
            programmer.kill();
            programmer.waitForFinished(5000);
        }
        run.ok = run.finished && programmer.exitStatus() == QProcess::NormalExit && programmer.exitCode() == 0;
        run.log = earlier + log;
        // Only a finished run that failed with "initialization failed" in its log is tried again.
        // After the last attempt, run holds that run's result, with the earlier logs in front of
        // its own.
        if (run.ok || !run.finished || !log.contains("initialization failed"))
            return run;
        earlier += "[avrdude could not synchronise, tried again]\n" + log;
    }
    return run;
}
