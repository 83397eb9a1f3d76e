#include "interfacelink.h"
#include <QThread>
#include <cmath>
#include "connectionstate.h"
#include "latestreads.h"

namespace InterfaceLink {
namespace {
// Link state; one per process.
bool g_connected = false;
SerialPortPtr g_port;  // null: no port open
uint8_t g_lastOutputs = 0;
uint8_t g_lastInputs = 0;
uint8_t g_lastAnalogOut = 0;
double g_simulationFactor = 1.0;

constexpr int kReplyPauseMs = 5;      // the device needs a moment before its reply is read

// Rounds half to even, like the simulation's integer conversion.
int32_t roundHalfEven(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

// A read of a connected device got no reply: whoever read (polling, a recorder, a program), the
// connection state learns that the values are simulated from now on.
void reportLoss(bool wasConnected, int32_t reply)
{
    if (wasConnected && reply < 0)
        ConnectionState::instance().deviceLost();
}
}  // namespace

bool IsConnected() { return g_connected; }
bool IsPortOpen() { return g_port != nullptr; }
uint8_t LastOutputs() { return g_lastOutputs; }
uint8_t LastInputs() { return g_lastInputs; }
uint8_t LastAnalogOut() { return g_lastAnalogOut; }
void SetSimulationFactor(double factor) { g_simulationFactor = factor; }
double SimulationFactor() { return g_simulationFactor; }

void ClosePort()
{
    if (g_port) {
        g_port->Close();
        g_port.reset();
    }
    g_connected = false;
}

bool OpenPort(const QString& name, int32_t baud, int32_t dataBits, int32_t stopBits)
{
    ClosePort();
    SerialPortPtr port = OpenPortByName(name);
    if (!port)
        return false;
    // A refused configuration leaves the opening defaults (9600 8N1) in force; that is accepted.
    port->Configure(baud, dataBits, Parity::None, stopBits, Handshake::None);
    g_port = std::move(port);
    g_port->DiscardOutput();
    g_port->DiscardInput();
    return true;
}

bool OpenPortWithSettings(const QString& name)
{
    const HardwareSettingsData& s = HardwareSettings();
    return OpenPort(name, s.baudrate, s.databits, s.stopbits);
}

void PurgeInput()
{
    if (g_port)
        g_port->DiscardInput();
}

void PurgeOutput()
{
    if (g_port)
        g_port->DiscardOutput();
}

void SetPortDTR(bool on)
{
    if (g_port)
        g_port->SetDTR(on);
}

void SendByte(uint8_t value)
{
    if (g_port)
        g_port->Write(&value, 1);  // the count written is not needed by any caller
}

void SetPortRTS(bool on)
{
    if (g_port)
        g_port->SetRTS(on);
}

namespace {
int32_t receiveByteWithin(int timeoutMs)
{
    QThread::msleep(kReplyPauseMs);
    if (!g_port)
        return -1;
    uint8_t b = 0;
    return g_port->ReadWithTimeout(&b, 1, timeoutMs) == 1 ? int32_t(b) : -1;
}
}  // namespace

int32_t ReceiveByte()
{
    return receiveByteWithin(ReplyTimeoutMs);
}

void CheckReply(int32_t reply)
{
    if (reply < 0) {
        g_connected = false;
        ClosePort();
    }
}

int32_t SimulatedAnalog(int32_t channel, uint32_t tick, double factor)
{
    const double f = 0.025 * factor;
    const double t = static_cast<double>(static_cast<float>(tick) / 1000.0f);  // single precision on purpose
    const double freq = channel == 1 ? f : f / 25.0 + f;
    return roundHalfEven(127.0 * std::cos(2.0 * M_PI * freq * t) + 127.0);
}

int32_t ReadAnalog(int32_t channel)
{
    if (!g_connected) {
        const int32_t v = SimulatedAnalog(channel, TickCount(), g_simulationFactor);
        LatestReads::instance().recordAnalog(channel, v);
        return v;
    }
    if (channel != 1 && channel != 2)
        return 0;
    SendByte(channel == 1 ? HardwareSettings().adc1 : HardwareSettings().adc2);
    const int32_t r = ReceiveByte();
    CheckReply(r);
    reportLoss(true, r);
    LatestReads::instance().recordAnalog(channel, r);
    return r;
}

int32_t ProbeInputs(int timeoutMs)
{
    if (!g_port)
        return -1;
    PurgeInput();
    SendByte(HardwareSettings().din);
    const int32_t r = receiveByteWithin(timeoutMs);
    g_connected = r >= 0;  // the only place where the link becomes connected
    if (r >= 0)
        g_lastInputs = static_cast<uint8_t>(r);
    return r;
}

int32_t ReadInputs()
{
    if (g_port) {
        const bool wasConnected = g_connected;
        const int32_t r = ProbeInputs(ReplyTimeoutMs);
        CheckReply(r);
        reportLoss(wasConnected, r);
        LatestReads::instance().recordInputs(r);
        return r;
    }
    // Simulation: the lamps show the bit pattern of the simulated input A.
    const int32_t r = ReadAnalog(1);
    g_lastInputs = static_cast<uint8_t>(r);
    LatestReads::instance().recordInputs(r);
    return r;
}

void WriteOutputs(uint8_t value)
{
    const bool changed = value != g_lastOutputs;
    g_lastOutputs = value;
    if (changed)
        LatestReads::instance().outputsChanged();
    if (g_connected) {
        SendByte(HardwareSettings().dout);
        SendByte(value);
    }
}

void WriteAnalogOut(uint8_t value)
{
    g_lastAnalogOut = value;
    if (g_connected) {
        SendByte(HardwareSettings().aout);
        SendByte(value);
    }
}

bool PortsScanned(const QStringList& ports)
{
    ConnectionState& state = ConnectionState::instance();
    state.setAvailablePorts(ports);
    if (!state.portVanished())
        return false;
    ClosePort();
    state.deviceLost();
    return true;
}

void ResetForTest()
{
    ClosePort();
    g_lastOutputs = g_lastInputs = g_lastAnalogOut = 0;
    g_simulationFactor = 1.0;
    ConnectionState::instance().resetForTest();
    LatestReads::instance().resetForTest();
}

}  // namespace InterfaceLink
