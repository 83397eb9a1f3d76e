#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include "chartoverlay.h"
#include "keptruns.h"
#include "runsview.h"
#include "evaluationoverlay.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "xypage.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

struct Script {
    QList<int32_t> a, b;
    int na = 0, nb = 0;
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

QImage shown(QWidget* chart)
{
    return rgb(chart->grab().toImage());
}

// An image with the rate text's corner blanked: the last recording's rate, a label of its own
// beside the picture, stays there whatever the evaluation shows.
QImage besideRate(QImage image, const QLabel* rate)
{
    if (rate && rate->isVisible()) {
        QPainter p(&image);
        p.fillRect(rate->geometry(), Qt::black);
    }
    return image;
}

const FitModel* Model(FitModelKind k)
{
    return &FitModelOf(k);
}

// The text of a result's box: title and lines.
QString BoxText(QFrame* box)
{
    QStringList texts;
    for (QLabel* l : box->findChildren<QLabel*>())
        texts << l->text();
    return texts.join('\n');
}
}  // namespace

// A capacitor's discharge on the Y-t recorder, span "   1 Sekunde" (a sample every 20 ms):
// A = 250·e^(−t/0,3 s) counts, rounded as the converter does; B charges the other way.
struct DischargeFixture {
    Session session;  // simulation on the 5-V scale
    QTimer timer;
    YtPage page{session, frame(&timer)};
    Script script;
    TDiagramm* chart = nullptr;
    EvaluationOverlay* evaluation = nullptr;

    DischargeFixture()
    {
        page.resize(520, 420);
        page.Setup();
        page.ensureBuilt();
        chart = page.ytDiagram;
        evaluation = page.evaluation();
        page.Timeyt->setCurrentIndex(0);
        for (int i = 0; i < 50; ++i) {
            script.a << int32_t(std::lround(250 * std::exp(-i * 0.02 / 0.3)));
            script.b << int32_t(std::lround(250 * (1 - std::exp(-i * 0.02 / 0.3))));
        }
        page.ytRecorder()->setLink(script.link());
        page.show();
        page.activateWindow();
    }
    void record()
    {
        page.ButtonYTClick();
        while (page.ytRecorder()->recording()) {
            g_tick += 20;
            page.YTtimerTimer();
        }
        QCoreApplication::processEvents();
    }
    QPoint atSample(int i) const
    {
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
    void legendRunIsEvaluated();
    void openedRunIsEvaluated();
    void cannotRunSaysWhy();
    void zoomAsksOnlyForCurvesInView();
    void statisticsToTheStepMeasured();
    void areaIsNamedAsAnIntegral();
    void copiedPictureLeavesOutTheCloseButtons();
};

void TstEvaluationOverlay::init()
{
    g_tick = 70000;
    SetTickSource(fakeTick);
}

void TstEvaluationOverlay::cleanup()
{
    SetTickSource(nullptr);
}

void TstEvaluationOverlay::menuBelowThePartsItems()
{
    DischargeFixture f;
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
    QCOMPARE(besideRate(shown(f.chart), f.page.rateLabel()), besideRate(picture, f.page.rateLabel()));

    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    f.evaluation->evaluate(EvaluationKind::Flaeche);
    QCOMPARE(f.evaluation->resultCount(), 2);
    QVERIFY(shown(f.chart) != picture);
    QCOMPARE(rgb(f.chart->picture()), picture);
    QCOMPARE(f.page.ytRecorder()->exportText(), exported);
    // The copy with the results differs from the plain one.
    QVERIFY(rgb(f.evaluation->pictureWithResults()) != picture);

    f.evaluation->closeAll();
    QCOMPARE(besideRate(shown(f.chart), f.page.rateLabel()), besideRate(picture, f.page.rateLabel()));
}

void TstEvaluationOverlay::dischargeBetweenTheMarkersShowsTau()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(2));
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, f.atSample(40));
    QCOMPARE(f.page.overlay()->marker(1), 40);
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    QCOMPARE(f.evaluation->resultCount(), 1);
    const EvaluationResult& r = f.evaluation->result(0);
    QVERIFY2(r.ok, qPrintable(r.lines.join('\n')));
    QCOMPARE(r.title, QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QCOMPARE(r.params.size(), size_t(3));
    QVERIFY(std::fabs(r.params[1] - 0.3) < 0.01);  // 8-bit steps shift τ a little
    QCOMPARE(r.x0, 0.04);
    QCOMPARE(r.x1, 0.8);
    // τ with its uncertainty and unit, R², RMSE and the 39 samples between the markers.
    const QString text = BoxText(f.evaluation->box(0));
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
    QVERIFY(!f.evaluation->result(2).ok);
    QCOMPARE(f.evaluation->result(2).lines, QStringList{"„Potenz“ braucht x > 0: im Bereich liegen Werte mit x ≤ 0."});
    // No box lies over another.
    for (int i = 1; i < 3; ++i)
        QVERIFY(!f.evaluation->box(i)->geometry().intersects(f.evaluation->box(i - 1)->geometry()));
    // The close button of the middle box.
    QToolButton* close = f.evaluation->box(1)->findChild<QToolButton*>();
    QVERIFY(close);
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
    f.chart->Paint();
    QCoreApplication::processEvents();
    QCOMPARE(shown(f.chart), before);
    f.page.resize(700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(f.evaluation->resultCount(), 1);
    QVERIFY(f.evaluation->box(0)->isVisible());
    QCOMPARE(f.evaluation->geometry(), f.chart->rect());
    QVERIFY(f.chart->plotRect().contains(f.evaluation->box(0)->geometry().topLeft()));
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
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(110, 60), box->mapToGlobal(QPointF(110, 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(110, 60));
    QCOMPARE(box->pos(), start + QPoint(100, 50));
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
    f.evaluation->chooseCurve = [&](const QStringList& names) {
        offered = names;
        return answer;
    };
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Aufladung));
    QCOMPARE(offered, (QStringList{"B", "A"}));
    QCOMPARE(f.evaluation->resultCount(), 1);
    const EvaluationResult& charge = f.evaluation->result(0);
    QVERIFY2(charge.ok, qPrintable(charge.lines.join('\n')));
    QVERIFY(charge.title.startsWith(QStringLiteral("Aufladung (B)")));
    QVERIFY(std::fabs(charge.params[1] - 0.3) < 0.01);
    answer = -1;  // declined: nothing
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->resultCount(), 1);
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
    const int n = f.page.ytRecorder()->count();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QVERIFY(f.evaluation->result(0).lines[0].startsWith(QStringLiteral("N = %1 (ganze Aufzeichnung)").arg(n)));
    TDiagramm::View v = f.chart->shownView();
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
    f.page.ButtonYTClick();
    g_tick += 20;
    f.page.YTtimerTimer();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->resultCount(), 0);
    emit f.evaluation->menu()->aboutToShow();
    QVERIFY(!f.evaluation->menu()->actions()[0]->isEnabled());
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
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QVERIFY2(QRegularExpression(QStringLiteral("^τ\\t0,\\d+\\t0,\\d+\\ts$")).match(lines[2]).hasMatch(), qPrintable(lines[2]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("a\t")) && lines[1].endsWith(QStringLiteral("\tV")), qPrintable(lines[1]));
    QVERIFY(lines.contains(QStringLiteral("N\t50\t\t")));
}

