#pragma once
#include <QString>
#include <QVector>
#include <vector>
#include "bitrecorder.h"
#include "keptruns.h"
#include "xyrecorder.h"
#include "ytrecorder.h"

// Reading values off the recorders' charts: the stored sample nearest to the mouse, the texts of
// the readout beside the pointer and of the two markers, and the axes of a zoom. Numbers are
// rounded as in the export (two decimals, decimal comma); a value beyond ±10¹³ (only a hostile
// file has one) and every difference formed from it reads "–".

// The name of the quantity a Y-t channel draws in red, as its list item writes it ("A", "A-B" …).
QString YtQuantityName(int channel);

// The counted sample nearest in time to `ms` among the first `count` samples, which are in time
// order; the earlier one on a tie. -1 when there are none.
template <class Sample>
int NearestByTime(const std::vector<Sample>& samples, int count, double ms)
{
    count = std::min<int>(count, int(samples.size()));
    if (count <= 0)
        return -1;
    int lo = 0, hi = count - 1;  // the first sample at or after ms, found by halving
    if (ms >= samples[hi].Time)
        return hi;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (samples[mid].Time < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && ms - samples[lo - 1].Time <= samples[lo].Time - ms)
        return lo - 1;
    return lo;
}

// The counted X-Y point nearest to (x, y) volts on the screen: distances are measured in pixels,
// `pxPerVoltX` and `pxPerVoltY` being the axes' scales. The earliest point on a tie; -1 when none.
int NearestXyPoint(const std::vector<XyRecorder::XYPoint>& points, int count, double x, double y,
                   const ChannelScale& scaleX, const ChannelScale& scaleY, double pxPerVoltX, double pxPerVoltY);

// Readout of one sample: "t = 4,20 s  A = 2,35 V"; both inputs for "A und B-Eingang", the formed
// quantity with its name and unit for the other combined channels. The inputs' values and units
// from their scales.
QString YtReadoutText(const YtRecorder::YTSample& s, int channel, const ChannelScale& scaleA, const ChannelScale& scaleB);
// Between two markers: "Δt = 0,50 s  ΔU = 1,20 V  f = 2,00 Hz" (f = 1 / |Δt|, left out while
// Δt is 0); ΔA and ΔB for "A und B-Eingang", Δ(A*B) in V² for the product.
QString YtDifferenceText(const YtRecorder::YTSample& first, const YtRecorder::YTSample& second, int channel,
                         const ChannelScale& scaleA, const ChannelScale& scaleB);

// "x = 1,10 V  y = 1,25 V" and "Δx = 0,50 V  Δy = 1,20 V" (raw values as values of the x and y scales).
QString XyReadoutText(const XyRecorder::XYPoint& p, const ChannelScale& scaleX, const ChannelScale& scaleY);
QString XyDifferenceText(const XyRecorder::XYPoint& first, const XyRecorder::XYPoint& second, const ChannelScale& scaleX,
                         const ChannelScale& scaleY);

// "t = 0,42 s  Eingänge 10100101 = 165", input 7 first as in a binary number.
QString BitReadoutText(const BitRecorder::DDSample& s);
// "Δt = 0,50 s  geändert: 0, 3" (the inputs whose level differs at the two markers, input 0
// first) or "Δt = 0,50 s  keine Änderung".
QString BitDifferenceText(const BitRecorder::DDSample& first, const BitRecorder::DDSample& second);

// "  (simuliert)" after a readout whose sample (or one of the two marked ones) lies where the
// recording went on with simulated values after a loss; empty for measured samples.
QString SimulatedNote(const Recorder& recorder, int first, int second = -1);

// One axis of a zoom: the dragged range widened to whole steps of 1, 2 or 5 times a power of ten
// (about eight of them), and the label decimals those steps need.
struct ZoomAxis {
    double min, max, step;
    int decimals;
};
// `a` and `b` in either order; a range narrower than `smallest` is widened to it around its middle.
// At most `maxSteps` steps, so that their labels fit side by side.
ZoomAxis ZoomAxisFor(double a, double b, double smallest, int maxSteps = 10);

