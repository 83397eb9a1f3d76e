#pragma once
#include <QString>

// Raw counts per volt, shared by the I/O panel, the recorders and their exports:
// 51.0 in 5-V mode, 77.272727273 in 3.3-V mode. Only the voltage-mode switch writes it.
double VoltsDivisor();
void SetVoltsDivisor(double countsPerVolt);

constexpr double kVoltsDivisor5V = 51.0;
constexpr double kVoltsDivisor3V3 = 77.272727273;

// A voltage with two decimals and a decimal comma, as every live value is shown.
QString VoltText(double volts);
