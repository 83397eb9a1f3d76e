#pragma once
#include <QString>

// Raw counts per volt, shared by the I/O panel, the recorders and their exports:
// 51.0 in 5-V mode, 77.272727273 in 3.3-V mode. Only the voltage-mode switch writes it.
double VoltsDivisor();
void SetVoltsDivisor(double countsPerVolt);

constexpr double kVoltsDivisor5V = 51.0;
constexpr double kVoltsDivisor3V3 = 77.272727273;

// A voltage in the pattern "0.00" with the decimal separator of the current locale.
QString VoltText(double volts);