void TstEvaluationOverlay::f9OpensTheMenu()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    QTest::keyClick(&f.page, Qt::Key_F9);
    QTRY_VERIFY(f.evaluation->menu()->isVisible());
    f.evaluation->menu()->hide();
}

// U over I on the X-Y recorder: the line's slope is the resistance's ratio of the two voltages.
void TstEvaluationOverlay::xyLineGivesTheSlope()
{
    Session session;
    QTimer timer;
    XyPage page(session, frame(&timer));
    page.resize(520, 420);
    page.Setup();
    page.ensureBuilt();
    Script s;
    for (int i = 0; i < 40; ++i) {
        s.a << 10 + 5 * i;
        s.b << 3 + 2 * (10 + 5 * i) / 5;
    }
    page.xyRecorder()->setLink(s.link());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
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

// An earlier recording chosen in the legend is evaluated with its own values: recorded in the
// 5-V mode while the recorder now measures in the 3,3-V mode, its amplitude stays 250/51 V.
void TstEvaluationOverlay::legendRunIsEvaluated()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    const int discharge = f.page.keptRuns()->runs().last().id;
    f.session.voltageScale().setDivisor(kVoltsDivisor3V3);
    f.script.na = f.script.nb = 0;
    f.script.a = {40, 41, 42, 43};
    f.record();
    QCOMPARE(f.page.keptRuns()->runs().size(), 2);
    f.page.keptRuns()->select(discharge);
    QCOMPARE(f.page.overlay()->source()->count(), 50);
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    QCOMPARE(f.evaluation->resultCount(), 1);
    const EvaluationResult& r = f.evaluation->result(0);
    QVERIFY2(r.ok, qPrintable(r.lines.join('\n')));
    QCOMPARE(r.title, QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QVERIFY2(std::fabs(r.params[1] - 0.3) < 0.01, qPrintable(r.lines.join('\n')));
    QVERIFY(std::fabs(r.params[0] + r.params[2] - 250 / 51.0) < 0.05);
    QVERIFY(f.evaluation->box(0)->isVisible());
    // The slope at a marker on the run: the discharge's −U/τ there.
    QTest::mouseClick(f.chart, Qt::LeftButton, {}, QPoint(f.chart->ToPixelX(0.2), f.chart->ToPixelY(2.5)));
    QCOMPARE(f.page.overlay()->marker(0), 10);
    f.evaluation->evaluate(EvaluationKind::Steigung);
    const EvaluationResult& slope = f.evaluation->result(1);
    QVERIFY2(slope.ok, qPrintable(slope.lines.join('\n')));
    const double expected = -250 / 51.0 * std::exp(-0.2 / 0.3) / 0.3;
    QVERIFY2(std::fabs(slope.slope - expected) < 0.05 * std::fabs(expected), qPrintable(slope.lines.join('\n')));
}

// A run opened from a saved file: a discharge with τ = 0,512 s, evaluated from the file's values.
void TstEvaluationOverlay::openedRunIsEvaluated()
{
    QTemporaryDir dir;
    QString chosen;
    RecorderPage::Frame fr = frame(nullptr);
    Session session;
    QTimer timer;
    fr.timer = &timer;
    fr.chooseRunsFile = [&](QWidget*, bool) { return chosen; };
    YtPage page(session, fr);
    page.resize(520, 420);
    page.Setup();
    page.ensureBuilt();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Run run;
    run.name = QStringLiteral("Kondensator");
    for (int i = 0; i < 150; ++i) {
        const double t = i * 0.02;
        run.t << t;
        run.a << std::round(4.8 * std::exp(-t / 0.512) * 51) / 51;  // the converter's steps
        run.b << 0.0;
    }
    chosen = dir.filePath(QStringLiteral("Entladung.csv"));
    QVERIFY(SaveRunsFile(chosen, {run}));
    QVERIFY(page.runsAndTrigger()->openRuns(chosen));
    const int id = page.keptRuns()->runs().last().id;
    page.keptRuns()->select(id);
    page.evaluation()->evaluate(EvaluationKind::Fit, Model(FitModelKind::Exponentiell));
    const EvaluationResult& r = page.evaluation()->result(0);
    QVERIFY2(r.ok, qPrintable(r.lines.join('\n')));
    QCOMPARE(r.title, QStringLiteral("Exponentiell (A): y = a·e^(−x/τ) + c"));
    QVERIFY2(std::fabs(r.params[1] - 0.512) < 0.005, qPrintable(r.lines.join('\n')));
    QVERIFY(std::fabs(r.params[0] - 4.8) < 0.02);
    // Its statistics to the file's step: values of 1/51 V, written to the hundredth at least.
    page.evaluation()->evaluate(EvaluationKind::Statistik);
    const EvaluationResult& s = page.evaluation()->result(1);
    QVERIFY2(s.ok, qPrintable(s.lines.join('\n')));
    QCOMPARE(s.lines[3], QStringLiteral("Minimum = 0,02 V"));
    QCOMPARE(s.lines[4], QStringLiteral("Maximum = 4,80 V"));
}

// What cannot be evaluated says why in a box of its own, instead of doing nothing.
void TstEvaluationOverlay::cannotRunSaysWhy()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // Nothing recorded yet: the items are greyed and say why.
    emit f.evaluation->menu()->aboutToShow();
    QAction* statistik = f.evaluation->menu()->actions()[0];
    QVERIFY(!statistik->isEnabled());
    QCOMPARE(statistik->toolTip(), QStringLiteral("Noch keine Messwerte: zuerst aufzeichnen oder eine Messung öffnen."));

    f.record();
    emit f.evaluation->menu()->aboutToShow();
    QVERIFY(statistik->isEnabled());
    // An opened run of input A alone, read in the channel "B-Eingang".
    Run onlyA;
    onlyA.name = QStringLiteral("Nur A");
    onlyA.hasB = false;
    onlyA.t = {0, 0.02, 0.04};
    onlyA.a = {1, 2, 3};
    f.page.keptRuns()->addOpened({onlyA});
    f.page.ytchannel->setCurrentIndex(1);
    f.page.keptRuns()->select(f.page.keptRuns()->runs().last().id);
    f.evaluation->evaluate(EvaluationKind::Fit, Model(FitModelKind::Gerade));
    QCOMPARE(f.evaluation->resultCount(), 1);
    QVERIFY(!f.evaluation->result(0).ok);
    QCOMPARE(f.evaluation->result(0).title, QStringLiteral("Gerade: y = m·x + b"));
    QCOMPARE(f.evaluation->result(0).lines,
             QStringList{"„Nur A“ hat keinen Eingang B: für diese Messung einen Kanal ohne B wählen."});
    QVERIFY(f.evaluation->box(0)->isVisible());
    QVERIFY(BoxText(f.evaluation->box(0)).contains(QStringLiteral("keinen Eingang B")));

    // A zoom where no sample lies.
    f.page.keptRuns()->select(-1);
    f.page.ytchannel->setCurrentIndex(0);
    TDiagramm::View v = f.chart->shownView();
    v.xmin = 0.1;
    v.xmax = 0.2;
    v.ymin = 0.1;
    v.ymax = 0.3;
    f.chart->setView(v);
    f.chart->Paint();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(f.evaluation->resultCount(), 2);
    QCOMPARE(f.evaluation->result(1).title, QStringLiteral("Statistik"));
    QCOMPARE(f.evaluation->result(1).lines, QStringList{"Im Ausschnitt liegen keine Messwerte."});
}

