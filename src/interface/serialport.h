#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

enum class Parity { None, Odd, Even };
enum class Handshake { None, RtsCts };

// One open serial device. A null pointer stands for "no port".
// The interface link and the firmware upload talk to this interface only, so tests can put a
// scripted device behind it.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Line settings from scratch: raw bytes, DTR and RTS off. True only if every step succeeded.
    virtual bool Configure(int32_t baud, int32_t dataBits, Parity parity, int32_t stopBits,
                           Handshake handshake) = 0;
    virtual void DiscardInput() = 0;
    virtual void DiscardOutput() = 0;
    // Blocks until handed to the driver (30 s at most); returns the number of bytes written, 0 on failure.
    virtual int Write(const uint8_t* data, int count) = 0;
    // Waits until `count` bytes arrived or `timeoutMs` passed in total; no gap timeout. 0 on timeout.
    virtual int ReadWithTimeout(uint8_t* buffer, int count, int timeoutMs) = 0;
    virtual void SetDTR(bool on) = 0;
    virtual void SetRTS(bool on) = 0;
    virtual void Close() = 0;
};

using SerialPortPtr = std::unique_ptr<SerialPort>;

// Opens a real serial device exclusively with the opening defaults 9600 8N1, no handshake,
// DTR and RTS off. Returns null when the device cannot be opened or refuses the defaults.
SerialPortPtr OpenSerialDevice(const QString& name);

// The opener used by the interface link; tests install one that returns scripted devices.
using PortOpener = std::function<SerialPortPtr(const QString& name)>;
void SetPortOpener(PortOpener opener);  // an empty function restores OpenSerialDevice
SerialPortPtr OpenPortByName(const QString& name);

// The serial devices the system reports, plus every existing character device whose path is
// listed in BROVANT_PORTS (separated by ':'; relative paths made absolute), one name per line in
// the form Open accepts. The system is asked again only after a device node came or went in /dev.
// On Windows: the ports of the system's registry list, read on every call, in its order, plus the
// device names in BROVANT_PORTS (separated by ';') that the system knows.
QString ListSerialPorts();
// How often ListSerialPorts asked the system for its serial ports in this process.
int SystemPortEnumerations();
