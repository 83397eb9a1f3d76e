// The needle meter TAnal: geometry in pixels, labels, and the setters' change checks.
#include "amm.h"
#include "canvastext.h"
#include "textcheck.h"

#include <QFontMetrics>
#include <QPalette>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);
const QColor Grey(0xC0, 0xC0, 0xC0);

QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// A meter with colours that tell its parts apart: white upper band, grey lower band, red needle.
void Distinct(TAnal& m)
{
    m.setBKColor(White);
    m.setBBColor(Grey);
    m.setNeedleColor(Red);
}

QColor TextColor(const TAnal& m) { return m.palette().color(QPalette::WindowText); }

// Where the meter puts a point at `angle` degrees and `radius` pixels, computed independently
// of the control: pivot (cx, cy), cosine and sine of the angle in radians, halves to even.
QPoint Polar(int cx, int cy, double angle, double radius)
{
    const double rad = angle / 180.0 * M_PI;
    return QPoint(cx + static_cast<int>(std::nearbyint(std::cos(rad) * radius)),
                  cy + static_cast<int>(std::nearbyint(std::sin(rad) * radius)));
}

} // namespace

class TstControlsMeter : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void opaqueTextFillsItsCell();
    void workedExample();
    void scaleOf3v3HasElevenTicksAndFiveLabels();
    void scaleWithoutSeparator();
    void needleEnds_data();
    void needleEnds();
    void setters_data();
    void setters();
    void fontSizeFollowsWidget();
    void clickSignal();
    void shownMeterShowsItsPicture();
};

void TstControlsMeter::defaults()
{
    TAnal m;
    QCOMPARE(m.size(), QSize(190, 145));
    QCOMPARE(m.Value(), 0);
    QCOMPARE(m.Max(), 255);
    QCOMPARE(m.Minor(), 1);
    QCOMPARE(m.Scale(), QStringLiteral("0;1;2;3;4;5"));
    QCOMPARE(m.Caption(), QStringLiteral("Volt"));
    QCOMPARE(m.BKColor(), m.palette().color(QPalette::Base));
    QCOMPARE(m.BBColor(), m.palette().color(QPalette::Disabled, QPalette::WindowText));
    QCOMPARE(m.NeedleColor(), m.palette().color(QPalette::WindowText));
    QVERIFY(!m.testAttribute(Qt::WA_NativeWindow));
    QCOMPARE(m.paintCount(), 0);   // the constructor stores its defaults without painting
}

void TstControlsMeter::opaqueTextFillsItsCell()
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Red);
    QFont f(ControlsFontFamily(), 9);
    {
        QPainter p(&img);
        p.setFont(f);
        DrawTextOpaque(p, QPoint(10, 20), QStringLiteral("0"), Qt::black, White);
    }
    const QFontMetrics fm(f, &img);
    QRect touched;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (At(img, x, y) != Red)
                touched |= QRect(x, y, 1, 1);
    QCOMPARE(touched, QRect(10, 20, fm.horizontalAdvance(QStringLiteral("0")), fm.height()));
}

void TstControlsMeter::workedExample()
{
    TAnal m;
    Distinct(m);
    m.setValue(128);
    const QImage img = m.image();
    QCOMPARE(img.size(), QSize(190, 145));
    const QColor ink = TextColor(m);

    // Bands: the upper one ends at row 82 (half = 83), the lower one fills rows 83..144.
    QCOMPARE(At(img, 2, 82), White);
    QCOMPARE(At(img, 2, 83), Grey);
    QCOMPARE(At(img, 189, 144), Grey);

    // Needle from the pivot (95,125) to (95,17); only rows 17..82 stay visible above the band.
    for (int y = 17; y <= 82; ++y)
        QCOMPARE(At(img, 95, y), Red);
    QCOMPARE(At(img, 95, 16), White);
    QCOMPARE(At(img, 95, 125), Grey);

    // Major ticks at 45 degrees (29,59)-(19,49) and at 135 degrees (161,59)-(171,49).
    for (QPoint p : {QPoint(29, 59), QPoint(24, 54), QPoint(19, 49), QPoint(161, 59), QPoint(166, 54), QPoint(171, 49)})
        QCOMPARE(At(img, p.x(), p.y()), ink);
    for (QPoint p : {QPoint(30, 60), QPoint(18, 48), QPoint(160, 60), QPoint(172, 48)})
        QCOMPARE(At(img, p.x(), p.y()), White);

    // Texts: caption, the labels 0, 2 and 5, "Volt" and the digits 128 in the lower band.
    const QFont f = m.drawingFont();
    const QVector<PlacedText> upper = {
        {{3, 3}, QStringLiteral("Volt")},
        {{7, 36}, QStringLiteral("0")},
        {{72, 3}, QStringLiteral("2")},
        {{175, 36}, QStringLiteral("5")},
    };
    QVERIFY(TextsStandAt(img, f, ink, White, upper));
    QVERIFY(ShiftedTextsChangePicture(img, f, ink, White, upper));
    const QVector<PlacedText> digits = {{{86, 93}, QStringLiteral("128")}};
    QVERIFY(TextsStandAt(img, f, ink, Grey, digits));
    QVERIFY(ShiftedTextsChangePicture(img, f, ink, Grey, digits));

    // The needle crosses "Volt" at 128; turned down into the lower band it leaves the text whole.
    m.setValue(-255);
    const QVector<PlacedText> unit = {{{85, 67}, QStringLiteral("Volt")}};
    QVERIFY(TextsStandAt(m.image(), f, ink, White, unit));
    QVERIFY(ShiftedTextsChangePicture(m.image(), f, ink, White, unit));
}

