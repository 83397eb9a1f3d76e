#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include "bitpage.h"
#include "evaluationoverlay.h"
#include "interfacelink.h"
#include "keptruns.h"
#include "recordertables.h"
#include "runsview.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "ytpage.h"

namespace {
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

RecorderPage::Frame frame(QTimer* timer, QStringList* status, QString* chosenFile)
{
    RecorderPage::Frame f;
    f.timer = timer;
    f.setStatus = [status](const QString& s) { *status << s; };
    f.noHardClick = [] {};
    f.ctrlHeld = [] { return false; };
    f.rightShiftHeld = [] { return false; };
    f.chooseRunsFile = [chosenFile](QWidget*, bool) { return *chosenFile; };
    return f;
}

// A Y-t page on scripted inputs (A rising from a start value, B = A / 2), built and sized as on
// the screen, span 1 s.
struct YtFixture {
    Session session;  // simulation on the 5-V scale
    QTimer timer;
    QStringList status;
    QString chosenFile;
    int a = 0;
    std::unique_ptr<YtPage> page;
    explicit YtFixture(int channel = ChA)
    {
        page = std::make_unique<YtPage>(session, frame(&timer, &status, &chosenFile));
        page->resize(430, 380);
        page->Setup();
        page->ensureBuilt();
        RecorderLink link;
        link.readAnalog = [this](int32_t ch) { return ch == 1 ? a : a / 2; };
        link.readInputs = [] { return 0; };
        link.writeOutputs = [](uint8_t) {};
        link.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        page->ytRecorder()->setLink(link);
        page->Timeyt->setCurrentIndex(0);
        page->ytchannel->setCurrentIndex(channel);
    }
    void start(int from)
    {
        a = from;
        page->ButtonYTClick();
    }
    // A finished recording of `n` samples rising from `from`.
    void record(int n, int from)
    {
        start(from);
        for (int i = 1; i < n && page->ytRecorder()->recording(); ++i) {
            g_tick += 20;
            a = from + 3 * i;
            page->YTtimerTimer();
        }
        if (page->ytRecorder()->recording())
            page->ButtonYTClick();
    }
    RunsLegend* legend() const { return page->runsAndTrigger()->legend(); }
    QImage picture()
    {
        page->ytDiagram->Paint();
        return page->ytDiagram->picture().convertToFormat(QImage::Format_RGB32);
    }
};

// While it runs: each pop-up menu or modal box that opens is written down and answered by
// `answer` (by default closed), so that a test can drive menus and questions that run their own
// event loops.
class Responder : public QObject {
public:
    std::function<void(QWidget*)> answer = [](QWidget* w) { w->close(); };
    QStringList seen;  // object names of the menus and boxes, in order
    QStringList texts; // the boxes' texts

    Responder()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activePopupWidget();
            if (!w)
                w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || w == m_last)
                return;
            m_last = w;
            seen << w->objectName();
            if (auto* box = qobject_cast<QMessageBox*>(w))
                texts << box->text();
            answer(w);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// Two curve colours a reader tells apart on the chart: one grey and one coloured, lightnesses
// 60 of 255 apart, or hues 30° apart.
bool apart(const QColor& x, const QColor& y)
{
    const bool greyX = x.hsvSaturation() < 40, greyY = y.hsvSaturation() < 40;
    if (greyX != greyY || std::abs(x.lightness() - y.lightness()) >= 60)
        return true;
    if (greyX)
        return false;
    const int d = std::abs(x.hsvHue() - y.hsvHue());
    return std::min(d, 360 - d) >= 30;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool containsColor(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y) == color)
                return true;
    return false;
}
}  // namespace

class TstRunsLegend : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boldNamesAreNotCut_data();
    void boldNamesAreNotCut();
    void rightClickOpensOneMenu_data();
    void rightClickOpensOneMenu();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void curveColoursApart();
    void earlierRunsDrawnInTheirKeysColours();
    void evaluationBoxesLeaveTheKeyFree();
    void statusCountsRuns_data();
    void statusCountsRuns();
    void triggerLabelCoversNoLane_data();
    void triggerLabelCoversNoLane();
};

void TstRunsLegend::init()
{
    g_tick = 40000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
}

void TstRunsLegend::cleanup()
{
    SetTickSource(nullptr);
}

// A chosen entry is written in bold; the legend leaves room for the bold name, so no name is cut
// when chosen, and the entries stay where they are when the choice moves.
void TstRunsLegend::boldNamesAreNotCut_data()
{
    QTest::addColumn<QString>("name");  // empty: the running recording's "aktuelle Messung"
    QTest::addColumn<int>("pointSize");
    QTest::newRow("aktuelle Messung") << QString() << 9;
    QTest::newRow("Kondensator geladen") << "Kondensator geladen" << 9;
    QTest::newRow("wide letters") << "WWW MMM Wärme" << 9;
    QTest::newRow("large font") << "Kondensator geladen" << 15;
}

