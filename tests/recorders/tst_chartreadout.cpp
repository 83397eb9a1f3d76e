/*
 * Table-driven checks of the chart readout functions. They cover the nearest sample by time, the
 * nearest X-Y point by screen distance, texts for one marker and for the difference between two
 * markers on the Y-t, X-Y and bit recorders, readouts of opened runs and raw samples holding
 * extreme values, and the choice of a zoomed axis. Each _data function fills rows that its test
 * function of the same name fetches and checks against one call.
 */
#include <QtTest>
#include "chartreadout.h"
#include "recordertables.h"
#include "voltsdivisor.h"

using YTSample = YtRecorder::YTSample;
using XYPoint = XyRecorder::XYPoint;
using DDSample = BitRecorder::DDSample;

// A voltage scale of `countsPerVolt`.
ChannelScale Volts(double countsPerVolt)
{
    // Lets rows state a plain counts-per-volt figure, such as 51, in place of a full scale.
    return ChannelScale::Volts(countsPerVolt);
}

// Needed so these sample structs can be QTest columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(YTSample)
Q_DECLARE_METATYPE(XYPoint)
Q_DECLARE_METATYPE(DDSample)

class TstChartReadout : public QObject {
    Q_OBJECT
private slots:
    void nearestByTime_data();
    void nearestByTime();
    void nearestXyPoint_data();
    void nearestXyPoint();
    void ytReadout_data();
    void ytReadout();
    void ytDifference_data();
    void ytDifference();
    void xyTexts();
    void hostileRunValues_data();
    void hostileRunValues();
    void hostileSamples_data();
    void hostileSamples();
    void bitReadout_data();
    void bitReadout();
    void bitDifference_data();
    void bitDifference();
    void zoomAxis_data();
    void zoomAxis();
};

// Samples at 0, 20, 40 and 100 ms; only `count` of them are counted.
void TstChartReadout::nearestByTime_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("ms");
    QTest::addColumn<int>("index");
    QTest::newRow("before the first") << 4 << -50.0 << 0;
    QTest::newRow("on the first") << 4 << 0.0 << 0;
    QTest::newRow("between, nearer the earlier") << 4 << 29.0 << 1;
    QTest::newRow("between, nearer the later") << 4 << 31.0 << 2;
    // At 30 ms the samples at 20 and 40 are equally far away; the tie goes to the earlier one.
    QTest::newRow("half way: the earlier") << 4 << 30.0 << 1;
    // 71 ms lies 31 ms from the sample at 40 and 29 ms from the one at 100, so index 3.
    QTest::newRow("in a gap, nearer the later") << 4 << 71.0 << 3;
    QTest::newRow("on the last") << 4 << 100.0 << 3;
    QTest::newRow("after the last") << 4 << 9000.0 << 3;
    // With count 3 the sample at 100 is never looked at, so the nearest one left is at 40.
    QTest::newRow("the uncounted sample is not offered") << 3 << 100.0 << 2;
    QTest::newRow("one sample") << 1 << 55.0 << 0;
    QTest::newRow("empty store") << 0 << 10.0 << -1;
}

void TstChartReadout::nearestByTime()
{
    QFETCH(int, count);
    QFETCH(double, ms);
    QFETCH(int, index);
    // Fields are A, B and time. The fifth sample lies beyond every count used, so its time of 0
    // must never be chosen.
    const std::vector<YTSample> samples = {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 0, 100}, {0, 0, 0}};
    QCOMPARE(NearestByTime(samples, count, ms), index);
    // The bit recorder's samples are searched alike.
    const std::vector<DDSample> bits = {{1, 0}, {2, 20}, {3, 40}, {4, 100}};
    // Only four bit samples exist, so the count is capped at 4.
    QCOMPARE(NearestByTime(bits, std::min(count, 4), ms), index);
}

