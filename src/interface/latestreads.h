#pragma once
#include <QObject>
#include <cstdint>

// What the link read last, and when the output byte it holds changes, for a second view of the values (the
// projector view): it shows what the I/O polling, a recorder or a program read anyway and never
// asks the device itself. Every read through the link updates it; a read that got no reply
// leaves the value it had, since the link falls back to the simulation right after it.
class LatestReads : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kNone = -1;  // nothing read yet

    static LatestReads& instance();  // process-wide, like the link

    int32_t analogA() const { return m_a; }      // raw 0..255, or kNone
    int32_t analogB() const { return m_b; }      // raw 0..255, or kNone
    int32_t inputs() const { return m_inputs; }  // input byte 0..255, or kNone
    // Reads recorded so far, also those that repeated the last value.
    quint64 readCount() const { return m_reads; }

    // Called by the link.
    void recordAnalog(int32_t channel, int32_t value);
    void recordInputs(int32_t value);
    void outputsChanged();  // the link now holds another output byte (InterfaceLink::LastOutputs)

    void resetForTest();

signals:
    void changed();  // a value or the output byte differs from before

private:
    LatestReads() = default;
    void set(int32_t& field, int32_t value);

    int32_t m_a = kNone;
    int32_t m_b = kNone;
    int32_t m_inputs = kNone;
    quint64 m_reads = 0;
};
