// The chart TDiagramm: plot rectangle, axis labels and grid, invalid ranges, markers, XOR drawing,
// and which property changes request a repaint.
#include "diagramm.h"
#include "textcheck.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

// Background colour every Chart sets, so the opaque text checks and the "left as it was" pixel
// checks know what lies behind labels and markers.
const QColor White(255, 255, 255);
// Default colour of both grid and texts, as the defaults test shows, so labels and grid lines are
// both matched against this one value.
const QColor GridGrey(0x80, 0x80, 0x80);
const QColor Red(255, 0, 0);
// Default ColorPoint; markers are expected in this colour.
const QColor Green(0, 0x80, 0);
const QColor Blue(0, 0, 255);

// Wraps the raw pixel in a QColor so it compares directly with the constants above.
QColor At(const QImage& img, QPoint p) { return QColor(img.pixel(p)); }

// The chart's pixel mapping, computed here independently of the control.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }
// Base-10 logarithm through natural logs; the mappings below only use ratios of two such values,
// so the base cancels out.
double Lg(double v) { return std::log(v) / std::log(10.0); }
// Maps x to a column: the fraction f of the range, scaled by the plot width and rounded to the
// nearest pixel from the left edge. Example: plot (50,30,220,120), x 5 in 0..10 gives f 0.5, so 50
// + 110 = 160, the value scaleAdoptedOnlyByPaint expects from ToPixelX.
int PixelX(const QRect& plot, double x, double min, double max, bool log)
{
    const double f = log ? Lg(x / min) / Lg(max / min) : (x - min) / (max - min);
    return plot.left() + Round(plot.width() * f);
}
// Rows grow downwards, so y is measured up from the bottom edge top + height. Example: y 50 in
// 0..100 on the default plot gives 30 + 120 - 60 = 90.
int PixelY(const QRect& plot, double y, double min, double max, bool log)
{
    const double f = log ? Lg(y / min) / Lg(max / min) : (y - min) / (max - min);
    return plot.top() + plot.height() - Round(plot.height() * f);
}

// A chart on white with the default grey grid and texts, painted once.
struct Chart {
    // The control under test; tests draw into it and read its backing picture.
    TDiagramm d;
    // A fixed white Color makes the background predictable; the default is the palette's Base
    // colour.
    Chart() { d.setColor(White); }
    // Paints once and returns the picture; drawingFromOnPaintedAndBetweenPaints relies on this
    // image not following later drawing.
    QImage paint() { d.Paint(); return d.picture(); }
    QFont font() const { return d.font(); }
};

// Counts grid-grey pixels in one row, both ends inclusive. Grey label pixels would be counted too,
// so callers pick rows that no label crosses.
int CountGridColumns(const QImage& img, int row, int from, int to)
{
    int n = 0;
    for (int x = from; x <= to; ++x)
        n += At(img, QPoint(x, row)) == GridGrey;
    return n;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows its namesake runs once
// per row.
class TstControlsChart : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void defaultChartPlotAndLabels();
    void labelTexts_data();
    void labelTexts();
    void axisLabels_data();
    void axisLabels();
    void logarithmicXGrid();
    void invalidRangesPaintOnlyBackground_data();
    void invalidRangesPaintOnlyBackground();
    void unboundedRangesStillFinish_data();
    void unboundedRangesStillFinish();
    void scaleAdoptedOnlyByPaint();
    void markerShapes_data();
    void markerShapes();
    void circleIsFilledAndCrossDrawnOverIt();
    void xorTwiceRestores();
    void drawingFromOnPaintedAndBetweenPaints();
    void drawingBetweenPaintsNeverPaints();
    void repaintRequests_data();
    void repaintRequests();
    void negativeMarkerSizeIgnored();
    void shownChartPaintsThroughTheEventLoop();
};

// Default property values, and that neither construction nor setting an unchanged value leaves a
// repaint pending.
void TstControlsChart::defaults()
{
    TDiagramm d;
    QCOMPARE(d.size(), QSize(300, 200));
    QCOMPARE(d.font().family(), QStringLiteral("Arial"));
    QCOMPARE(d.font().pointSize(), 9);
    QCOMPARE(d.Color(), d.palette().color(QPalette::Base));
    QCOMPARE(d.ColorGrid(), GridGrey);
    QCOMPARE(d.ColorText(), GridGrey);
    QCOMPARE(d.ColorLine(), Red);
    QCOMPARE(d.ColorPoint(), Green);
    QCOMPARE(d.Sample(), false);
    QCOMPARE(d.CaptionX(), QStringLiteral("X"));
    QCOMPARE(d.CaptionY(), QStringLiteral("Y"));
    QCOMPARE(d.Caption(), QStringLiteral("Titel"));
    QCOMPARE(d.Xmin(), 0.0);
    QCOMPARE(d.Xmax(), 100.0);
    QCOMPARE(d.Xdiv(), 0.0);
    QCOMPARE(d.Ymin(), 0.0);
    QCOMPARE(d.Ymax(), 100.0);
    QCOMPARE(d.Ydiv(), 0.0);
    QCOMPARE(d.BorderLeft(), 50);
    QCOMPARE(d.BorderRight(), 30);
    QCOMPARE(d.BorderTop(), 30);
    QCOMPARE(d.BorderBottom(), 50);
    QCOMPARE(d.Typ(), TDiagramm::XLinYLin);
    QVERIFY(d.Marker() == TDiagramm::TMarkerOptions{TDiagramm::mtRaute});
    // The set stores one bit per marker kind at 1 << kind, so 2u means mtRaute's bit is 1 << 1.
    QCOMPARE(d.Marker().bits(), 2u);
    QCOMPARE(d.MarkerGroesse(), 3);
    QVERIFY(!d.testAttribute(Qt::WA_NativeWindow));
    QVERIFY(!d.repaintPending());   // creation sets the defaults without a request
    // 100 is already the default, so this setter has nothing to change.
    d.setXmax(100);
    QVERIFY(!d.repaintPending());
    // Before any paint the scale is 0..5 on both axes with steps still 0.
    const TDiagramm::Scale s = d.currentScale();
    // The scale only follows the properties when a paint runs, so before any paint it still
    // differs from the 0..100 ranges.
    QCOMPARE(s.xmin, 0.0);
    QCOMPARE(s.xmax, 5.0);
    QCOMPARE(s.xstep, 0.0);
    QCOMPARE(s.ymax, 5.0);
}

