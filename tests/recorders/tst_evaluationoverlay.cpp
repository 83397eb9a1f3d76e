/*
 * Runs the Y-t and X-Y recorder pages through whole recordings and then checks the evaluation
 * overlay drawn over the chart. Readings come from a scripted link and the clock from a fake tick
 * source. Each case builds a DischargeFixture (or an XyPage) and records. It may place markers or
 * zoom, then calls evaluate with a kind and, for fits, a model. It then inspects the results,
 * their boxes, the menus, the clipboard and the grabbed screen pixels. init and cleanup frame
 * every case, so g_tick starts at 70000 each time. Several cases compare the chart's picture and
 * export before and after evaluating, to hold the rule that the overlay never changes them.
 */
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include "chartoverlay.h"
#include "evaluationoverlay.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
// The only clock the recorders see while a case runs; nothing advances it except the case itself,
// for example record() adding 20 per step.
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// Replays fixed converter counts: channel 1 reads from a and any other channel from b, each
// through its own cursor. The index is clamped to size − 1, so the last value repeats once a list
// runs out. An empty list yields 0 through QList::value's default.
struct Script {
    QList<int32_t> a, b;
    int na = 0, nb = 0;
    // The readAnalog lambda captures this, so the Script must outlive the link it returns. Inputs
    // always read 0, outputs are dropped and the clock is fixed, so only the analog lists vary.
    RecorderLink link()
    {
        RecorderLink l;
        l.readAnalog = [this](int32_t ch) { return ch == 1 ? a.value(std::min(na++, int(a.size()) - 1))
                                                           : b.value(std::min(nb++, int(b.size()) - 1)); };
        l.readInputs = [] { return 0; };
        l.writeOutputs = [](uint8_t) {};
        l.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        return l;
    }
};

// Modifier queries that always answer false, so every click in these cases acts as a plain click.
RecorderPage::Frame frame(QTimer* timer)
{
    RecorderPage::Frame f;
    f.timer = timer;
    f.ctrlHeld = [] { return false; };
    f.rightShiftHeld = [] { return false; };
    return f;
}

QImage rgb(const QImage& i)
{
    return i.convertToFormat(QImage::Format_RGB32);
}

// Grabs the widget with its children, so the overlay and its boxes are in the image. Converting to
// RGB32 gives the same format as rgb(picture()), which lets the two be compared with QCOMPARE.
QImage shown(QWidget* chart)
{
    return rgb(chart->grab().toImage());
}

// An image with the rate text's corner blanked: the last recording's rate, a label of its own
// beside the picture, stays there whatever the evaluation shows.
QImage besideRate(QImage image, const QLabel* rate)
{
    // A hidden or absent label leaves the image untouched, so both sides of a comparison are
    // masked alike.
    if (rate && rate->isVisible()) {
        QPainter p(&image);
        p.fillRect(rate->geometry(), Qt::black);
    }
    return image;
}

const FitModel* Model(FitModelKind k)
{
    // Turns FitModelOf's reference into the pointer that evaluate takes.
    return &FitModelOf(k);
}

// The text of a result's box: title and lines.
QString BoxText(QFrame* box)
{
    QStringList texts;
    // Takes every QLabel below the box in findChildren order, which the regular expressions in the
    // cases then search as one text.
    for (QLabel* l : box->findChildren<QLabel*>())
        texts << l->text();
    return texts.join('\n');
}
}  // namespace

// A capacitor's discharge on the Y-t recorder, span "   1 Sekunde" (a sample every 20 ms):
// A = 250·e^(−t/0,3 s) counts, rounded as the converter does; B charges the other way.
struct DischargeFixture {
    // Declared before page because members are built in declaration order and page's frame stores
    // this timer's address.
    QTimer timer;
    YtPage page{frame(&timer)};
    Script script;
    TDiagramm* chart = nullptr;
    EvaluationOverlay* evaluation = nullptr;