void TstControlsMeter::scaleOf3v3HasElevenTicksAndFiveLabels()
{
    TAnal m;
    Distinct(m);
    m.setScale(QStringLiteral("0;;;1;;;2;;;3;3.3"));
    m.setMinor(0);
    m.setValue(-255);   // the needle points down into the lower band, out of the way
    const QImage img = m.image();
    const QColor ink = TextColor(m);
    const QFont f = m.drawingFont();
    const QFontMetrics fm(f, &img);

    const QStringList labels = {"0", "", "", "1", "", "", "2", "", "", "3", "3.3"};
    QVector<PlacedText> placed;
    for (int k = 0; k <= 10; ++k) {
        const double theta = 45 + 9.0 * k;   // eleven ticks, 9 degrees apart
        QCOMPARE(At(img, Polar(95, 125, theta, -108 * 0.86).x(), Polar(95, 125, theta, -108 * 0.86).y()), ink);
        QCOMPARE(At(img, Polar(95, 125, theta, -108).x(), Polar(95, 125, theta, -108).y()), ink);
        const QPoint at = Polar(95, 125, theta, -108 * 1.1) - QPoint(4, 5);
        if (!labels[k].isEmpty()) {
            placed.append({at, labels[k]});
        } else {
            // An empty label leaves its place blank.
            const QRect cell(at, QSize(fm.horizontalAdvance(QStringLiteral("0")), fm.height()));
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    QCOMPARE(At(img, x, y), White);
        }
    }
    QCOMPARE(placed.size(), 5);
    QVERIFY(TextsStandAt(img, f, ink, White, placed));
    QVERIFY(ShiftedTextsChangePicture(img, f, ink, White, placed));
    // Minor 0: nothing between the ticks, e.g. at 49.5 degrees.
    const QPoint between = Polar(95, 125, 49.5, -108 * 0.9);
    QCOMPARE(At(img, between.x(), between.y()), White);
}

void TstControlsMeter::scaleWithoutSeparator()
{
    TAnal m;
    Distinct(m);
    m.setScale(QStringLiteral("abc"));
    m.setValue(-255);   // the needle points down into the lower band, out of the way
    const QImage img = m.image();
    const QColor ink = TextColor(m);
    // Two major ticks, at 45 and 135 degrees, both labelled with the whole text (which is wide
    // enough to cover the ticks' outer ends).
    QCOMPARE(At(img, 29, 59), ink);
    QCOMPARE(At(img, 24, 54), ink);
    QCOMPARE(At(img, 161, 59), ink);
    QCOMPARE(At(img, 166, 54), ink);
    const QVector<PlacedText> labels = {{{7, 36}, "abc"}, {{175, 36}, "abc"}};
    QVERIFY(TextsStandAt(img, m.drawingFont(), ink, White, labels));
    // No major tick at 90 degrees (it would reach up to row 17), only the one minor tick there.
    QCOMPARE(At(img, 95, 20), White);
    QCOMPARE(At(img, 95, 28), ink);
}

void TstControlsMeter::needleEnds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QPoint>("tip");
    QTest::addColumn<QPoint>("onNeedle");
    QTest::newRow("Value = Max: 135 degrees") << 255 << QPoint(171, 49) << QPoint(150, 70);
    QTest::newRow("Value 0: 45 degrees") << 0 << QPoint(19, 49) << QPoint(40, 70);
    QTest::newRow("Value -1: just past the zero end") << -1 << QPoint(18, 49) << QPoint(18, 49);
}