void TstControlsChart::defaultChartPlotAndLabels()
{
    Chart c;
    const QImage img = c.paint();
    // The default borders on a 300 x 200 control: left 50, top 30, width 300 - 50 - 30 = 220,
    // height 200 - 30 - 50 = 120.
    QCOMPARE(c.d.plotRect(), QRect(50, 30, 220, 120));
    const QFontMetrics fm(c.font(), &img);
    // Half the width of a W is the gap between a y label's right end and the y axis.
    const int wW = fm.horizontalAdvance(QStringLiteral("W"));

    QVector<PlacedText> texts;
    // Eleven x labels for 0..100 in steps of 10: each 22 pixels apart (220 / 10), three wide,
    // centred on its column less 3, and 4 pixels below the x axis at row 150.
    for (int k = 0; k <= 10; ++k) {
        const QString s = QString::number(10 * k).rightJustified(3);
        texts.append({{50 + 22 * k - fm.horizontalAdvance(s) / 2 - 3, 154}, s});
    }
    // The x caption ends 4 pixels past the plot's right edge (270) and sits one font height plus 4
    // below the axis.
    texts.append({{270 - fm.horizontalAdvance("X") + 4, 150 + fm.height() + 4}, "X"});
    // Eleven y labels, four wide, right-aligned half a W left of the axis and centred on rows 150
    // - 12k (120 / 10).
    for (int k = 0; k <= 10; ++k) {
        const QString s = QString::number(10 * k).rightJustified(4);
        texts.append({{50 - fm.horizontalAdvance(s) - wW / 2, 150 - 12 * k - fm.height() / 2}, s});
    }
    // The y caption stands left of the axis like the labels, at row 4 above the plot.
    texts.append({{50 - fm.horizontalAdvance("Y") - wW / 2 + 4, 4}, "Y"});
    // Entry 11 is the X caption, so the y labels occupy entries 12 to 22; these checks confirm the
    // list is built as intended.
    QCOMPARE(texts.first().text, QStringLiteral("  0"));
    QCOMPARE(texts[10].text, QStringLiteral("100"));
    QCOMPARE(texts[12].text, QStringLiteral("   0"));
    QCOMPARE(texts[22].text, QStringLiteral(" 100"));
    QVERIFY(TextsStandAt(img, c.font(), GridGrey, White, texts));
    // Without this the redraw check could pass even for texts that draw nothing visible.
    QVERIFY(ShiftedTextsChangePicture(img, c.font(), GridGrey, White, texts));

    // Grid: eleven vertical lines (the first on the y axis), eleven horizontal ones (the first on
    // the x axis), all within the plot rectangle.
    QCOMPARE(CountGridColumns(img, 35, 0, 299), 11);
    // Both ends of each vertical line lie on the plot's top and bottom rows, and both ends of each
    // horizontal one on its left and right columns.
    for (int k = 0; k <= 10; ++k) {
        QCOMPARE(At(img, QPoint(50 + 22 * k, 30)), GridGrey);
        QCOMPARE(At(img, QPoint(50 + 22 * k, 150)), GridGrey);
        // Column 60 lies between the vertical lines at 50 and 72, so only horizontal lines can
        // make it grey.
        QCOMPARE(At(img, QPoint(60, 150 - 12 * k)), GridGrey);
        QCOMPARE(At(img, QPoint(270, 150 - 12 * k)), GridGrey);
    }
    // One pixel above the top edge and one right of the right edge stay white: the grid does not
    // run past the plot.
    QCOMPARE(At(img, QPoint(50, 29)), White);
    QCOMPARE(At(img, QPoint(271, 100)), White);
}

// Each row gives a value, a minimum width the text is right-justified to, a number of decimals and
// the expected text.
void TstControlsChart::labelTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole number, 3 wide") << 0.0 << 3 << 0 << "  0";
    QTest::newRow("100 fills 3") << 100.0 << 3 << 0 << "100";
    // A text longer than the width is kept whole, not cut.
    QTest::newRow("wider than the width") << 1234.5 << 3 << 1 << "1234.5";
    QTest::newRow("one decimal") << 0.30000000000000004 << 3 << 1 << "0.3";
    QTest::newRow("negative, 4 wide") << -5.0 << 4 << 0 << "  -5";
    QTest::newRow("two decimals") << 0.05 << 4 << 2 << "0.05";
    // With negative decimals the value is written as a plain number without fixed decimals.
    QTest::newRow("negative decimals read as plain number") << 0.012 << 3 << -1 << "0.012";
    // A tiny negative rounding residue prints without a minus sign; the last row shows the sign
    // stays when the rounded value is not zero.
    QTest::newRow("a hair below zero reads 0.0") << -1.1102230246251565e-16 << 4 << 1 << " 0.0";
    QTest::newRow("a hair below zero, no decimals") << -1e-17 << 3 << 0 << "  0";
    QTest::newRow("small negative keeps its sign") << -0.06 << 4 << 1 << "-0.1";
}

