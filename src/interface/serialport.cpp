#include "serialport.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QSerialPort>
#include <QSet>
#include <cerrno>
#include "portfailure.h"
#include "portfailure_system.h"
#include "systemports.h"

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
        SetLastPortOpenFailure(SystemOpenFailure(m_port));
        return false;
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

QString ListSerialPorts()
{
    QStringList names;
    QSet<QString> seen;
    for (const SystemPort& port : SystemSerialPorts()) {
        names << port.name;
        seen << port.name << port.location;
    }
    // Extra devices, e.g. the pseudo-terminal of a device emulator or a simulated board.
    const QString extra = qEnvironmentVariable("BROVANT_PORTS");
    for (const QString& entry : extra.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString device = ExtraSerialDevice(entry);
        if (device.isEmpty() || seen.contains(device))
            continue;
        names << device;
        seen << device;
    }
    return names.join('\n');
}
