/*
 * Computes the evaluations of a range that need no model: statistics of the y values, a tangent's
 * slope and the trapezoid area. Each returns its own struct with ok and a German error text. The
 * slope leaves the least-squares work to FitCurve with a straight-line model and passes its
 * refusals on unchanged.
 */
#include "rangestats.h"
#include <algorithm>
#include <cmath>
#include "fitsolver.h"

namespace {
QString TooFew(int n, int needed)
{
    return QStringLiteral("Zu wenige Messwerte: %1 im Bereich, nötig sind mindestens %2.").arg(n).arg(needed);
}
}  // namespace

RangeStatistics ComputeStatistics(const std::vector<double>& y)
{
    RangeStatistics s;
    s.n = int(y.size());
    if (s.n < 2) {
        s.error = TooFew(s.n, 2);
        return s;
    }
    double sum = 0;
    for (double v : y)
        sum += v;
    s.mean = sum / s.n;
    double sq = 0;  // about the mean, in a second pass: no cancellation
    for (double v : y)
        sq += (v - s.mean) * (v - s.mean);
    // Sample deviation with N − 1; the check above guarantees N ≥ 2, so no division by zero.
    s.sd = std::sqrt(sq / (s.n - 1));
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    s.min = *lo;
    s.max = *hi;
    // A NaN or infinity in y reaches the mean and sd and so clears ok, while min and max are still
    // filled.
    s.ok = std::isfinite(s.mean) && std::isfinite(s.sd);
    if (!s.ok)
        s.error = QStringLiteral("Die Messwerte enthalten ungültige Zahlen.");
    return s;
}

TangentSlope ComputeSlope(const FitData& data, int centre, int perSide)
{
    TangentSlope t;
    if (centre < 0 || centre >= data.size()) {
        t.error = QStringLiteral("Kein Messwert am Marker.");
        return t;
    }
    // The window is clipped at the data's ends: centre 2, perSide 5 and 20 samples give from 0, to
    // 7, so 8 samples.
    const int from = std::max(0, centre - perSide), to = std::min(data.size() - 1, centre + perSide);
    FitData near;
    near.x.assign(data.x.begin() + from, data.x.begin() + to + 1);
    near.y.assign(data.y.begin() + from, data.y.begin() + to + 1);
    t.used = near.size();
    t.x0 = data.x[centre];
    // A flat stretch has the slope 0 exactly, which the fit would refuse as a constant curve.
    const bool flat = std::all_of(near.y.begin(), near.y.end(), [&](double y) { return y == near.y[0]; });
    const bool spread = std::any_of(near.x.begin(), near.x.end(), [&](double x) { return x != near.x[0]; });
    if (flat && spread && near.size() >= 3) {
        t.y0 = near.y[0];
        t.ok = true;
        return t;
    }
    const FitResult line = FitCurve(FitModelOf(FitModelKind::Gerade), near);
    if (!line.ok) {
        t.error = line.error;
        return t;
    }
    // The code reads params[0] as the slope and params[1] as the intercept.
    t.slope = line.params[0];
    t.sd = line.sd[0];
    t.y0 = line.params[0] * t.x0 + line.params[1];
    t.ok = true;
    return t;
}

RangeArea ComputeArea(const FitData& data)
{
    RangeArea a;
    a.n = data.size();
    if (a.n < 2) {
        a.error = TooFew(a.n, 2);
        return a;
    }
    // Each interval adds its mean height times its width: (0, 1) to (2, 3) gives 0.5 · 4 · 2 = 4.
    for (int i = 1; i < a.n; ++i)
        a.area += 0.5 * (data.y[i] + data.y[i - 1]) * (data.x[i] - data.x[i - 1]);
    a.ok = std::isfinite(a.area);
    if (!a.ok)
        a.error = QStringLiteral("Die Messwerte enthalten ungültige Zahlen.");
    return a;
}