void TstControlsMeter::needleEnds()
{
    QFETCH(int, value);
    QFETCH(QPoint, tip);
    QFETCH(QPoint, onNeedle);
    TAnal m;
    Distinct(m);
    m.setValue(value + 1);   // make sure the value below is a change
    m.setValue(value);
    const QImage img = m.image();
    QCOMPARE(At(img, tip.x(), tip.y()), Red);
    QCOMPARE(At(img, onNeedle.x(), onNeedle.y()), Red);
    const QString digits = QString::number(value);
    const QVector<PlacedText> t = {{{95 - 3 * int(digits.size()), 93}, digits}};
    QVERIFY(TextsStandAt(img, m.drawingFont(), TextColor(m), Grey, t));
}

void TstControlsMeter::setters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("Max 1 ignored") << QByteArray("Max") << QVariant(1) << false;
    QTest::newRow("Max 0 ignored") << QByteArray("Max") << QVariant(0) << false;
    QTest::newRow("Max -5 ignored") << QByteArray("Max") << QVariant(-5) << false;
    QTest::newRow("Max 2 accepted") << QByteArray("Max") << QVariant(2) << true;
    QTest::newRow("Max unchanged 255") << QByteArray("Max") << QVariant(255) << false;
    QTest::newRow("Minor 11 ignored") << QByteArray("Minor") << QVariant(11) << false;
    QTest::newRow("Minor -1 ignored") << QByteArray("Minor") << QVariant(-1) << false;
    QTest::newRow("Minor 0 accepted") << QByteArray("Minor") << QVariant(0) << true;
    QTest::newRow("Minor 10 accepted") << QByteArray("Minor") << QVariant(10) << true;
    QTest::newRow("Minor unchanged 1") << QByteArray("Minor") << QVariant(1) << false;
    QTest::newRow("Scale of 3 characters accepted") << QByteArray("Scale") << QVariant("0;5") << true;
    QTest::newRow("Scale of 2 characters ignored") << QByteArray("Scale") << QVariant("05") << false;
    QTest::newRow("Scale empty ignored") << QByteArray("Scale") << QVariant("") << false;
    QTest::newRow("Scale unchanged") << QByteArray("Scale") << QVariant("0;1;2;3;4;5") << false;
    QTest::newRow("Caption empty accepted") << QByteArray("Caption") << QVariant("") << true;
    QTest::newRow("Caption unchanged") << QByteArray("Caption") << QVariant("Volt") << false;
    QTest::newRow("Value -1 accepted") << QByteArray("Value") << QVariant(-1) << true;
    QTest::newRow("Value 100000 accepted") << QByteArray("Value") << QVariant(100000) << true;
    QTest::newRow("Value unchanged 0") << QByteArray("Value") << QVariant(0) << false;
    QTest::newRow("NeedleColor red accepted") << QByteArray("NeedleColor") << QVariant(Red) << true;
    QTest::newRow("BKColor red accepted") << QByteArray("BKColor") << QVariant(Red) << true;
    QTest::newRow("BBColor red accepted") << QByteArray("BBColor") << QVariant(Red) << true;
}

void TstControlsMeter::setters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    TAnal m;
    m.Paint();
    const QVariant before = m.property(property.constData());
    const int paints = m.paintCount();

    QVERIFY(m.setProperty(property.constData(), value));

    QCOMPARE(m.property(property.constData()), accepted ? value : before);
    // An accepted change repaints at once; anything else costs no paint.
    QCOMPARE(m.paintCount(), paints + (accepted ? 1 : 0));
}

void TstControlsMeter::fontSizeFollowsWidget()
{
    TAnal m;
    QFont big = m.font();
    big.setPointSize(14);
    const int paints = m.paintCount();
    m.setFont(big);
    QCOMPARE(m.drawingFont().pointSize(), 14);
    QCOMPARE(m.drawingFont().family(), ControlsFontFamily());
    QCOMPARE(m.paintCount(), paints + 1);
}

void TstControlsMeter::clickSignal()
{
    TAnal m;
    QSignalSpy spy(&m, &TAnal::OnClick);
    QTest::mouseClick(&m, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<TAnal*>(), &m);
}

void TstControlsMeter::shownMeterShowsItsPicture()
{
    QWidget window;
    window.resize(205, 137);
    TAnal m(&window);
    m.setGeometry(2, 2, 201, 133);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!m.testAttribute(Qt::WA_NativeWindow));
    m.setValue(200);
    QCOMPARE(m.grab().toImage().convertToFormat(QImage::Format_RGB32), m.image());
    const int paints = m.paintCount();
    m.setValue(200);
    m.setCaption(m.Caption());
    QCOMPARE(m.paintCount(), paints);
}

QTEST_MAIN(TstControlsMeter)
#include "tst_controls_meter.moc"
