/*
 * Makes a pseudo-terminal pair and keeps both ends open: the test writes and reads on the master,
 * while the slave is set raw and its termios is read back by lineSettings(). If openpty fails,
 * both descriptors are -1 and isValid() is false.
 */
#include "ptypair.h"
#include <QDeadlineTimer>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // Both are set to -1 so that isValid() reports the failure and the destructor closes
        // nothing.
        m_master = m_slave = -1;
        return;
    }
    // Raw on both ends, so no byte is translated or echoed back.
    termios t;
    if (tcgetattr(m_slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
    }
    m_slaveName = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPair::write(const QByteArray& bytes)
{
    // A short write counts as failure, and so does any write after hangUp(), when the descriptor
    // is -1.
    return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QByteArray PtyPair::read(int count, int timeoutMs)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    // Each read takes whatever is waiting, up to 256 bytes, so the result can be longer than
    // `count`; it is shorter only when the deadline passes or the read fails.
    while (out.size() < count) {
        pollfd p{m_master, POLLIN, 0};
        const int left = int(deadline.remainingTime());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, int(n));
    }
    return out;
}

QString PtyPair::lineSettings() const
{
    termios t;
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0)
        return QString();
    // Speeds outside this table are reported as "other".
    static const struct { speed_t code; int baud; } speeds[] = {
        {B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t code = cfgetospeed(&t);
    QString baud = QStringLiteral("other");
    for (const auto& s : speeds)
        if (s.code == code)
            baud = QString::number(s.baud);
    const tcflag_t size = t.c_cflag & CSIZE;
    // With CS8, no PARENB and no CSTOPB at 9600 baud, the result is "9600 8N1".
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    return QStringLiteral("%1 %2%3%4").arg(baud).arg(bits).arg(QLatin1Char(parity)).arg(t.c_cflag & CSTOPB ? 2 : 1);
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Resetting to -1 keeps the destructor from closing the descriptor a second time.
    m_master = -1;
}