void TstRunsLegend::boldNamesAreNotCut()
{
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    YtFixture f(ChAB);
    QFont font = f.page->font();
    font.setPointSize(pointSize);
    f.page->setFont(font);
    f.record(20, 10);
    f.record(20, 80);
    RunsLegend* legend = f.legend();
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    KeptRuns* runs = f.page->keptRuns();
    int index = 0;
    if (name.isEmpty()) {
        f.start(30);  // recording: the first entry is the running recording
        g_tick += 20;
        f.page->YTtimerTimer();
        name = QStringLiteral("aktuelle Messung");
    } else {
        QVERIFY(runs->rename(runs->runs().first().id, name));
        index = 1;
    }
    legend->relayout();
    const int count = int(legend->entries().size());
    QVERIFY(count >= 2);
    auto rects = [&] {
        QVector<QRect> r;
        for (int i = 0; i < count; ++i)
            r << legend->entryRect(i);
        return r;
    };
    const QVector<QRect> before = rects();
    runs->select(legend->entries()[index]);
    legend->relayout();

    QFont bold = legend->font();
    bold.setBold(true);
    QVERIFY(QFontMetrics(bold).horizontalAdvance(name) <= legend->entryTextRect(index).width());
    QCOMPARE(legend->shownName(index, true), name);
    QCOMPARE(legend->shownName(index, false), name);
    QCOMPARE(rects(), before);
    // Side by side without overlapping, inside the legend.
    for (int i = 0; i < count; ++i) {
        QVERIFY(legend->rect().contains(legend->entryRect(i)));
        for (int j = 0; j < i; ++j)
            QVERIFY(!legend->entryRect(i).intersects(legend->entryRect(j)));
    }
}

// A right click on an entry opens the entry's menu only; beside the legend the chart's own menu.
// The click goes through the window as the system delivers it (press, then the context menu event).
void TstRunsLegend::rightClickOpensOneMenu_data()
{
    QTest::addColumn<int>("entry");  // -1: beside the legend
    QTest::addColumn<QString>("menu");
    QTest::newRow("on an earlier run") << 1 << "ytDiagramLegendMenu";
    QTest::newRow("on the last recording") << 0 << "ytDiagramLegendMenu";
    QTest::newRow("beside the legend") << -1 << "ytmenu";
}

void TstRunsLegend::rightClickOpensOneMenu()
{
    QFETCH(int, entry);
    QFETCH(QString, menu);
    YtFixture f;
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    f.record(20, 10);
    f.record(20, 80);
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    f.picture();
    RunsLegend* legend = f.legend();
    QTRY_VERIFY(legend->isVisible());
    const QPoint at = entry >= 0 ? legend->mapTo(f.page.get(), legend->entryRect(entry).center())
                                 : f.page->ytDiagram->mapTo(f.page.get(), f.page->ytDiagram->plotRect().center());
    QSignalSpy chartMenu(f.page->menu(), &QMenu::aboutToShow);

    Responder responder;
    QTest::mouseClick(f.page->windowHandle(), Qt::RightButton, {}, at);
    QTRY_COMPARE(responder.seen, QStringList{menu});
    QCOMPARE(chartMenu.size(), menu == "ytmenu" ? 1 : 0);
    // Nothing opens after the first menu closed.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(responder.seen, QStringList{menu});
}

// "Löschen …" asks first, naming the run; only "Löschen" deletes it.
void TstRunsLegend::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");  // a button's text, or "Esc"
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Löschen") << "Löschen" << true;
    QTest::newRow("Abbrechen") << "Abbrechen" << false;
    QTest::newRow("Escape") << "Esc" << false;
    QTest::newRow("Enter: the default keeps it") << "Enter" << false;
}

void TstRunsLegend::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    YtFixture f;
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    f.record(20, 10);
    f.record(20, 80);
    KeptRuns* runs = f.page->keptRuns();
    const int first = runs->runs().first().id;
    QVERIFY(runs->rename(first, "Kondensator <b>geladen</b>"));
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    f.picture();
    RunsLegend* legend = f.legend();
    QTRY_VERIFY(legend->isVisible());
    QCOMPARE(legend->entries()[1], first);

    Responder responder;
    responder.answer = [&](QWidget* w) {
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Löschen …"))
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (answer == "Esc" || answer == "Enter") {
                QTest::keyClick(box, answer == "Esc" ? Qt::Key_Escape : Qt::Key_Return);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer)
                    b->click();
        } else {
            w->close();
        }
    };
    QTest::mouseClick(f.page->windowHandle(), Qt::RightButton, {},
                      legend->mapTo(f.page.get(), legend->entryRect(1).center()));
    QTRY_COMPARE(responder.seen, (QStringList{"ytDiagramLegendMenu", "MessungLoeschen"}));
    QCOMPARE(responder.texts, QStringList{"„Kondensator <b>geladen</b>“ löschen?"});
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(runs->find(first) == nullptr, deleted);
    QCOMPARE(runs->runs().size(), deleted ? 1 : 2);
}