void TstControlsChart::labelTexts()
{
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // Keeps the current default locale so it can be restored after the check.
    const QLocale saved;
    // German writes a decimal comma, so the expected points show FormatLabel does not follow the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::German));   // the point stays a point
    QCOMPARE(TDiagramm::FormatLabel(value, width, decimals), text);
    QLocale::setDefault(saved);
}

void TstControlsChart::axisLabels_data()
{
    QTest::addColumn<int>("typ");
    // Six range values packed into one column, read back by index in axisLabels.
    QTest::addColumn<QVector<double>>("range");   // xmin, xmax, xdiv, ymin, ymax, ydiv
    QTest::addColumn<QVector<double>>("xValues");
    QTest::addColumn<QStringList>("xLabels");
    QTest::addColumn<QVector<double>>("yValues");
    QTest::addColumn<QStringList>("yLabels");

    // The labels of an untouched 0..100 axis, reused by rows that only change the other axis.
    const QVector<double> tens = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const QStringList y100 = {"   0", "  10", "  20", "  30", "  40", "  50", "  60", "  70", "  80", "  90", " 100"};
    // Xdiv 0 makes the step a tenth of the span; the last label, 10, must still appear.
    QTest::newRow("x 0..10: step 1, eleven labels including 10")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 10, 0, 0, 100, 0}
        << QVector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
        << QStringList{"  0", "  1", "  2", "  3", "  4", "  5", "  6", "  7", "  8", "  9", " 10"}
        << tens << y100;
    QTest::newRow("x 0..1: step 0.1, one decimal")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 1, 0, 0, 100, 0}
        << QVector<double>{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}
        << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}
        << tens << y100;
    // y labels are four wide where x labels are three, so "-5" gets two leading blanks.
    QTest::newRow("y -5..5: step 1, negative labels")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 100, 0, -5, 5, 0}
        << tens << QStringList{"  0", " 10", " 20", " 30", " 40", " 50", " 60", " 70", " 80", " 90", "100"}
        << QVector<double>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}
        << QStringList{"  -5", "  -4", "  -3", "  -2", "  -1", "   0", "   1", "   2", "   3", "   4", "   5"};
    QTest::newRow("y -1..1: step 0.2, the zero line reads 0.0")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 100, 0, -1, 1, 0}
        << tens << QStringList{"  0", " 10", " 20", " 30", " 40", " 50", " 60", " 70", " 80", " 90", "100"}
        << QVector<double>{-1, -0.8, -0.6, -0.4, -0.2, 0, 0.2, 0.4, 0.6, 0.8, 1}
        << QStringList{"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", " 0.0", " 0.2", " 0.4", " 0.6", " 0.8", " 1.0"};
    // Rows with an explicit step expect as many decimals as their names state; 2.5 from 0 gives
    // one.
    QTest::newRow("x 0..10 by 2.5: decimals from the minimum")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 10, 2.5, 0, 100, 0}
        << QVector<double>{0, 2.5, 5, 7.5, 10}
        << QStringList{"0.0", "2.5", "5.0", "7.5", "10.0"}
        << tens << y100;
    QTest::newRow("y 20..30 by 2.5: two decimals from a minimum of 20")
        << int(TDiagramm::XLinYLin) << QVector<double>{0, 100, 0, 20, 30, 2.5}
        << tens << QStringList{"  0", " 10", " 20", " 30", " 40", " 50", " 60", " 70", " 80", " 90", "100"}
        << QVector<double>{20, 22.5, 25, 27.5, 30}
        << QStringList{"20.00", "22.50", "25.00", "27.50", "30.00"};
    // A log axis labels each decade from the minimum, then the maximum as an end label at the far
    // edge.
    QTest::newRow("log x 1..500: decades and the end label")
        << int(TDiagramm::XLogYLin) << QVector<double>{1, 500, 0, 0, 100, 0}
        << QVector<double>{1, 10, 100, 500}
        << QStringList{"  1", " 10", "100", "500"}
        << tens << y100;
    // When the maximum is itself a decade, 10 appears twice: once as a decade label at its column
    // and once as the end label.
    QTest::newRow("log x 0.1..10: one decimal below 1")
        << int(TDiagramm::XLogYLin) << QVector<double>{0.1, 10, 0, 0, 100, 0}
        << QVector<double>{0.1, 1, 10, 10}
        << QStringList{"0.1", "1.0", "10.0", "10.0"}
        << tens << y100;
    QTest::newRow("log y 1..1000: decades below the maximum and the end label")
        << int(TDiagramm::XLinYLog) << QVector<double>{0, 100, 0, 1, 1000, 0}
        << tens << QStringList{"  0", " 10", " 20", " 30", " 40", " 50", " 60", " 70", " 80", " 90", "100"}
        << QVector<double>{1, 10, 100, 1000}
        << QStringList{"   1", "  10", " 100", "1000"};
}

