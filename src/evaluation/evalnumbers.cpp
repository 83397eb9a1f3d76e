/*
 * Formats doubles as text with a decimal comma for an evaluation's results. Every path ends in
 * Comma, which swaps the point for a comma and drops the sign of a result that rounded to zero.
 * MeasuredText and MeasuredCells share one scheme: NoUncertainty sorts out a missing uncertainty,
 * PlaceOf finds the decimal place where the uncertainty keeps two significant digits, and RoundTo
 * rounds both numbers there. They switch to a power of ten when that place lies beyond six
 * decimals or the larger magnitude reaches 10⁶.
 */
#include "evalnumbers.h"
#include <algorithm>
#include <cmath>

namespace {

QString Comma(QString s)
{
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    const QString mantissa = s.section(QLatin1Char('e'), 0, 0);
    // A mantissa with no digit from 1 to 9 is a zero, so its minus goes: "-0.00" becomes "-0,00"
    // and then "0,00"; the exponent is left out of the test.
    if (s.startsWith(QLatin1Char('-')) && std::none_of(mantissa.begin(), mantissa.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        s.remove(0, 1);  // no "-0,00"
    return s;
}

QString Fixed(double v, int decimals)
{
    return Comma(QString::number(v, 'f', std::max(0, decimals)));
}

// Rounds to a multiple of 10^-decimals (decimals may be negative: tens, hundreds).
double RoundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

QString Superscript(int n)
{
    // Indexed by each digit's value, so for example −4 gives "⁻⁴".
    static const char16_t digits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
    QString s;
    const QString plain = QString::number(std::abs(n));
    if (n < 0)
        s += QChar(u'⁻');
    for (QChar c : plain)
        s += QChar(digits[c.digitValue()]);
    return s;
}

// The decimal place of an uncertainty rounded to two significant digits.
int PlaceOf(double u)
{
    // Needs u > 0 and finite, which callers ensure through NoUncertainty. For u = 0,0043: e = −3,
    // d = 4, giving 0,0043. For u = 0,0996: e = −2, d = 3, and rounding gives 0,100 ≥ 10⁻¹, so d
    // becomes 2 and u shows as 0,10.
    int e = int(std::floor(std::log10(u)));
    int d = 1 - e;
    if (RoundTo(u, d) >= std::pow(10.0, e + 1))  // 0,0996 rounds up to 0,10
        d -= 1;
    return d;
}

}  // namespace

QString SignificantText(double value, int digits)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    if (value == 0)
        return QStringLiteral("0");
    // e is the place of the leading digit, so digits − 1 − e decimals keep `digits` significant
    // ones. For 2,3514 with 4 digits: e = 0, 3 decimals, "2,351".
    const int e = int(std::floor(std::log10(std::fabs(value))));
    if (e < -4 || e >= 6)
        return Comma(QString::number(value, 'e', digits - 1));
    return Fixed(value, digits - 1 - e);
}

QString DecimalText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    return Fixed(value, decimals);
}

QString DeterminationText(double r2)
{
    if (!std::isfinite(r2))
        return QStringLiteral("–");
    const double gap = std::fabs(1 - r2);
    int decimals = 3;
    // Two digits of the gap: r² = 0,99934 gives a gap of 0,00066, floor(log10) = −4, and 5
    // decimals. An exact 1 keeps 3 decimals ("1,000"); at most 12 are used.
    if (gap > 0)
        decimals = std::clamp(1 - int(std::floor(std::log10(gap))), 3, 12);
    return Fixed(r2, decimals);
}

// An uncertainty below the rounding of the numbers themselves (exact data) counts as none.
static bool NoUncertainty(double value, double u)
{
    // The negated comparison also catches NaN.
    return !(u > 0) || !std::isfinite(u) || u < 1e-12 * std::fabs(value);
}

void MeasuredCells(double value, double u, QString& valueText, QString& uncertaintyText)
{
    if (NoUncertainty(value, u)) {
        valueText = SignificantText(value, 6);
        uncertaintyText = QStringLiteral("0");
        return;
    }
    const int d = PlaceOf(u);
    const double mag = std::max(std::fabs(value), u);
    const int e = int(std::floor(std::log10(mag)));
    if (d > 6 || e >= 6) {
        // Exponent form for a table: the value's digits down to the uncertainty's place.
        const int digits = std::max(1, e + d + 1);
        valueText = Comma(QString::number(RoundTo(value, d), 'e', digits - 1));
        uncertaintyText = Comma(QString::number(RoundTo(u, d), 'e', 1));
        return;
    }
    valueText = Fixed(RoundTo(value, d), d);
    uncertaintyText = Fixed(RoundTo(u, d), d);
}

QString MeasuredText(double value, double u, const QString& unit)
{
    const QString tail = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    if (NoUncertainty(value, u))
        return SignificantText(value, 6) + QStringLiteral(" ± 0") + tail;
    int d = PlaceOf(u);
    const double mag = std::max(std::fabs(value), u);
    const int e = int(std::floor(std::log10(mag)));
    if (d > 6 || e >= 6) {
        // Both as multiples of 10^e: (m ± s)·10^e.
        const double scale = std::pow(10.0, e);
        const double m = value / scale, s = u / scale;
        const int ds = PlaceOf(s);
        return QLatin1Char('(') + Fixed(RoundTo(m, ds), ds) + QStringLiteral(" ± ") + Fixed(RoundTo(s, ds), ds) +
               QStringLiteral(")·10") + Superscript(e) + tail;
    }
    // For example 0,51234 ± 0,0043 with unit "s": d = 4 gives "0,5123 ± 0,0043 s".
    return Fixed(RoundTo(value, d), d) + QStringLiteral(" ± ") + Fixed(RoundTo(u, d), d) + tail;
}

QString FullText(double value)
{
    // 'e' with 9 decimals gives one digit before the comma and nine after it, ten significant
    // digits.
    return Comma(QString::number(value, 'e', 9));
}
