#pragma once
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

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
// The red curve's value in volts (volts squared for the product); channel B has none.
double YtChannelVolts(int channel, int32_t a, int32_t b, double voltsDivisor);
bool YtDrawsRed(int channel);        // every channel but "B-Eingang"
bool YtDrawsHighlight(int channel);  // "B-Eingang" and "A und B-Eingang"
struct AxisRange { double min, max; };
// The y axis of a channel, U being 255 / VoltsDivisor.
AxisRange YtChannelAxis(int channel, double voltsDivisor);

// X-Y quantities, the same for both axes.
constexpr int kXyQuantityCount = 5;
QStringList XyQuantityItems();
int32_t XyQuantityRaw(int quantity, int32_t a, int32_t b);
AxisRange XyQuantityAxis(int quantity, double voltsDivisor);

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