// Computes each label's expected position from the independent pixel mapping above and checks that
// redrawing all labels there leaves the painted picture unchanged.
void TstControlsChart::axisLabels()
{
    QFETCH(int, typ);
    QFETCH(QVector<double>, range);
    QFETCH(QVector<double>, xValues);
    QFETCH(QStringList, xLabels);
    QFETCH(QVector<double>, yValues);
    QFETCH(QStringList, yLabels);

    Chart c;
    // The enum travels through the data table as int and is cast back here.
    c.d.setTyp(TDiagramm::TDiaType(typ));
    c.d.setXmin(range[0]);
    c.d.setXmax(range[1]);
    c.d.setXdiv(range[2]);
    c.d.setYmin(range[3]);
    c.d.setYmax(range[4]);
    c.d.setYdiv(range[5]);
    const QImage img = c.paint();
    const QRect plot = c.d.plotRect();
    const QFontMetrics fm(c.font(), &img);
    // The x axis row, 150 on the default plot.
    const int bottom = plot.top() + plot.height();
    const bool xLog = typ == TDiagramm::XLogYLin || typ == TDiagramm::XLogYLog;
    const bool yLog = typ == TDiagramm::XLinYLog || typ == TDiagramm::XLogYLog;

    QVector<PlacedText> texts;
    for (int i = 0; i < xValues.size(); ++i) {
        // Column of the label's value; linear labels centre on it, log decade labels start at it.
        const int px = PixelX(plot, xValues[i], range[0], range[1], xLog);
        const QString& s = xLabels[i];
        if (!xLog)
            texts.append({{px - fm.horizontalAdvance(s) / 2 - 3, bottom + 4}, s});
        else if (i + 1 < xValues.size())
            texts.append({{px, bottom + fm.height() / 2}, s});
        else   // the end label at the right edge
            texts.append({{plot.left() + plot.width(), bottom + 8}, s});
    }
    const int wW = fm.horizontalAdvance(QStringLiteral("W"));
    for (int i = 0; i < yValues.size(); ++i) {
        // Row of the label's value; linear labels centre on it vertically, log labels stand 4
        // pixels below it.
        const int py = PixelY(plot, yValues[i], range[3], range[4], yLog);
        const QString& s = yLabels[i];
        if (!yLog)
            texts.append({{plot.left() - fm.horizontalAdvance(s) - wW / 2, py - fm.height() / 2}, s});
        else if (i + 1 < yValues.size())
            texts.append({{plot.left() - 4, py + 4}, s});
        else
            texts.append({{plot.left() - 4, plot.top() + 4}, s});
    }
    // Draws every expected label again in the text colour over a white box.
    QImage redrawn = RedrawTexts(img, c.font(), GridGrey, White, texts);
    if (yLog) {
        // The logarithmic y labels reach into the plot; the y axis, drawn after them, crosses them.
        QPainter p(&redrawn);
        // The axis is redrawn in grid grey over the copy so that only misplaced texts can make it
        // differ.
        p.setPen(GridGrey);
        p.drawLine(plot.left(), plot.top(), plot.left(), bottom);
    }
    QCOMPARE(redrawn, img);
    // Shows the comparison above would notice labels off by one pixel.
    QVERIFY(ShiftedTextsChangePicture(img, c.font(), GridGrey, White, texts));

    // Each linear x label has its vertical grid line, and there are no more lines than labels.
    if (!xLog) {
        const int row = bottom - 1;   // above the x axis, below the labels of a log y axis
        // Example: 0..10 with step 1 expects eleven grey columns, 0..10 by 2.5 expects five.
        QCOMPARE(CountGridColumns(img, row, plot.left(), plot.left() + plot.width()), xValues.size());
    }
}

// The log grid draws lines at 2 to 10 times each decade up to the maximum, none past it.
void TstControlsChart::logarithmicXGrid()
{
    Chart c;
    c.d.setTyp(TDiagramm::XLogYLin);
    c.d.setXmin(1);
    c.d.setXmax(500);
    const QImage img = c.paint();
    const QRect plot = c.d.plotRect();
    // Grid at 2..10, 20..100 and 200..500, plus the y axis at 1: no line at 600 or beyond.
    QVector<double> lines;
    // Nine multiples each for 1 and 10 (2..10, 20..100) and four for 100 (200..500): 22 lines; 505
    // keeps 500 despite rounding.
    for (double decade : {1.0, 10.0, 100.0})
        for (int m = 2; m <= 10; ++m)
            if (m * decade <= 505)
                lines.append(m * decade);
    QCOMPARE(lines.size(), 22);
    const int row = plot.top() + 5;   // between two horizontal grid lines
    for (double v : lines)
        QCOMPARE(At(img, QPoint(PixelX(plot, v, 1, 500, true), row)), GridGrey);
    QCOMPARE(At(img, QPoint(plot.left(), row)), GridGrey);
    // The whole row holds the 22 lines plus the y axis, so no line stands beyond 500 or left of
    // the plot.
    QCOMPARE(CountGridColumns(img, row, 0, img.width() - 1), 23);
    // The maximum maps to f = 1, the right edge.
    QCOMPARE(PixelX(plot, 500, 1, 500, true), plot.left() + plot.width());
}

