#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// brovant-virtual-uno run by a test: a simulated Arduino Uno whose UART0 is a pseudo-terminal.
// The control channel sets its inputs and reads its pins (see brovant-virtual-uno --help).
class VirtualUnoProcess {
public:
    // Starts the bench with `args` (e.g. {"--firmware", hex}) and waits for its port path.
    explicit VirtualUnoProcess(const QStringList& args);
    ~VirtualUnoProcess();
    VirtualUnoProcess(const VirtualUnoProcess&) = delete;
    VirtualUnoProcess& operator=(const VirtualUnoProcess&) = delete;

    static QString programPath();  // the bench this build made; empty when simavr was missing

    bool isRunning() const { return !m_port.isEmpty(); }
    QString error() const { return m_error; }  // why it did not start, with its standard error
    QString port() const { return m_port; }

    // Sends one control command and returns its answer line ("ok ..." or "error ..."), or an
    // empty string when none came within the timeout.
    QString control(const QString& line, int timeoutMs = 10000);

    // One UART event of the "uartlog" command: direction, simulated time in microseconds, byte.
    struct UartEvent {
        bool toHost;
        qint64 usec;
        quint8 byte;
    };
    // Takes the UART log of the bench (and clears it there); false when the answer was bad.
    bool takeUartLog(QList<UartEvent>* events);
    // The simulated time in microseconds, -1 on a bad answer.
    qint64 simMicros();

private:
    QProcess m_process;
    QString m_port;
    QString m_error;
};

// The host's end of the serial line: the pseudo-terminal opened as a raw 9600-baud port.
class HostPort {
public:
    HostPort() = default;
    ~HostPort() { close(); }
    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool write(const QByteArray& bytes);
    // Reads until `count` bytes have come or the timeout has run out; returns what came.
    QByteArray read(int count, int timeoutMs);

private:
    int m_fd = -1;
};

// avrdude run against the bench. A machine so loaded that the bench falls half a second behind
// the wall clock during avrdude's synchronisation can make the bootloader answer two of avrdude's
// sync requests at once; avrdude then gives up before it reads or writes anything
// ("initialization failed"). A user would simply run it again, and so does this, up to
// `attempts` times; every other failure ends at once. `ok` is a clean exit of the last run.
struct AvrdudeRun {
    bool ok = false;
    bool finished = false;
    QByteArray log;  // standard output and error of the last run, and what the earlier ones said
};
AvrdudeRun RunAvrdude(const QString& avrdude, const QStringList& arguments, int attempts = 3);