// Points in raw counts (5-V mode: 51 counts per volt); the search measures in screen pixels.
void TstChartReadout::nearestXyPoint_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("pxPerVoltX");
    QTest::addColumn<double>("pxPerVoltY");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    // 0: (1 V, 1 V), 1: (2 V, 1 V), 2: (1 V, 1.4 V), 3: (1 V, 1 V) again, 4: (4 V, 4 V)
    QTest::newRow("on a point") << 2.0 << 1.0 << 40.0 << 40.0 << 5 << 1;
    // Point 2 is 71 / 51 ≈ 1,39 V high. At 40 px per volt it lies about (4; 3,6) px away against
    // (4; 12) px for point 0, so it is nearest.
    QTest::newRow("nearest of three") << 1.1 << 1.3 << 40.0 << 40.0 << 5 << 2;
    // Points 0 and 3 lie on the same place; the tie goes to the lower index.
    QTest::newRow("same place twice: the earlier") << 1.0 << 0.9 << 40.0 << 40.0 << 5 << 0;
    QTest::newRow("far off the trace") << 9.0 << 9.0 << 40.0 << 40.0 << 5 << 4;
    // Without point 4, (9; 9) is about (280; 320) px from point 1 and (320; 304) px from point 2,
    // so point 1 wins.
    QTest::newRow("uncounted points left out") << 9.0 << 9.0 << 40.0 << 40.0 << 4 << 1;
    // Nearest in volts is point 1; where a volt up takes many more pixels than a volt across,
    // point 2 lies nearer on the screen.
    QTest::newRow("volts alike on both axes") << 1.6 << 1.3 << 40.0 << 40.0 << 5 << 1;
    // At 10 px per volt across and 100 up, point 1 is (4; 30) px away and point 2 (6; 9,2) px
    // away, so point 2 is nearer.
    QTest::newRow("tall chart: pixels, not volts") << 1.6 << 1.3 << 10.0 << 100.0 << 5 << 2;
    // At 100 across and 10 up, point 1 is (40; 3) px away and point 2 (60; 0,9) px, so point 1.
    QTest::newRow("wide chart") << 1.6 << 1.3 << 100.0 << 10.0 << 5 << 1;
    QTest::newRow("no points") << 1.0 << 1.0 << 40.0 << 40.0 << 0 << -1;
}

void TstChartReadout::nearestXyPoint()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, pxPerVoltX);
    QFETCH(double, pxPerVoltY);
    QFETCH(int, count);
    QFETCH(int, index);
    const std::vector<XYPoint> points = {{51, 51}, {102, 51}, {51, 71}, {51, 51}, {204, 204}};
    QCOMPARE(NearestXyPoint(points, count, x, y, Volts(51.0), Volts(51.0), pxPerVoltX, pxPerVoltY), index);
}

void TstChartReadout::ytReadout_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<QString>("text");
    // A 120, B 64 at 4.2 s.
    QTest::newRow("A-Eingang") << 0 << kVoltsDivisor5V << "t = 4,20 s  A = 2,35 V";
    QTest::newRow("B-Eingang") << 1 << kVoltsDivisor5V << "t = 4,20 s  B = 1,25 V";
    QTest::newRow("A und B-Eingang") << 2 << kVoltsDivisor5V << "t = 4,20 s  A = 2,35 V  B = 1,25 V";
    QTest::newRow("(A-B)-Eingang") << 3 << kVoltsDivisor5V << "t = 4,20 s  A-B = 1,10 V";
    QTest::newRow("(B-A)-Eingang") << 4 << kVoltsDivisor5V << "t = 4,20 s  B-A = -1,10 V";
    // Sum and product of the cells 2,35 and 1,25, not of the raw values (3,61 and 2,95).
    QTest::newRow("(A+B)-Eingang") << 5 << kVoltsDivisor5V << "t = 4,20 s  A+B = 3,60 V";
    QTest::newRow("(A*B)-Eingang") << 6 << kVoltsDivisor5V << "t = 4,20 s  A*B = 2,94 V²";
    // On the 3,3-V scale the same 120 and 64 counts read as 1,55 V and 0,83 V.
    QTest::newRow("3.3-V mode") << 2 << kVoltsDivisor3V3 << "t = 4,20 s  A = 1,55 V  B = 0,83 V";
}

void TstChartReadout::ytReadout()
{
    QFETCH(int, channel);
    QFETCH(double, divisor);
    QFETCH(QString, text);
    // Time is the third field, in milliseconds: 4200 becomes 4,20 s.
    QCOMPARE(YtReadoutText(YTSample{120, 64, 4200}, channel, Volts(divisor), Volts(divisor)), text);
}