// Ranges the chart refuses: an empty or reversed span, or a log axis that does not start above
// zero.
void TstControlsChart::invalidRangesPaintOnlyBackground_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<double>("xmin");
    QTest::addColumn<double>("xmax");
    QTest::addColumn<double>("ymin");
    QTest::addColumn<double>("ymax");
    QTest::newRow("Xmax equal to Xmin") << int(TDiagramm::XLinYLin) << 5.0 << 5.0 << 0.0 << 100.0;
    QTest::newRow("Ymax below Ymin") << int(TDiagramm::XLinYLin) << 0.0 << 100.0 << 10.0 << 1.0;
    QTest::newRow("log x from 0") << int(TDiagramm::XLogYLin) << 0.0 << 100.0 << 0.0 << 100.0;
    QTest::newRow("log y from -1") << int(TDiagramm::XLinYLog) << 0.0 << 100.0 << -1.0 << 100.0;
}

// After one valid paint, a paint with a refused range must fill only the background, still fire
// OnPainted once with the chart as sender, and keep the last valid scale.
void TstControlsChart::invalidRangesPaintOnlyBackground()
{
    QFETCH(int, typ);
    QFETCH(double, xmin);
    QFETCH(double, xmax);
    QFETCH(double, ymin);
    QFETCH(double, ymax);
    Chart c;
    c.d.setXmax(20);
    c.paint();   // a valid paint: 0..20 x 0..100 becomes the current scale
    const TDiagramm::Scale before = c.d.currentScale();

    c.d.setTyp(TDiagramm::TDiaType(typ));
    c.d.setXmin(xmin);
    c.d.setXmax(xmax);
    c.d.setYmin(ymin);
    c.d.setYmax(ymax);
    QSignalSpy painted(&c.d, &TDiagramm::OnPainted);
    const QImage img = c.paint();
    QCOMPARE(painted.count(), 1);
    // The signal's single argument is the emitting chart.
    QCOMPARE(painted.at(0).at(0).value<TDiagramm*>(), &c.d);
    QImage background(img.size(), img.format());
    background.fill(White);
    QCOMPARE(img, background);
    const TDiagramm::Scale after = c.d.currentScale();
    QCOMPARE(after.xmin, before.xmin);
    QCOMPARE(after.xmax, before.xmax);
    QCOMPARE(after.xstep, before.xstep);
    QCOMPARE(after.ymax, before.ymax);
}

// Ranges the chart accepts but cannot step through: an infinite log maximum, or a step of 1e-12
// over a span of 99, about 1e14 steps.
void TstControlsChart::unboundedRangesStillFinish_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<double>("xmax");
    QTest::addColumn<double>("ymax");
    QTest::addColumn<double>("xdiv");
    QTest::newRow("log x up to infinity") << int(TDiagramm::XLogYLin) << qInf() << 100.0 << 0.0;
    QTest::newRow("log y up to infinity") << int(TDiagramm::XLinYLog) << 100.0 << qInf() << 0.0;
    QTest::newRow("linear x with a vanishing step") << int(TDiagramm::XLinYLin) << 100.0 << 100.0 << 1e-12;
}

// Ranges that are not refused but cannot be walked to their end: the paint still ends, draws
// the axes and hands over to the owner.
void TstControlsChart::unboundedRangesStillFinish()
{
    QFETCH(int, typ);
    QFETCH(double, xmax);
    QFETCH(double, ymax);
    QFETCH(double, xdiv);
    // Both minimums are set to 1 so the log axes start above zero and the range is not refused.
    Chart c;
    c.d.setTyp(TDiagramm::TDiaType(typ));
    c.d.setXmin(1);
    c.d.setYmin(1);
    c.d.setXmax(xmax);
    c.d.setYmax(ymax);
    c.d.setXdiv(xdiv);
    QSignalSpy painted(&c.d, &TDiagramm::OnPainted);
    const QImage img = c.paint();
    QCOMPARE(painted.count(), 1);
    // The infinite maximum is adopted into the scale, unlike a refused range.
    QCOMPARE(c.d.currentScale().xmax, xmax);
    // (50, 90) lies on the default plot's left edge and (160, 150) on its bottom edge.
    QCOMPARE(At(img, QPoint(50, 90)), GridGrey);    // the y axis
    QCOMPARE(At(img, QPoint(160, 150)), GridGrey);  // the x axis
}

// Setters change properties only; Paint is what copies them into the scale used by ToPixelX,
// ToPixelY and drawing.
void TstControlsChart::scaleAdoptedOnlyByPaint()
{
    Chart c;
    c.d.setXmax(10);
    QCOMPARE(c.d.currentScale().xmax, 5.0);
    c.paint();
    QCOMPARE(c.d.currentScale().xmax, 10.0);
    QCOMPARE(c.d.currentScale().xstep, 1.0);    // a step of 0 is filled in with a tenth
    // Ymax 100 with Ydiv 0 gives 100 / 10.
    QCOMPARE(c.d.currentScale().ystep, 10.0);
    // 5 in 0..10 is half of 220 pixels.
    QCOMPARE(c.d.ToPixelX(5), 50 + 110);
    QCOMPARE(c.d.ToPixelY(50), 150 - 60);
    c.d.setXdiv(2.5);
    c.paint();
    QCOMPARE(c.d.currentScale().xstep, 2.5);
}