// What the chart overlay reads of a recorder: its counted samples, where they stand in data
// units, and the texts. One implementation per recorder.
class ReadoutSource {
public:
    virtual ~ReadoutSource() = default;
    virtual int count() const = 0;
    // True when the x axis is time: markers are vertical lines and the search goes by time.
    virtual bool timeAxis() const = 0;
    // The sample nearest to the data point (x, y); the scales turn data units into pixels.
    virtual int nearest(double x, double y, double pxPerX, double pxPerY) const = 0;
    // Where sample i stands: its x and the y of every curve drawn through it (none for the bits).
    virtual double xOf(int i) const = 0;
    virtual QVector<double> ysOf(int i) const = 0;
    virtual QString readoutText(int i) const = 0;
    virtual QString differenceText(int first, int second) const = 0;
    // The curves of ysOf in the same order, each with its name and unit ("A", "V"), and the
    // unit of x: what an evaluation of the chart reports.
    struct Curve {
        QString name;
        QString unit;
    };
    virtual QVector<Curve> curves() const { return {}; }
    virtual QString xUnit() const { return timeAxis() ? QStringLiteral("s") : QString(); }
    // The smallest difference the stored values can show on each axis (a millisecond, one
    // count); a zoom ends at ten of them. 0: no such limit.
    virtual double resolutionX() const { return 0; }
    virtual double resolutionY() const { return 0; }
    // Why curves() is empty, for an evaluation that cannot run: in German, one sentence.
    virtual QString noCurvesText() const { return QStringLiteral("Im Diagramm ist keine Kurve auszuwerten."); }
};

class YtReadout final : public ReadoutSource {
public:
    explicit YtReadout(const YtRecorder* recorder) : m_rec(recorder) {}
    int count() const override { return m_rec->count(); }
    double resolutionX() const override { return 0.001; }
    double resolutionY() const override { return m_rec->scaleA().step(); }
    bool timeAxis() const override { return true; }
    int nearest(double x, double y, double pxPerX, double pxPerY) const override;
    double xOf(int i) const override;
    QVector<double> ysOf(int i) const override;
    QString readoutText(int i) const override;
    QString differenceText(int first, int second) const override;
    QVector<Curve> curves() const override;

private:
    const YtRecorder* m_rec;
};

class XyReadout final : public ReadoutSource {
public:
    explicit XyReadout(const XyRecorder* recorder) : m_rec(recorder) {}
    int count() const override { return m_rec->count(); }
    double resolutionX() const override { return m_rec->scaleX().step(); }
    double resolutionY() const override { return m_rec->scaleY().step(); }
    bool timeAxis() const override { return false; }
    QString xUnit() const override { return m_rec->scaleX().unit(); }
    int nearest(double x, double y, double pxPerX, double pxPerY) const override;
    double xOf(int i) const override;
    QVector<double> ysOf(int i) const override;
    QString readoutText(int i) const override;
    QString differenceText(int first, int second) const override;
    QVector<Curve> curves() const override { return {{QStringLiteral("y"), m_rec->scaleY().unit()}}; }

private:
    const XyRecorder* m_rec;
};

class BitReadout final : public ReadoutSource {
public:
    explicit BitReadout(const BitRecorder* recorder) : m_rec(recorder) {}
    int count() const override { return m_rec->count(); }
    double resolutionX() const override { return 0.001; }
    bool timeAxis() const override { return true; }
    int nearest(double x, double y, double pxPerX, double pxPerY) const override;
    double xOf(int i) const override;
    QVector<double> ysOf(int) const override { return {}; }
    QString readoutText(int i) const override;
    QString differenceText(int first, int second) const override;

private:
    const BitRecorder* m_rec;
};

// A kept or opened run as the readout's source (the one chosen in the legend). The run is looked
// up by its id on every call, so a run deleted meanwhile reads as empty. `yt` gives the channel
// a Y-t run is read in; null for a bit run.
class RunReadout final : public ReadoutSource {
public:
    RunReadout(const KeptRuns* runs, int id, const YtRecorder* yt) : m_runs(runs), m_id(id), m_yt(yt) {}
    int id() const { return m_id; }
    int count() const override;
    bool timeAxis() const override { return true; }
    double resolutionX() const override { return 0.001; }
    // The run's volts step: the smallest difference between two of its values, at most the
    // recorder's step (a run keeps no divisor; its values are multiples of the one it had).
    double resolutionY() const override;
    // The curves the chart draws for the run in the recorder's channel: B where the channel
    // shows it and the run has it, the channel's quantity where the run has what it needs.
    QVector<Curve> curves() const override;
    QString noCurvesText() const override;
    int nearest(double x, double y, double pxPerX, double pxPerY) const override;
    double xOf(int i) const override;
    QVector<double> ysOf(int i) const override;
    QString readoutText(int i) const override;
    QString differenceText(int first, int second) const override;

private:
    const Run* run() const { return m_runs->find(m_id); }
    const KeptRuns* m_runs;
    int m_id;
    const YtRecorder* m_yt;
};
