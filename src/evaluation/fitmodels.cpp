/*
 * Defines the eight fit curves' values, parameter derivatives and linear bases, their start
 * values, parameter units, and the table that lists them once. startValues sorts the data by x
 * first, then works per kind. Potenz fits a line through log|y| over log x. Exponentiell and
 * Aufladung take τ from an integral form. Sinus and Gedaempft take the frequency from
 * EstimateFrequency. Each then solves the remaining amplitudes and constants as a small linear
 * least-squares problem. normalise folds equivalent sine solutions into one form. FitModelOf
 * indexes the static table by the enum's value, so the table has to list the models in enum order.
 */
#include "fitmodels.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++
constexpr double kTwoPi = 2 * kPi;

// Least squares with a few basis functions through the normal equations, for start values only
// (the fit itself is left to the library). False when the equations are singular.
template <int P, class Basis>
bool SmallLeastSquares(const FitData& d, Basis basis, std::array<double, P>& coef, double* rss = nullptr)
{
    // The augmented matrix [BᵀB | Bᵀy] of the normal equations, built up point by point from each
    // basis vector b.
    double a[P][P + 1] = {};
    std::array<double, P> b;
    for (int i = 0; i < d.size(); ++i) {
        basis(d.x[i], b.data());
        for (int r = 0; r < P; ++r) {
            for (int c = 0; c < P; ++c)
                a[r][c] += b[r] * b[c];
            a[r][P] += b[r] * d.y[i];
        }
    }
    // Gauss–Jordan elimination clears each column above and below its pivot, leaving a diagonal
    // matrix, so each coefficient is one division. The pivot row's earlier columns are already
    // zero, which is why the inner loop starts at col. With no points every entry is 0 and the
    // first pivot fails.
    for (int col = 0; col < P; ++col) {  // Gauss with partial pivoting
        int piv = col;
        for (int r = col + 1; r < P; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[piv][col]))
                piv = r;
        // The negated test also rejects a NaN pivot.
        if (!(std::fabs(a[piv][col]) > 0))
            return false;
        for (int c = 0; c <= P; ++c)
            std::swap(a[col][c], a[piv][c]);
        for (int r = 0; r < P; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c <= P; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < P; ++r)
        coef[r] = a[r][P] / a[r][r];
    if (rss) {
        *rss = 0;
        for (int i = 0; i < d.size(); ++i) {
            basis(d.x[i], b.data());
            double v = 0;
            for (int r = 0; r < P; ++r)
                v += coef[r] * b[r];
            *rss += (d.y[i] - v) * (d.y[i] - v);
        }
    }
    // Coefficients that overflowed count as a failure like a singular system.
    return std::all_of(coef.begin(), coef.end(), [](double v) { return std::isfinite(v); });
}

FitData SortedByX(const FitData& d)
{
    std::vector<int> order(d.x.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal x keep their original order. Indexing d.y by d.x's order assumes both have the same
    // length.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d.x[a] < d.x[b]; });
    FitData s;
    s.x.reserve(order.size());
    s.y.reserve(order.size());
    for (int i : order) {
        s.x.push_back(d.x[i]);
        s.y.push_back(d.y[i]);
    }
    return s;
}

double Span(const FitData& sorted)
{
    // Precondition: sorted and not empty.
    return sorted.x.back() - sorted.x.front();
}

// The time constant of y = a·e^(−x/τ) + c without iterating: y − y₀ = −(1/τ)·∫(y − c)dx, so
// y − y₀ is linear in the running integral S and in x − x₀ (robust against noise, as it only
// integrates). 0 when the data show no exponential.
double EstimateTau(const FitData& s)
{
    FitData lin;  // x: S, y: y − y0, with x − x0 as the second basis
    std::vector<double> dx;
    double S = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (i > 0)
            S += 0.5 * (s.y[i] + s.y[i - 1]) * (s.x[i] - s.x[i - 1]);
        lin.x.push_back(S);
        lin.y.push_back(s.y[i] - s.y[0]);
        dx.push_back(s.x[i] - s.x[0]);
    }
    // Two bases that are not functions of one x: the normal equations written out.
    double ss = 0, sd = 0, dd = 0, sy = 0, dy = 0;
    for (int i = 0; i < lin.size(); ++i) {
        ss += lin.x[i] * lin.x[i];
        sd += lin.x[i] * dx[i];
        dd += dx[i] * dx[i];
        sy += lin.x[i] * lin.y[i];
        dy += dx[i] * lin.y[i];
    }
    const double det = ss * dd - sd * sd;
    if (!(std::fabs(det) > 0))
        return 0;
    // Cramer's rule for the coefficient of S in the 2×2 system; the coefficient of x − x₀ is not
    // needed.
    const double A = (sy * dd - dy * sd) / det;  // −1/τ
    if (!(std::fabs(A) > 0))
        return 0;  // no decay to be seen: no start value from here
    const double tau = -1 / A;
    return std::isfinite(tau) ? tau : 0;
}

