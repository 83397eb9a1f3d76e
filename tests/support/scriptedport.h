#pragma once
#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include "serialport.h"

// The line state a scripted device sees when a byte arrives.
struct ScriptedLine {
    int32_t baud = 9600;
    int32_t dataBits = 8;
    int32_t stopBits = 1;
    bool dtr = false;
    bool rts = false;
};

// A serial device played by a test: every written byte goes to `respond`, whose returned bytes
// become readable. A read with nothing to read waits its full timeout, as a silent line does.
struct ScriptedDevice {
    std::function<QByteArray(uint8_t byte, const ScriptedLine& line)> respond;
    QByteArray written;  // everything the host sent, in order
    ScriptedLine line;
    std::deque<uint8_t> pending;
    int opens = 0;
    bool open = false;
    bool refuseOpen = false;
};

class ScriptedPort final : public SerialPort {
public:
    explicit ScriptedPort(std::shared_ptr<ScriptedDevice> dev) : m_dev(std::move(dev)) {}
    bool Configure(int32_t baud, int32_t dataBits, Parity, int32_t stopBits, Handshake) override;
    void DiscardInput() override { m_dev->pending.clear(); }
    void DiscardOutput() override {}
    int Write(const uint8_t* data, int count) override;
    int ReadWithTimeout(uint8_t* buffer, int count, int timeoutMs) override;
    void SetDTR(bool on) override { m_dev->line.dtr = on; }
    void SetRTS(bool on) override { m_dev->line.rts = on; }
    void Close() override { m_dev->open = false; }

private:
    std::shared_ptr<ScriptedDevice> m_dev;
};

// Installs a port opener that hands out the scripted device for any name (null if it refuses);
// the destructor restores the real opener.
class ScriptedOpener {
public:
    explicit ScriptedOpener(std::shared_ptr<ScriptedDevice> dev);
    ~ScriptedOpener();
    QString lastName;
};
