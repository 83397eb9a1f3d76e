// The meter and the chart on a scaled screen (QT_SCALE_FACTOR, 2 unless set: a projector at 150 %
// or a high-resolution laptop): drawn at the device pixel ratio, in the same widget coordinates.
#include "amm.h"
#include "diagramm.h"

#include <QApplication>
#include <QtMath>
#include <QtTest>

namespace {
const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);

// The share of the picture's 2x2 pixel blocks that hold more than one colour. A picture drawn at
// ratio 1 and enlarged has none.
double MixedBlockShare(const QImage& img)
{
    int mixed = 0, blocks = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            ++blocks;
            mixed += img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c;
        }
    return blocks ? double(mixed) / blocks : 0.0;
}

// The ratio the test runs at, and a widget size in pixels at that ratio.
double Ratio() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }
QSize Pixels(QSize units) { return (QSizeF(units) * Ratio()).toSize(); }

// A 300x200 chart on white, painted once.
struct Chart {
    TDiagramm d;
    Chart()
    {
        d.resize(300, 200);
        d.setColor(White);
        d.Paint();
    }
};
}  // namespace

class TstControlsScaled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void meterAtRatio();
    void chartAtRatio();
    void xorAtRatio();
    void widgetShowsThePictureAtFullResolution();
};

void TstControlsScaled::initTestCase()
{
    TAnal probe;
    if (probe.devicePixelRatioF() != Ratio())
        QSKIP("the platform does not scale by QT_SCALE_FACTOR");
}

void TstControlsScaled::meterAtRatio()
{
    TAnal m;
    m.resize(182, 119);
    m.setValue(100);
    m.setCaption("2.50");
    const QImage img = m.image();
    QCOMPARE(img.size(), Pixels(QSize(182, 119)));
    QCOMPARE(img.devicePixelRatio(), Ratio());
    QCOMPARE(m.size(), QSize(182, 119));  // the widget's geometry stays in its own units
    const double share = MixedBlockShare(img);
    QVERIFY2(share > 0.01, qPrintable(QString::number(share)));
    qInfo("meter: %.3f of the 2x2 blocks hold more than one colour", share);
    // The lower band begins at unit 75 (half of the mean of width and height): pixel row 150 at
    // ratio 2; at 1.5 row 112 is shared by both bands.
    QCOMPARE(QColor(img.pixel(4, qFloor(75 * Ratio()) - 1)), m.BKColor());
    QCOMPARE(QColor(img.pixel(4, qCeil(75 * Ratio()))), m.BBColor());
}

void TstControlsScaled::chartAtRatio()
{
    Chart c;
    TDiagramm& d = c.d;
    const QImage img = d.picture();
    QCOMPARE(img.size(), Pixels(QSize(300, 200)));
    QCOMPARE(img.devicePixelRatio(), Ratio());
    const double share = MixedBlockShare(img);
    QVERIFY2(share > 0.01, qPrintable(QString::number(share)));
    qInfo("chart: %.3f of the 2x2 blocks hold more than one colour", share);
    // A line is drawn where its units say: at the ratio times the unit position in pixels.
    d.Canvas().Pen.Mode = TDiagramm::pmCopy;
    d.setColorLine(Red);
    d.DrawLine(0, 50, 100, 50);
    const QImage lined = d.picture();
    const QPoint at(qRound(Ratio() * d.ToPixelX(30)), qRound(Ratio() * d.ToPixelY(50)));
    QVERIFY(QColor(lined.pixel(at)) == Red || QColor(lined.pixel(at - QPoint(0, 1))) == Red);
    const QPoint below = at + QPoint(0, qRound(3 * Ratio()));  // 3 units below: untouched
    QCOMPARE(lined.pixel(below), img.pixel(below));
}

void TstControlsScaled::xorAtRatio()
{
    Chart c;
    TDiagramm& d = c.d;
    const QImage before = d.picture();
    d.Canvas().Pen.Mode = TDiagramm::pmXor;
    d.DrawLine(0, 100, 100, 0);
    d.DrawMarker(25, 25);
    const QImage once = d.picture();
    QVERIFY(once != before);
    if (Ratio() == 2.0)  // the XOR shape covers single pixels, not whole 2x2 blocks only
        QVERIFY(MixedBlockShare(QImage(once)) > MixedBlockShare(before));
    d.DrawMarker(25, 25);
    d.DrawLine(0, 100, 100, 0);
    QCOMPARE(d.picture(), before);
    d.Canvas().Pen.Mode = TDiagramm::pmCopy;
}

void TstControlsScaled::widgetShowsThePictureAtFullResolution()
{
    TAnal m;
    m.resize(182, 119);
    m.setValue(200);
    const QImage shown = m.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.devicePixelRatio(), Ratio());
    QCOMPARE(shown, m.image());
}

int main(int argc, char** argv)
{
    if (Ratio() <= 0)
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TstControlsScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controls_scaled.moc"
