/*
 * Tracks the connection mode, device and port, and uses the latest port scan to tell whether a
 * lost device's port has returned or a connected device's port has vanished. Every transition goes
 * through setMode, which records at a loss whether the port was listed and resets the scan flag.
 * It then recomputes portBack and emits changed only when something differs. setAvailablePorts
 * feeds in scans, and voltage-scale changes are forwarded as changed.
 */
#include "connectionstate.h"
#include "voltsdivisor.h"

ConnectionState::ConnectionState(VoltageScale& scale) : m_scale(scale)
{
    connect(&m_scale, &VoltageScale::changed, this, &ConnectionState::changed);
}

QString ConnectionState::deviceName() const
{
    return m_mode == Mode::Hardware ? m_device : QString();
}

QString ConnectionState::portName() const
{
    return m_mode == Mode::Simulation ? QString() : m_port;
}

QString ConnectionState::modeText(Mode m)
{
    switch (m) {
    case Mode::Hardware: return QStringLiteral("Hardware");
    case Mode::Lost: return QStringLiteral("Verbindung verloren");
    case Mode::Simulation: break;
    }
    return QStringLiteral("Simulation");
}

void ConnectionState::setMode(Mode mode, const QString& device, const QString& port)
{
    if (mode == Mode::Lost && m_mode != Mode::Lost) {
        m_portGone = !m_ports.contains(port);
        m_scannedSinceLoss = false;  // the list may be up to a second old: the next scan decides
    }
    if (mode == Mode::Hardware)
        m_portListed = m_ports.contains(port);
    const bool differs = mode != m_mode || device != m_device || port != m_port;
    m_mode = mode;
    m_device = device;
    m_port = port;
    // updatePortBack runs after the fields are set, since it reads the new mode and port; a call
    // that repeats the current state emits nothing.
    const bool backChanged = updatePortBack();
    if (differs || backChanged)
        emit changed();
}

bool ConnectionState::updatePortBack()
{
    // Example: lost on COM3; the first scan after the loss lists COM3, so back becomes true; a
    // later scan without COM3 makes it false again.
    const bool back = m_mode == Mode::Lost && m_scannedSinceLoss && m_ports.contains(m_port);
    if (back == m_portBack)
        return false;
    m_portBack = back;
    return true;
}

void ConnectionState::connectFinished(const QString& device, const QString& port)
{
    if (device.isEmpty())
        setMode(Mode::Simulation, {}, {});
    else
        setMode(Mode::Hardware, device, port);
}

void ConnectionState::deviceLost()
{
    if (m_mode == Mode::Hardware)
        setMode(Mode::Lost, m_device, m_port);  // the port is kept to notice its return
}

void ConnectionState::disconnectedByUser()
{
    setMode(Mode::Simulation, {}, {});
}

void ConnectionState::acknowledge()
{
    if (m_mode == Mode::Lost)
        setMode(Mode::Simulation, {}, {});
}

bool ConnectionState::lowVoltage() const
{
    return m_scale.lowVoltage();
}

void ConnectionState::setAvailablePorts(const QStringList& ports)
{
    m_ports = ports;
    const bool listed = m_ports.contains(m_port);
    // This only ever sets the flag, so a port seen once while in Hardware makes a later scan
    // without it count as vanished.
    if (m_mode == Mode::Hardware && listed)
        m_portListed = true;
    if (m_mode == Mode::Lost) {
        m_scannedSinceLoss = true;
        if (!listed)
            m_portGone = true;  // unplugged: its return is what portBack waits for
    }
    if (updatePortBack())
        emit changed();
}

bool ConnectionState::portVanished() const
{
    return m_mode == Mode::Hardware && m_portListed && !m_ports.contains(m_port);
}