// A time constant when the data give none: so long that the curve is nearly straight.
double FallbackTau(const FitData& s, double tau)
{
    const double span = Span(s);
    // For a span of 2 s, an estimate of 0 or of more than 2000 s gives τ = 20 s.
    if (tau == 0 || std::fabs(tau) > 1e3 * span)
        return 10 * span;
    return tau;
}

double WrapPhase(double phi)
{
    // fmod keeps phi's sign, so the result lies in (−2π, 2π) and one shift brings it into (−π, π].
    // For example, 4 becomes 4 − 2π ≈ −2,28.
    phi = std::fmod(phi, kTwoPi);
    if (phi <= -kPi)
        phi += kTwoPi;
    else if (phi > kPi)
        phi -= kTwoPi;
    return phi;
}

// Residual sum of squares of the best sine of frequency f (with a constant), and its terms.
double SineRss(const FitData& d, double f, std::array<double, 3>* coef = nullptr)
{
    std::array<double, 3> c;
    double rss = 0;
    const double w = kTwoPi * f;
    // With ω fixed, a·sin + b·cos + c is linear, so the best sine at f is solved directly. A
    // singular system gives INFINITY, so that frequency never wins a comparison.
    if (!SmallLeastSquares<3>(d, [w](double x, double* b) { b[0] = std::sin(w * x); b[1] = std::cos(w * x); b[2] = 1; }, c, &rss))
        return INFINITY;
    if (coef)
        *coef = c;
    return rss;
}

// e^(−x/τ) and x/τ², as the decaying models need them; NaN at τ = 0, where the curve has no
// value (the solver turns away from such a step instead of dividing by zero).
double Decay(double x, double tau)
{
    return tau != 0 ? std::exp(-x / tau) : NAN;
}

double DecayRate(double x, double tau)
{
    return tau != 0 ? x / tau / tau : NAN;
}

}  // namespace

