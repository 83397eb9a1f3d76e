/*
 * The recorders' fixed tables and the lookups over them: the list items, the span rows, how Y-t
 * channels and X-Y quantities form their value, scale and axis range from inputs A and B, the X-Y
 * sampling intervals, and the rate texts shown beside a chart. Channels and quantities are item
 * indices of their lists. An index outside a switch's cases falls to input A's value, scale or
 * range.
 */
#include "recordertables.h"
#include <algorithm>
#include <cmath>

// Each row holds the item text, span in ms, sample limit and x step. Row 3, " 10 Sekunden", gives
// 10000 / 500 = a 20 ms interval; row 11 gives 1200000 / 1500 = 800 ms.
const std::array<TimeSpan, 23> TimeSpanTable = {{
    {"   1 Sekunde", 1000, 50, 0},
    {"   2 Sekunden", 2000, 100, 0},
    {"   5 Sekunden", 5000, 250, 0},
    {" 10 Sekunden", 10000, 500, 0},
    {" 20 Sekunden", 20000, 1000, 0},
    {" 30 Sekunden", 30000, 1000, 2},
    {" 50 Sekunden", 50000, 1000, 5},
    {" 60 Sekunden", 60000, 1000, 5},
    {"   2 Minuten", 120000, 1000, 10},
    {"   5 Minuten", 300000, 1000, 30},
    {" 10 Minuten", 600000, 1000, 50},
    {" 20 Minuten", 1200000, 1500, 100},
    {" 30 Minuten", 1800000, 1500, 200},
    {" 50 Minuten", 3000000, 1500, 500},
    {" 60 Minuten", 3600000, 1500, 600},
    {"   2 Stunden", 7200000, 1500, 0},
    {"   3 Stunden", 10800000, 1500, 0},
    {"   4 Stunden", 14400000, 1500, 0},
    {"   6 Stunden", 21600000, 1500, 0},
    {"   8 Stunden", 28800000, 1500, 0},
    {" 10 Stunden", 36000000, 1500, 0},
    {" 12 Stunden", 43200000, 1500, 0},
    {" 24 Stunden", 86400000, 1500, 0},
}};

QStringList TimeSpanItems()
{
    QStringList items;
    for (const TimeSpan& s : TimeSpanTable)
        items << QString::fromUtf8(s.text);
    return items;
}

const TimeSpan& TimeSpanAt(int index)
{
    // Clamping keeps any index valid: -1 gives row 0, 99 gives row 22.
    return TimeSpanTable[std::clamp(index, 0, int(TimeSpanTable.size()) - 1)];
}

QStringList YtChannelItems()
{
    return {QStringLiteral("A-Eingang"),     QStringLiteral("B-Eingang"),     QStringLiteral("A und B-Eingang"),
            QStringLiteral("(A-B)-Eingang"), QStringLiteral("(B-A)-Eingang"), QStringLiteral("(A+B)-Eingang"),
            QStringLiteral("(A*B)-Eingang")};
}

bool YtChannelNeedsB(int channel)
{
    // ChAB forms A alone as well; B is only drawn beside it.
    return channel != ChA && channel != ChAB;
}

ChannelScale YtChannelScale(int channel, const ChannelScale& a, const ChannelScale& b)
{
    switch (channel) {
    case ChB: return b;
    case ChAminusB:
    case ChBminusA:
    // The difference and the sum of the inputs share one scale, their sum's.
    case ChAplusB: return ChannelScale::Sum(a, b);
    case ChAtimesB: return ChannelScale::Product(a, b);
    default: return a;
    }
}

double YtChannelValue(int channel, int32_t a, int32_t b, const ChannelScale& channelScale)
{
    // The channel is formed in int64_t, so A * B of two 32-bit counts fits before it becomes a
    // double.
    return channelScale.value(double(FormYtChannel<int64_t>(channel, a, b, PlainArithmetic())));
}

bool YtDrawsRed(int channel)
{
    return channel != ChB;
}

bool YtDrawsHighlight(int channel)
{
    return channel == ChB || channel == ChAB;
}

AxisRange YtChannelAxis(int channel, const ChannelScale& a)
{
    // These ranges use input A's top only. With a top of 5 they are -5..5 for the differences,
    // 0..10 for A+B and 0..25 for A*B.
    const double u = a.top();
    switch (channel) {
    case ChAminusB:
    case ChBminusA: return {-u, u};
    case ChAplusB: return {0, 2 * u};
    case ChAtimesB: return {0, u * u};
    default: return {0, u};
    }
}

QStringList XyQuantityItems()
{
    return {QStringLiteral("A-Eingang"), QStringLiteral("B-Eingang"), QStringLiteral("(A-B)-Eingang"),
            QStringLiteral("(B-A)-Eingang"), QStringLiteral("(A+B)-Eingang")};
}

// The quantity indices follow XyQuantityItems: 0 is A, 1 is B, 2 is A-B, 3 is B-A and 4 is A+B.
int32_t XyQuantityRaw(int quantity, int32_t a, int32_t b)
{
    switch (quantity) {
    case 1: return b;
    case 2: return a - b;
    case 3: return b - a;
    case 4: return a + b;
    default: return a;
    }
}

AxisRange XyQuantityAxis(int quantity, const ChannelScale& a)
{
    const double u = a.top();
    switch (quantity) {
    case 2:
    case 3: return {-u, u};
    case 4: return {0, 2 * u};
    default: return {0, u};
    }
}

ChannelScale XyQuantityScale(int quantity, const ChannelScale& a, const ChannelScale& b)
{
    switch (quantity) {
    case 1: return b;
    case 2:
    case 3:
    case 4: return ChannelScale::Sum(a, b);
    default: return a;
    }
}

QStringList XyRateItems()
{
    return {QStringLiteral("Sehr Schnell"), QStringLiteral("Schnell"), QStringLiteral("Mittel"),
            QStringLiteral("Langsam"), QStringLiteral("Sehr Langsam")};
}

int XyRateInterval(int index)
{
    static const int intervals[] = {10, 100, 1000, 5000, 60000};
    // Any index outside 0..4 gives 100 ms, the same as "Schnell".
    return index >= 0 && index < 5 ? intervals[index] : 100;
}

QString RateText(const std::vector<int32_t>& timesMs)
{
    const size_t n = timesMs.size();
    if (n == 0)
        return {};
    if (n == 1)
        return QStringLiteral("1 Messwert");
    int64_t largest = 0;
    // Each gap is taken in int64_t. Times 0, 20 and 1040 give gaps of 20 and 1020, so the largest
    // gap is 1020.
    for (size_t i = 1; i < n; ++i)
        largest = std::max<int64_t>(largest, int64_t(timesMs[i]) - timesMs[i - 1]);
    // The mean is the first-to-last time over n - 1 intervals, rounded. The times 0, 20 and 1040
    // give 1040 / 2 = 520 ms.
    const long mean = std::lround(double(int64_t(timesMs.back()) - timesMs.front()) / double(n - 1));
    return QStringLiteral("%1 Messwerte, mittlerer Abstand %2 ms, größte Lücke %3 ms").arg(n).arg(mean).arg(largest);
}

QString XyRateText(int points, int32_t durationMs)
{
    if (points <= 0)
        return {};
    if (points == 1)
        return QStringLiteral("1 Messpunkt");
    // The duration gets one decimal with a decimal comma, as in the export: 12400 ms becomes
    // "12,4".
    const QString seconds = QString::number(durationMs / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("%1 Messpunkte in %2 s").arg(points).arg(seconds);
}
