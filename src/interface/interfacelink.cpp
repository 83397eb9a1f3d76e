#include "interfacelink.h"
#include <QThread>
#include <cmath>
#include "connectionstate.h"
#include "latestreads.h"

namespace {
constexpr int kReplyPauseMs = 5;      // the device needs a moment before its reply is read

// Rounds half to even, like the simulation's integer conversion.
int32_t roundHalfEven(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}
}  // namespace

InterfaceLink::InterfaceLink(ConnectionState& state, LatestReads& reads, VoltageScale& scale)
    : m_state(state), m_reads(reads), m_scale(scale)
{
}

InterfaceLink::~InterfaceLink()
{
    ClosePort();
}

// A read of a connected device got no reply: whoever read (polling, a recorder, a program), the
// connection state learns that the values are simulated from now on.
void InterfaceLink::reportLoss(bool wasConnected, int32_t reply)
{
    if (wasConnected && reply < 0)
        m_state.deviceLost();
}

void InterfaceLink::ClosePort()
{
    if (m_port) {
        m_port->Close();
        m_port.reset();
    }
    m_connected = false;
}

bool InterfaceLink::OpenPort(const QString& name, int32_t baud, int32_t dataBits, int32_t stopBits)
{
    ClosePort();
    SerialPortPtr port = OpenPortByName(name);
    if (!port)
        return false;
    // A refused configuration leaves the opening defaults (9600 8N1) in force; that is accepted.
    port->Configure(baud, dataBits, Parity::None, stopBits, Handshake::None);
    m_port = std::move(port);
    m_port->DiscardOutput();
    m_port->DiscardInput();
    return true;
}

bool InterfaceLink::OpenPortWithSettings(const QString& name)
{
    const HardwareSettingsData& s = HardwareSettings();
    return OpenPort(name, s.baudrate, s.databits, s.stopbits);
}

void InterfaceLink::PurgeInput()
{
    if (m_port)
        m_port->DiscardInput();
}

void InterfaceLink::PurgeOutput()
{
    if (m_port)
        m_port->DiscardOutput();
}

void InterfaceLink::SetPortDTR(bool on)
{
    if (m_port)
        m_port->SetDTR(on);
}

void InterfaceLink::SendByte(uint8_t value)
{
    if (m_port)
        m_port->Write(&value, 1);  // the count written is not needed by any caller
}

void InterfaceLink::SetPortRTS(bool on)
{
    if (m_port)
        m_port->SetRTS(on);
}

int32_t InterfaceLink::receiveByteWithin(int timeoutMs)
{
    QThread::msleep(kReplyPauseMs);
    if (!m_port)
        return -1;
    uint8_t b = 0;
    return m_port->ReadWithTimeout(&b, 1, timeoutMs) == 1 ? int32_t(b) : -1;
}

int32_t InterfaceLink::ReceiveByte()
{
    return receiveByteWithin(ReplyTimeoutMs);
}

void InterfaceLink::CheckReply(int32_t reply)
{
    if (reply < 0) {
        m_connected = false;
        ClosePort();
    }
}

int32_t InterfaceLink::SimulatedAnalog(int32_t channel, uint32_t tick, double factor)
{
    const double f = 0.025 * factor;
    const double t = static_cast<double>(static_cast<float>(tick) / 1000.0f);  // single precision on purpose
    const double freq = channel == 1 ? f : f / 25.0 + f;
    return roundHalfEven(127.0 * std::cos(2.0 * M_PI * freq * t) + 127.0);
}

int32_t InterfaceLink::ReadAnalog(int32_t channel)
{
    if (!m_connected) {
        const int32_t v = SimulatedAnalog(channel, TickCount(), m_simulationFactor);
        m_reads.recordAnalog(channel, v);
        return v;
    }
    if (channel != 1 && channel != 2)
        return 0;
    SendByte(channel == 1 ? HardwareSettings().adc1 : HardwareSettings().adc2);
    const int32_t r = ReceiveByte();
    CheckReply(r);
    reportLoss(true, r);
    m_reads.recordAnalog(channel, r);
    return r;
}

int32_t InterfaceLink::ProbeInputs(int timeoutMs)
{
    if (!m_port)
        return -1;
    PurgeInput();
    SendByte(HardwareSettings().din);
    const int32_t r = receiveByteWithin(timeoutMs);
    m_connected = r >= 0;  // the only place where the link becomes connected
    if (r >= 0)
        m_lastInputs = static_cast<uint8_t>(r);
    return r;
}

int32_t InterfaceLink::ReadInputs()
{
    if (m_port) {
        const bool wasConnected = m_connected;
        const int32_t r = ProbeInputs(ReplyTimeoutMs);
        CheckReply(r);
        reportLoss(wasConnected, r);
        m_reads.recordInputs(r);
        return r;
    }
    // Simulation: the lamps show the bit pattern of the simulated input A.
    const int32_t r = ReadAnalog(1);
    m_lastInputs = static_cast<uint8_t>(r);
    m_reads.recordInputs(r);
    return r;
}

void InterfaceLink::WriteOutputs(uint8_t value)
{
    const bool changed = value != m_lastOutputs;
    m_lastOutputs = value;
    if (changed)
        m_reads.outputsChanged();
    if (m_connected) {
        SendByte(HardwareSettings().dout);
        SendByte(value);
    }
}

void InterfaceLink::WriteAnalogOut(uint8_t value)
{
    m_lastAnalogOut = value;
    if (m_connected) {
        SendByte(HardwareSettings().aout);
        SendByte(value);
    }
}

bool InterfaceLink::PortsScanned(const QStringList& ports)
{
    m_state.setAvailablePorts(ports);
    if (!m_state.portVanished())
        return false;
    ClosePort();
    m_state.deviceLost();
    return true;
}
