#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include "connectionstate.h"
#include "voltsdivisor.h"
#include "contrast.h"
#include "interfacelink.h"
#include "iopanel.h"
#include "latestreads.h"
#include "lbrovant1.h"
#include "programpage.h"
#include "projectorpicture.h"
#include "projectorpolling.h"
#include "projectorview.h"
#include "recorder.h"
#include "scriptedport.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fixedTick() { return g_tick; }

QImage picture(QSize size, const ProjectorValues& v)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    PaintProjector(p, LayoutProjector(size), v);
    return image;
}

// Rows of the picture in which the columns [left, right) hold a pixel brighter than the
// background: the height of the ink there.
int inkHeight(const QImage& image, int left, int right, const QRect& rows)
{
    int top = -1, bottom = -1;
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// A point inside a lamp or output place, beside its centred bit number.
QPoint besideNumber(const QRect& r)
{
    return QPoint(r.left() + r.width() / 6, r.center().y());
}

ProjectorValues sample()
{
    ProjectorValues v;
    v.a = 120;
    v.b = 255;
    v.inputs = 0xA5;
    v.outputs = 0x0C;
    return v;
}
}  // namespace

class TstProjector : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        InterfaceLink::ResetForTest();
        SetTickSource(nullptr);
    }
    void cleanup() { init(); }

    void voltText_data();
    void voltText();
    void pollingRule_data();
    void pollingRule();
    void textContrastAtLeastSevenToOne();
    void digitsScaleWithTheView_data();
    void digitsScaleWithTheView();
    void lampsAndOutputsShowTheBits();
    void changedAreasCoverEveryChange_data();
    void changedAreasCoverEveryChange();
    void viewShowsSimulatedReads();
    void viewShowsTheDevicesReadsAndState();
    void viewFollowsTheVoltageScale();
    void keysOpenAndClose();
    void entryBesideTheStatusLineOpensIt();
    void pollingFollowsTheViewWhileNothingElseReads();
};

void TstProjector::voltText_data()
{
    QTest::addColumn<QChar>("input");
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("lowVoltage");
    QTest::addColumn<QString>("text");
    QTest::newRow("A 120 at 5 V") << QChar('A') << 120 << false << "A  2,35 V";
    QTest::newRow("B full scale") << QChar('B') << 255 << false << "B  5,00 V";
    QTest::newRow("zero") << QChar('A') << 0 << false << "A  0,00 V";
    QTest::newRow("128 at 3,3 V") << QChar('A') << 128 << true << "A  1,66 V";
    QTest::newRow("full scale at 3,3 V") << QChar('B') << 255 << true << "B  3,30 V";
    QTest::newRow("nothing read yet") << QChar('B') << -1 << false << "B  –,–– V";
}

void TstProjector::voltText()
{
    QFETCH(QChar, input);
    QFETCH(int, raw);
    QFETCH(bool, lowVoltage);
    QFETCH(QString, text);
    QCOMPARE(ProjectorVoltText(input, raw, lowVoltage), text);
}

void TstProjector::pollingRule_data()
{
    QTest::addColumn<bool>("ioTab");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("others");
    QTest::addColumn<bool>("polls");
    QTest::newRow("I/O tab") << true << false << false << false << true;
    QTest::newRow("I/O tab beside a recording") << true << false << false << true << true;
    QTest::newRow("I/O tab, Messungen Stop") << true << true << true << false << false;
    QTest::newRow("other tab") << false << false << false << false << false;
    QTest::newRow("other tab, view open") << false << false << true << false << true;
    QTest::newRow("view open, recorder or program reads") << false << false << true << true << false;
    QTest::newRow("view open, Messungen Stop") << false << true << true << false << false;
}

void TstProjector::pollingRule()
{
    QFETCH(bool, ioTab);
    QFETCH(bool, stopped);
    QFETCH(bool, view);
    QFETCH(bool, others);
    QFETCH(bool, polls);
    PollingSituation s;
    s.ioTabShown = ioTab;
    s.measurementsStopped = stopped;
    s.projectorOpen = view;
    s.othersReading = others;
    QCOMPARE(PollingRuns(s), polls);
}