double EstimateFrequency(const FitData& data, double centre)
{
    // Fewer than four points, or all x equal, give no period.
    if (data.size() < 4)
        return 0;
    const FitData s = SortedByX(data);
    const double span = Span(s);
    if (!(span > 0))
        return 0;
    double tss = 0;
    for (double y : s.y)
        tss += (y - centre) * (y - centre);
    // rms is the spread about `centre`, not about the mean; tss is reused for the final acceptance
    // test.
    const double rms = std::sqrt(tss / s.size());
    if (!(rms > 0))
        return 0;

    // Zero crossings with a hysteresis of a tenth of the curve's spread, so that noise about the
    // centre line does not count.
    const double h = 0.1 * rms;
    int state = 0, flips = 0;
    double first = 0, last = 0;
    for (int i = 0; i < s.size(); ++i) {
        const double v = s.y[i] - centre;
        // A point inside ±h keeps the last state. state stays 0 until the curve first leaves the
        // band, so that first departure is not counted as a crossing.
        const int now = v > h ? 1 : v < -h ? -1 : state;
        if (now != state && state != 0) {
            if (flips == 0)
                first = s.x[i];
            last = s.x[i];
            ++flips;
        }
        state = now;
    }

    // Half a period at least: a curve that crosses its centre line once is no oscillation.
    if (flips < 2)
        return 0;
    // Candidates: around the crossings' frequency, or over the range's possible periods.
    double lo, hi;
    if (flips >= 3 && last > first) {
        // Consecutive crossings are half a period apart. For example, 5 crossings from 0,1 s to
        // 2,1 s are 4 half periods in 2 s, so f₀ = 1 Hz and the candidates run from 0,7 to 1,3 Hz.
        const double f0 = (flips - 1) / (2 * (last - first));
        lo = 0.7 * f0;
        hi = 1.3 * f0;
    } else {
        // Periods from 4 spans down to 0,4 of a span.
        lo = 0.25 / span;
        hi = 2.5 / span;
    }
    constexpr int kSteps = 40;
    double best = lo, bestRss = INFINITY;
    // 41 candidates, both ends included.
    const double step = (hi - lo) / kSteps;
    for (int k = 0; k <= kSteps; ++k) {
        const double f = lo + k * step;
        const double r = SineRss(s, f);
        if (r < bestRss) {
            bestRss = r;
            best = f;
        }
    }
    // Golden section between the best candidate's neighbours.
    double a = std::max(lo, best - step), b = std::min(hi, best + step);
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Each step keeps the side with the smaller residual and reuses one of the two evaluations.
    // Thirty steps shrink the bracket to about 0,618³⁰ ≈ 5·10⁻⁷ of its width.
    double c1 = b - g * (b - a), c2 = a + g * (b - a);
    double r1 = SineRss(s, c1), r2 = SineRss(s, c2);
    for (int k = 0; k < 30; ++k) {
        if (r1 < r2) {
            b = c2, c2 = c1, r2 = r1;
            c1 = b - g * (b - a);
            r1 = SineRss(s, c1);
        } else {
            a = c1, c1 = c2, r1 = r2;
            c2 = a + g * (b - a);
            r2 = SineRss(s, c2);
        }
    }
    const double f = (a + b) / 2;
    // A sine that explains little of the spread is no oscillation.
    if (!(SineRss(s, f) < 0.8 * tss))
        return 0;
    return f;
}

double FitModel::value(double x, const double* p) const
{
    switch (kind) {
    case FitModelKind::Gerade: return p[0] * x + p[1];
    case FitModelKind::Ursprungsgerade: return p[0] * x;
    // Horner form of a·x² + b·x + c.
    case FitModelKind::Parabel: return (p[0] * x + p[1]) * x + p[2];
    case FitModelKind::Potenz: return p[0] * std::pow(x, p[1]);
    case FitModelKind::Exponentiell: return p[0] * Decay(x, p[1]) + p[2];
    case FitModelKind::Aufladung: return p[0] * (1 - Decay(x, p[1]));
    case FitModelKind::Sinus: return p[0] * std::sin(kTwoPi * p[1] * x + p[2]) + p[3];
    case FitModelKind::Gedaempft:
        return p[0] * Decay(x, p[1]) * std::sin(kTwoPi * p[2] * x + p[3]) + p[4];
    }
    return 0;
}

void FitModel::gradient(double x, const double* p, double* g) const
{
    switch (kind) {
    case FitModelKind::Gerade:
    case FitModelKind::Ursprungsgerade:
    case FitModelKind::Parabel:
        // For a model linear in its parameters, each derivative is the corresponding basis
        // function.
        basis(x, g);
        return;
    case FitModelKind::Potenz: {
        const double xb = std::pow(x, p[1]);
        g[0] = xb;
        // d(a·x^b)/db = a·x^b·ln x.
        g[1] = p[0] * xb * std::log(x);
        return;
    }
    case FitModelKind::Exponentiell: {
        const double e = Decay(x, p[1]);
        g[0] = e;
        // d e^(−x/τ)/dτ = e^(−x/τ)·x/τ², which is what DecayRate supplies.
        g[1] = p[0] * e * DecayRate(x, p[1]);
        g[2] = 1;
        return;
    }
    case FitModelKind::Aufladung: {
        const double e = Decay(x, p[1]);
        g[0] = 1 - e;
        // Negative because the model contains 1 − e^(−x/τ).
        g[1] = -p[0] * e * DecayRate(x, p[1]);
        return;
    }
    case FitModelKind::Sinus: {
        const double arg = kTwoPi * p[1] * x + p[2];
        const double s = std::sin(arg), c = std::cos(arg);
        g[0] = s;
        // The derivative with respect to f carries the chain factor 2π·x; the one with respect to
        // φ does not.
        g[1] = p[0] * c * kTwoPi * x;
        g[2] = p[0] * c;
        g[3] = 1;
        return;
    }
    case FitModelKind::Gedaempft: {
        const double e = Decay(x, p[1]);
        const double arg = kTwoPi * p[2] * x + p[3];
        const double s = std::sin(arg), c = std::cos(arg);
        g[0] = e * s;
        g[1] = p[0] * e * s * DecayRate(x, p[1]);
        g[2] = p[0] * e * c * kTwoPi * x;
        g[3] = p[0] * e * c;
        g[4] = 1;
        return;
    }
    }
}

