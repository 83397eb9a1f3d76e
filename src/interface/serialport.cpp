#include "serialport.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include "portfailure.h"

namespace {

// SerialPort over QSerialPort, used synchronously: no event loop is needed for the waits.
class QtSerialPort final : public SerialPort {
public:
    explicit QtSerialPort(const QString& name) { m_port.setPortName(name); }
    ~QtSerialPort() override { Close(); }

    bool open()
    {
        // QSerialPort opens exclusively (lock file and TIOCEXCL on Unix).
        if (m_port.open(QIODevice::ReadWrite))
            return true;
        SetLastPortOpenFailure(failure());
        return false;
    }

    // The failure of open() as an errno value. QSerialPort reports a missing permission, a port
    // locked by another program and a busy device all as PermissionError, so they are told apart here.
    PortOpenFailure failure() const
    {
        PortOpenFailure f;
        f.systemMessage = m_port.errorString();
        const QByteArray path = QFile::encodeName(PortSystemPath(m_port.portName()));
        struct stat st;
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError:
            f.errorCode = ENOENT;
            break;
        case QSerialPort::PermissionError:
            if (::stat(path.constData(), &st) != 0)
                f.errorCode = errno;
            else if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0)
                f.errorCode = errno;
            else
                f.errorCode = EBUSY;  // allowed, yet refused: held by someone else
            break;
        case QSerialPort::OpenError:
            f.errorCode = EBUSY;
            break;
        default:
            f.errorCode = EIO;
            break;
        }
        return f;
    }

    bool Configure(int32_t baud, int32_t dataBits, Parity parity, int32_t stopBits, Handshake handshake) override
    {
        // The line settings go in as one set: if the device refuses any of them, the previous set
        // stays in force as a whole (QSerialPort applies them one by one).
        const qint32 oldBaud = m_port.baudRate();
        const QSerialPort::DataBits oldDataBits = m_port.dataBits();
        const QSerialPort::Parity oldParity = m_port.parity();
        const QSerialPort::StopBits oldStopBits = m_port.stopBits();
        const QSerialPort::FlowControl oldFlow = m_port.flowControl();
        // Every step is tried even if an earlier one failed; the result says whether all succeeded.
        bool ok = m_port.setBaudRate(baud);
        ok = (dataBits >= 5 && dataBits <= 8
              && m_port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits))) && ok;
        ok = m_port.setParity(parity == Parity::Odd    ? QSerialPort::OddParity
                              : parity == Parity::Even ? QSerialPort::EvenParity
                                                       : QSerialPort::NoParity) && ok;
        ok = m_port.setStopBits(stopBits >= 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
        ok = m_port.setFlowControl(handshake == Handshake::RtsCts ? QSerialPort::HardwareControl
                                                                  : QSerialPort::NoFlowControl) && ok;
        if (!ok) {
            m_port.setBaudRate(oldBaud);
            m_port.setDataBits(oldDataBits);
            m_port.setParity(oldParity);
            m_port.setStopBits(oldStopBits);
            m_port.setFlowControl(oldFlow);
            m_port.clearError();
        }
        // DTR and RTS are switched by SetDTR/SetRTS only. A pseudo-terminal has no modem lines,
        // so a refusal here is not a configuration failure.
        if (handshake != Handshake::RtsCts)
            m_port.setRequestToSend(false);
        m_port.setDataTerminalReady(false);
        m_port.setReadBufferSize(0);
        return ok;
    }

    void DiscardInput() override
    {
        m_port.clear(QSerialPort::Input);
        m_port.readAll();  // also drop what Qt buffered already
    }

    void DiscardOutput() override { m_port.clear(QSerialPort::Output); }

    int Write(const uint8_t* data, int count) override
    {
        if (!m_port.isOpen() || count <= 0)
            return 0;
        const qint64 n = m_port.write(reinterpret_cast<const char*>(data), count);
        if (n <= 0)
            return 0;
        // Blocks until the bytes are handed to the driver, 30 s at most.
        QDeadlineTimer deadline(30000);
        while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!m_port.waitForBytesWritten(int(deadline.remainingTime())))
                break;
        }
        return m_port.bytesToWrite() == 0 ? int(n) : 0;
    }

    int ReadWithTimeout(uint8_t* buffer, int count, int timeoutMs) override
    {
        if (!m_port.isOpen() || count <= 0)
            return 0;
        // One total deadline for all bytes; no gap timeout between them.
        QDeadlineTimer deadline(timeoutMs);
        while (m_port.bytesAvailable() < count) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0 || !m_port.waitForReadyRead(int(left)))
                break;
        }
        if (m_port.bytesAvailable() < count)
            return 0;  // timeout: the bytes that did arrive stay for a later read
        return int(m_port.read(reinterpret_cast<char*>(buffer), count));
    }

    void SetDTR(bool on) override { m_port.setDataTerminalReady(on); }
    void SetRTS(bool on) override { m_port.setRequestToSend(on); }
    void Close() override
    {
        if (m_port.isOpen())
            m_port.close();
    }