    DischargeFixture()
    {
        page.resize(520, 420);
        // Setup and ensureBuilt must run before ytDiagram and evaluation() are read, or chart and
        // evaluation would be taken before they exist.
        page.Setup();
        page.ensureBuilt();
        chart = page.ytDiagram;
        evaluation = page.evaluation();
        page.Timeyt->setCurrentIndex(0);
        // Fifty samples of t = i·0,02 s; at i = 15 (t = 0,3 s) A = lround(250·e^−1) =
        // lround(91,97) = 92 and B = lround(158,03) = 158.
        for (int i = 0; i < 50; ++i) {
            script.a << int32_t(std::lround(250 * std::exp(-i * 0.02 / 0.3)));
            script.b << int32_t(std::lround(250 * (1 - std::exp(-i * 0.02 / 0.3))));
        }
        // The link is set after building, so the recorder reads this script's lists from the first
        // sample on.
        page.ytRecorder()->setLink(script.link());
        page.show();
        page.activateWindow();
    }
    void record()
    {
        // Starts a recording, then plays the timer by hand 20 ticks at a time until the recorder
        // stops on its own at the end of its span. processEvents lets the last repaints land
        // before a case grabs the screen.
        page.ButtonYTClick();
        while (page.ytRecorder()->recording()) {
            g_tick += 20;
            page.YTtimerTimer();
        }
        QCoreApplication::processEvents();
    }
    QPoint atSample(int i) const
    {
        // Sample i as a click point: x is its time i·0,02 s, y its counts over 51. For i = 2, A =
        // lround(250·e^−0,1333) = 219, so y ≈ 4,29 V at t = 0,04 s.
        return QPoint(chart->ToPixelX(i * 0.02), chart->ToPixelY(script.a[i] / 51.0));
    }
};

class TstEvaluationOverlay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menuBelowThePartsItems();
    void noResultShowsTheChartAsWithoutTheFeature();
    void dischargeBetweenTheMarkersShowsTau();
    void severalResultsEachClosableAndEscClosesAll();
    void resultsSurviveRepaintsAndResizing();
    void boxMovesOffTheCurve();
    void twoCurvesAskWhich();
    void rangeWithoutMarkers();
    void nothingWhileRecording();
    void copiedText();
    void f9OpensTheMenu();
    void xyLineGivesTheSlope();
};

void TstEvaluationOverlay::init()
{
    // Every case starts from the same clock and reads counts on the 5-V scale that atSample's
    // division and the expected volts assume.
    g_tick = 70000;
    SetTickSource(fakeTick);
    SetVoltsDivisor(kVoltsDivisor5V);
}

void TstEvaluationOverlay::cleanup()
{
    // Hands SetTickSource a null source, undoing what init installed.
    SetTickSource(nullptr);
}

void TstEvaluationOverlay::menuBelowThePartsItems()
{
    DischargeFixture f;
    // The page's context menu holds text, picture, a separator and then the evaluation submenu, in
    // that order.
    const QList<QAction*> items = f.page.menu()->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0], f.page.textAction());
    QCOMPARE(items[1], f.page.pictureAction());
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3]->menu(), f.evaluation->menu());
    QStringList texts;
    for (QAction* a : f.evaluation->menu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"Statistik", "Steigung", "Fläche", "Ausgleichskurven", "-", "Auswertung kopieren",
                                 "Kopieren als Bild mit Auswertung"}));
    QStringList fits;
    // The fourth evaluation entry carries the submenu of fit models, listed in this order.
    for (QAction* a : f.evaluation->menu()->actions()[3]->menu()->actions())
        fits << a->text();
    QCOMPARE(fits, (QStringList{"Gerade", "Ursprungsgerade", "Parabel", "Potenz", "Exponentiell", "Aufladung", "Sinus",
                                "Gedämpfte Schwingung"}));
}

