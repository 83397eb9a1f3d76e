#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "filesizelimit.h"
#include "keptruns.h"
#include "recordertables.h"

namespace {
// A Y-t run of `n` samples whose values a CSV holds exactly: times in whole ms, volts in
// hundredths.
Run ytRun(const QString& name, int n, bool hasB = true, int seed = 0)
{
    Run r;
    r.name = name;
    r.kind = Run::Yt;
    r.hasB = hasB;
    for (int i = 0; i < n; ++i) {
        r.t << (i * 20 + seed) / 1000.0;
        r.a << ((i * 7 + seed) % 501) / 100.0;
        if (hasB)
            r.b << ((i * 13 + 2 * seed) % 501) / 100.0;
    }
    return r;
}

Run bitRun(const QString& name, int n)
{
    Run r;
    r.name = name;
    r.kind = Run::Bits;
    r.hasB = false;
    for (int i = 0; i < n; ++i) {
        r.t << i * 20 / 1000.0;
        r.a << (i * 37) % 256;
    }
    return r;
}

QString describe(const QVector<Run>& runs)
{
    QStringList out;
    for (const Run& r : runs)
        out << QString("%1 (%2, %3)").arg(r.name).arg(r.size()).arg(r.hasB);
    return out.join(" | ");
}
}  // namespace

class TstKeptRuns : public QObject {
    Q_OBJECT
private slots:
    void csvLayout();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void readsTheRecordersExports_data();
    void readsTheRecordersExports();
    void refusesWithTheLine_data();
    void refusesWithTheLine();
    void refusedFileLeavesRunsUnchanged();
    void keepsTenAndSaysWhichWent();
    void renameDeleteAndSelection();
    void savedAtomically();
};

// The bytes a German spreadsheet opens: BOM, ';', decimal comma, CR LF, header per run group,
// empty cells below a shorter run, quoted names.
void TstKeptRuns::csvLayout()
{
    Run first = ytRun("Messung 1", 2);
    Run second = ytRun("10 kΩ; \"Vorhersage\"", 1, false);
    const QByteArray csv = RunsCsv({first, second});
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Messung 1: t in s;A in V;B in V;\"10 k\xCE\xA9; \"\"Vorhersage\"\": t in s\";A in V\r\n"
                                "0,000;0,00;0,00;0,000;0,00\r\n"
                                "0,020;0,07;0,13;;\r\n";
    QCOMPARE(csv, expected);
    QCOMPARE(RunsCsv({bitRun("Lichtschranke", 1)}),
             QByteArray("\xEF\xBB\xBFLichtschranke: t in s;Eing\xC3\xA4nge\r\n0,000;0\r\n"));
}

void TstKeptRuns::csvRoundTrip_data()
{
    QTest::addColumn<QVector<Run>>("runs");
    QTest::addColumn<int>("kind");
    QTest::newRow("one empty run") << QVector<Run>{ytRun("Messung 1", 0)} << int(Run::Yt);
    QTest::newRow("one sample") << QVector<Run>{ytRun("Messung 1", 1)} << int(Run::Yt);
    QTest::newRow("1,500 samples beside 3 and an empty one")
        << QVector<Run>{ytRun("Messung 1", 1500, true, 3), ytRun("Messung 2", 3, true, 5), ytRun("leer", 0)}
        << int(Run::Yt);
    QTest::newRow("names with ';', quotes, blanks, umlauts")
        << QVector<Run>{ytRun("a;b", 4), ytRun("\"Vorhersage\"", 2), ytRun(" 10 kΩ ", 3), ytRun("Höhe \"1;2\" m", 5)}
        << int(Run::Yt);
    QTest::newRow("name that looks like a header") << QVector<Run>{ytRun("x: t in s", 2), ytRun("A in V", 2)}
                                                   << int(Run::Yt);
    QTest::newRow("a run without B between two with") << QVector<Run>{ytRun("1", 3), ytRun("2", 5, false), ytRun("3", 2)}
                                                      << int(Run::Yt);
    QTest::newRow("negative volts") << QVector<Run>{[] {
        Run r = ytRun("A-B", 3);
        r.a[1] = -2.35;
        r.b[2] = -0.01;
        return r;
    }()} << int(Run::Yt);
    QTest::newRow("bit runs") << QVector<Run>{bitRun("Lichtschranke 1", 1500), bitRun("zwei;drei", 7)} << int(Run::Bits);
}