void TstChartReadout::ytDifference_data()
{
    QTest::addColumn<YTSample>("first");
    QTest::addColumn<YTSample>("second");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("text");
    const YTSample m1{120, 64, 4200}, m2{181, 64, 4700};
    // A goes from 120 to 181 counts, that is 2,35 V to 3,55 V, so ΔU = 1,20 V. f is 1 / Δt = 1 /
    // 0,5 s.
    QTest::newRow("A: a step over half a second") << m1 << m2 << 0 << "Δt = 0,50 s  ΔU = 1,20 V  f = 2,00 Hz";
    // f stays positive when Δt is negative.
    QTest::newRow("markers the other way round") << m2 << m1 << 0 << "Δt = -0,50 s  ΔU = -1,20 V  f = 2,00 Hz";
    QTest::newRow("B unchanged") << m1 << m2 << 1 << "Δt = 0,50 s  ΔU = 0,00 V  f = 2,00 Hz";
    QTest::newRow("both curves") << m1 << m2 << 2 << "Δt = 0,50 s  ΔA = 1,20 V  ΔB = 0,00 V  f = 2,00 Hz";
    // Cell products are 2,35 · 1,25 = 2,94 and 3,55 · 1,25 = 4,44, a difference of 1,50 V².
    QTest::newRow("product in V²") << m1 << m2 << 6 << "Δt = 0,50 s  Δ(A*B) = 1,50 V²  f = 2,00 Hz";
    // Δt = 0,3 s gives 1 / 0,3 = 3,333…, shown with two places.
    QTest::newRow("f rounded as the export") << m1 << YTSample{120, 64, 4500} << 0
                                            << "Δt = 0,30 s  ΔU = 0,00 V  f = 3,33 Hz";
    // Without a time difference no frequency is printed.
    QTest::newRow("same sample: no f") << m1 << m1 << 0 << "Δt = 0,00 s  ΔU = 0,00 V";
    // Readouts 2,24 V and 2,25 V, one count apart: their difference is 0,01 V (the raw values'
    // would round to 0,02 V).
    QTest::newRow("difference of the cells") << YTSample{114, 64, 4200} << YTSample{115, 64, 4220} << 0
                                             << "Δt = 0,02 s  ΔU = 0,01 V  f = 50,00 Hz";
}

void TstChartReadout::ytDifference()
{
    QFETCH(YTSample, first);
    QFETCH(YTSample, second);
    QFETCH(int, channel);
    QFETCH(QString, text);
    QCOMPARE(YtDifferenceText(first, second, channel, Volts(kVoltsDivisor5V), Volts(kVoltsDivisor5V)), text);
}

