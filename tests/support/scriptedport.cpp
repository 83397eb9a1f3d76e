/*
 * Plays a serial port over a shared ScriptedDevice: Write records each byte and queues the reply
 * from respond, ReadWithTimeout hands those bytes out, and ScriptedOpener installs an opener that
 * makes such ports.
 */
#include "scriptedport.h"
#include <QThread>

// Parity and handshake are ignored; each configure drops DTR and RTS.
bool ScriptedPort::Configure(int32_t baud, int32_t dataBits, Parity, int32_t stopBits, Handshake)
{
    m_dev->line.baud = baud;
    m_dev->line.dataBits = dataBits;
    m_dev->line.stopBits = stopBits;
    m_dev->line.dtr = false;
    m_dev->line.rts = false;
    return true;
}

int ScriptedPort::Write(const uint8_t* data, int count)
{
    for (int i = 0; i < count; ++i) {
        m_dev->written.append(char(data[i]));
        if (m_dev->respond) {
            const QByteArray reply = m_dev->respond(data[i], m_dev->line);
            for (char c : reply)
                m_dev->pending.push_back(uint8_t(c));
        }
    }
    return count;
}

int ScriptedPort::ReadWithTimeout(uint8_t* buffer, int count, int timeoutMs)
{
    // All or nothing: if fewer than `count` bytes are pending, they stay queued and the call
    // sleeps the full timeout before returning 0.
    if (int(m_dev->pending.size()) < count) {
        QThread::msleep(timeoutMs);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        buffer[i] = m_dev->pending.front();
        m_dev->pending.pop_front();
    }
    return count;
}

ScriptedOpener::ScriptedOpener(std::shared_ptr<ScriptedDevice> dev)
{
    // `this` is captured for lastName, so the opener must not outlive this object; the destructor
    // clears it for that reason.
    SetPortOpener([this, dev](const QString& name) -> SerialPortPtr {
        lastName = name;
        if (dev->refuseOpen)
            return nullptr;
        ++dev->opens;
        dev->open = true;
        auto port = std::make_unique<ScriptedPort>(dev);
        port->Configure(9600, 8, Parity::None, 1, Handshake::None);
        return port;
    });
}

ScriptedOpener::~ScriptedOpener()
{
    SetPortOpener({});
}
