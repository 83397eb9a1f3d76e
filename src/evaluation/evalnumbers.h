#pragma once
#include <QString>

// Numbers of an evaluation in German notation (decimal comma).

// A measured value as a physics teacher writes it: the uncertainty rounded to two significant
// digits, the value to the same decimal place, the unit after both: "0,512 ± 0,004 s". Very
// large or small numbers share a power of ten: "(5,502 ± 0,073)·10⁻⁴". An uncertainty of 0
// leaves the value with six significant digits.
QString MeasuredText(double value, double uncertainty, const QString& unit = QString());
// The same, split into the value's and the uncertainty's text without unit or power of ten
// (for a table): "0,512" and "0,004"; values beyond the plain range in exponent form.
void MeasuredCells(double value, double uncertainty, QString& valueText, QString& uncertaintyText);
// A value with `digits` significant digits, an exponent only beyond 10⁻⁴ to 10⁶: "2,351".
QString SignificantText(double value, int digits);
// A value with a fixed number of decimals: "0,06"; no "-0,00".
QString DecimalText(double value, int decimals);
// R²: as many decimals as show the distance to 1 with two digits, at least three: "0,99934".
QString DeterminationText(double r2);
// brovant-cli's form: ten significant digits with an exponent, "2,387941935e+02".
QString FullText(double value);