// Runs opened from a file can hold values no recorder measures: the readout never overflows
// (the sanitized build reports any signed overflow) and shows "–" where no cell can hold a value.
void TstChartReadout::hostileRunValues_data()
{
    QTest::addColumn<bool>("bits");
    QTest::addColumn<QVector<double>>("t");
    QTest::addColumn<QVector<double>>("a");
    QTest::addColumn<QVector<double>>("b");  // empty: the run has no B
    QTest::addColumn<QString>("readout");    // of the second sample
    QTest::addColumn<QString>("difference");
    using V = QVector<double>;
    QTest::newRow("A = ±9e16 V") << false << V{0, 0.5} << V{9e16, -9e16} << V{0, 0}
                                 << "R: t = 0,50 s  A = – V  B = 0,00 V"
                                 << "R: Δt = 0,50 s  ΔA = – V  ΔB = 0,00 V  f = 2,00 Hz";
    // ±9,9e12 still fits a cell, and so does the difference of 1,98e13. f = 1 / 1,98e13 rounds to
    // 0,00.
    QTest::newRow("largest cells, opposite signs") << false << V{-9.9e12, 9.9e12} << V{9.9e12, -9.9e12} << V{}
                                                   << "R: t = 9900000000000,00 s  A = -9900000000000,00 V"
                                                   << "R: Δt = 19800000000000,00 s  ΔA = -19800000000000,00 V  f = 0,00 Hz";
    // A time of 1e300 s cannot be shown, so Δt reads "–" as well and no frequency follows.
    QTest::newRow("time of 1e300 s") << false << V{0, 1e300} << V{1, 2} << V{}
                                     << "R: t = – s  A = 2,00 V" << "R: Δt = – s  ΔA = 1,00 V";
    // NaN in A and -∞ in B both read "–"; the differences built from them read "–" too.
    QTest::newRow("not a number") << false << V{0, 0.25} << V{1, NAN} << V{-INFINITY, 0}
                                  << "R: t = 0,25 s  A = – V  B = 0,00 V"
                                  << "R: Δt = 0,25 s  ΔA = – V  ΔB = – V  f = 4,00 Hz";
    // Values near zero round to 0,00. Δt rounds to 0,00 as well, and no frequency is printed, as
    // in the same-sample row.
    QTest::newRow("tiny values") << false << V{0, 1e-300} << V{4.9e-324, -1e-300} << V{}
                                 << "R: t = 0,00 s  A = 0,00 V" << "R: Δt = 0,00 s  ΔA = 0,00 V";
    // Bit runs hold 0 to 255; -7 and 1e300 are outside that, so the inputs and the changed bits
    // read "–".
    QTest::newRow("bits: -7 and 1e300") << true << V{0, 1} << V{-7, 1e300} << V{}
                                        << "R: t = 1,00 s  Eingänge –" << "R: Δt = 1,00 s  geändert: –";
    QTest::newRow("bits: in range") << true << V{0, 1} << V{0, 255} << V{}
                                    << "R: t = 1,00 s  Eingänge 11111111 = 255" << "R: Δt = 1,00 s  geändert: 0, 1, 2, 3, 4, 5, 6, 7";
}

void TstChartReadout::hostileRunValues()
{
    QFETCH(bool, bits);
    QFETCH(QVector<double>, t);
    QFETCH(QVector<double>, a);
    QFETCH(QVector<double>, b);
    QFETCH(QString, readout);
    QFETCH(QString, difference);
    // The store and the run have the same kind. The run has B only if the row gives B values; it
    // is added as an opened run and read through its id.
    KeptRuns runs(bits ? Run::Bits : Run::Yt);
    Run run;
    run.name = QStringLiteral("R");
    run.kind = bits ? Run::Bits : Run::Yt;
    run.hasB = !b.isEmpty();
    run.t = t;
    run.a = a;
    run.b = b;
    runs.addOpened({run});
    const RunReadout source(&runs, runs.runs().first().id, nullptr);
    // The readout is of sample 1 and the difference from sample 0 to sample 1, both prefixed with
    // the run's name.
    QCOMPARE(source.readoutText(1), readout);
    QCOMPARE(source.differenceText(0, 1), difference);
}

// Raw samples at the ends of 32 bits and divisors that make them huge: sums, differences and
// the product of two cells stay in 64 bits, or read "–".
void TstChartReadout::hostileSamples_data()
{
    QTest::addColumn<YTSample>("first");
    QTest::addColumn<YTSample>("second");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<QString>("readout");  // of the second sample
    QTest::addColumn<QString>("difference");
    // Every field, time included, is at the 32-bit limit. Time 2147483647 ms reads 2147483,65 s,
    // and the span to the lowest is 4294967295 ms, about 4294967,30 s.
    const YTSample lowest{INT32_MIN, INT32_MIN, INT32_MIN}, highest{INT32_MAX, INT32_MAX, INT32_MAX};
    // The product of two cells this large cannot be shown and reads "– V²".
    QTest::newRow("product of the largest counts") << lowest << highest << int(ChAtimesB) << 1.0
                                                   << "t = 2147483,65 s  A*B = – V²"
                                                   << "Δt = 4294967,30 s  Δ(A*B) = – V²  f = 0,00 Hz";
    QTest::newRow("difference of the largest counts") << lowest << highest << int(ChAminusB) << 1.0
                                                      << "t = 2147483,65 s  A-B = 0,00 V"
                                                      << "Δt = 4294967,30 s  ΔU = 0,00 V  f = 0,00 Hz";
    // A+B of the highest is 4294967294, of the lowest -4294967296; the difference of 8589934590
    // only fits in 64 bits.
    QTest::newRow("sum of the largest counts") << lowest << highest << int(ChAplusB) << 1.0
                                               << "t = 2147483,65 s  A+B = 4294967294,00 V"
                                               << "Δt = 4294967,30 s  ΔU = 8589934590,00 V  f = 0,00 Hz";
    // Dividing 2 counts by 1e-300 gives 2e300, too large for a cell, so A reads "–" while B at 0
    // stays 0,00.
    QTest::newRow("divisor near 0") << YTSample{1, 0, 0} << YTSample{2, 0, 500} << int(ChAB) << 1e-300
                                    << "t = 0,50 s  A = – V  B = 0,00 V"
                                    << "Δt = 0,50 s  ΔA = – V  ΔB = 0,00 V  f = 2,00 Hz";
    // 255 counts are 5 V on the 5-V scale, and 5 V · 5 V = 25 V².
    QTest::newRow("product in range") << YTSample{0, 0, 0} << YTSample{255, 255, 20} << int(ChAtimesB) << kVoltsDivisor5V
                                      << "t = 0,02 s  A*B = 25,00 V²" << "Δt = 0,02 s  Δ(A*B) = 25,00 V²  f = 50,00 Hz";
}