// Offsets are relative to the marker's centre at the default MarkerGroesse 3.
void TstControlsChart::markerShapes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVector<QPoint>>("on");    // offsets from the centre drawn in ColorPoint
    QTest::addColumn<QVector<QPoint>>("off");   // offsets left as they were
    using P = QVector<QPoint>;
    // A diagonal cross: its ends at the corners ±3 are drawn, points on the axes are not.
    QTest::newRow("mtKreuz") << int(TDiagramm::mtKreuz)
        << P{{-3, -3}, {3, 3}, {3, -3}, {-3, 3}, {0, 0}, {1, 1}} << P{{0, -3}, {-3, 0}, {0, 1}, {4, 4}};
    // The diamond's outline only; its centre keeps the background.
    QTest::newRow("mtRaute") << int(TDiagramm::mtRaute)
        << P{{0, -3}, {3, 0}, {0, 3}, {-3, 0}, {1, -2}, {-2, 1}} << P{{0, 0}, {3, 3}, {0, -4}};
    QTest::newRow("mtKasten") << int(TDiagramm::mtKasten)
        << P{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}, {0, -3}, {3, 0}} << P{{0, 0}, {4, 0}, {2, 2}};
    QTest::newRow("mtDelta") << int(TDiagramm::mtDelta)
        << P{{0, -3}, {3, 3}, {-3, 3}, {0, 3}} << P{{0, 0}, {0, -4}, {-3, -3}, {3, -3}};
    // The point covers the centre and (1, 1) but neither (1, 0) nor (0, 1).
    QTest::newRow("mtPunkt") << int(TDiagramm::mtPunkt)
        << P{{0, 0}, {1, 1}} << P{{1, 0}, {0, 1}, {-1, -1}, {2, 2}};
    QTest::newRow("mtPlus") << int(TDiagramm::mtPlus)
        << P{{-3, 0}, {3, 0}, {0, -3}, {0, 3}, {0, 0}} << P{{1, 1}, {-3, -3}, {4, 0}};
    // The centre shows no change because the circle's filling is White, the Chart's background, as
    // circleIsFilledAndCrossDrawnOverIt shows.
    QTest::newRow("mtKreis") << int(TDiagramm::mtKreis)
        << P{{-3, 0}, {3, 0}, {0, -3}, {0, 3}} << P{{0, 0}, {-3, -3}, {4, 0}};
}

void TstControlsChart::markerShapes()
{
    QFETCH(int, kind);
    QFETCH(QVector<QPoint>, on);
    QFETCH(QVector<QPoint>, off);
    Chart c;
    // A set holding just this one kind.
    c.d.setMarker({TDiagramm::TMarkerTypes(kind)});
    const QImage before = c.paint();
    // (25, 25) lies inside a grid cell: the nearest grid lines are at x 94, 116 and y 114, 126.
    const QPoint centre(c.d.ToPixelX(25), c.d.ToPixelY(25));
    // 25 of 0..100 on both axes: 50 + 55 = 105 and 150 - 30 = 120.
    QCOMPARE(centre, QPoint(105, 120));
    // Draws straight into the picture without a paint.
    c.d.DrawMarker(25, 25);
    const QImage img = c.d.picture();
    for (QPoint d : on)
        QVERIFY2(At(img, centre + d) == Green, qPrintable(QStringLiteral("(%1,%2)").arg(d.x()).arg(d.y())));
    for (QPoint d : off)
        QVERIFY2(At(img, centre + d) == At(before, centre + d), qPrintable(QStringLiteral("(%1,%2)").arg(d.x()).arg(d.y())));
}

// With both shapes set, the circle is filled first and the cross drawn over it.
void TstControlsChart::circleIsFilledAndCrossDrawnOverIt()
{
    Chart c;
    c.d.setMarker({TDiagramm::mtKreuz, TDiagramm::mtKreis});
    c.paint();
    c.d.setColorLine(Blue);
    // From x 20 to 30 at y 25, i.e. columns 94 to 116 across the marker's centre.
    c.d.DrawLine(20, 25, 30, 25);   // a line through the centre, to be covered by the filling
    const QPoint centre(c.d.ToPixelX(25), c.d.ToPixelY(25));
    QCOMPARE(At(c.d.picture(), centre + QPoint(-1, 0)), Blue);
    c.d.Canvas().Pen.Width = 1;     // DrawLine left it at 2
    // One pixel wide, so the marker's outline covers only the offsets checked below.
    c.d.DrawMarker(25, 25);
    const QImage img = c.d.picture();
    QCOMPARE(At(img, centre), Green);                    // the cross over the circle
    QCOMPARE(At(img, centre + QPoint(-2, -2)), Green);
    QCOMPARE(At(img, centre + QPoint(-3, 0)), Green);    // the circle's outline
    QCOMPARE(At(img, centre + QPoint(-1, 0)), White);    // filled with the brush, Color after a paint
    QCOMPARE(At(img, centre + QPoint(1, 0)), White);
    QCOMPARE(At(img, centre + QPoint(-5, 0)), Blue);     // the line outside the circle stays
}

