#include "chartreadout.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "measurementexport.h"
#include "recordertables.h"
#include "voltsdivisor.h"

namespace {

// The export's number form; a difference that rounds to zero reads "0,00", not "-0,00".
QString Number(double value)
{
    QString s = ExportNumber(value);
    if (s == QLatin1String("-0,00"))
        s.remove(0, 1);
    return s;
}

QString Seconds(double ms)
{
    return Number(ms / 1000.0) + QStringLiteral(" s");
}

QString Volts(double v)
{
    return Number(v) + QStringLiteral(" V");
}

// The name of the quantity a combined channel forms, as its list item writes it.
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

QString YtUnit(int channel)
{
    return channel == ChAtimesB ? QStringLiteral(" V²") : QStringLiteral(" V");
}

// The channel's value in volts (volts squared for the product) from raw values formed exactly:
// a difference of two samples is taken from the raw integers, then rounded once.
double YtRawValue(int channel, int64_t a, int64_t b)
{
    switch (channel) {
    case ChB: return double(b);
    case ChAminusB: return double(a - b);
    case ChBminusA: return double(b - a);
    case ChAplusB: return double(a + b);
    case ChAtimesB: return double(a * b);
    default: return double(a);
    }
}

double YtScale(int channel, double voltsDivisor)
{
    return channel == ChAtimesB ? voltsDivisor * voltsDivisor : voltsDivisor;
}

QString InputBits(int32_t inputs)
{
    return QString::number(inputs & 0xFF, 2).rightJustified(8, QLatin1Char('0'));
}

}  // namespace

