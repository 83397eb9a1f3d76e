#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include "serialport.h"
#include "settings.h"
#include "stopwatch.h"

class ConnectionState;
class LatestReads;
class VoltageScale;

// The link to the measurement interface. Reads are answered by the device while connected and by
// a built-in simulation otherwise; writes are remembered and sent only while connected. The
// session owns one link together with the connection state it reports to, the latest reads it
// records and the voltage scale its counts are read on; whoever talks to the device is handed it.
class InterfaceLink {
public:
    static constexpr int ReplyTimeoutMs = 500;  // how long ReceiveByte waits for a reply, after its 5-ms pause

    InterfaceLink(ConnectionState& state, LatestReads& reads, VoltageScale& scale);
    ~InterfaceLink();  // closes the port; the device's outputs are left as they are
    InterfaceLink(const InterfaceLink&) = delete;
    InterfaceLink& operator=(const InterfaceLink&) = delete;

    ConnectionState& connectionState() const { return m_state; }
    LatestReads& latestReads() const { return m_reads; }
    VoltageScale& voltageScale() const { return m_scale; }

    bool IsConnected() const { return m_connected; }
    bool IsPortOpen() const { return m_port != nullptr; }  // a port is held (PortHandle is not none)
    uint8_t LastOutputs() const { return m_lastOutputs; }
    uint8_t LastInputs() const { return m_lastInputs; }
    uint8_t LastAnalogOut() const { return m_lastAnalogOut; }
    void SetSimulationFactor(double factor) { m_simulationFactor = factor; }
    double SimulationFactor() const { return m_simulationFactor; }

    // Opens the named port (closing the current link first); false when it could not be opened.
    bool OpenPort(const QString& name, int32_t baud, int32_t dataBits, int32_t stopBits);
    bool OpenPortWithSettings(const QString& name);
    void ClosePort();
    void PurgeInput();
    void PurgeOutput();
    void SetPortDTR(bool on);
    void SetPortRTS(bool on);
    void SendByte(uint8_t value);
    int32_t ReceiveByte();      // 5 ms pause, then one byte within 500 ms; -1 on timeout or with no port
    void CheckReply(int32_t reply);

    int32_t ReadAnalog(int32_t channel);  // 1 = A, 2 = B; 0..255 from the device, 0..254 simulated, -1 on loss
    int32_t ReadInputs();
    // The input read of the connect sequence on an open port: like ReadInputs, but it waits only
    // `timeoutMs` for the reply, and a missing reply leaves the port open (and the link not
    // connected), so the caller can ask again on the same port. -1 with no port or no reply.
    int32_t ProbeInputs(int timeoutMs = ReplyTimeoutMs);
    void WriteOutputs(uint8_t value);
    void WriteAnalogOut(uint8_t value);

    // The port list of the latest scan (every second), handed on to the connection state. A connected
    // device whose port has disappeared from the list is lost as surely as one that stops answering:
    // the link closes its port and simulates from now on, and the connection state becomes Lost, also
    // when nothing reads the device. True when this scan ended the connection; the caller then
    // reports the disconnect as after a failed read.
    bool PortsScanned(const QStringList& ports);

    // The simulated value of a channel at a given tick count (what ReadAnalog returns while simulating).
    static int32_t SimulatedAnalog(int32_t channel, uint32_t tick, double factor);

private:
    int32_t receiveByteWithin(int timeoutMs);
    void reportLoss(bool wasConnected, int32_t reply);

    ConnectionState& m_state;
    LatestReads& m_reads;
    VoltageScale& m_scale;
    bool m_connected = false;
    SerialPortPtr m_port;  // null: no port open
    uint8_t m_lastOutputs = 0;
    uint8_t m_lastInputs = 0;
    uint8_t m_lastAnalogOut = 0;
    double m_simulationFactor = 1.0;
};