// Without a result the chart on the screen is its own picture, pixel for pixel; a result is drawn
// over it and never into the picture that is copied, nor into the export.
void TstEvaluationOverlay::noResultShowsTheChartAsWithoutTheFeature()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    const QImage picture = rgb(f.chart->picture());
    const QString exported = f.page.ytRecorder()->exportText();
    // Both sides are masked where the rate label sits, because that label shows through the grab
    // but is not part of picture().
    QCOMPARE(besideRate(shown(f.chart), f.page.rateLabel()), besideRate(picture, f.page.rateLabel()));

    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    f.evaluation->evaluate(EvaluationKind::Flaeche);
    QCOMPARE(f.evaluation->resultCount(), 2);
    // The evaluation changes what is on screen but neither the chart's picture nor the export
    // text.
    QVERIFY(shown(f.chart) != picture);
    QCOMPARE(rgb(f.chart->picture()), picture);
    QCOMPARE(f.page.ytRecorder()->exportText(), exported);
    // The copy with the results differs from the plain one.
    QVERIFY(rgb(f.evaluation->pictureWithResults()) != picture);

    // Closing every result must bring the screen back to the plain picture pixel for pixel.
    f.evaluation->closeAll();
    QCOMPARE(besideRate(shown(f.chart), f.page.rateLabel()), besideRate(picture, f.page.rateLabel()));
}

void TstEvaluationOverlay::dischargeBetweenTheMarkersShowsTau()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    // Two clicks set markers 0 and 1 at samples 2 and 40; marker(1) reports the sample index, not
    // a pixel.
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(2));
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(40));
    QCOMPARE(f.page.overlay()->marker(1), 40);
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    QCOMPARE(f.evaluation->resultCount(), 1);
    const EvaluationResult& r = f.evaluation->result(0);
    QVERIFY2(r.ok, qPrintable(r.lines.join('\n')));
    QCOMPARE(r.title, QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QCOMPARE(r.params.size(), size_t(3));
    // Result parameters appear to be a, τ, c in the title's order, so params[1] is τ, checked
    // against the 0,3 s the script used.
    QVERIFY(std::fabs(r.params[1] - 0.3) < 0.01);  // 8-bit steps shift τ a little
    // The fitted range spans the markers' times: 2·0,02 = 0,04 s to 40·0,02 = 0,8 s; samples 2
    // through 40 give the N = 39 below.
    QCOMPARE(r.x0, 0.04);
    QCOMPARE(r.x1, 0.8);
    // τ with its uncertainty and unit, R², RMSE and the 39 samples between the markers.
    const QString text = BoxText(f.evaluation->box(0));
    // Numbers in a box use the decimal comma, so the patterns expect "0,".
    QVERIFY2(QRegularExpression(QStringLiteral("τ = 0,\\d+ ± 0,\\d+ s")).match(text).hasMatch(), qPrintable(text));
    QVERIFY2(QRegularExpression(QStringLiteral("R² = 0,9\\d+   RMSE = \\S+ V   N = 39")).match(text).hasMatch(), qPrintable(text));
    QVERIFY(f.evaluation->box(0)->isVisible());
}

void TstEvaluationOverlay::severalResultsEachClosableAndEscClosesAll()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Potenz));  // t = 0 is in the range
    QCOMPARE(f.evaluation->resultCount(), 3);
    // A refused fit still adds a result, with ok false and the reason as its only line, so it gets
    // a box and a close button like the others.
    QVERIFY(!f.evaluation->result(2).ok);
    QCOMPARE(f.evaluation->result(2).lines, QStringList{"„Potenz“ braucht x > 0: im Bereich liegen Werte mit x ≤ 0."});
    // No box lies over another.
    for (int i = 1; i < 3; ++i)
        QVERIFY(!f.evaluation->box(i)->geometry().intersects(f.evaluation->box(i - 1)->geometry()));
    // The close button of the middle box.
    QToolButton* close = f.evaluation->box(1)->findChild<QToolButton*>();
    QVERIFY(close);
    // Closing the middle box removes only its result; the first, Statistik, stays at index 0.
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(f.evaluation->resultCount(), 2);
    QVERIFY(f.evaluation->result(0).title.startsWith("Statistik"));
    // Esc on the chart closes all results; the markers stay for the next Esc.
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(10));
    QTest::keyClick(f.chart, Qt::Key_Escape);
    QCOMPARE(f.evaluation->resultCount(), 0);
    QCOMPARE(f.page.overlay()->marker(0), 10);
    QTest::keyClick(f.chart, Qt::Key_Escape);
    QCOMPARE(f.page.overlay()->marker(0), -1);
}