// The current recording's red and highlight blue, each earlier run's A and B, and the fits are
// told apart by colour; A and B of one run differ; no two runs share both colours.
void TstRunsLegend::curveColoursApart()
{
    const QColor background(Qt::white);
    const QColor currentA(255, 0, 0);
    const QColor currentB = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(apart(currentA, currentB));
    QList<QColor> fits;
    for (int n = 0; n < 4; ++n)
        fits << ResultColor(n);
    for (int i = 0; i < fits.size(); ++i) {
        QVERIFY2(apart(fits[i], currentA) && apart(fits[i], currentB), qPrintable(describe(fits[i])));
        for (int j = 0; j < i; ++j)
            QVERIFY(apart(fits[i], fits[j]));
    }
    QSet<QString> pairs;
    for (int id = 1; id <= KeptRuns::kMaxRuns; ++id) {
        const QColor a = PaleRunColor(id, background, RunCurve::A), b = PaleRunColor(id, background, RunCurve::B);
        const QString what = QStringLiteral("run %1: A %2 B %3").arg(id).arg(describe(a), describe(b));
        QVERIFY2(apart(a, b), qPrintable(what));
        for (const QColor& c : {a, b}) {
            QVERIFY2(apart(c, currentA) && apart(c, currentB), qPrintable(what));
            for (const QColor& fit : fits)
                QVERIFY2(apart(c, fit), qPrintable(what + " fit " + describe(fit)));
        }
        pairs << describe(a) + describe(b);
    }
    QCOMPARE(pairs.size(), KeptRuns::kMaxRuns);
}

// On the chart: an earlier run's A and B in their pale colours, the current ones in red and the
// highlight colour, and the legend's key says so.
void TstRunsLegend::earlierRunsDrawnInTheirKeysColours()
{
    YtFixture f(ChAB);
    f.record(30, 20);   // A from 0,39 V, B from 0,20 V
    f.record(30, 200);  // A from 3,92 V, B from 1,96 V
    KeptRuns* runs = f.page->keptRuns();
    const int first = runs->runs().first().id;
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    const QImage shown = f.picture();
    TDiagramm* chart = f.page->ytDiagram;
    const QColor paleA = PaleRunColor(first, chart->Color(), RunCurve::A);
    const QColor paleB = PaleRunColor(first, chart->Color(), RunCurve::B);
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    auto near = [&](double t, double volts) {
        const QPoint p(chart->ToPixelX(t), chart->ToPixelY(volts));
        return QRect(p - QPoint(1, 2), p + QPoint(1, 2));
    };
    // Between the first two samples of each curve.
    QVERIFY(containsColor(shown, near(0.01, 21.5 / 51.0), paleA));
    QVERIFY(containsColor(shown, near(0.01, 10.75 / 51.0), paleB));
    QVERIFY(!containsColor(shown, near(0.01, 10.75 / 51.0), paleA));
    QVERIFY(containsColor(shown, near(0.01, 203.0 / 51.0), QColor(255, 0, 0)));
    QVERIFY(containsColor(shown, near(0.01, 101.5 / 51.0), highlight));

    RunsLegend* legend = f.legend();
    QCOMPARE(legend->entries(), (QVector<int>{-1, first}));
    const QVector<RunsLegend::Key> current = legend->keyOf(-1), earlier = legend->keyOf(first);
    QCOMPARE(current.size(), 2);
    QCOMPARE(earlier.size(), 2);
    QCOMPARE(current[0].color, QColor(255, 0, 0));
    QCOMPARE(current[1].color, highlight);
    QCOMPARE(earlier[0].color, paleA);
    QCOMPARE(earlier[1].color, paleB);
    QCOMPARE(current[0].name, QString("A"));
    QCOMPARE(earlier[1].name, QString("B"));
    // A channel drawn alone keeps only its key; a formed channel is named as the readout names it.
    f.page->ytchannel->setCurrentIndex(ChAminusB);
    QCOMPARE(legend->keyOf(first).size(), 1);
    QCOMPARE(legend->keyOf(first)[0].name, QString("A-B"));
}