int NearestXyPoint(const std::vector<XyRecorder::XYPoint>& points, int count, double x, double y,
                   double voltsDivisor, double pxPerVoltX, double pxPerVoltY)
{
    count = std::min<int>(count, int(points.size()));
    // Distances in pixels; the search compares squares, all points once (8,190 at most).
    const double kx = pxPerVoltX / voltsDivisor, ky = pxPerVoltY / voltsDivisor;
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

QString YtReadoutText(const YtRecorder::YTSample& s, int channel, double voltsDivisor)
{
    QString text = QStringLiteral("t = ") + Seconds(s.Time);
    if (channel == ChAB)
        return text + QStringLiteral("  A = ") + Volts(s.A / voltsDivisor) + QStringLiteral("  B = ") +
               Volts(s.B / voltsDivisor);
    if (channel == ChB)
        return text + QStringLiteral("  B = ") + Volts(s.B / voltsDivisor);
    return text + QStringLiteral("  ") + YtQuantityName(channel) + QStringLiteral(" = ") +
           Number(YtChannelVolts(channel, s.A, s.B, voltsDivisor)) + YtUnit(channel);
}

QString YtDifferenceText(const YtRecorder::YTSample& first, const YtRecorder::YTSample& second, int channel,
                         double voltsDivisor)
{
    const int64_t dms = int64_t(second.Time) - first.Time;
    QString text = QStringLiteral("Δt = ") + Seconds(double(dms));
    if (channel == ChAB) {
        text += QStringLiteral("  ΔA = ") + Volts((int64_t(second.A) - first.A) / voltsDivisor);
        text += QStringLiteral("  ΔB = ") + Volts((int64_t(second.B) - first.B) / voltsDivisor);
    } else {
        const double d = YtRawValue(channel, second.A, second.B) - YtRawValue(channel, first.A, first.B);
        text += channel == ChAtimesB ? QStringLiteral("  Δ(A*B) = ") : QStringLiteral("  ΔU = ");
        text += Number(d / YtScale(channel, voltsDivisor)) + YtUnit(channel);
    }
    if (dms != 0)
        text += QStringLiteral("  f = ") + Number(1000.0 / std::fabs(double(dms))) + QStringLiteral(" Hz");
    return text;
}

QString XyReadoutText(const XyRecorder::XYPoint& p, double voltsDivisor)
{
    return QStringLiteral("x = ") + Volts(p.X / voltsDivisor) + QStringLiteral("  y = ") + Volts(p.Y / voltsDivisor);
}

QString XyDifferenceText(const XyRecorder::XYPoint& first, const XyRecorder::XYPoint& second, double voltsDivisor)
{
    return QStringLiteral("Δx = ") + Volts((int64_t(second.X) - first.X) / voltsDivisor) + QStringLiteral("  Δy = ") +
           Volts((int64_t(second.Y) - first.Y) / voltsDivisor);
}

QString BitReadoutText(const BitRecorder::DDSample& s)
{
    return QStringLiteral("t = ") + Seconds(s.Time) + QStringLiteral("  Eingänge ") + InputBits(s.Inputs) +
           QStringLiteral(" = ") + QString::number(s.Inputs);
}

QString BitDifferenceText(const BitRecorder::DDSample& first, const BitRecorder::DDSample& second)
{
    QString text = QStringLiteral("Δt = ") + Seconds(double(int64_t(second.Time) - first.Time));
    const int32_t changed = (first.Inputs ^ second.Inputs) & 0xFF;
    if (changed == 0)
        return text + QStringLiteral("  keine Änderung");
    QStringList inputs;
    for (int n = 0; n < 8; ++n)
        if (changed & (1 << n))
            inputs << QString::number(n);
    return text + QStringLiteral("  geändert: ") + inputs.join(QStringLiteral(", "));
}

ZoomAxis ZoomAxisFor(double a, double b, double smallest)
{
    double lo = std::min(a, b), hi = std::max(a, b);
    if (hi - lo < smallest) {
        const double mid = (lo + hi) / 2;
        lo = mid - smallest / 2;
        hi = mid + smallest / 2;
    }
    // A step of 1, 2 or 5 times a power of ten, giving four to ten grid lines over the range.
    const double raw = (hi - lo) / 10;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / mag * (1 - 1e-9);  // a quotient a hair above 1, 2 or 5 counts as it
    const double step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * mag;
    // Outwards to whole steps; the small allowance keeps a bound that already is one in place.
    const double min = std::floor(lo / step + 1e-9) * step;
    const double max = std::ceil(hi / step - 1e-9) * step;
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    return {min, max, step, decimals};
}

// ---- the recorders as readout sources ---------------------------------------------------------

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
    const double vd = m_rec->voltsDivisor();
    QVector<double> ys;
    if (YtDrawsHighlight(m_rec->channel()))
        ys << s.B / vd;
    if (YtDrawsRed(m_rec->channel()))
        ys << YtChannelVolts(m_rec->channel(), s.A, s.B, vd);
    return ys;
}

QString YtReadout::readoutText(int i) const
{
    return YtReadoutText(m_rec->samples()[i], m_rec->channel(), m_rec->voltsDivisor());
}

QString YtReadout::differenceText(int first, int second) const
{
    return YtDifferenceText(m_rec->samples()[first], m_rec->samples()[second], m_rec->channel(), m_rec->voltsDivisor());
}

int XyReadout::nearest(double x, double y, double pxPerX, double pxPerY) const
{
    return NearestXyPoint(m_rec->points(), m_rec->count(), x, y, m_rec->voltsDivisor(), pxPerX, pxPerY);
}

double XyReadout::xOf(int i) const
{
    return m_rec->points()[i].X / m_rec->voltsDivisor();
}

QVector<double> XyReadout::ysOf(int i) const
{
    return {m_rec->points()[i].Y / m_rec->voltsDivisor()};
}

QString XyReadout::readoutText(int i) const
{
    return XyReadoutText(m_rec->points()[i], m_rec->voltsDivisor());
}

QString XyReadout::differenceText(int first, int second) const
{
    return XyDifferenceText(m_rec->points()[first], m_rec->points()[second], m_rec->voltsDivisor());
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
    return BitReadoutText(m_rec->samples()[i]);
}

QString BitReadout::differenceText(int first, int second) const
{
    return BitDifferenceText(m_rec->samples()[first], m_rec->samples()[second]);
}