void TstChartReadout::hostileSamples()
{
    QFETCH(YTSample, first);
    QFETCH(YTSample, second);
    QFETCH(int, channel);
    QFETCH(double, divisor);
    QFETCH(QString, readout);
    QFETCH(QString, difference);
    QCOMPARE(YtReadoutText(second, channel, Volts(divisor), Volts(divisor)), readout);
    QCOMPARE(YtDifferenceText(first, second, channel, Volts(divisor), Volts(divisor)), difference);
}

void TstChartReadout::xyTexts()
{
    // 56 counts are 1,10 V and -64 counts -1,25 V; negative counts are read as given.
    QCOMPARE(XyReadoutText(XYPoint{56, 64}, Volts(kVoltsDivisor5V), Volts(kVoltsDivisor5V)), QString("x = 1,10 V  y = 1,25 V"));
    QCOMPARE(XyReadoutText(XYPoint{-64, 0}, Volts(kVoltsDivisor5V), Volts(kVoltsDivisor5V)), QString("x = -1,25 V  y = 0,00 V"));
    // Δx is 25 counts (0,49 V) and Δy 61 counts (1,20 V).
    QCOMPARE(XyDifferenceText(XYPoint{56, 64}, XYPoint{81, 125}, Volts(kVoltsDivisor5V), Volts(kVoltsDivisor5V)), QString("Δx = 0,49 V  Δy = 1,20 V"));
    // From 81 to -64 counts is -145 counts, -2,84 V.
    QCOMPARE(XyDifferenceText(XYPoint{81, 125}, XYPoint{-64, 125}, Volts(kVoltsDivisor5V), Volts(kVoltsDivisor5V)), QString("Δx = -2,84 V  Δy = 0,00 V"));
}

void TstChartReadout::bitReadout_data()
{
    QTest::addColumn<DDSample>("sample");
    QTest::addColumn<QString>("text");
    // 165 is written with input 7 leftmost: 10100101.
    QTest::newRow("mixed") << DDSample{165, 420} << "t = 0,42 s  Eingänge 10100101 = 165";
    QTest::newRow("all low") << DDSample{0, 0} << "t = 0,00 s  Eingänge 00000000 = 0";
    QTest::newRow("all high") << DDSample{255, 20} << "t = 0,02 s  Eingänge 11111111 = 255";
    // 86399980 ms reads 86399,98 s.
    QTest::newRow("input 0 only") << DDSample{1, 86399980} << "t = 86399,98 s  Eingänge 00000001 = 1";
}

void TstChartReadout::bitReadout()
{
    QFETCH(DDSample, sample);
    QFETCH(QString, text);
    QCOMPARE(BitReadoutText(sample), text);
}