// A result's box starts below the legend, the key of the curves, while the legend is shown.
void TstRunsLegend::evaluationBoxesLeaveTheKeyFree()
{
    YtFixture f(ChAB);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    f.record(30, 20);
    f.record(30, 200);
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    f.picture();
    RunsLegend* legend = f.legend();
    QTRY_VERIFY(legend->isVisible());
    EvaluationOverlay* evaluation = f.page->evaluation();
    evaluation->chooseCurve = [](const QStringList&) { return 0; };
    evaluation->evaluate(EvaluationKind::Statistik);
    evaluation->evaluate(EvaluationKind::Steigung);
    QCOMPARE(evaluation->resultCount(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(!evaluation->box(i)->geometry().intersects(legend->geometry()));

    // Without the legend the boxes move up into its place.
    f.page->runsAndTrigger()->showEarlier()->setChecked(false);
    QVERIFY(evaluation->box(0)->geometry().intersects(legend->geometry()));
    f.page->runsAndTrigger()->showEarlier()->setChecked(true);
    QVERIFY(!evaluation->box(0)->geometry().intersects(legend->geometry()));
}

// The status line counts runs in German: "1 Messung", "2 Messungen".
void TstRunsLegend::statusCountsRuns_data()
{
    QTest::addColumn<int>("recordings");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("opened");
    QTest::newRow("one") << 1 << " 1 Messung gespeichert: Messungen.csv" << " 1 Messung geöffnet: Messungen.csv";
    QTest::newRow("two") << 2 << " 2 Messungen gespeichert: Messungen.csv" << " 2 Messungen geöffnet: Messungen.csv";
}

void TstRunsLegend::statusCountsRuns()
{
    QFETCH(int, recordings);
    QFETCH(QString, saved);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    YtFixture f;
    for (int i = 0; i < recordings; ++i)
        f.record(10, 30 + 40 * i);
    f.chosenFile = dir.filePath("Messungen.csv");
    f.page->runsAndTrigger()->saveButton()->click();
    QCOMPARE(f.status.last(), saved);

    YtFixture other;
    other.chosenFile = f.chosenFile;
    other.page->runsAndTrigger()->openButton()->click();
    QCOMPARE(other.status.last(), opened);
    QCOMPARE(other.page->keptRuns()->runs().size(), recordings);
}

// With the trigger at t = 0 on the bit chart, "Auslöser" stands where no lane runs: between lane
// 0 and lane 1, or above the plot where the lanes are too close for it.
void TstRunsLegend::triggerLabelCoversNoLane_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("as at start") << QSize(430, 380);
    QTest::newRow("tall") << QSize(600, 700);
    QTest::newRow("low: lanes close together") << QSize(430, 170);
}

void TstRunsLegend::triggerLabelCoversNoLane()
{
    QFETCH(QSize, size);
    Session session;
    QTimer timer;
    QStringList status;
    QString chosen;
    BitPage page(session, frame(&timer, &status, &chosen));
    page.resize(size);
    page.Setup();
    page.ensureBuilt();
    int inputs = 0;
    RecorderLink link;
    link.readAnalog = [](int32_t) { return 0; };
    link.readInputs = [&inputs] { return inputs; };
    link.writeOutputs = [](uint8_t) {};
    link.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
    page.bitRecorder()->setLink(link);
    page.ddtime->setCurrentIndex(0);
    page.runsAndTrigger()->triggerList()->setCurrentIndex(1);  // "Eingänge ändern sich", no pre-trigger
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.ButtonDDClick();
    for (int i = 0; i < 80 && page.bitRecorder()->recording(); ++i) {
        g_tick += 20;
        inputs = i < 3 ? 0 : (i % 2 ? 0xFF : 0x00);
        page.DDTimerTimer();
    }
    if (page.bitRecorder()->recording())
        page.ButtonDDClick();
    QCOMPARE(page.bitRecorder()->triggerTimeMs(), 0);

    TDiagramm* chart = page.ddDiagram;
    chart->Paint();
    const QRect label = page.runsAndTrigger()->triggerOverlay()->labelRect();
    QVERIFY(!label.isNull());
    QVERIFY(chart->rect().contains(label));
    const QRect plot = chart->plotRect();
    QVERIFY(label.left() > plot.left());  // right of the line, clear of the lanes' numbers
    for (int n = 0; n < 8; ++n) {
        // Lane n with its pen: from its 1 level down to its 0 level.
        const QRect lane(plot.left(), chart->ToPixelY(n + 0.5) - 1, plot.width(), chart->ToPixelY(n) - chart->ToPixelY(n + 0.5) + 3);
        QVERIFY2(!label.intersects(lane), qPrintable(QStringLiteral("lane %1").arg(n)));
    }
}

QTEST_MAIN(TstRunsLegend)
#include "tst_runslegend.moc"
