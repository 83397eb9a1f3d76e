#pragma once
#include <QObject>
#include <cstdint>

// What the link read last and when, and when the output byte it holds changes, for a second view
// of the values (the projector view), which must not show a value as live once it is old. Every
// read through the link updates it; a read that got no reply leaves the value and its time as
// they were, since the link falls back to the simulation right after it. The session owns it
// beside the link that records into it.
class LatestReads : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kNone = -1;  // nothing read yet

    enum Value { A, B, Inputs };

    int32_t analogA() const { return m_values[A]; }   // raw 0..255, or kNone
    int32_t analogB() const { return m_values[B]; }   // raw 0..255, or kNone
    int32_t inputs() const { return m_values[Inputs]; }  // input byte 0..255, or kNone
    int32_t value(Value v) const { return m_values[v]; }
    // Milliseconds since the value was last read (the link's tick count), or -1 if it never was.
    int64_t ageMs(Value v) const;
    // Reads recorded so far, also those that repeated the last value.
    quint64 readCount() const { return m_reads; }

    // Called by the link.
    void recordAnalog(int32_t channel, int32_t value);
    void recordInputs(int32_t value);
    void outputsChanged();  // the link now holds another output byte (InterfaceLink::LastOutputs)

signals:
    void changed();  // a value or the output byte differs from before

private:
    void set(Value v, int32_t value);

    int32_t m_values[3] = {kNone, kNone, kNone};
    uint32_t m_readAt[3] = {0, 0, 0};  // tick count of the last answered read
    quint64 m_reads = 0;
};