void TstEvaluationOverlay::resultsSurviveRepaintsAndResizing()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    const QImage before = shown(f.chart);
    // A full repaint of the chart must leave the overlay drawn exactly as before.
    f.chart->Paint();
    QCoreApplication::processEvents();
    QCOMPARE(shown(f.chart), before);
    f.page.resize(700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(f.evaluation->resultCount(), 1);
    QVERIFY(f.evaluation->box(0)->isVisible());
    // After the resize the overlay still covers the whole chart and its box starts inside the plot
    // area.
    QCOMPARE(f.evaluation->geometry(), f.chart->rect());
    QVERIFY(f.chart->plotRect().contains(f.evaluation->box(0)->geometry().topLeft()));
    // Hiding and showing the page must not drop results.
    f.page.hide();
    f.page.show();
    QCoreApplication::processEvents();
    QCOMPARE(f.evaluation->resultCount(), 1);
    QVERIFY(f.evaluation->box(0)->isVisible());
    // A new recording ends them.
    f.record();
    QCOMPARE(f.evaluation->resultCount(), 0);
}

// A box dragged with the left button stays where it was put, also when the chart is resized;
// the chart underneath sets no marker.
void TstEvaluationOverlay::boxMovesOffTheCurve()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    f.evaluation->evaluate(EvaluationKind::Flaeche);
    QFrame* box = f.evaluation->box(0);
    const QPoint start = box->pos();
    // The press and release go to the box at its own coordinates. The move is sent by hand so its
    // buttons() carry the held left button. A drag from (10, 10) to (110, 60) must shift the box
    // by (100, 50).
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(110, 60), box->mapToGlobal(QPointF(110, 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(110, 60));
    QCOMPARE(box->pos(), start + QPoint(100, 50));
    // The drag is taken by the box, so no marker is set on the chart underneath.
    QCOMPARE(f.page.overlay()->marker(0), -1);
    f.page.resize(600, 460);
    QCoreApplication::processEvents();
    QCOMPARE(box->pos(), start + QPoint(100, 50));
    // The box that was not moved keeps its place in the column.
    QCOMPARE(f.evaluation->box(1)->pos().x(), start.x());
}

void TstEvaluationOverlay::twoCurvesAskWhich()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.ytchannel->setCurrentIndex(2);  // "A und B-Eingang"
    f.record();
    QStringList offered;
    int answer = 0;
    // Replaces the curve prompt: it records the names offered and returns answer, which is
    // captured by reference so later changes apply. An index of −1 declines.
    f.evaluation->chooseCurve = [&](const QStringList& names) {
        offered = names;
        return answer;
    };
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Aufladung));
    // B is offered before A, so answer 0 picks B, whose charging curve has the same τ = 0,3 s as
    // A's discharge.
    QCOMPARE(offered, (QStringList{"B", "A"}));
    QCOMPARE(f.evaluation->resultCount(), 1);
    const EvaluationResult& charge = f.evaluation->result(0);
    QVERIFY2(charge.ok, qPrintable(charge.lines.join('\n')));
    QVERIFY(charge.title.startsWith(QStringLiteral("Aufladung (B)")));
    QVERIFY(std::fabs(charge.params[1] - 0.3) < 0.01);
    answer = -1;  // declined: nothing
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->resultCount(), 1);
    // Index 1 now picks A, added as the second result because the declined call added nothing.
    answer = 1;
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QVERIFY(f.evaluation->result(1).title.startsWith(QStringLiteral("Statistik (A)")));
}