void TstProjector::textContrastAtLeastSevenToOne()
{
    const QList<ProjectorTextPair> pairs = ProjectorTextPairs();
    QVERIFY(!pairs.isEmpty());
    for (const ProjectorTextPair& pair : pairs)
        QVERIFY2(Contrast(pair.text, pair.background) >= 7.0,
                 qPrintable(QString("%1: %2").arg(pair.what).arg(Contrast(pair.text, pair.background))));
    // The picture itself: the voltage's ink against the background around it.
    const QImage image = picture(QSize(1280, 720), sample());
    const ProjectorLayout l = LayoutProjector(QSize(1280, 720));
    const QColor face = DominantColour(image, l.voltRow[0]);
    QVERIFY(Contrast(MostContrastingColour(image, l.voltRow[0], face), face) >= 7.0);
}

void TstProjector::digitsScaleWithTheView_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1280x720") << QSize(1280, 720);
}

void TstProjector::digitsScaleWithTheView()
{
    QFETCH(QSize, size);
    const QImage image = picture(size, sample());
    const ProjectorLayout l = LayoutProjector(size);
    // The ink of the first digit of "A  2,35 V".
    const QFontMetrics fm(l.voltFont);
    const int digitLeft = l.voltOrigin[0].x() + fm.horizontalAdvance(QStringLiteral("A  "));
    const int ink = inkHeight(image, digitLeft, digitLeft + fm.horizontalAdvance(QLatin1Char('2')), l.voltRow[0]);
    QVERIFY2(ink >= size.height() / 6, qPrintable(QString("%1 of %2").arg(ink).arg(size.height())));
    QVERIFY2(qAbs(ink - ProjectorDigitHeight(l)) <= ink / 20, qPrintable(QString("ink %1, font %2").arg(ink).arg(ProjectorDigitHeight(l))));
    // The same share of the height at both sizes, and the whole line inside the view.
    QVERIFY2(qAbs(double(ink) / size.height() - 0.18) < 0.01, qPrintable(QString::number(double(ink) / size.height())));
    const int lineWidth = QFontMetrics(l.voltFont).horizontalAdvance(ProjectorVoltText('B', 255, false));
    QVERIFY(l.voltOrigin[1].x() >= 0 && l.voltOrigin[1].x() + lineWidth <= size.width());
}

void TstProjector::lampsAndOutputsShowTheBits()
{
    const ProjectorValues v = sample();  // inputs 1010 0101, outputs 0000 1100
    for (const QSize size : {QSize(1920, 1080), QSize(640, 360), QSize(600, 800)}) {
        const QImage image = picture(size, v);
        const ProjectorLayout l = LayoutProjector(size);
        for (int bit = 0; bit < 8; ++bit) {
            const QColor lamp = image.pixelColor(besideNumber(l.lamps[bit]));
            QCOMPARE(lamp, ((v.inputs >> bit) & 1) ? ProjectorColors::kLampOn : ProjectorColors::kOff);
            const QColor out = image.pixelColor(besideNumber(l.outputs[bit]));
            QCOMPARE(out, ((v.outputs >> bit) & 1) ? ProjectorColors::kOutputOn : ProjectorColors::kOff);
        }
        // Bit 7 on the left, as on the I/O tab.
        QVERIFY(l.lamps[7].right() < l.lamps[0].left());
        QVERIFY(l.inputsValue.left() > l.lamps[0].right());
    }
}

void TstProjector::changedAreasCoverEveryChange_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("input A") << 0;
    QTest::newRow("input B") << 1;
    QTest::newRow("input byte") << 2;
    QTest::newRow("first input read") << 3;
    QTest::newRow("output byte") << 4;
    QTest::newRow("lost") << 5;
    QTest::newRow("3,3-V scale") << 6;
}