void FitModel::basis(double x, double* out) const
{
    switch (kind) {
    case FitModelKind::Gerade: out[0] = x, out[1] = 1; return;
    case FitModelKind::Ursprungsgerade: out[0] = x; return;
    case FitModelKind::Parabel: out[0] = x * x, out[1] = x, out[2] = 1; return;
    // Nonlinear kinds have no basis and leave out untouched.
    default: return;
    }
}

std::optional<std::vector<double>> FitModel::startValues(const FitData& data, QString& why) const
{
    // A linear model needs no start values from the data, so zeros are returned.
    if (linear)
        return std::vector<double>(params.size(), 0.0);
    const FitData s = SortedByX(data);
    // The mean of y is the centre line that the oscillating models hand to EstimateFrequency.
    const double mean = std::accumulate(s.y.begin(), s.y.end(), 0.0) / s.size();
    switch (kind) {
    case FitModelKind::Potenz: {
        // ln|y| = ln|a| + b·ln x over the points with the sign most of them have.
        const int positive = int(std::count_if(s.y.begin(), s.y.end(), [](double y) { return y > 0; }));
        const int negative = int(std::count_if(s.y.begin(), s.y.end(), [](double y) { return y < 0; }));
        // A tie counts as positive. Points of the other sign, and zeros, are left out, so the
        // logarithm sees only |y| > 0.
        const double sign = positive >= negative ? 1 : -1;
        FitData logs;
        for (int i = 0; i < s.size(); ++i)
            if (s.y[i] * sign > 0) {
                logs.x.push_back(std::log(s.x[i]));
                logs.y.push_back(std::log(s.y[i] * sign));
            }
        std::array<double, 2> c;
        // The line's intercept is ln|a| and its slope is b, hence a = sign·e^(c₀).
        if (logs.size() < 2 || !SmallLeastSquares<2>(logs, [](double x, double* b) { b[0] = 1; b[1] = x; }, c)) {
            why = QStringLiteral("zu wenige Messwerte ungleich null");
            return std::nullopt;
        }
        return std::vector<double>{sign * std::exp(c[0]), c[1]};
    }
    case FitModelKind::Exponentiell: {
        const double tau = FallbackTau(s, EstimateTau(s));
        std::array<double, 2> c;
        // With τ fixed, a·e^(−x/τ) + c is linear in a and c.
        if (!SmallLeastSquares<2>(s, [tau](double x, double* b) { b[0] = std::exp(-x / tau); b[1] = 1; }, c)) {
            why = QStringLiteral("keine Startwerte bestimmbar");
            return std::nullopt;
        }
        return std::vector<double>{c[0], tau, c[1]};
    }
    case FitModelKind::Aufladung: {
        const double tau = FallbackTau(s, EstimateTau(s));
        std::array<double, 1> c;
        // One basis and no constant: with τ fixed only a remains.
        if (!SmallLeastSquares<1>(s, [tau](double x, double* b) { b[0] = 1 - std::exp(-x / tau); }, c)) {
            why = QStringLiteral("keine Startwerte bestimmbar");
            return std::nullopt;
        }
        return std::vector<double>{c[0], tau};
    }
    case FitModelKind::Sinus: {
        const double f = EstimateFrequency(s, mean);
        std::array<double, 3> c;
        if (!(f > 0) || !std::isfinite(SineRss(s, f, &c))) {
            why = QStringLiteral("im Bereich ist keine Schwingung zu erkennen");
            return std::nullopt;
        }
        // c₀·sin u + c₁·cos u = R·sin(u + φ) with R = hypot(c₀, c₁) and φ = atan2(c₁, c₀).
        std::vector<double> p{std::hypot(c[0], c[1]), f, std::atan2(c[1], c[0]), c[2]};
        return p;
    }
    case FitModelKind::Gedaempft: {
        const double f = EstimateFrequency(s, mean);
        if (!(f > 0)) {
            why = QStringLiteral("im Bereich ist keine Schwingung zu erkennen");
            return std::nullopt;
        }
        // The damping from the spread about the centre line in the first and the last third.
        auto spread = [&](int from, int to, double& centreX) {
            double sum = 0, xs = 0;
            for (int i = from; i < to; ++i) {
                sum += (s.y[i] - mean) * (s.y[i] - mean);
                xs += s.x[i];
            }
            centreX = xs / (to - from);
            return std::sqrt(sum / (to - from));
        };
        // EstimateFrequency returned a frequency only for at least four points, so `third` is at
        // least 1 and spread never divides by zero.
        const int third = s.size() / 3;
        double x1 = 0, x3 = 0;
        const double r1 = spread(0, third, x1), r3 = spread(s.size() - third, s.size(), x3);
        // Without a visible decrease, τ is 100 spans, a nearly undamped start.
        double tau = 100 * Span(s);
        if (r1 > 1.05 * r3 && r3 > 0 && x3 > x1)
            tau = (x3 - x1) / std::log(r1 / r3);
        const double w = kTwoPi * f;
        std::array<double, 3> c;
        if (!SmallLeastSquares<3>(s, [w, tau](double x, double* b) {
                const double e = std::exp(-x / tau);
                b[0] = e * std::sin(w * x);
                b[1] = e * std::cos(w * x);
                b[2] = 1;
            }, c)) {
            why = QStringLiteral("keine Startwerte bestimmbar");
            return std::nullopt;
        }
        // Amplitude and phase are built the same way as for Sinus, with τ and f from the estimates
        // above.
        return std::vector<double>{std::hypot(c[0], c[1]), tau, f, std::atan2(c[1], c[0]), c[2]};
    }
    default:
        break;
    }
    return std::vector<double>(params.size(), 0.0);
}