void TstChartReadout::bitDifference_data()
{
    QTest::addColumn<DDSample>("first");
    QTest::addColumn<DDSample>("second");
    QTest::addColumn<QString>("text");
    // The two patterns differ only in bit 3.
    QTest::newRow("input 3 rises") << DDSample{0b10100101, 420} << DDSample{0b10101101, 920} << "Δt = 0,50 s  geändert: 3";
    QTest::newRow("inputs 0 and 7") << DDSample{0b00000101, 0} << DDSample{0b10000100, 40} << "Δt = 0,04 s  geändert: 0, 7";
    // The second marker may lie before the first; Δt is then negative.
    QTest::newRow("nothing changed") << DDSample{77, 100} << DDSample{77, 60} << "Δt = -0,04 s  keine Änderung";
}

void TstChartReadout::bitDifference()
{
    QFETCH(DDSample, first);
    QFETCH(DDSample, second);
    QFETCH(QString, text);
    QCOMPARE(BitDifferenceText(first, second), text);
}

void TstChartReadout::zoomAxis_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("smallest");
    QTest::addColumn<int>("maxSteps");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // The result covers the dragged range, its ends rounded outward to whole steps. Here it is
    // 2,13 to 2,47 V, giving steps of 0,05 and bounds 2,1 and 2,5, shown with two places.
    QTest::newRow("a step in volts") << 2.13 << 2.47 << 0.005 << 10 << 2.1 << 2.5 << 0.05 << 2;
    QTest::newRow("dragged right to left") << 2.47 << 2.13 << 0.005 << 10 << 2.1 << 2.5 << 0.05 << 2;
    QTest::newRow("bounds already whole steps") << 0.0 << 5.0 << 0.005 << 10 << 0.0 << 5.0 << 0.5 << 1;
    QTest::newRow("seconds") << 3.2 << 7.9 << 0.01 << 10 << 3.0 << 8.0 << 0.5 << 1;
    QTest::newRow("tens of seconds") << 12.0 << 97.0 << 0.01 << 10 << 10.0 << 100.0 << 10.0 << 0;
    QTest::newRow("below zero") << -1.3 << -0.2 << 0.01 << 10 << -1.4 << -0.2 << 0.2 << 1;
    // A zero-width range is widened to the smallest width around the value: 1 ± 0,005, with steps
    // of 0,001.
    QTest::newRow("narrower than the smallest") << 1.0 << 1.0 << 0.01 << 10 << 0.995 << 1.005 << 0.001 << 3;
    // Ten milliseconds at the deepest zoom: only five labels fit, so steps of 2 ms.
    QTest::newRow("few labels fit") << 4.2 << 4.2 << 0.01 << 5 << 4.194 << 4.206 << 0.002 << 3;
    // With room for one label, 3,2 to 7,9 s widens to 0 to 10 s with steps of 5.
    QTest::newRow("one label fits") << 3.2 << 7.9 << 0.01 << 1 << 0.0 << 10.0 << 5.0 << 0;
    // No range and no smallest width: a unit around the value, never the logarithm of 0.
    QTest::newRow("no range at all") << 2.0 << 2.0 << 0.0 << 10 << 1.5 << 2.5 << 0.1 << 1;
    // A NaN bound yields the fallback 0 to 1 with steps of 0,1.
    QTest::newRow("not a number") << qQNaN() << 1.0 << 0.01 << 10 << 0.0 << 1.0 << 0.1 << 1;
}

void TstChartReadout::zoomAxis()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, smallest);
    QFETCH(int, maxSteps);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    QFETCH(int, decimals);
    const ZoomAxis z = ZoomAxisFor(a, b, smallest, maxSteps);
    // Bounds and step come from floating arithmetic, so they are checked within a tolerance, and a
    // failure prints the value to 17 digits.
    QVERIFY2(std::fabs(z.min - min) < 1e-9, qPrintable(QString::number(z.min, 'g', 17)));
    QVERIFY2(std::fabs(z.max - max) < 1e-9, qPrintable(QString::number(z.max, 'g', 17)));
    QVERIFY2(std::fabs(z.step - step) < 1e-12, qPrintable(QString::number(z.step, 'g', 17)));
    QCOMPARE(z.decimals, decimals);
}

QTEST_GUILESS_MAIN(TstChartReadout)
#include "tst_chartreadout.moc"