void TstKeptRuns::csvRoundTrip()
{
    QFETCH(QVector<Run>, runs);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("Messungen.csv");
    QVERIFY(SaveRunsFile(path, runs));
    const RunsRead read = ReadRunsFile(path, Run::Kind(kind));
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.runs.size(), runs.size());
    for (int i = 0; i < runs.size(); ++i)
        QVERIFY2(read.runs[i].sameAs(runs[i]), qPrintable(describe({read.runs[i]}) + " != " + describe({runs[i]})));
    // Written again, the same bytes.
    QCOMPARE(RunsCsv(read.runs), RunsCsv(runs));
}

// The recorders' own exports: TAB-separated, decimal comma, no header; a single Y-t channel
// leaves the third cell empty.
void TstKeptRuns::readsTheRecordersExports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Run>("expected");
    Run ab;
    ab.name = "TY";
    ab.t = {0.0, 0.02};
    ab.a = {2.35, 2.37};
    ab.b = {1.25, 1.29};
    QTest::newRow("TY.txt, A und B") << QByteArray("0,00\t2,35\t1,25\r\n0,02\t2,37\t1,29\r\n") << int(Run::Yt) << ab;
    Run a = ab;
    a.hasB = false;
    a.b.clear();
    QTest::newRow("TY.txt, one channel") << QByteArray("0,00\t2,35\t\r\n0,02\t2,37\t\r\n") << int(Run::Yt) << a;
    Run bits;
    bits.name = "TY";  // the name given for the file
    bits.kind = Run::Bits;
    bits.hasB = false;
    bits.t = {0.0, 0.02};
    bits.a = {0, 255};
    QTest::newRow("DD.txt") << QByteArray("0,00\t0\r\n0,02\t255\r\n") << int(Run::Bits) << bits;
    QTest::newRow("DD.txt without the last line end") << QByteArray("0,00\t0\r\n0,02\t255") << int(Run::Bits) << bits;
}

void TstKeptRuns::readsTheRecordersExports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(Run, expected);
    const RunsRead read = ReadRuns(bytes, Run::Kind(kind), "TY");
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.runs.size(), 1);
    QVERIFY2(read.runs[0].sameAs(expected), qPrintable(describe(read.runs)));
}

void TstKeptRuns::refusesWithTheLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    const QByteArray header = "\xEF\xBB\xBFMessung 1: t in s;A in V;B in V\r\n";
    QTest::newRow("empty") << QByteArray() << int(Run::Yt) << "Zeile 1: die Datei ist leer";
    QTest::newRow("a text") << QByteArray("Liebe Eltern,\r\nder Ausflug\r\n") << int(Run::Yt)
                            << "Zeile 1: 3 Spalten erwartet, 1 gefunden";
    QTest::newRow("a word in a number cell") << header + "0,000;1,00;2,00\r\n0,020;eins;2,00\r\n" << int(Run::Yt)
                                             << "Zeile 3: „eins“ ist keine Zahl";
    QTest::newRow("a gap in a run") << header + "0,000;1,00;2,00\r\n;;\r\n0,040;1,00;2,00\r\n" << int(Run::Yt)
                                    << "Zeile 4: „Messung 1“ hat eine Lücke";
    QTest::newRow("more cells than the header") << header + "0,000;1,00;2,00;7\r\n" << int(Run::Yt)
                                                << "Zeile 2: mehr Spalten als die Kopfzeile nennt";
    QTest::newRow("an unknown column") << QByteArray("Messung 1: t in s;C in V\r\n") << int(Run::Yt)
                                       << "Zeile 1: nach „Messung 1: t in s“ fehlt „A in V“";
    QTest::newRow("bit runs on the Y-t recorder") << QByteArray("M: t in s;Eingänge\r\n0,000;3\r\n") << int(Run::Yt)
                                                  << "Zeile 1: Messungen des Bit-Schreibers, nicht des TY-Schreibers";
    QTest::newRow("DD.txt on the Y-t recorder") << QByteArray("0,00\t0\r\n") << int(Run::Yt)
                                                << "Zeile 1: eine Datei des Bit-Schreibers, nicht des TY-Schreibers";
    QTest::newRow("TY.txt third column filled, then empty")
        << QByteArray("0,00\t1,00\t2,00\r\n0,02\t1,00\t\r\n") << int(Run::Yt)
        << "Zeile 2: die dritte Spalte ist hier leer, davor nicht";
    QTest::newRow("DD.txt input byte 300") << QByteArray("0,00\t300\r\n") << int(Run::Bits)
                                           << "Zeile 1: „300“ ist kein Wert der Eingänge (0 bis 255)";
    QTest::newRow("a quote never closed") << QByteArray("\"Messung 1: t in s;A in V\r\n0,000;1,00\r\n") << int(Run::Yt)
                                          << "Zeile 1: ein Anführungszeichen wird nicht geschlossen";
}