void FitModel::normalise(std::vector<double>& p) const
{
    int ia, iF, iPhi;
    if (kind == FitModelKind::Sinus)
        ia = 0, iF = 1, iPhi = 2;
    else if (kind == FitModelKind::Gedaempft)
        ia = 0, iF = 2, iPhi = 3;
    else
        return;
    // sin(−ωx + φ) = sin(ωx + π − φ) and −a·sin(u) = a·sin(u + π).
    if (p[iF] < 0) {
        p[iF] = -p[iF];
        // sin(−ωx + φ) = sin(ωx + π − φ), so a negative frequency is flipped together with its
        // phase.
        p[iPhi] = kPi - p[iPhi];
    }
    if (p[ia] < 0) {
        p[ia] = -p[ia];
        p[iPhi] += kPi;
    }
    // After both flips the phase may lie outside (−π, π]; wrapping brings it back.
    p[iPhi] = WrapPhase(p[iPhi]);
}

QString UnitProduct(const QString& yUnit, int yPow, const QString& xUnit, int xPow)
{
    // Equal units merge into x's power. For example, V per V gives power 0 on both sides and an
    // empty text.
    if (yUnit == xUnit && !yUnit.isEmpty()) {
        xPow += yPow;
        yPow = 0;
    }
    auto power = [](const QString& u, int n) {
        const int a = std::abs(n);
        // Only the magnitude matters here, since the sign decides numerator or denominator. Powers
        // above 3 are written as "^n".
        return a == 1 ? u : a == 2 ? u + QStringLiteral("²") : a == 3 ? u + QStringLiteral("³") : u + QStringLiteral("^%1").arg(a);
    };
    // Only a bare 1/s becomes Hz; for example, V/s stays "V/s".
    if (yPow == 0 && xPow == -1 && xUnit == QLatin1String("s"))
        return QStringLiteral("Hz");
    QStringList up, down;
    for (auto [u, n] : {std::pair<QString, int>{yUnit, yPow}, std::pair<QString, int>{xUnit, xPow}}) {
        if (n > 0 && !u.isEmpty())
            up << power(u, n);
        else if (n < 0 && !u.isEmpty())
            down << power(u, n);
    }
    if (up.isEmpty() && down.isEmpty())
        return QString();
    // An empty numerator is written as "1", for example "1/s²".
    const QString num = up.isEmpty() ? QStringLiteral("1") : up.join(QStringLiteral("·"));
    return down.isEmpty() ? num : num + QLatin1Char('/') + down.join(QStringLiteral("·"));
}

