#include "chartreadout.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include "measurementexport.h"
#include "recordertables.h"

namespace {

// Every number of the readout can be recomputed from the exported table: a value is its cell
// (rounded as the export rounds it), a difference, sum or product is formed from those cells.
// The arithmetic runs on whole hundredths, so no binary fraction pushes a result across a
// rounding boundary. A value beyond what that arithmetic takes exactly (an opened file's 1e300,
// a divisor near 0) has no cell: its text is "–", and so is every result formed from it.
using Hundredths = std::optional<int64_t>;

// 10^13 V or s in hundredths: far beyond any recording, and what is formed from a few such
// cells stays far inside 64 bits.
constexpr int64_t kLargestCell = 1'000'000'000'000'000;

Hundredths Checked(int64_t v)
{
    return v >= -kLargestCell && v <= kLargestCell ? Hundredths(v) : std::nullopt;
}

// The export cell of `value` in hundredths: "2,35" gives 235.
Hundredths Cell(double value)
{
    if (!(std::fabs(value) < 1e13))  // also NaN
        return std::nullopt;
    bool ok = false;
    const int64_t v = ExportNumber(value).remove(QLatin1Char(',')).toLongLong(&ok);
    return ok ? Checked(v) : std::nullopt;
}

// Sums and differences of cells (and of a channel's sum or difference) stay below 10^16.
Hundredths Minus(Hundredths a, Hundredths b)
{
    return a && b ? Hundredths(*a - *b) : std::nullopt;
}

Hundredths Plus(Hundredths a, Hundredths b)
{
    return a && b ? Hundredths(*a + *b) : std::nullopt;
}

// Hundredths as the export writes them: 235 gives "2,35", -5 gives "-0,05"; "–" for none.
QString Number(Hundredths hundredths)
{
    if (!hundredths)
        return QStringLiteral("–");
    const int64_t h = *hundredths;
    const uint64_t magnitude = h < 0 ? uint64_t(0) - uint64_t(h) : uint64_t(h);
    return (h < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char(',') +
           QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

// The quotient n / d (d > 0) rounded to a whole number, halves away from zero; without any
// intermediate that could leave 64 bits.
int64_t RoundedQuotient(int64_t n, int64_t d)
{
    const int64_t q = n / d, r = n % d;  // r has the sign of n
    const int64_t rest = r < 0 ? -r : r;
    if (rest >= d - rest)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

// The product of two cells, rounded to hundredths as a spreadsheet's ROUND(A*B; 2) does; none
// where it would leave the cells' range.
Hundredths Product(Hundredths a, Hundredths b)
{
    if (!a || !b)
        return std::nullopt;
    const uint64_t ma = *a < 0 ? uint64_t(-*a) : uint64_t(*a), mb = *b < 0 ? uint64_t(-*b) : uint64_t(*b);
    if (ma != 0 && mb > uint64_t(kLargestCell) * 100 / ma)
        return std::nullopt;
    return Checked(RoundedQuotient(*a * *b, 100));
}

QString Seconds(Hundredths hundredths)
{
    return Number(hundredths) + QStringLiteral(" s");
}

// A value with its unit: "2,35 V".
QString WithUnit(Hundredths hundredths, const ChannelScale& scale)
{
    return Number(hundredths) + QLatin1Char(' ') + scale.unit();
}

// The cells' arithmetic for the channel rule: sums and differences exact, products rounded.
struct CellArithmetic {
    Hundredths minus(Hundredths a, Hundredths b) const { return Minus(a, b); }
    Hundredths plus(Hundredths a, Hundredths b) const { return Plus(a, b); }
    Hundredths times(Hundredths a, Hundredths b) const { return Product(a, b); }
};

// The time cell of a sample, in hundredths of a second.
Hundredths TimeCell(int32_t ms)
{
    return Cell(ms / 1000.0);
}

// The channel's value in hundredths of its unit, formed from the cells of A and B.
Hundredths YtChannelCell(int channel, const YtRecorder::YTSample& s, const ChannelScale& scaleA,
                         const ChannelScale& scaleB)
{
    return FormYtChannel(channel, Cell(scaleA.value(s.A)), Cell(scaleB.value(s.B)), CellArithmetic());
}

QString InputBits(int32_t inputs)
{
    return QString::number(inputs & 0xFF, 2).rightJustified(8, QLatin1Char('0'));
}

// "Δt = 0,50 s" from the time cells.
QString TimeDifference(Hundredths dt)
{
    return QStringLiteral("Δt = ") + Seconds(dt);
}

// "  f = 2,00 Hz": one over the difference of the time cells; nothing while it is 0.
QString Frequency(Hundredths dt)
{
    if (!dt || *dt == 0)
        return QString();
    const int64_t magnitude = *dt < 0 ? -*dt : *dt;  // a cell's range: no overflow
    return QStringLiteral("  f = ") + Number(RoundedQuotient(10000, magnitude)) + QStringLiteral(" Hz");
}

// The input byte of a bit run's value; none outside 0 … 255 (an opened file's -7 or 1e300).
std::optional<int> InputsOf(double v)
{
    return v >= 0 && v <= 255 ? std::optional<int>(qRound(v)) : std::nullopt;
}

QString InputsText(std::optional<int> inputs)
{
    return inputs ? QStringLiteral("  Eingänge ") + InputBits(*inputs) + QStringLiteral(" = ") + QString::number(*inputs)
                  : QStringLiteral("  Eingänge –");
}

}  // namespace

QString YtQuantityName(int channel)
{
    switch (channel) {
    case ChAminusB: return QStringLiteral("A-B");
    case ChBminusA: return QStringLiteral("B-A");
    case ChAplusB: return QStringLiteral("A+B");
    case ChAtimesB: return QStringLiteral("A*B");
    default: return QStringLiteral("A");
    }
}

int NearestXyPoint(const std::vector<XyRecorder::XYPoint>& points, int count, double x, double y,
                   const ChannelScale& scaleX, const ChannelScale& scaleY, double pxPerVoltX, double pxPerVoltY)
{
    count = std::min<int>(count, int(points.size()));
    // Distances in pixels; the search compares squares, all points once (8,190 at most).
    const double kx = pxPerVoltX / scaleX.countsPerUnit(), ky = pxPerVoltY / scaleY.countsPerUnit();
    const double px = x * pxPerVoltX, py = y * pxPerVoltY;
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].X * kx - px;
        const double dy = points[i].Y * ky - py;
        const double d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

QString YtReadoutText(const YtRecorder::YTSample& s, int channel, const ChannelScale& scaleA, const ChannelScale& scaleB)
{
    QString text = QStringLiteral("t = ") + Seconds(TimeCell(s.Time));
    if (channel == ChAB)
        return text + QStringLiteral("  A = ") + WithUnit(Cell(scaleA.value(s.A)), scaleA) + QStringLiteral("  B = ") +
               WithUnit(Cell(scaleB.value(s.B)), scaleB);
    if (channel == ChB)
        return text + QStringLiteral("  B = ") + WithUnit(Cell(scaleB.value(s.B)), scaleB);
    return text + QStringLiteral("  ") + YtQuantityName(channel) + QStringLiteral(" = ") +
           WithUnit(YtChannelCell(channel, s, scaleA, scaleB), YtChannelScale(channel, scaleA, scaleB));
}

QString YtDifferenceText(const YtRecorder::YTSample& first, const YtRecorder::YTSample& second, int channel,
                         const ChannelScale& scaleA, const ChannelScale& scaleB)
{
    const Hundredths dt = Minus(TimeCell(second.Time), TimeCell(first.Time));
    QString text = TimeDifference(dt);
    if (channel == ChAB) {
        text += QStringLiteral("  ΔA = ") +
                WithUnit(Minus(Cell(scaleA.value(second.A)), Cell(scaleA.value(first.A))), scaleA);
        text += QStringLiteral("  ΔB = ") +
                WithUnit(Minus(Cell(scaleB.value(second.B)), Cell(scaleB.value(first.B))), scaleB);
    } else {
        // For the product: the difference of the two rounded products the readout shows. The
        // quantity's symbol ("ΔU"), or the channel's name where it has none ("Δ(A*B)").
        const ChannelScale scale = YtChannelScale(channel, scaleA, scaleB);
        const Hundredths d =
            Minus(YtChannelCell(channel, second, scaleA, scaleB), YtChannelCell(channel, first, scaleA, scaleB));
        const QString symbol = scale.symbol().isEmpty() ? QStringLiteral("(%1)").arg(YtQuantityName(channel)) : scale.symbol();
        text += QStringLiteral("  Δ") + symbol + QStringLiteral(" = ") + WithUnit(d, scale);
    }
    return text + Frequency(dt);
}

QString XyReadoutText(const XyRecorder::XYPoint& p, const ChannelScale& scaleX, const ChannelScale& scaleY)
{
    return QStringLiteral("x = ") + WithUnit(Cell(scaleX.value(p.X)), scaleX) + QStringLiteral("  y = ") +
           WithUnit(Cell(scaleY.value(p.Y)), scaleY);
}

QString XyDifferenceText(const XyRecorder::XYPoint& first, const XyRecorder::XYPoint& second, const ChannelScale& scaleX,
                         const ChannelScale& scaleY)
{
    return QStringLiteral("Δx = ") + WithUnit(Minus(Cell(scaleX.value(second.X)), Cell(scaleX.value(first.X))), scaleX) +
           QStringLiteral("  Δy = ") + WithUnit(Minus(Cell(scaleY.value(second.Y)), Cell(scaleY.value(first.Y))), scaleY);
}

QString BitReadoutText(const BitRecorder::DDSample& s)
{
    return QStringLiteral("t = ") + Seconds(TimeCell(s.Time)) + QStringLiteral("  Eingänge ") + InputBits(s.Inputs) +
           QStringLiteral(" = ") + QString::number(s.Inputs);
}

QString BitDifferenceText(const BitRecorder::DDSample& first, const BitRecorder::DDSample& second)
{
    QString text = TimeDifference(Minus(TimeCell(second.Time), TimeCell(first.Time)));
    const int32_t changed = (first.Inputs ^ second.Inputs) & 0xFF;
    if (changed == 0)
        return text + QStringLiteral("  keine Änderung");
    QStringList inputs;
    for (int n = 0; n < 8; ++n)
        if (changed & (1 << n))
            inputs << QString::number(n);
    return text + QStringLiteral("  geändert: ") + inputs.join(QStringLiteral(", "));
}

ZoomAxis ZoomAxisFor(double a, double b, double smallest, int maxSteps)
{
    double lo = std::min(a, b), hi = std::max(a, b);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {0, 1, 0.1, 1};
    if (hi - lo < smallest) {
        const double mid = (lo + hi) / 2;
        lo = mid - smallest / 2;
        hi = mid + smallest / 2;
    }
    if (!(hi > lo)) {
        // No range and no smallest width: a unit around the value, so that the logarithms
        // below never see 0 (whose logarithm, turned into an int, would be undefined).
        lo -= 0.5;
        hi += 0.5;
    }
    maxSteps = std::max(1, maxSteps);
    // A step of 1, 2 or 5 times a power of ten, giving at most maxSteps grid lines over the
    // range (four to ten at the default).
    const double raw = (hi - lo) / maxSteps;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / mag * (1 - 1e-9);  // a quotient a hair above 1, 2 or 5 counts as it
    const double step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * mag;
    // Outwards to whole steps; the small allowance keeps a bound that already is one in place.
    const double min = std::floor(lo / step + 1e-9) * step;
    const double max = std::ceil(hi / step - 1e-9) * step;
    const int decimals = std::clamp(-int(std::floor(std::log10(step) + 1e-9)), 0, 9);
    return {min, max, step, decimals};
}

// ---- the recorders as readout sources ---------------------------------------------------------

QString SimulatedNote(const Recorder& recorder, int first, int second)
{
    const SimulatedStretches& s = recorder.simulatedStretches();
    const bool simulated = s.simulated(first) || (second >= 0 && s.simulated(second));
    return simulated ? QStringLiteral("  (simuliert)") : QString();
}

int YtReadout::nearest(double x, double, double, double) const
{
    return NearestByTime(m_rec->samples(), m_rec->count(), x * 1000.0);
}

double YtReadout::xOf(int i) const
{
    return m_rec->samples()[i].Time / 1000.0;
}

QVector<double> YtReadout::ysOf(int i) const
{
    // The curves the chart draws for the channel: B in the highlight colour, the red value.
    const YtRecorder::YTSample& s = m_rec->samples()[i];
    const int ch = m_rec->channel();
    QVector<double> ys;
    if (YtDrawsHighlight(ch))
        ys << m_rec->scaleB().value(s.B);
    if (YtDrawsRed(ch))
        ys << YtChannelValue(ch, s.A, s.B, YtChannelScale(ch, m_rec->scaleA(), m_rec->scaleB()));
    return ys;
}

QVector<ReadoutSource::Curve> YtReadout::curves() const
{
    // In the order of ysOf: B in the highlight colour first, then the red curve.
    const int ch = m_rec->channel();
    QVector<Curve> c;
    if (YtDrawsHighlight(ch))
        c.push_back({QStringLiteral("B"), m_rec->scaleB().unit()});
    if (YtDrawsRed(ch))
        c.push_back({YtQuantityName(ch), YtChannelScale(ch, m_rec->scaleA(), m_rec->scaleB()).unit()});
    return c;
}

QString YtReadout::readoutText(int i) const
{
    return YtReadoutText(m_rec->samples()[i], m_rec->channel(), m_rec->scaleA(), m_rec->scaleB()) +
           SimulatedNote(*m_rec, i);
}

QString YtReadout::differenceText(int first, int second) const
{
    return YtDifferenceText(m_rec->samples()[first], m_rec->samples()[second], m_rec->channel(), m_rec->scaleA(),
                            m_rec->scaleB()) +
           SimulatedNote(*m_rec, first, second);
}

int XyReadout::nearest(double x, double y, double pxPerX, double pxPerY) const
{
    return NearestXyPoint(m_rec->points(), m_rec->count(), x, y, m_rec->scaleX(), m_rec->scaleY(), pxPerX, pxPerY);
}

double XyReadout::xOf(int i) const
{
    return m_rec->scaleX().value(m_rec->points()[i].X);
}

QVector<double> XyReadout::ysOf(int i) const
{
    return {m_rec->scaleY().value(m_rec->points()[i].Y)};
}

QString XyReadout::readoutText(int i) const
{
    return XyReadoutText(m_rec->points()[i], m_rec->scaleX(), m_rec->scaleY()) + SimulatedNote(*m_rec, i);
}

QString XyReadout::differenceText(int first, int second) const
{
    return XyDifferenceText(m_rec->points()[first], m_rec->points()[second], m_rec->scaleX(), m_rec->scaleY()) +
           SimulatedNote(*m_rec, first, second);
}

int BitReadout::nearest(double x, double, double, double) const
{
    return NearestByTime(m_rec->samples(), m_rec->count(), x * 1000.0);
}

double BitReadout::xOf(int i) const
{
    return m_rec->samples()[i].Time / 1000.0;
}

QString BitReadout::readoutText(int i) const
{
    return BitReadoutText(m_rec->samples()[i]) + SimulatedNote(*m_rec, i);
}

QString BitReadout::differenceText(int first, int second) const
{
    return BitDifferenceText(m_rec->samples()[first], m_rec->samples()[second]) + SimulatedNote(*m_rec, first, second);
}

int RunReadout::count() const
{
    const Run* r = run();
    return r ? r->size() : 0;
}

int RunReadout::nearest(double x, double, double, double) const
{
    const Run* r = run();
    if (!r || r->size() == 0)
        return -1;
    const auto it = std::lower_bound(r->t.begin(), r->t.end(), x);
    const int hi = int(it - r->t.begin());
    if (hi >= r->size())
        return r->size() - 1;
    if (hi > 0 && x - r->t[hi - 1] <= r->t[hi] - x)
        return hi - 1;
    return hi;
}

double RunReadout::xOf(int i) const
{
    return run()->t.at(i);
}

QVector<double> RunReadout::ysOf(int i) const
{
    const Run* r = run();
    QVector<double> ys;
    if (!r || r->kind == Run::Bits || !m_yt)
        return ys;
    const int ch = m_yt->channel();
    if (YtDrawsHighlight(ch) && r->hasB)
        ys << r->b.at(i);
    double v = 0;
    if (YtDrawsRed(ch) && RunChannelValue(*r, ch, i, v))
        ys << v;
    return ys;
}

double RunReadout::resolutionY() const
{
    const Run* r = run();
    const double recorderStep = m_yt ? m_yt->scaleA().step() : 0;
    if (!r || r->kind == Run::Bits)
        return 0;
    std::vector<double> values(r->a.begin(), r->a.end());
    values.insert(values.end(), r->b.begin(), r->b.end());
    std::sort(values.begin(), values.end());
    double step = recorderStep > 0 ? recorderStep : INFINITY;
    for (size_t i = 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        if (d > 0 && d < step)
            step = d;
    }
    return std::isfinite(step) ? step : 0;
}

QVector<ReadoutSource::Curve> RunReadout::curves() const
{
    const Run* r = run();
    QVector<Curve> c;
    if (!r || r->kind == Run::Bits || !m_yt || r->size() == 0)
        return c;
    // In the order of ysOf.
    const int ch = m_yt->channel();
    if (YtDrawsHighlight(ch) && r->hasB)
        c.push_back({QStringLiteral("B"), r->scaleB.unit()});
    double v = 0;
    if (YtDrawsRed(ch) && RunChannelValue(*r, ch, 0, v))
        c.push_back({YtQuantityName(ch), YtChannelScale(ch, r->scaleA, r->scaleB).unit()});
    return c;
}

QString RunReadout::noCurvesText() const
{
    const Run* r = run();
    if (!r || r->size() == 0)
        return QStringLiteral("Die gewählte Messung hat keine Messwerte.");
    if (r->kind == Run::Bits || !m_yt)
        return QStringLiteral("„%1“ hat keine Kurve zum Auswerten.").arg(r->name);
    return QStringLiteral("„%1“ hat keinen Eingang B: für diese Messung einen Kanal ohne B wählen.").arg(r->name);
}

QString RunReadout::readoutText(int i) const
{
    const Run* r = run();
    QString text = r->name + QStringLiteral(": t = ") + Seconds(Cell(r->t.at(i)));
    if (r->kind == Run::Bits)
        return text + InputsText(InputsOf(r->a.at(i)));
    text += QStringLiteral("  A = ") + WithUnit(Cell(r->a.at(i)), r->scaleA);
    if (r->hasB)
        text += QStringLiteral("  B = ") + WithUnit(Cell(r->b.at(i)), r->scaleB);
    return text;
}

QString RunReadout::differenceText(int first, int second) const
{
    const Run* r = run();
    const Hundredths dt = Minus(Cell(r->t.at(second)), Cell(r->t.at(first)));
    QString text = r->name + QStringLiteral(": ") + TimeDifference(dt);
    if (r->kind == Run::Bits) {
        const std::optional<int> before = InputsOf(r->a.at(first)), after = InputsOf(r->a.at(second));
        if (!before || !after)
            return text + QStringLiteral("  geändert: –");
        const int changed = (*before ^ *after) & 0xFF;
        QStringList inputs;
        for (int n = 0; n < 8; ++n)
            if (changed & (1 << n))
                inputs << QString::number(n);
        return text + (inputs.isEmpty() ? QStringLiteral("  keine Änderung")
                                        : QStringLiteral("  geändert: ") + inputs.join(QStringLiteral(", ")));
    }
    text += QStringLiteral("  ΔA = ") + WithUnit(Minus(Cell(r->a.at(second)), Cell(r->a.at(first))), r->scaleA);
    if (r->hasB)
        text += QStringLiteral("  ΔB = ") + WithUnit(Minus(Cell(r->b.at(second)), Cell(r->b.at(first))), r->scaleB);
    return text + Frequency(dt);
}
