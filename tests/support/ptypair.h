#pragma once
#include <QByteArray>
#include <QString>

// A pseudo-terminal pair made by a test: the program opens slaveName() as its serial port,
// the test plays the device on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool isValid() const { return m_master >= 0; }
    QString slaveName() const { return m_slaveName; }
    // Writes bytes from the device side.
    bool write(const QByteArray& bytes);
    // Reads what the host sent, waiting up to timeoutMs for at least `count` bytes.
    QByteArray read(int count, int timeoutMs);
    // The line settings the host set, as "<baud> <data bits><parity N/O/E><stop bits>", e.g. "9600 8N1".
    QString lineSettings() const;
    // The device goes away (like an unplugged adapter): the host's reads and writes fail from now on.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;  // kept open so the line stays up while the host reopens it
    QString m_slaveName;
};