void TstKeptRuns::refusesWithTheLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, error);
    const RunsRead read = ReadRuns(bytes, Run::Kind(kind), "Datei");
    QCOMPARE(read.error, error);
    QVERIFY(read.runs.isEmpty());
}

// A refused file reaches the runs only through addOpened, which a refusal never calls: the page
// opens a file with this order. The runs before stay as they were, names and samples.
void TstKeptRuns::refusedFileLeavesRunsUnchanged()
{
    KeptRuns kept(Run::Yt);
    kept.keepRecording(ytRun("", 30));
    kept.addOpened({ytRun("Vorhersage", 12)});
    const QVector<Run> before = kept.runs();
    QSignalSpy changed(&kept, &KeptRuns::changed);

    QTemporaryDir dir;
    const QString path = dir.filePath("kaputt.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Messung 1: t in s;A in V\r\n0,000;1,00\r\n0,020;x\r\n");
    f.close();
    const RunsRead read = ReadRunsFile(path, Run::Yt);
    QCOMPARE(read.error, QString("Zeile 3: „x“ ist keine Zahl"));
    if (read.error.isEmpty())
        kept.addOpened(read.runs);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(kept.runs().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QVERIFY(kept.runs()[i].sameAs(before[i]));
        QCOMPARE(kept.runs()[i].id, before[i].id);
    }
}

void TstKeptRuns::keepsTenAndSaysWhichWent()
{
    KeptRuns kept(Run::Yt);
    for (int i = 1; i <= 10; ++i)
        QVERIFY(kept.keepRecording(ytRun("", i)).isEmpty());
    QCOMPARE(kept.runs().first().name, QString("Messung 1"));
    QCOMPARE(kept.runs().last().name, QString("Messung 10"));
    QCOMPARE(kept.storeRun(), kept.runs().last().id);
    QCOMPARE(kept.keepRecording(ytRun("", 11)), QString(" Höchstens 10 Messungen: Messung 1 entfernt"));
    QCOMPARE(kept.runs().size(), 10);
    QCOMPARE(kept.runs().first().name, QString("Messung 2"));
    QCOMPARE(kept.runs().last().name, QString("Messung 11"));
    QCOMPARE(kept.runs().last().size(), 11);
    // Three opened at once push out three more.
    QCOMPARE(kept.addOpened({ytRun("a", 1), ytRun("b", 1), ytRun("c", 1)}),
             QString(" Höchstens 10 Messungen: Messung 2, Messung 3, Messung 4 entfernt"));
    QCOMPARE(kept.runs().size(), 10);
    QCOMPARE(kept.runs().last().name, QString("c"));
}

void TstKeptRuns::renameDeleteAndSelection()
{
    KeptRuns kept(Run::Yt);
    kept.keepRecording(ytRun("", 5));
    kept.keepRecording(ytRun("", 6));
    const int first = kept.runs()[0].id, second = kept.runs()[1].id;
    QCOMPARE(kept.storeRun(), second);
    QVERIFY(kept.rename(first, "  10 kΩ\n "));
    QCOMPARE(kept.runs()[0].name, QString("10 kΩ"));
    QVERIFY(!kept.rename(first, "   "));  // a name stays a name
    QCOMPARE(kept.runs()[0].name, QString("10 kΩ"));

    QSignalSpy selected(&kept, &KeptRuns::selectedChanged);
    kept.select(first);
    QCOMPARE(kept.selected(), first);
    kept.select(second);  // the store's own run: the store is the source
    QCOMPARE(kept.selected(), -1);
    kept.select(first);
    kept.remove(first);
    QCOMPARE(kept.selected(), -1);
    QCOMPARE(selected.size(), 4);
    QCOMPARE(kept.runs().size(), 1);
    // The next recording's name counts on.
    kept.storeOverwritten();
    QCOMPARE(kept.storeRun(), -1);
    kept.keepRecording(ytRun("", 1));
    QCOMPARE(kept.runs().last().name, QString("Messung 3"));
}

// A write that fails half-way leaves the previous file whole.
void TstKeptRuns::savedAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Messungen.csv");
    QVERIFY(SaveRunsFile(path, {ytRun("Messung 1", 10)}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    QCOMPARE(saved, RunsCsv({ytRun("Messung 1", 10)}));
    QVERIFY(saved.startsWith("\xEF\xBB\xBF"));
    {
        const FileSizeLimit limit(saved.size() + 5);
        QVERIFY(limit.active());
        QVERIFY(!SaveRunsFile(path, {ytRun("Messung 1", 1500)}));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Messungen.csv"});
}

QTEST_GUILESS_MAIN(TstKeptRuns)
#include "tst_keptruns.moc"