void TstControlsChart::xorTwiceRestores()
{
    Chart c;
    // Three shapes at once, so their overlapping pixels are XORed as well.
    c.d.setMarker({TDiagramm::mtRaute, TDiagramm::mtKreis, TDiagramm::mtKreuz});
    c.paint();
    // The diagonal passes through (25, 25), so the marker also XORs over line pixels.
    c.d.DrawLine(0, 0, 100, 100);
    c.d.Canvas().Pen.Width = 1;
    const QImage before = c.d.picture();
    const QPoint centre(c.d.ToPixelX(25), c.d.ToPixelY(25));   // inside a grid cell

    // From here every pen pixel is combined by XOR with the picture rather than replacing it.
    c.d.Canvas().Pen.Mode = TDiagramm::pmXor;
    c.d.DrawMarker(25, 25);
    const QImage once = c.d.picture();
    QVERIFY(once != before);
    // XOR with the pen colour where the shape's outline lies: white becomes white ^ green.
    const QPoint tip = centre + QPoint(0, -3);
    QCOMPARE(At(before, tip), White);
    // once = before XOR pen colour, so before XOR once leaves the pen colour; the alpha bytes
    // cancel to zero and the 0xFF000000 puts back full opacity.
    QCOMPARE(QColor(At(once, tip).rgb() ^ At(before, tip).rgb() ^ 0xFF000000u), Green);
    c.d.DrawMarker(25, 25);
    // XOR with the same colour twice cancels, so the second marker restores every pixel.
    QCOMPARE(c.d.picture(), before);

    // A line drawn twice in XOR mode leaves the picture as it was, too.
    c.d.DrawLine(0, 100, 100, 0);
    QVERIFY(c.d.picture() != before);
    c.d.DrawLine(0, 100, 100, 0);
    QCOMPARE(c.d.picture(), before);
    c.d.Canvas().Pen.Mode = TDiagramm::pmCopy;
}

// OnPainted fires inside Paint, so an owner can draw into a fresh picture from the handler, and
// drawing between paints goes into the same picture without a repaint.
void TstControlsChart::drawingFromOnPaintedAndBetweenPaints()
{
    Chart c;
    c.d.setXmax(10);
    c.d.setYmax(10);
    int calls = 0;
    // Same-thread connection: the handler runs during Paint, before paint() returns the picture.
    QObject::connect(&c.d, &TDiagramm::OnPainted, &c.d, [&](TDiagramm* sender) {
        ++calls;
        if (calls == 1)
            QCOMPARE(sender->Canvas().Pen.Width, 1);   // a paint leaves the grid pen (no Sample line yet)
        sender->setColorLine(Blue);                // no repaint from inside the event
        sender->DrawLine(0, 5, 10, 5);
    });
    const QImage img = c.paint();
    QCOMPARE(calls, 1);
    // ColorLine does not request a repaint, so the handler's setter starts no loop.
    QVERIFY(!c.d.repaintPending());
    QCOMPARE(c.d.Canvas().Pen.Width, 2);           // DrawLine's width stays
    // y 5 of 0..10 is row 150 - 60 = 90; x 5 is column 160.
    QCOMPARE(At(img, QPoint(160, 90)), Blue);

    // Between paints: drawn into the same picture; the copy taken before does not change.
    c.d.setColorLine(Red);
    // x 5.5 maps to 50 + 121 = 171; row 120 is y 2.5.
    c.d.DrawLine(5.5, 0, 5.5, 10);
    const QImage after = c.d.picture();
    QCOMPARE(At(after, QPoint(171, 120)), Red);
    QCOMPARE(At(img, QPoint(171, 120)), White);
    QCOMPARE(calls, 1);
    // Drawing between paints neither fires OnPainted nor counts as a paint.
    QCOMPARE(c.d.paintCount(), 1);

    // The Sample line runs corner to corner with markers at both ends.
    c.d.setSample(true);
    c.d.setColorLine(Blue);
    const QImage sample = c.paint();
    QCOMPARE(calls, 2);
    // OnPainted runs after the sample line, so its horizontal line wins at the crossing.
    QCOMPARE(At(sample, QPoint(160, 90)), Blue);   // the owner's line from OnPainted, drawn last
    // (105, 120) is (2.5, 2.5) on the 0..10 corner-to-corner line.
    QCOMPARE(At(sample, QPoint(105, 120)), Blue);  // the sample line, in the line colour
    // The plot corner (50, 150) less the diamond's size 3.
    QCOMPARE(At(sample, QPoint(50, 147)), Green);  // marker at (Xmin, Ymin): the diamond's top
}

// Drawing after a resize but before the paint still uses the last painted plot rectangle and fires
// no OnPainted.
void TstControlsChart::drawingBetweenPaintsNeverPaints()
{
    Chart c;
    c.d.setXmax(10);
    c.d.setYmax(10);
    c.paint();
    int calls = 0;
    QObject::connect(&c.d, &TDiagramm::OnPainted, &c.d, [&](TDiagramm* sender) {
        ++calls;
        sender->setColorLine(Red);     // an owner's redraw leaves its own line colour behind
        sender->DrawLine(0, 5, 10, 5);
    });
    // The panel grew, its paint is still to come; a timer tick draws its new segment meanwhile.
    c.d.resize(320, 220);
    c.d.setColorLine(Blue);
    c.d.DrawLine(5.5, 0, 5.5, 10);
    c.d.DrawMarker(5, 5);
    QCOMPARE(calls, 0);
    QCOMPARE(c.d.paintCount(), 1);
    QCOMPARE(c.d.plotRect(), QRect(50, 30, 220, 120));   // still the last paint's
    // The handler's Red did not run, so the owner's Blue stands.
    QCOMPARE(c.d.ColorLine(), Blue);

    // The picture copy paints at the new size first.
    const QImage img = c.d.picture();
    // Reading the picture runs the pending paint, which fires OnPainted once.
    QCOMPARE(calls, 1);
    QCOMPARE(img.size(), QSize(320, 220));
    // 320 - 50 - 30 = 240 wide, 220 - 30 - 50 = 140 high.
    QCOMPARE(c.d.plotRect(), QRect(50, 30, 240, 140));
}