// Drawing only the changed areas over the old picture gives the new picture.
void TstProjector::changedAreasCoverEveryChange()
{
    QFETCH(int, field);
    const QSize size(960, 540);
    const ProjectorLayout l = LayoutProjector(size);
    ProjectorValues before = sample();
    ProjectorValues after = before;
    switch (field) {
    case 0: after.a = 17; break;
    case 1: after.b = 18; break;
    case 2: after.inputs = 0x5A; break;
    case 3: before.inputs = -1; break;
    case 4: after.outputs = 0xF0; break;
    case 5: after.mode = ConnectionState::Mode::Lost; break;
    case 6: after.lowVoltage = true; break;
    }
    QImage image = picture(size, before);
    const QList<QRect> areas = ProjectorChangedAreas(l, before, after);
    QVERIFY(!areas.isEmpty());
    for (const QRect& r : areas) {
        QPainter p(&image);
        p.setClipRect(r);
        PaintProjector(p, l, after, r);
    }
    QCOMPARE(image, picture(size, after));
    QVERIFY(ProjectorChangedAreas(l, after, after).isEmpty());
}

void TstProjector::viewShowsSimulatedReads()
{
    ProjectorView view;
    view.resize(800, 450);
    view.open(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    SetTickSource(fixedTick);
    g_tick = 9000;
    const int a = InterfaceLink::ReadAnalog(1);
    const int b = InterfaceLink::ReadAnalog(2);
    const int f = InterfaceLink::ReadInputs();
    InterfaceLink::WriteOutputs(0x42);
    QCOMPARE(view.shownValues().a, a);
    QCOMPARE(view.shownValues().b, b);
    QCOMPARE(view.shownValues().inputs, f);
    QCOMPARE(int(view.shownValues().outputs), 0x42);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Simulation);
    // What the window shows is the picture of those values.
    QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), picture(view.size(), view.shownValues()));
}

void TstProjector::viewShowsTheDevicesReadsAndState()
{
    auto dev = std::make_shared<ScriptedDevice>();
    dev->respond = [](uint8_t b, const ScriptedLine&) {
        switch (b) {
        case 60: return QByteArray(1, char(120));   // adc1
        case 58: return QByteArray(1, char(33));    // adc2
        case 211: return QByteArray(1, char(0x81)); // din
        default: return QByteArray();
        }
    };
    ScriptedOpener opener(dev);
    ProjectorView view;
    view.resize(800, 450);
    view.open(nullptr);
    QVERIFY(InterfaceLink::OpenPortWithSettings("ttyX"));
    QCOMPARE(InterfaceLink::ReadInputs(), 0x81);
    ConnectionState::instance().connectFinished(QStringLiteral("Arduino"), QStringLiteral("ttyX"));
    TheVoltageScale().setLowVoltage(true);
    const QByteArray before = dev->written;
    InterfaceLink::ReadAnalog(1);
    InterfaceLink::ReadAnalog(2);
    QCOMPARE(view.shownValues().a, 120);
    QCOMPARE(view.shownValues().b, 33);
    QCOMPARE(view.shownValues().inputs, 0x81);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Hardware);
    QVERIFY(view.shownValues().lowVoltage);
    QCOMPARE(ProjectorVoltText('A', view.shownValues().a, true), QString("A  1,55 V"));
    // The view itself sends nothing: only the two reads above went to the device.
    QTest::qWait(150);
    QCOMPARE(dev->written, before + QByteArray::fromHex("3c3a"));
    dev->respond = nullptr;  // the device stops answering
    QCOMPARE(InterfaceLink::ReadAnalog(1), -1);
    QCOMPARE(view.shownValues().mode, ConnectionState::Mode::Lost);
    QCOMPARE(view.shownValues().a, 120);  // the last reply stays until the next read
}

void TstProjector::viewFollowsTheVoltageScale()
{
    TForm1 w;
    w.show();
    w.toggleProjectorView();
    ProjectorView* view = w.projectorView();
    QVERIFY(!view->shownValues().lowVoltage);
    w.ioPanel->AnalClick();  // a click on a meter switches to the 3.3-V scale
    QVERIFY(view->shownValues().lowVoltage);
    const QImage image = view->grab().toImage();
    const ProjectorLayout& l = view->pictureLayout();
    // "3,3 V" at the right end of the state line, in its colour.
    const QRect right(l.stateRow.right() - l.stateRow.width() / 4, l.stateRow.top(), l.stateRow.width() / 4,
                      l.stateRow.height());
    QCOMPARE(MostContrastingColour(image, right, ProjectorColors::kBackground), ProjectorColors::kScale);
    w.ioPanel->AnalClick();
    QVERIFY(!view->shownValues().lowVoltage);
    view->close();
}

