#pragma once
#include <QObject>
#include <QString>
#include "channelscale.h"

constexpr double kVoltsDivisor5V = 51.0;
constexpr double kVoltsDivisor3V3 = 77.272727273;

// The raw counts per volt of a scale: 5-V or 3.3-V.
constexpr double VoltsDivisorFor(bool lowVoltage) { return lowVoltage ? kVoltsDivisor3V3 : kVoltsDivisor5V; }

// The voltage scale in force, in one place: raw counts per volt (VoltsDivisor), 51.0 in 5-V mode
// and 77.272727273 in 3.3-V mode. The session owns it; only the voltage-mode switch (and a tool's
// option) writes it; the I/O panel, the recorders, the connection indicator and the projector ask
// it and listen to changed(). It hands out the inputs' ChannelScale; a finished recording keeps
// the scales it was recorded with (Recorder::scaleA, scaleB).
class VoltageScale : public QObject {
    Q_OBJECT
public:
    double divisor() const { return m_divisor; }
    bool lowVoltage() const { return m_divisor == kVoltsDivisor3V3; }  // the 3.3-V scale is in force
    // What a reading of input A or B means on the scale in force.
    ChannelScale inputScale() const { return ChannelScale::Volts(m_divisor); }

    void setDivisor(double countsPerVolt);
    void setLowVoltage(bool on) { setDivisor(VoltsDivisorFor(on)); }

signals:
    void changed();

private:
    double m_divisor = kVoltsDivisor5V;
};

// A voltage with two decimals and a decimal comma, as every live value is shown.
QString VoltText(double volts);