private:
    QSerialPort m_port;
};

PortOpener g_opener;

}  // namespace

SerialPortPtr OpenSerialDevice(const QString& name)
{
    auto port = std::make_unique<QtSerialPort>(name);
    if (!port->open())
        return nullptr;
    // The opening defaults; a device that refuses them is closed again.
    if (!port->Configure(9600, 8, Parity::None, 1, Handshake::None)) {
        SetLastPortOpenFailure({EINVAL, QStringLiteral("Die Schnittstelle nimmt die Einstellungen 9600 8N1 nicht an.")});
        port->Close();
        return nullptr;
    }
    return port;
}

void SetPortOpener(PortOpener opener)
{
    g_opener = std::move(opener);
}

SerialPortPtr OpenPortByName(const QString& name)
{
    SetLastPortOpenFailure({});
    return g_opener ? g_opener(name) : OpenSerialDevice(name);
}

namespace {

struct SystemPort {
    QString name;      // as the list shows it and Open accepts it, e.g. ttyUSB0
    QString location;  // the device path, e.g. /dev/ttyUSB0
};

// The serial ports the system reports, enumerated again only after a device node came or went in
// /dev. A full enumeration reads thousands of files under /sys; the port list asks every second.
class SystemPortCache {
public:
    SystemPortCache()
    {
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, "/dev", events) < 0) {
            ::close(m_watch);
            m_watch = -1;  // without a watch, every call enumerates
        }
    }
    ~SystemPortCache()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }

    const QList<SystemPort>& ports()
    {
        // Events are read before enumerating, so a change during the enumeration is seen next time.
        const bool changed = drainEvents();
        if (!m_valid || changed || m_watch < 0) {
            m_ports.clear();
            for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                m_ports.append({info.portName(), info.systemLocation()});
            m_valid = true;
            ++m_enumerations;
        }
        return m_ports;
    }

    int enumerations() const { return m_enumerations; }

private:
    // True when anything happened in /dev since the last call (an overflow counts as a change).
    bool drainEvents()
    {
        if (m_watch < 0)
            return true;
        bool any = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return any;  // EAGAIN: nothing more queued
        }
    }

    int m_watch = -1;
    bool m_valid = false;
    int m_enumerations = 0;
    QList<SystemPort> m_ports;
};

SystemPortCache& systemPorts()
{
    static SystemPortCache cache;
    return cache;
}

}  // namespace

int SystemPortEnumerations()
{
    return systemPorts().enumerations();
}

QString ListSerialPorts()
{
    QStringList names;
    QSet<QString> seen;
    for (const SystemPort& port : systemPorts().ports()) {
        names << port.name;
        seen << port.name << port.location;
    }
    // Extra device paths, e.g. the pseudo-terminal of a device emulator or a simulated board.
    const QString extra = qEnvironmentVariable("BROVANT_PORTS");
    for (const QString& entry : extra.split(':', Qt::SkipEmptyParts)) {
        // Listed with its absolute path: the serial layer reads a bare or relative name as one
        // under /dev. Only character devices (also behind a symbolic link) can be serial ports.
        const QFileInfo info(entry);
        const QString path = info.isRelative() ? info.absoluteFilePath() : entry;
        struct stat st;
        if (seen.contains(path) || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        names << path;
        seen << path;
    }
    return names.join('\n');
}