QString FitModel::unitOf(int param, const QString& xUnit, const QString& yUnit) const
{
    if (kind == FitModelKind::Potenz && param == 0)
        return xUnit.isEmpty() ? yUnit : yUnit + QLatin1Char('/') + xUnit + QStringLiteral("^b");
    const ParamUnit& u = units[param];
    if (u.fixed)
        return QString::fromUtf8(u.fixed);
    return UnitProduct(yUnit, u.yPow, xUnit, u.xPow);
}

const std::vector<FitModel>& FitModels()
{
    // A function-local static is built once, on the first call; the references and pointers that
    // are handed out stay valid after that.
    static const std::vector<FitModel> models = [] {
        // The aggregates set yPow, xPow and then the fixed text, in that order.
        const ParamUnit y{1, 0}, x{0, 1}, perX{0, -1}, yPerX{1, -1}, yPerX2{1, -2}, none{0, 0, ""}, rad{0, 0, "rad"};
        auto model = [](FitModelKind k, const char* item, const char* cli, const char* formula, QStringList params,
                        std::vector<ParamUnit> units, bool linear) {
            FitModel m;
            m.kind = k;
            m.item = QString::fromUtf8(item);
            m.cliName = QString::fromUtf8(cli);
            m.formula = QString::fromUtf8(formula);
            m.params = std::move(params);
            m.units = std::move(units);
            m.linear = linear;
            return m;
        };
        const QString tau = QStringLiteral("τ"), phi = QStringLiteral("φ");
        // The order must match FitModelKind, because FitModelOf uses the enum's value as the
        // index.
        return std::vector<FitModel>{
            model(FitModelKind::Gerade, "Gerade", "gerade", "y = m·x + b", {"m", "b"}, {yPerX, y}, true),
            model(FitModelKind::Ursprungsgerade, "Ursprungsgerade", "ursprungsgerade", "y = m·x", {"m"}, {yPerX}, true),
            model(FitModelKind::Parabel, "Parabel", "parabel", "y = a·x² + b·x + c", {"a", "b", "c"}, {yPerX2, yPerX, y}, true),
            model(FitModelKind::Potenz, "Potenz", "potenz", "y = a·x^b", {"a", "b"}, {y, none}, false),
            model(FitModelKind::Exponentiell, "Exponentiell", "exponentiell", "y = a·e^(−x/τ) + c", {"a", tau, "c"}, {y, x, y}, false),
            model(FitModelKind::Aufladung, "Aufladung", "aufladung", "y = a·(1 − e^(−x/τ))", {"a", tau}, {y, x}, false),
            model(FitModelKind::Sinus, "Sinus", "sinus", "y = a·sin(2π·f·x + φ) + c", {"a", "f", phi, "c"}, {y, perX, rad, y}, false),
            model(FitModelKind::Gedaempft, "Gedämpfte Schwingung", "gedaempft", "y = a·e^(−x/τ)·sin(2π·f·x + φ) + c",
                  {"a", tau, "f", phi, "c"}, {y, x, perX, rad, y}, false),
        };
    }();
    return models;
}

const FitModel& FitModelOf(FitModelKind kind)
{
    return FitModels()[int(kind)];
}

const FitModel* FitModelByCliName(const QString& name)
{
    // Linear search over the eight models; the pointer returned points into the static table.
    for (const FitModel& m : FitModels())
        if (m.cliName == name)
            return &m;
    return nullptr;
}
