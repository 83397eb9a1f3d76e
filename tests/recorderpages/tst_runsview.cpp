/*
 * Drives a real Y-t page with a scripted input A and a fake clock. It checks how kept earlier
 * runs, the runs legend, saving and opening runs files and the trigger panel affect the chart
 * picture, the readout and the status line. Page routes the frame's callbacks into its own fields:
 * status texts are collected and the chosen file name is handed back. record() steps the page's
 * timer handler while moving g_tick forward. init installs the fake tick source before each test
 * and cleanup removes it, so every Page is built and used inside one test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>
#include "chartoverlay.h"
#include "interfacelink.h"
#include "measurementexport.h"
#include "runsview.h"
#include "session.h"
#include "stopwatch.h"
#include "voltsdivisor.h"
#include "ytpage.h"

namespace {
// Fake clock read by the recorder through SetTickSource. Only the tests move it; record() adds 20
// per sample, which the chart places 0,02 s apart.
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

// Pictures are compared pixel by pixel and read with pixelColor, so both sides are brought to one
// fixed format first.
QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// A Y-t page on a scripted input A, built and sized as on the screen.
struct Page {
    Session session;  // simulation on the 5-V scale
    QTimer timer;
    // Every text the page passes to setStatus, in order; tests check the newest with last().
    QStringList status;
    // Returned by chooseRunsFile for both saving and opening, so it must be set before the panel's
    // button is clicked.
    QString chosenFile;
    // Raw count read on channel 1 (A). Every other channel reads a constant 64 counts, which is
    // 1,25 V on the 5-V scale.
    int a = 0;
    std::unique_ptr<YtPage> page;
    Page()
    {
        RecorderPage::Frame f;
        f.timer = &timer;
        f.setStatus = [this](const QString& s) { status << s; };
        f.noHardClick = [] {};
        f.ctrlHeld = [] { return false; };
        f.rightShiftHeld = [] { return false; };
        f.chooseRunsFile = [this](QWidget*, bool) { return chosenFile; };
        page = std::make_unique<YtPage>(session, f);
        page->resize(430, 380);
        page->Setup();
        page->ensureBuilt();
        RecorderLink link;
        // B is deliberately constant, so any change a test sees on the chart comes from A.
        link.readAnalog = [this](int32_t ch) { return ch == 1 ? a : 64; };
        link.readInputs = [] { return 0; };
        link.writeOutputs = [](uint8_t) {};
        link.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)); };
        page->ytRecorder()->setLink(link);
        page->Timeyt->setCurrentIndex(0);  // 1 s
    }
    // A finished recording of `n` samples rising from `from`.
    void record(int n, int from)
    {
        a = from;
        page->ButtonYTClick();
        for (int i = 1; i < n && page->ytRecorder()->recording(); ++i) {
            g_tick += 20;
            a = from + 3 * i;
            page->YTtimerTimer();
        }
        if (page->ytRecorder()->recording())
            page->ButtonYTClick();
    }
    QImage picture()
    {
        // Paint first, so the picture reflects the current checkboxes and selection and not the
        // last one drawn.
        page->ytDiagram->Paint();
        return rgb(page->ytDiagram->picture());
    }
};
}  // namespace

class TstRunsView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pictureUnchangedUntilEarlierRunsShown();
    void legendPicksTheReadoutsRun();
    void saveAndOpenThroughThePanel();
    void openingAPipeDoesNotWait();
    void panelSetsTheTrigger();
};

void TstRunsView::init()
{
    // The fake source is installed before any Page is built, so every sample time comes from
    // g_tick.
    g_tick = 40000;
    SetTickSource(fakeTick);
    SetSaveFolder(QString());
}

void TstRunsView::cleanup()
{
    // Removes the fake source so nothing outside this test reads g_tick.
    SetTickSource(nullptr);
}

// Earlier runs are kept without a trace on the chart until "frühere Messungen" is ticked: the
// picture equals that of a page that only made the last recording.
void TstRunsView::pictureUnchangedUntilEarlierRunsShown()
{
    // Both pages end with the same 30-sample recording rising from 100; only `two` also keeps an
    // earlier run from 20. Their pictures can therefore differ only by earlier runs being drawn.
    Page two, one;
    two.record(30, 20);
    two.record(30, 100);
    one.record(30, 100);
    QCOMPARE(two.page->keptRuns()->runs().size(), 2);
    const QImage plain = one.picture();
    QCOMPARE(two.picture(), plain);

    RunsAndTrigger* rt = two.page->runsAndTrigger();
    rt->showEarlier()->setChecked(true);
    const QImage withEarlier = two.picture();
    QVERIFY(withEarlier != plain);
    // The earlier run in its pale colour where its first segment runs (A from 20: 0,39 V).
    const QColor pale = PaleRunColor(two.page->keptRuns()->runs().first().id, two.page->ytDiagram->Color());
    // The first segment of the earlier run goes from 20 to 23 counts between 0 and 0,02 s. Its
    // midpoint is at 0,01 s and 21,5 counts, i.e. 21,5 / 51 V.
    const QPoint p((two.page->ytDiagram->ToPixelX(0.0) + two.page->ytDiagram->ToPixelX(0.02)) / 2,
                   two.page->ytDiagram->ToPixelY(21.5 / 51.0));
    bool found = false;
    // Pixel rows of the line can fall one or two pixels off the computed centre, so a small
    // vertical band is searched.
    for (int dy = -2; dy <= 2 && !found; ++dy)
        found = withEarlier.pixelColor(p + QPoint(0, dy)) == pale;
    QVERIFY(found);
    QVERIFY(rt->legend()->isVisibleTo(two.page.get()));

    rt->showEarlier()->setChecked(false);
    QCOMPARE(two.picture(), plain);
    QVERIFY(!rt->legend()->isVisibleTo(two.page.get()));
}

void TstRunsView::legendPicksTheReadoutsRun()
{
    Page p;
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));
    p.record(20, 10);
    p.record(35, 50);
    KeptRuns* runs = p.page->keptRuns();
    RunsAndTrigger* rt = p.page->runsAndTrigger();
    rt->showEarlier()->setChecked(true);
    p.picture();
    RunsLegend* legend = rt->legend();
    const int first = runs->runs().first().id;
    // Entry -1 stands for the recorder's store (the last recording), followed by the ids of the
    // kept earlier runs.
    QCOMPARE(legend->entries(), (QVector<int>{-1, first}));
    QCOMPARE(p.page->overlay()->source()->count(), 35);

    // Selecting the first run switches the readout to its 20 samples. Its first sample is A = 10
    // counts (10 / 51 ≈ 0,20 V) and B = 64 counts (1,25 V).
    QTest::mouseClick(legend, Qt::LeftButton, {}, legend->entryRect(1).center());
    QCOMPARE(runs->selected(), first);
    const ReadoutSource* source = p.page->overlay()->source();
    QCOMPARE(source->count(), 20);
    QCOMPARE(source->readoutText(0), QString("Messung 1: t = 0,00 s  A = 0,20 V  B = 1,25 V"));

    // Entry 0 goes back to the store and its 35 samples.
    QTest::mouseClick(legend, Qt::LeftButton, {}, legend->entryRect(0).center());
    QCOMPARE(runs->selected(), -1);
    QCOMPARE(p.page->overlay()->source()->count(), 35);

    // A new recording overwrites the store: the readout reads it again, the last one is a run.
    runs->select(first);
    p.record(5, 0);
    QCOMPARE(runs->selected(), -1);
    QCOMPARE(runs->runs().size(), 3);
    QCOMPARE(legend->entries().size(), 3);
}

void TstRunsView::saveAndOpenThroughThePanel()
{
    QTemporaryDir dir;
    Page p;
    p.record(10, 30);
    p.record(12, 60);
    RunsAndTrigger* rt = p.page->runsAndTrigger();
    p.chosenFile = dir.filePath("Messungen.csv");
    rt->saveButton()->click();
    // The count in the status text is the number of kept runs written.
    QCOMPARE(p.status.last(), QString(" 2 Messungen gespeichert: Messungen.csv"));
    QFile saved(p.chosenFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), RunsCsv(p.page->keptRuns()->runs()));

    // A file that is none: refused with its line, the runs as they were.
    p.chosenFile = dir.filePath("Brief.txt");
    QFile letter(p.chosenFile);
    QVERIFY(letter.open(QIODevice::WriteOnly));
    letter.write("0,00\t1,00\t\r\nLiebe Eltern\r\n");
    letter.close();
    rt->openButton()->click();
    QCOMPARE(p.status.last(), QString(" Brief.txt nicht geöffnet: Zeile 2: 3 Spalten erwartet, 1 gefunden"));
    QCOMPARE(p.page->keptRuns()->runs().size(), 2);

    // The file of this session's recordings holds nothing new; once they are gone, it does.
    p.chosenFile = dir.filePath("Messungen.csv");
    // Both runs in the file match runs already kept, so none is added; the status names the
    // matches and the earlier-runs checkbox is left as it was.
    rt->openButton()->click();
    QCOMPARE(p.status.last(), QString(" 0 Messungen geöffnet: Messungen.csv – schon da: Messung 1, Messung 2"));
    QCOMPARE(p.page->keptRuns()->runs().size(), 2);
    QVERIFY(!rt->showEarlier()->isChecked());
    KeptRuns* runs = p.page->keptRuns();
    // Once both kept runs are removed, the same file yields two new runs marked opened. Showing
    // earlier runs is switched on, and the recorder's store keeps its 12 samples.
    runs->remove(runs->runs().first().id);
    runs->remove(runs->runs().first().id);
    rt->openButton()->click();
    QCOMPARE(p.status.last(), QString(" 2 Messungen geöffnet: Messungen.csv"));
    QCOMPARE(runs->runs().size(), 2);
    QCOMPARE(runs->runs()[0].name, QString("Messung 1"));
    QVERIFY(runs->runs()[0].opened);
    QVERIFY(rt->showEarlier()->isChecked());
    QCOMPARE(p.page->ytRecorder()->count(), 12);  // an opened run never enters the store

    // A column a spreadsheet added is skipped, and the status line says so.
    p.chosenFile = dir.filePath("Ladung.csv");
    QFile charged(p.chosenFile);
    QVERIFY(charged.open(QIODevice::WriteOnly));
    // Semicolon-separated with a header line. The text before the colon becomes the run's name;
    // the third column, named in the header, is skipped.
    charged.write("Kondensator: t in s;A in V;Ladung in mC\r\n0,000;1,00;0,1\r\n0,020;1,50;0,2\r\n");
    charged.close();
    rt->openButton()->click();
    QCOMPARE(p.status.last(), QString(" 1 Messung geöffnet: Ladung.csv – Spalte „Ladung in mC“ übersprungen"));
    QCOMPARE(runs->runs().last().name, QString("Kondensator"));
}

// "Messungen öffnen …" on a named pipe: opening one waits for a writer, so it is refused before.
void TstRunsView::openingAPipeDoesNotWait()
{
    QTemporaryDir dir;
    Page p;
    p.record(10, 30);
    p.chosenFile = dir.filePath("Messungen.csv");
    // A named pipe at the chosen path. The open must refuse it by its file type, because opening
    // it for reading would block until a writer appeared.
    QCOMPARE(::mkfifo(QFile::encodeName(p.chosenFile).constData(), 0600), 0);
    p.page->runsAndTrigger()->openButton()->click();
    QCOMPARE(p.status.last(), QString(" Messungen.csv nicht geöffnet: das ist keine gewöhnliche Datei"));
    QCOMPARE(p.page->keptRuns()->runs().size(), 1);
}

void TstRunsView::panelSetsTheTrigger()
{
    Page p;
    RunsAndTrigger* rt = p.page->runsAndTrigger();
    // A new page starts with an immediate trigger, which needs no threshold, so the threshold
    // field is disabled.
    QVERIFY(p.page->ytRecorder()->trigger().immediate());
    QVERIFY(!rt->threshold()->isEnabled());
    rt->triggerList()->setCurrentIndex(3);  // "B steigt über"
    rt->threshold()->setValue(1.2);
    // Index 2 of the pre-trigger list is 25 percent of the recording.
    rt->preTriggerList()->setCurrentIndex(2);
    const TriggerSetting t = p.page->ytRecorder()->trigger();
    QCOMPARE(t.kind, TriggerSetting::BRises);
    QCOMPARE(t.thresholdVolts, 1.2);
    QCOMPARE(t.preTriggerPercent, 25);
    // The threshold is shown with a decimal comma, two places and the unit.
    QCOMPARE(rt->threshold()->text(), QString("1,20 V"));
    QVERIFY(rt->button()->isChecked());
    p.page->ButtonYTClick();
    QCOMPARE(p.status.last(), QString("Warte auf Auslöser …"));
    QVERIFY(p.page->ytRecorder()->waiting());
    for (int i = 0; i < 3; ++i) {
        g_tick += 20;
        p.page->YTtimerTimer();
    }
    QCOMPARE(rt->triggerOverlay()->waitTrace().size(), 4);
    // The wait trace follows input B, the channel the chosen trigger watches: 64 counts on the
    // 51-counts-per-volt scale.
    QCOMPARE(rt->triggerOverlay()->waitTrace().last().y(), 64 / 51.0);  // input B
}

QTEST_MAIN(TstRunsView)
#include "tst_runsview.moc"