// In a zoom only the curves with samples in view are offered: A discharging from 4,9 V and B
// charging from 0 V, zoomed on the top left corner, where only A runs.
void TstEvaluationOverlay::zoomAsksOnlyForCurvesInView()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.ytchannel->setCurrentIndex(2);  // "A und B-Eingang"
    f.record();
    int asked = 0;
    f.evaluation->chooseCurve = [&](const QStringList&) {
        ++asked;
        return 0;
    };
    TDiagramm::View v = f.chart->shownView();
    v.xmin = 0;
    v.xmax = 0.1;
    v.ymin = 3.5;
    v.ymax = 5;
    f.chart->setView(v);
    f.chart->Paint();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(asked, 0);
    QVERIFY(f.evaluation->result(0).title == QStringLiteral("Statistik (A)"));
    // Both in view: asked.
    v.ymin = 0;
    f.chart->setView(v);
    f.chart->Paint();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QCOMPARE(asked, 1);
}

// Minimum and maximum to the converter's step of 1/51 V (two decimals), mean and standard
// deviation to one decimal more.
void TstEvaluationOverlay::statisticsToTheStepMeasured()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    const EvaluationResult& r = f.evaluation->result(0);
    QVERIFY(r.ok);
    const auto& samples = f.page.ytRecorder()->samples();
    int lo = 255;
    for (int i = 0; i < f.page.ytRecorder()->count(); ++i)
        lo = std::min<int>(lo, samples[i].A);
    QCOMPARE(r.lines[3], QStringLiteral("Minimum = %1 V").arg(QString::number(lo / 51.0, 'f', 2).replace('.', ',')));
    QCOMPARE(r.lines[4], QStringLiteral("Maximum = 4,90 V"));
    QVERIFY2(QRegularExpression(QStringLiteral("^Mittelwert = \\d,\\d{3} V$")).match(r.lines[1]).hasMatch(), qPrintable(r.lines[1]));
    QVERIFY2(QRegularExpression(QStringLiteral("^Standardabweichung = \\d,\\d{3} V$")).match(r.lines[2]).hasMatch(), qPrintable(r.lines[2]));
    QCOMPARE(r.rows[3], (QStringList{"Minimum", r.lines[3].mid(10).chopped(2), "", "V"}));
}