// Without markers the zoomed view, without zoom the whole recording.
void TstEvaluationOverlay::rangeWithoutMarkers()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    // Without markers or zoom the statistics cover every recorded sample, as the "ganze
    // Aufzeichnung" line states.
    const int n = f.page.ytRecorder()->count();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QVERIFY(f.evaluation->result(0).lines[0].startsWith(QStringLiteral("N = %1 (ganze Aufzeichnung)").arg(n)));
    TDiagramm::View v = f.chart->shownView();
    // Zooming to 0,2 … 0,4 s keeps samples 10 through 20, which gives the N = 11 checked below.
    v.xmin = 0.2;
    v.xmax = 0.4;
    f.chart->setView(v);
    f.chart->Paint();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->result(1).lines[0], QStringLiteral("N = 11 (im Ausschnitt)"));  // 0,20 … 0,40 s
}

void TstEvaluationOverlay::nothingWhileRecording()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // One start click and one tick leave the recorder still recording.
    f.page.ButtonYTClick();
    g_tick += 20;
    f.page.YTtimerTimer();
    // While recording, evaluate adds nothing. aboutToShow is emitted by hand, as the menu is never
    // popped up, and it leaves the first entry disabled.
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->resultCount(), 0);
    emit f.evaluation->menu()->aboutToShow();
    QVERIFY(!f.evaluation->menu()->actions()[0]->isEnabled());
    // The second click stops the recording, and the same signal enables the entry again.
    f.page.ButtonYTClick();
    emit f.evaluation->menu()->aboutToShow();
    QVERIFY(f.evaluation->menu()->actions()[0]->isEnabled());
}

void TstEvaluationOverlay::copiedText()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    f.evaluation->copyText();
    // The copied text is one CR LF line per row and TAB-separated cells: name, value, uncertainty,
    // unit. The title comes first.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QVERIFY2(QRegularExpression(QStringLiteral("^τ\\t0,\\d+\\t0,\\d+\\ts$")).match(lines[2]).hasMatch(), qPrintable(lines[2]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("a\t")) && lines[1].endsWith(QStringLiteral("\tV")), qPrintable(lines[1]));
    // N holds all 50 samples of the recording, with empty uncertainty and unit cells.
    QVERIFY(lines.contains(QStringLiteral("N\t50\t\t")));
}

void TstEvaluationOverlay::f9OpensTheMenu()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    QTest::keyClick(&f.page, Qt::Key_F9);
    // QTRY_VERIFY polls until the menu opened by F9 is visible or its timeout passes; hiding it
    // afterwards keeps the popup from outliving the case.
    QTRY_VERIFY(f.evaluation->menu()->isVisible());
    f.evaluation->menu()->hide();
}

// U over I on the X-Y recorder: the line's slope is the resistance's ratio of the two voltages.
void TstEvaluationOverlay::xyLineGivesTheSlope()
{
    QTimer timer;
    XyPage page(frame(&timer));
    page.resize(520, 420);
    page.Setup();
    page.ensureBuilt();
    Script s;
    for (int i = 0; i < 40; ++i) {
        // A = 10 + 5i and B = 3 + 2·(10 + 5i)/5 = 7 + 2i counts, so B = 3 + 0,4·A exactly, and the
        // integer division never rounds. At i = 0 that gives (10, 7), at i = 1 it gives (15, 9).
        s.a << 10 + 5 * i;
        s.b << 3 + 2 * (10 + 5 * i) / 5;
    }
    page.xyRecorder()->setLink(s.link());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The X-Y page steps on its own timer handler here, not on g_tick: one start, 39 ticks, one
    // stop.
    page.ButtonXYClick();
    for (int i = 0; i < 39; ++i)
        page.xytimerTimer();
    page.ButtonXYClick();
    page.evaluation()->evaluate(EvaluationKind::Fit, Model(FitModelKind::Gerade));
    const EvaluationResult& r = page.evaluation()->result(0);
    QVERIFY2(r.ok, qPrintable(r.lines.join('\n')));
    QVERIFY(std::fabs(r.params[0] - 0.4) < 1e-9);  // y = 0.4·x + 3/51 V
    QCOMPARE(r.lines[0], QStringLiteral("m = 0,400000 ± 0"));  // exact data; V over V has no unit
}

QTEST_MAIN(TstEvaluationOverlay)
#include "tst_evaluationoverlay.moc"