void TstProjector::keysOpenAndClose()
{
    TForm1 w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w.projectorOpen());
    // F11 acts on every tab.
    w.PageControl1->setCurrentIndex(5);
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(w.projectorOpen());
    ProjectorView* view = w.projectorView();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(view->isFullScreen());
    QCOMPARE(view->screen(), w.screen());
    QCOMPARE(view->size(), w.screen()->geometry().size());
    QTest::keyClick(view, Qt::Key_F11);
    QVERIFY(!w.projectorOpen());
    QVERIFY(!view->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&w));  // back in the main window
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(w.projectorOpen());
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!w.projectorOpen());
    // F11 in the main window while the view is open closes it too; so does its close button.
    w.toggleProjectorView();
    QVERIFY(w.projectorOpen());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(!w.projectorOpen());
    w.toggleProjectorView();
    QVERIFY(view->close());
    QVERIFY(!w.projectorOpen());
    // A double click makes it a window that the teacher can resize; the picture follows.
    w.toggleProjectorView();
    QTest::mouseDClick(view, Qt::LeftButton);
    QVERIFY(!view->isFullScreen());
    view->resize(640, 360);
    QTRY_COMPARE(view->pictureLayout().size, QSize(640, 360));
}

void TstProjector::entryBesideTheStatusLineOpensIt()
{
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QToolButton* entry = w.ButtonProjector;
    QVERIFY(entry->isVisible());
    QVERIFY(entry->toolTip().contains(QStringLiteral("Großanzeige")));
    QVERIFY(entry->toolTip().contains(QStringLiteral("F11")));
    QTest::mouseClick(entry, Qt::LeftButton);
    QVERIFY(w.projectorOpen());
    w.projectorView()->close();
}

void TstProjector::pollingFollowsTheViewWhileNothingElseReads()
{
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentIndex(0);
    QVERIFY(!w.Timer2->isActive());
    w.toggleProjectorView();
    QVERIFY(w.Timer2->isActive());
    QCOMPARE(w.Timer2->interval(), 50);
    // The poll reads through the link, and the view shows what it read.
    QSignalSpy ticks(w.Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait(500));
    QCOMPARE(w.projectorView()->shownValues().inputs, int(InterfaceLink::LastInputs()));

    // A Y-t recording reads: no poll beside it, the view shows the recorder's reads.
    w.ytPage->ButtonYTClick();
    QVERIFY(w.ytPage->recorder()->recording());
    QVERIFY(!w.Timer2->isActive());
    ticks.clear();
    const quint64 reads = LatestReads::instance().readCount();
    QTest::qWait(300);
    QCOMPARE(ticks.count(), 0);
    QVERIFY(LatestReads::instance().readCount() > reads);
    w.ytPage->ButtonYTClick();
    QVERIFY(!w.ytPage->recorder()->recording());
    QVERIFY(w.Timer2->isActive());

    // A running program reads too.
    w.programPage->ButtonRUNClick();
    QVERIFY(w.programPage->isRunning());
    QVERIFY(!w.Timer2->isActive());
    w.programPage->ButtonRUNClick();
    QVERIFY(w.Timer2->isActive());

    // So does the X-Y tab's cursor; the I/O tab polls beside a recording, as without the view.
    w.PageControl1->setCurrentIndex(3);
    QVERIFY(!w.Timer2->isActive());
    w.PageControl1->setCurrentIndex(1);
    w.ytPage->ButtonYTClick();
    QVERIFY(w.Timer2->isActive());
    w.ytPage->ButtonYTClick();

    // Closed: on another tab the polling stops again.
    w.PageControl1->setCurrentIndex(2);
    QVERIFY(w.Timer2->isActive());
    w.projectorView()->close();
    QVERIFY(!w.Timer2->isActive());
    w.ytPage->ButtonYTClick();
    w.ytPage->ButtonYTClick();
    QVERIFY(!w.Timer2->isActive());
}

QTEST_MAIN(TstProjector)
#include "tst_projector.moc"
