#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// brovant-device-emulator run by a test: a device of the chosen variant on a pseudo-terminal.
// The emulator's log goes to a file in a temporary folder, so the bytes the device received can be
// read back while it runs; control lines (A n, B n, IN n) change its inputs.
class EmulatorProcess {
public:
    // Starts the emulator with `args` (e.g. {"--variant", "kerbo"}) and waits for its port path.
    explicit EmulatorProcess(const QStringList& args);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    static QString programPath();  // the emulator binary this build made

    bool isRunning() const { return !m_port.isEmpty(); }
    QString error() const { return m_error; }  // why it did not start
    QString port() const { return m_port; }

    // Every byte the device has received so far, in order.
    QByteArray received() const;
    // Waits until the device has received at least `count` bytes (or the timeout ends); returns them all.
    QByteArray waitForReceived(int count, int timeoutMs = 3000) const;
    // Sends one control line and waits for its acknowledgement; false if none came.
    bool control(const QString& line, int timeoutMs = 3000);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_port;
    QString m_error;
};