// Setting a value equal to the current one requests nothing; line colour, point colour and marker
// size never request a repaint.
void TstControlsChart::repaintRequests_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("requests");

    QTest::newRow("Xmax unchanged") << QByteArray("Xmax") << QVariant(100.0) << false;
    QTest::newRow("Xmax changed") << QByteArray("Xmax") << QVariant(50.0) << true;
    QTest::newRow("Ydiv unchanged") << QByteArray("Ydiv") << QVariant(0.0) << false;
    QTest::newRow("Ydiv changed") << QByteArray("Ydiv") << QVariant(5.0) << true;
    QTest::newRow("CaptionX unchanged") << QByteArray("CaptionX") << QVariant("X") << false;
    QTest::newRow("CaptionY changed") << QByteArray("CaptionY") << QVariant("V") << true;
    QTest::newRow("Caption changed") << QByteArray("Caption") << QVariant("T") << true;
    QTest::newRow("Sample unchanged") << QByteArray("Sample") << QVariant(false) << false;
    QTest::newRow("Sample changed") << QByteArray("Sample") << QVariant(true) << true;
    QTest::newRow("BorderLeft unchanged") << QByteArray("BorderLeft") << QVariant(50) << false;
    QTest::newRow("BorderBottom changed") << QByteArray("BorderBottom") << QVariant(40) << true;
    QTest::newRow("ColorGrid unchanged") << QByteArray("ColorGrid") << QVariant(GridGrey) << false;
    QTest::newRow("ColorText changed") << QByteArray("ColorText") << QVariant(Red) << true;
    QTest::newRow("Color changed") << QByteArray("Color") << QVariant(Red) << true;
    QTest::newRow("Typ unchanged") << QByteArray("Typ") << QVariant::fromValue(TDiagramm::XLinYLin) << false;
    QTest::newRow("Typ changed") << QByteArray("Typ") << QVariant::fromValue(TDiagramm::XLogYLog) << true;
    QTest::newRow("ColorLine changed never") << QByteArray("ColorLine") << QVariant(Blue) << false;
    QTest::newRow("ColorPoint changed never") << QByteArray("ColorPoint") << QVariant(Blue) << false;
    QTest::newRow("MarkerGroesse changed never") << QByteArray("MarkerGroesse") << QVariant(7) << false;
}

void TstControlsChart::repaintRequests()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, requests);
    Chart c;
    c.paint();
    QVERIFY(!c.d.repaintPending());
    // setProperty returns true only for a declared property, so a misspelt name fails here.
    QVERIFY(c.d.setProperty(property.constData(), value));
    // The value must read back as set.
    QCOMPARE(c.d.property(property.constData()), value);
    QCOMPARE(c.d.repaintPending(), requests);
    QCOMPARE(c.d.paintCount(), 1);   // a request only: the paint itself comes from the event loop
}

void TstControlsChart::negativeMarkerSizeIgnored()
{
    TDiagramm d;
    d.setMarkerGroesse(5);
    // A negative size is ignored and keeps the last one.
    d.setMarkerGroesse(-1);
    QCOMPARE(d.MarkerGroesse(), 5);
    // Zero is accepted.
    d.setMarkerGroesse(0);
    QCOMPARE(d.MarkerGroesse(), 0);
    // A marker set requests a repaint like the other published properties.
    d.Paint();
    // The same set as the default, so nothing changes and nothing is requested.
    d.setMarker({TDiagramm::mtRaute});
    QVERIFY(!d.repaintPending());
    d.setMarker({TDiagramm::mtPlus, TDiagramm::mtKreis});
    QVERIFY(d.repaintPending());
    // One bit per kind at 1 << kind.
    QCOMPARE(d.Marker().bits(), (1u << TDiagramm::mtPlus) | (1u << TDiagramm::mtKreis));
}

// A shown chart gets its paints from Qt's event loop after requests, resizes and requestRepaint.
void TstControlsChart::shownChartPaintsThroughTheEventLoop()
{
    QWidget window;
    window.resize(420, 330);
    TDiagramm d(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_VERIFY keeps processing events until the first paint arrives or its timeout ends.
    QTRY_VERIFY(d.paintCount() > 0);
    const int paints = d.paintCount();

    d.setXmax(50);
    QVERIFY(d.repaintPending());
    QTRY_VERIFY(!d.repaintPending());
    // Exactly one paint for one request.
    QCOMPARE(d.paintCount(), paints + 1);
    QCOMPARE(d.currentScale().xmax, 50.0);

    // A resize (as when the chart fills its panel) paints with the new plot rectangle.
    d.resize(400, 300);
    QTRY_COMPARE(d.paintCount(), paints + 2);
    // 400 - 80 wide, 300 - 80 high.
    QCOMPARE(d.plotRect(), QRect(50, 30, 320, 220));

    // An owner's repaint request (a recorder's start) redraws the axes and fires OnPainted.
    QSignalSpy painted(&d, &TDiagramm::OnPainted);
    // Asks for a repaint without changing a property.
    d.requestRepaint();
    QTRY_COMPARE(painted.count(), 1);
    QCOMPARE(d.paintCount(), paints + 3);

    // What the widget shows is the backing picture, live drawing included.
    d.DrawLine(0, 0, 50, 100);
    // Both images are converted to one format before the comparison.
    QCOMPARE(d.grab().toImage().convertToFormat(QImage::Format_RGB32), d.picture());
    // Grabbing shows the backing picture without a new Paint.
    QCOMPARE(d.paintCount(), paints + 3);
}

// QTEST_MAIN creates the application and runs every private slot in order.
QTEST_MAIN(TstControlsChart)
#include "tst_controls_chart.moc"
