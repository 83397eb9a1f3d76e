#pragma once
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>
#include "channelscale.h"

// The fixed tables of the three recorders. Row index = item index of the list that shows them.

// The recording spans of the Y-t and bit recorders: duration, sample limit and the chart's x step
// (0: a tenth of the span). The timer interval is SpanMs div Points.
struct TimeSpan {
    const char* text;
    int32_t spanMs;
    int32_t points;
    int32_t xStep;
    int32_t interval() const { return spanMs / points; }
};
extern const std::array<TimeSpan, 23> TimeSpanTable;
QStringList TimeSpanItems();
// The row for an item index; an index outside the table gives the nearest row.
const TimeSpan& TimeSpanAt(int index);

// Y-t channels: the plotted value from the raw inputs, formed in 64-bit arithmetic.
enum YtChannel { ChA, ChB, ChAB, ChAminusB, ChBminusA, ChAplusB, ChAtimesB };
constexpr int kYtChannelCount = 7;
QStringList YtChannelItems();

// What a channel forms from inputs A and B, the one rule for every kind of number: raw counts,
// the readout's cells, a kept run's values. `arith` gives minus, plus and times for the type;
// "A und B-Eingang" forms A (B is drawn beside it).
template <typename T, typename Arith>
T FormYtChannel(int channel, const T& a, const T& b, const Arith& arith)
{
    switch (channel) {
    case ChB: return b;
    case ChAminusB: return arith.minus(a, b);
    case ChBminusA: return arith.minus(b, a);
    case ChAplusB: return arith.plus(a, b);
    case ChAtimesB: return arith.times(a, b);
    default: return a;
    }
}
// The arithmetic of plain numbers.
struct PlainArithmetic {
    template <typename T> T minus(T a, T b) const { return a - b; }
    template <typename T> T plus(T a, T b) const { return a + b; }
    template <typename T> T times(T a, T b) const { return a * b; }
};
// False for the channels that show input A alone.
bool YtChannelNeedsB(int channel);
// What a channel's value means, from what its inputs' values mean: A's or B's scale, their
// sum's or product's ("V²").
ChannelScale YtChannelScale(int channel, const ChannelScale& a, const ChannelScale& b);
// The value a channel shows, from the raw counts of A and B and the channel's scale
// (YtChannelScale): the value of the chart, the readout's curves, the fits and the class page.
double YtChannelValue(int channel, int32_t a, int32_t b, const ChannelScale& channelScale);
bool YtDrawsRed(int channel);        // every channel but "B-Eingang"
bool YtDrawsHighlight(int channel);  // "B-Eingang" and "A und B-Eingang"
struct AxisRange { double min, max; };
// The y axis of a channel, U being the top of input A's scale (5 V on the 5-V scale).
AxisRange YtChannelAxis(int channel, const ChannelScale& a);

// X-Y quantities, the same for both axes.
constexpr int kXyQuantityCount = 5;
QStringList XyQuantityItems();
int32_t XyQuantityRaw(int quantity, int32_t a, int32_t b);
AxisRange XyQuantityAxis(int quantity, const ChannelScale& a);
// What a quantity's value means, from what the inputs' values mean.
ChannelScale XyQuantityScale(int quantity, const ChannelScale& a, const ChannelScale& b);

// X-Y sampling rates; any other index gives 100 ms.
QStringList XyRateItems();
int XyRateInterval(int index);

// The samples of a recording from their times (ms, in order), with their mean interval and the
// largest gap between two of them, which the mean hides on a slow or stalling device:
// "500 Messwerte, mittlerer Abstand 20 ms, größte Lücke 1020 ms"; "1 Messwert"; empty without.
QString RateText(const std::vector<int32_t>& timesMs);
// The points of an X-Y recording and the time from its first to its last point:
// "350 Messpunkte in 12,4 s"; "1 Messpunkt"; empty without.
QString XyRateText(int points, int32_t durationMs);
