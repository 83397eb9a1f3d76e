#pragma once
#include <QString>

// What a channel's value means: how raw counts become the value, the quantity's name and symbol,
// its unit, the decimals it is shown with and the range of a chart axis or meter that shows it.
// A plain value: each recording and each kept run holds the scales its channels were recorded
// with, and every meter, axis, export, readout and fit asks it.
//
// The conversion is linear through zero: value = counts / countsPerUnit. A value formed as the
// product of two channels divides by both of their factors, one after the other, so that it is
// the product of the two values to the last bit.
class ChannelScale {
public:
    // The 5-V voltage scale.
    ChannelScale() = default;
    // A voltage at `countsPerVolt` raw counts per volt: 51 on the 5-V scale, 77.27… on the 3,3-V
    // scale, with the chart range and meter scale that go with each.
    static ChannelScale Volts(double countsPerVolt);
    // The scale of the sum or difference of two channels: the first one's (both inputs of a
    // recording are on the same scale).
    static ChannelScale Sum(const ChannelScale& a, const ChannelScale& b);
    // The scale of the product of two channels: both factors, the unit "V²" for two volts.
    static ChannelScale Product(const ChannelScale& a, const ChannelScale& b);
    // The scale of values read from a file in `unit` ("A in °C"): a voltage reads as the 5-V
    // scale; any other unit keeps the voltage's decimals and range, with no quantity known.
    static ChannelScale ForUnit(const QString& unit);

    // The value of `counts` raw counts.
    double value(double counts) const { return counts / m_countsPerUnit / m_secondFactor; }
    // The value with the scale's decimals and a decimal comma, without the unit: "2,35".
    QString text(double value) const;
    // Raw counts per unit (for a product: of its first factor).
    double countsPerUnit() const { return m_countsPerUnit; }
    // The smallest step between two values: one count.
    double step() const { return 1 / m_countsPerUnit; }
    // The value of the converter's highest reading (255 counts): 5 V on the 5-V scale.
    double top() const { return 255.0 / m_countsPerUnit; }

    QString quantity() const { return m_quantity; }  // "Spannung"
    QString symbol() const { return m_symbol; }      // "U"
    QString unit() const { return m_unit; }          // "V"
    int decimals() const { return m_decimals; }      // 2

    // The range a chart axis shows by default: 0 to 5 V, or 0 to 3,5 V in half-volt steps
    // (step 0: the chart's own division).
    double axisMin() const { return m_axisMin; }
    double axisMax() const { return m_axisMax; }
    double axisStep() const { return m_axisStep; }
    // A meter's scale labels, ';' between them: "0;1;2;3;4;5".
    QString meterScale() const { return m_meterScale; }

    bool operator==(const ChannelScale& o) const;
    bool operator!=(const ChannelScale& o) const { return !(*this == o); }

private:
    double m_countsPerUnit = 51.0;
    double m_secondFactor = 1.0;  // a product's second divisor; 1 divides exactly
    QString m_quantity = QStringLiteral("Spannung");
    QString m_symbol = QStringLiteral("U");
    QString m_unit = QStringLiteral("V");
    int m_decimals = 2;
    double m_axisMin = 0;
    double m_axisMax = 5.0;
    double m_axisStep = 0;
    QString m_meterScale = QStringLiteral("0;1;2;3;4;5");
};