void TstEvaluationOverlay::areaIsNamedAsAnIntegral()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.ytchannel->setCurrentIndex(3);  // "(A-B)-Eingang"
    f.record();
    f.evaluation->evaluate(EvaluationKind::Flaeche);
    const EvaluationResult& r = f.evaluation->result(0);
    QVERIFY(r.ok);
    QCOMPARE(r.title, QStringLiteral("Fläche (A-B)"));
    QVERIFY2(r.lines[0].startsWith(QStringLiteral("∫(A-B) dt = ")) && r.lines[0].endsWith(QStringLiteral(" V·s")),
             qPrintable(r.lines[0]));
    QCOMPARE(r.rows[0][0], QStringLiteral("∫(A-B) dt"));
}

// The copied picture shows the boxes without their close buttons; on the screen they stay.
void TstEvaluationOverlay::copiedPictureLeavesOutTheCloseButtons()
{
    DischargeFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.record();
    f.evaluation->evaluate(EvaluationKind::Statistik);
    QToolButton* close = f.evaluation->box(0)->findChild<QToolButton*>();
    QVERIFY(close && close->isVisible());
    const QRect at(close->mapTo(f.chart, QPoint(0, 0)), close->size());
    const QSize boxSize = f.evaluation->box(0)->size();
    auto uniform = [&](const QImage& image) {
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                if (image.pixelColor(x, y) != QColor(255, 255, 240))
                    return false;
        return true;
    };
    QVERIFY(!uniform(shown(f.chart)));  // the × on the screen
    QVERIFY(uniform(rgb(f.evaluation->pictureWithResults())));
    QVERIFY(close->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(f.evaluation->box(0)->size(), boxSize);
    QVERIFY(!uniform(shown(f.chart)));
}

QTEST_MAIN(TstEvaluationOverlay)
#include "tst_evaluationoverlay.moc"
