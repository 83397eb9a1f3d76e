/*
 * Checks how kept runs (recordings and runs opened from files) are written to CSV, read back and
 * held, at most ten at a time. Builder helpers make Y-t, bit and converter-step runs whose values
 * a CSV holds exactly or to the converter's step. RunsCsv gives the bytes, SaveRunsFile writes
 * them, and ReadRuns or ReadRunsFile parse bytes or a path into a RunsRead. In every refusal case
 * that RunsRead carries an error naming the line and no runs; on success its note lists skipped
 * columns. Some cases read the same bytes through ReadColumns and FitCurve to hold the
 * command-line fit to the window's numbers. The KeptRuns cases follow keepRecording, addOpened,
 * rename, select, remove and storeOverwritten through the names, ids and signals they leave.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>
#include "chartreadout.h"
#include "datafile.h"
#include "evalnumbers.h"
#include "filesizelimit.h"
#include "fitsolver.h"
#include "keptruns.h"
#include "recordertables.h"
#include "voltsdivisor.h"

namespace {
// A Y-t run of `n` samples whose values a CSV holds exactly: times in whole ms, volts in
// hundredths.
Run ytRun(const QString& name, int n, bool hasB = true, int seed = 0)
{
    // Times are (20·i + seed) ms and volts ((7·i + seed) mod 501)/100, so 0 to 5,00 V in
    // hundredths; with seed 0, i = 1 gives 0,020 s, A 0,07 V, B 0,13 V, the second row csvLayout
    // expects.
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
    // Inputs are (37·i) mod 256, so every value is a byte from 0 to 255, one sample every 20 ms.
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

// A Y-t run as the recorder keeps it: times in whole ms, volts as the converter's counts over the
// scale's divisor (values no short decimal holds).
Run converterRun(const QString& name, int n, double divisor)
{
    // Times are 16·i ms plus (7·i mod 5) ms of lateness, e.g. 18 ms at i = 1. Volts are counts
    // over the divisor, with B counting down from 255 in steps of 11 mod 256.
    Run r;
    r.name = name;
    r.kind = Run::Yt;
    for (int i = 0; i < n; ++i) {
        r.t << (i * 16 + (i * 7) % 5) / 1000.0;
        r.a << ((i * 37) % 256) / divisor;
        r.b << (255 - (i * 11) % 256) / divisor;
    }
    return r;
}

Run run(const QString& name, QVector<double> t, QVector<double> a, QVector<double> b = {})
{
    // B counts only when its list is filled, so run() without b gives a run with A alone.
    Run r;
    r.name = name;
    r.kind = Run::Yt;
    r.hasB = !b.isEmpty();
    r.t = t;
    r.a = a;
    r.b = b;
    return r;
}

Run bits(const QString& name, QVector<double> t, QVector<double> inputs)
{
    Run r = run(name, t, inputs);
    r.kind = Run::Bits;
    return r;
}

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, bool mark)
{
    // With mark the encoder writes the byte-order mark first, as a program saving "Unicode text"
    // would.
    QStringEncoder enc(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(text);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // Answers an empty path if the file cannot be opened or is written short.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString describe(const QVector<Run>& runs)
{
    // One "name (samples, hasB)" entry per run, joined by " | ", for failure messages.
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
    void acceptsWhatTheFitReads_data();
    void acceptsWhatTheFitReads();
    void otherUnitsReadBack_data();
    void otherUnitsReadBack();
    void savedCsvFitsAsTheWindow_data();
    void savedCsvFitsAsTheWindow();
    void opensOnlyPlainFiles_data();
    void opensOnlyPlainFiles();
    void refusedFileLeavesRunsUnchanged();
    void keepsTenAndSaysWhichWent();
    void openedRunsGoFirst();
    void copiesAreNotAdded();
    void renameDeleteAndSelection();
    void savedAtomically();
};

// The bytes a German spreadsheet opens: BOM, ';', decimal comma, CR LF, header per run group,
// empty cells below a shorter run, quoted names.
void TstKeptRuns::csvLayout()
{
    // The second run has one sample and no B, so on the second data row its two cells stay empty.
    // Its name holds ';' and quotes, so the header cell is quoted with each quote doubled.
    Run first = ytRun("Messung 1", 2);
    Run second = ytRun("10 kΩ; \"Vorhersage\"", 1, false);
    const QByteArray csv = RunsCsv({first, second});
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Messung 1: t in s;A in V;B in V;\"10 k\xCE\xA9; \"\"Vorhersage\"\": t in s\";A in V\r\n"
                                "0,000;0,00;0,00;0,000;0,00\r\n"
                                "0,020;0,07;0,13;;\r\n";
    QCOMPARE(csv, expected);
    // A bit run's header has a time column and one inputs column, and its inputs are written as
    // whole numbers.
    QCOMPARE(RunsCsv({bitRun("Lichtschranke", 1)}),
             QByteArray("\xEF\xBB\xBFLichtschranke: t in s;Eing\xC3\xA4nge\r\n0,000;0\r\n"));
}

void TstKeptRuns::csvRoundTrip_data()
{
    QTest::addColumn<QVector<Run>>("runs");
    QTest::addColumn<int>("kind");
    QTest::newRow("one sample") << QVector<Run>{ytRun("Messung 1", 1)} << int(Run::Yt);
    // 1504 samples is the most one run may hold, as the refusal cases below show.
    QTest::newRow("a full store beside 3 samples")
        << QVector<Run>{ytRun("Messung 1", 1504, true, 3), ytRun("Messung 2", 3, true, 5)} << int(Run::Yt);
    QTest::newRow("converter readings, 5-V scale") << QVector<Run>{converterRun("5 V", 1504, kVoltsDivisor5V)}
                                                   << int(Run::Yt);
    QTest::newRow("converter readings, 3.3-V scale beside 5 V")
        << QVector<Run>{converterRun("3,3 V", 700, kVoltsDivisor3V3), converterRun("5 V", 300, kVoltsDivisor5V)}
        << int(Run::Yt);
    QTest::newRow("ten runs") << [] {
        QVector<Run> runs;
        for (int i = 0; i < 10; ++i)
            runs << ytRun(QString("Messung %1").arg(i + 1), 20 + i, i % 2 == 0, i);
        return runs;
    }() << int(Run::Yt);
    QTest::newRow("names with ';', quotes, blanks, umlauts")
        << QVector<Run>{ytRun("a;b", 4), ytRun("\"Vorhersage\"", 2), ytRun(" 10 kΩ ", 3), ytRun("Höhe \"1;2\" m", 5)}
        << int(Run::Yt);
    QTest::newRow("name that looks like a header") << QVector<Run>{ytRun("x: t in s", 2), ytRun("A in V", 2)}
                                                   << int(Run::Yt);
    QTest::newRow("a run without B between two with") << QVector<Run>{ytRun("1", 3), ytRun("2", 5, false), ytRun("3", 2)}
                                                      << int(Run::Yt);
    // The values 5,0 and 0,0 must survive at both ends of the range.
    QTest::newRow("the converter's ends") << QVector<Run>{[] {
        Run r = ytRun("0 und 5 V", 3);
        r.a[1] = 5.0;
        r.b[2] = 0.0;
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
    // Each row saves, reads back with the row's recorder kind, compares run by run with sameAs,
    // and then writes the read runs again.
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
    // The name comes from the third argument of ReadRuns, since these exports carry no header.
    Run ab;
    ab.name = "TY";
    ab.t = {0.0, 0.02};
    ab.a = {2.35, 2.37};
    ab.b = {1.25, 1.29};
    QTest::newRow("TY.txt, A und B") << QByteArray("0,00\t2,35\t1,25\r\n0,02\t2,37\t1,29\r\n") << int(Run::Yt) << ab;
    Run a = ab;
    a.hasB = false;
    a.b.clear();
    // A trailing TAB with nothing after it means the export had only channel A, so the run has no
    // B.
    QTest::newRow("TY.txt, one channel") << QByteArray("0,00\t2,35\t\r\n0,02\t2,37\t\r\n") << int(Run::Yt) << a;
    Run bits;
    bits.name = "TY";  // the name given for the file
    bits.kind = Run::Bits;
    bits.hasB = false;
    bits.t = {0.0, 0.02};
    bits.a = {0, 255};
    QTest::newRow("DD.txt") << QByteArray("0,00\t0\r\n0,02\t255\r\n") << int(Run::Bits) << bits;
    // A missing line end after the last row is read the same.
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
    const QByteArray bitHeader = "Lichtschranke: t in s;Eingänge\r\n";
    QTest::newRow("empty") << QByteArray() << int(Run::Yt) << "Zeile 1: die Datei ist leer";
    QTest::newRow("blank lines only") << QByteArray("\r\n;;\r\n  \r\n") << int(Run::Yt) << "Zeile 1: die Datei ist leer";
    QTest::newRow("a text") << QByteArray("Liebe Eltern,\r\nder Ausflug\r\n") << int(Run::Yt)
                            << "Zeile 2: 2 Spalten erwartet, 1 gefunden";
    QTest::newRow("a word in a number cell") << header + "0,000;1,00;2,00\r\n0,020;eins;2,00\r\n" << int(Run::Yt)
                                             << "Zeile 3: „eins“ ist keine Zahl";
    QTest::newRow("a gap in a run") << QByteArray("A: t in s;A in V;B: t in s;A in V\r\n0;1;0;1\r\n;;0,5;1\r\n1;1;1;1\r\n")
                                    << int(Run::Yt) << "Zeile 4: „A“ hat eine Lücke";
    QTest::newRow("A empty beside a time") << header + "0,000;;2,00\r\n" << int(Run::Yt)
                                           << "Zeile 2: „A in V“ von „Messung 1“ ist leer";
    QTest::newRow("an unknown column instead of A") << QByteArray("Messung 1: t in s;C in V\r\n") << int(Run::Yt)
                                                    << "Zeile 1: nach „Messung 1: t in s“ fehlt „A in V“";
    QTest::newRow("A twice in a group") << QByteArray("M: t in s;A in V;A in V\r\n0;1;1\r\n") << int(Run::Yt)
                                        << "Zeile 1: „A in V“ steht zweimal bei „M“";
    QTest::newRow("bit runs on the Y-t recorder") << QByteArray("M: t in s;Eingänge\r\n0,000;3\r\n") << int(Run::Yt)
                                                  << "Zeile 1: Messungen des Bit-Schreibers, nicht des TY-Schreibers";
    QTest::newRow("Y-t runs on the bit recorder") << header + "0,000;1,00;2,00\r\n" << int(Run::Bits)
                                                  << "Zeile 1: Messungen des TY-Schreibers, nicht des Bit-Schreibers";
    QTest::newRow("DD.txt on the Y-t recorder") << QByteArray("0,00\t0\r\n") << int(Run::Yt)
                                                << "Zeile 1: eine Datei des Bit-Schreibers, nicht des TY-Schreibers";
    QTest::newRow("TY.txt on the bit recorder") << QByteArray("0,00\t1,00\t\r\n") << int(Run::Bits)
                                                << "Zeile 1: eine Datei des TY-Schreibers, nicht des Bit-Schreibers";
    QTest::newRow("TY.txt third column filled, then empty")
        << QByteArray("0,00\t1,00\t2,00\r\n0,02\t1,00\t\r\n") << int(Run::Yt)
        << "Zeile 2: die dritte Spalte ist hier leer, davor nicht";
    QTest::newRow("a quote never closed") << QByteArray("\"Messung 1: t in s;A in V\r\n0,000;1,00\r\n") << int(Run::Yt)
                                          << "Zeile 1: ein Anführungszeichen wird nicht geschlossen";

    // Values the recorder cannot measure.
    QTest::newRow("DD.txt input byte 300") << QByteArray("0,00\t300\r\n") << int(Run::Bits)
                                           << "Zeile 1: „300“ ist kein Wert der Eingänge (0 bis 255)";
    QTest::newRow("bit CSV input 1e300") << bitHeader + "0,000;1\r\n0,020;1e300\r\n" << int(Run::Bits)
                                         << "Zeile 3: „1e300“ ist kein Wert der Eingänge (0 bis 255)";
    QTest::newRow("bit CSV input -7") << bitHeader + "0,000;-7\r\n" << int(Run::Bits)
                                      << "Zeile 2: „-7“ ist kein Wert der Eingänge (0 bis 255)";
    QTest::newRow("bit CSV input 2,5") << bitHeader + "0,000;2,5\r\n" << int(Run::Bits)
                                       << "Zeile 2: „2,5“ ist kein Wert der Eingänge (0 bis 255)";
    QTest::newRow("volts 7,5") << header + "0,000;1,00;2,00\r\n0,020;7,5;2,00\r\n" << int(Run::Yt)
                               << "Zeile 3: „7,5“ liegt außerhalb des Messbereichs (0 bis 5 V)";
    QTest::newRow("volts -9e16 in B") << header + "0,000;1,00;-9e16\r\n" << int(Run::Yt)
                                      << "Zeile 2: „-9e16“ liegt außerhalb des Messbereichs (0 bis 5 V)";
    QTest::newRow("°C beyond a million") << QByteArray("M: t in s;A in °C\r\n0,000;2e6\r\n") << int(Run::Yt)
                                         << "Zeile 2: „2e6“ liegt außerhalb des Messbereichs (-1000000 bis 1000000 °C)";
    QTest::newRow("TY.txt volts -0,01") << QByteArray("0,00\t-0,01\t\r\n") << int(Run::Yt)
                                        << "Zeile 1: „-0,01“ liegt außerhalb des Messbereichs (0 bis 5 V)";
    QTest::newRow("a negative time") << header + "-0,020;1,00;2,00\r\n0,000;1,00;2,00\r\n" << int(Run::Yt)
                                     << "Zeile 2: die Zeit „-0,020“ ist negativ";
    // Times must lie between 0 and 172800 s and never go back within a run. A repeated time is
    // accepted, as a later row shows.
    QTest::newRow("a time of 1e300") << bitHeader + "0;0\r\n1e300;1\r\n" << int(Run::Bits)
                                     << "Zeile 3: die Zeit „1e300“ liegt nach jeder Aufzeichnung (bis 172800 s)";
    QTest::newRow("times not sorted") << bitHeader + "3,000;1\r\n0,000;0\r\n" << int(Run::Bits)
                                      << "Zeile 3: die Zeit „0,000“ ist früher als die davor in „Lichtschranke“";
    // Exports have no header, so the run takes the name given to ReadRuns, here "Datei".
    QTest::newRow("TY.txt times not sorted") << QByteArray("0,00\t1,00\t\r\n0,04\t1,00\t\r\n0,02\t1,00\t\r\n")
                                             << int(Run::Yt)
                                             << "Zeile 3: die Zeit „0,02“ ist früher als die davor in „Datei“";

    // Empty runs and more than a recorder holds.
    QTest::newRow("a header without rows") << header << int(Run::Yt) << "Zeile 1: „Messung 1“ hat keine Messwerte";
    QTest::newRow("an empty run beside a full one")
        << QByteArray("A: t in s;A in V;B: t in s;A in V\r\n0;1;;\r\n") << int(Run::Yt)
        << "Zeile 1: „B“ hat keine Messwerte";
    QTest::newRow("a table's header without rows") << QByteArray("Zeit;Spannung\r\n") << int(Run::Yt)
                                                   << "Zeile 1: nach der Kopfzeile keine Messwerte";
    QTest::newRow("eleven runs") << [] {
        QByteArray b;
        for (int i = 0; i < 11; ++i)
            b += QByteArray(i ? ";" : "") + "M" + QByteArray::number(i) + ": t in s;Eingänge";
        return b + "\r\n";
    }() << int(Run::Bits) << "Zeile 1: mehr als 10 Messungen";
    QTest::newRow("500,000 empty groups") << QByteArray(": t in s;Eingänge;").repeated(500000) << int(Run::Bits)
                                          << "Zeile 1: mehr als 1024 Spalten";
    QTest::newRow("1,505 samples") << [] {
        QByteArray b = "M: t in s;Eingänge\r\n";
        for (int i = 0; i < 1505; ++i)
            b += QByteArray::number(i) + ";1\r\n";
        return b;
    }() << int(Run::Bits) << "Zeile 1506: „M“ hat mehr als 1504 Messwerte";
    QTest::newRow("165,000 TY.txt lines") << [] {
        QByteArray b;
        for (int i = 0; i < 165000; ++i)
            b += QByteArray::number(i / 100.0, 'f', 2).replace('.', ',') + "\t1,00\t\r\n";
        // The refusal comes at the 1505th line, so reading stops there rather than taking all
        // 165000 lines.
        return b;
    }() << int(Run::Yt) << "Zeile 1505: „Datei“ hat mehr als 1504 Messwerte";
    // "0;1" followed by 1023 separators makes 1025 cells, one more than the limit.
    QTest::newRow("1,025 columns") << QByteArray("0;1") + QByteArray(";").repeated(1023) + "\r\n" << int(Run::Bits)
                                   << "Zeile 1: mehr als 1024 Spalten";

    // Encodings and line ends that are no text of numbers.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16) << int(Run::Yt)
                               << "Zeile 3: ein Null-Byte – das ist keine Textdatei";
    QTest::newRow("a NUL character") << header + "0,000;1,00;2,00\r\n0,0" + QByteArray(1, '\0') + "20;1,00;2,00\r\n"
                                << int(Run::Yt)
                                << "Zeile 3: ein Null-Zeichen – das ist keine Textdatei";
    QTest::newRow("UTF-8 mark, then Latin-1") << QByteArray("\xEF\xBB\xBFH\xF6he: t in s;A in V\r\n0;1\r\n")
                                              << int(Run::Yt)
                                              << "Zeile 1: die Datei beginnt als UTF-8, ist aber kein gültiges UTF-8";
    // Seven bytes cannot be whole UTF-16 units.
    QTest::newRow("UTF-16 mark, odd length") << QByteArray("\xFF\xFE" "0\x00;\x00" "1", 7) << int(Run::Yt)
                                             << "Zeile 1: die Datei beginnt als UTF-16, ist aber kein gültiges UTF-16";
}

void TstKeptRuns::refusesWithTheLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, error);
    // Every refusal carries its line and leaves runs empty, so a caller can never take part of a
    // file.
    const RunsRead read = ReadRuns(bytes, Run::Kind(kind), "Datei");
    QCOMPARE(read.error, error);
    QVERIFY(read.runs.isEmpty());
}

// What brovant-cli fit reads, and the runs' CSV as spreadsheets save it again: columns added,
// English separators, other encodings and line ends. Columns not read are named in the note.
void TstKeptRuns::acceptsWhatTheFitReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVector<Run>>("expected");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("fitReadsIt");  // brovant-cli fit reads the first run's t and A alike

    const Run m1 = run("Messung 1", {0.0, 0.02}, {1.0, 1.5}, {2.0, 2.5});
    QTest::newRow("LibreOffice: a column added")
        << QByteArray("\xEF\xBB\xBFMessung 1: t in s;A in V;B in V;Ladung in mC\r\n0,000;1,00;2,00;0,5\r\n"
                      "0,020;1,50;2,50;0,7\r\n")
        << int(Run::Yt) << QVector<Run>{m1} << "Spalte „Ladung in mC“ übersprungen" << true;
    QTest::newRow("a column inside a group, one without a name")
        << QByteArray("M: t in s;A in V;Notiz;B in V;;N: t in s;A in V\r\n0;1;x;2;;0;3\r\n0,5;1;;2;9;;\r\n")
        << int(Run::Yt) << QVector<Run>{run("M", {0, 0.5}, {1, 1}, {2, 2}), run("N", {0}, {3})}
        << "Spalten „Notiz“, 5 übersprungen" << true;
    // A cell right of the last header cell has no name, so the note names it by its column number.
    QTest::newRow("values right of the header") << QByteArray("M: t in s;A in V\r\n0;1;7\r\n") << int(Run::Yt)
                                                << QVector<Run>{run("M", {0}, {1})} << "Spalte 3 übersprungen" << true;
    // An English layout switches to ',' between cells and '.' in numbers, and keeps the full
    // double precision.
    QTest::newRow("English spreadsheet: ',' and decimal point")
        << QByteArray("Messung 1: t in s,A in V,B in V,Messung 2: t in s,A in V\r\n"
                      "0.000,2.3529411764705883,1.25,0.000,4.5\r\n0.016,2.5,1.3,,\r\n")
        << int(Run::Yt)
        << QVector<Run>{run("Messung 1", {0, 0.016}, {2.3529411764705883, 2.5}, {1.25, 1.3}),
                        run("Messung 2", {0}, {4.5})}
        << QString() << true;
    QTest::newRow("English, a quoted name with a comma, LF")
        << QByteArray("\"Kondensator, 10 k\xCE\xA9: t in s\",A in V\n0.5,1e-1\n1,2\n") << int(Run::Yt)
        << QVector<Run>{run("Kondensator, 10 kΩ", {0.5, 1}, {0.1, 2})} << QString() << true;
    QTest::newRow("UTF-8 without its mark") << QByteArray("H\xC3\xB6he: t in s;Eing\xC3\xA4nge\n0;255\n")
                                            << int(Run::Bits) << QVector<Run>{bits("Höhe", {0}, {255})} << QString()
                                            << true;
    QTest::newRow("Windows-1252") << QByteArray("H\xF6he \x80: t in s;Eing\xE4nge\r\n0;1\r\n") << int(Run::Bits)
                                  << QVector<Run>{bits("Höhe €", {0}, {1})} << QString() << true;
    // The same text in UTF-16 and UTF-32 must give the same run; ReadColumns is not asked to read
    // these.
    const QString text = "Kühlung: t in s\tA in V\r\n0,016\t2,35\r\n";
    const QVector<Run> cooling{run("Kühlung", {0.016}, {2.35})};
    QTest::newRow("UTF-16 LE with mark, TAB (\"Unicode text\")")
        << encoded(text, QStringConverter::Utf16LE, true) << int(Run::Yt) << cooling << QString() << false;
    QTest::newRow("UTF-16 BE with mark") << encoded(text, QStringConverter::Utf16BE, true) << int(Run::Yt) << cooling
                                         << QString() << false;
    QTest::newRow("UTF-16 LE without mark, TY.txt")
        << encoded("0,00\t1,00\t\r\n0,02\t1,50\t\r\n", QStringConverter::Utf16LE, false) << int(Run::Yt)
        << QVector<Run>{run("Datei", {0, 0.02}, {1, 1.5})} << QString() << false;
    QTest::newRow("UTF-32 with mark") << encoded(text, QStringConverter::Utf32LE, true) << int(Run::Yt) << cooling
                                      << QString() << false;
    QTest::newRow("CR-only line ends") << QByteArray("Messung 1: t in s;A in V;B in V\r0,000;1,00;2,00\r0,020;1,50;2,50\r")
                                       << int(Run::Yt) << QVector<Run>{m1} << QString() << false;
    QTest::newRow("brovant-cli's table: a header, ';', decimal comma")
        << QByteArray("Zeit;Spannung\r\n0,5;1,25\r\n1,0;1,5\r\n") << int(Run::Yt)
        << QVector<Run>{run("Datei", {0.5, 1.0}, {1.25, 1.5})} << QString() << true;
    QTest::newRow("English table, a fourth column") << QByteArray("t,A,B,Q\n0.0,1.0,2.0,5\n0.1,1.5,2.5,6\n")
                                                    << int(Run::Yt)
                                                    << QVector<Run>{run("Datei", {0, 0.1}, {1, 1.5}, {2, 2.5})}
                                                    << "Spalte „Q“ übersprungen" << true;
    QTest::newRow("TY.txt with a fourth column") << QByteArray("0,00\t1,00\t2,00\t9\r\n") << int(Run::Yt)
                                                 << QVector<Run>{run("Datei", {0}, {1}, {2})} << "Spalte 4 übersprungen"
                                                 << true;
    QTest::newRow("a bit table with a comment column") << QByteArray("t;Eingänge;Kommentar\r\n0;3;x\r\n0,02;4;\r\n")
                                                       << int(Run::Bits)
                                                       << QVector<Run>{bits("Datei", {0, 0.02}, {3, 4})}
                                                       << "Spalte „Kommentar“ übersprungen" << true;
    // Two rows with the same time are kept as two samples, since only an earlier time is refused.
    QTest::newRow("TY.txt: two samples rounded to one time") << QByteArray("0,00\t1,00\t\r\n0,05\t1,10\t\r\n0,05\t1,20\t\r\n")
                                                             << int(Run::Yt)
                                                             << QVector<Run>{run("Datei", {0, 0.05, 0.05}, {1, 1.1, 1.2})}
                                                             << QString() << true;
    QTest::newRow("blank lines and empty rows at the end")
        << QByteArray("\r\nMessung 1: t in s;A in V;B in V\r\n0,000;1,00;2,00\r\n\r\n0,020;1,50;2,50\r\n;;\r\n\r\n")
        << int(Run::Yt) << QVector<Run>{m1} << QString() << false;
}

void TstKeptRuns::acceptsWhatTheFitReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QVector<Run>, expected);
    QFETCH(QString, note);
    QFETCH(bool, fitReadsIt);
    const RunsRead read = ReadRuns(bytes, Run::Kind(kind), "Datei");
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.runs.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(read.runs[i].sameAs(expected[i]), qPrintable(describe({read.runs[i]}) + " != " + describe({expected[i]})));
    QCOMPARE(read.note, note);
    if (fitReadsIt) {
        // ReadColumns with 2 takes time and the second column; its x and y must equal the first
        // run's t and A exactly.
        const ColumnsRead columns = ReadColumns(bytes, 2);
        QVERIFY2(columns.ok, qPrintable(columns.error));
        QCOMPARE(QVector<double>(columns.data.x.begin(), columns.data.x.end()), read.runs[0].t);
        QCOMPARE(QVector<double>(columns.data.y.begin(), columns.data.y.end()), read.runs[0].a);
    }
}

// A column in any unit ("A in °C") is read with its unit, kept in the run's scale and written
// back as it came; a second column of an input in another unit beside its volts is skipped.
void TstKeptRuns::otherUnitsReadBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unitA");
    QTest::addColumn<QString>("unitB");
    QTest::addColumn<QVector<double>>("a");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("saved");  // empty: the bytes read
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("A in °C, B in V")
        << bom + "Messung 1: t in s;A in °C;B in V\r\n0,000;-12,50;2,00\r\n0,020;21,75;2,50\r\n" << "°C" << "V"
        << QVector<double>{-12.5, 21.75} << QString() << QByteArray();
    QTest::newRow("A in mV without B") << bom + "Kühlung: t in s;A in mV\r\n0,000;1500,00\r\n" << "mV" << "V"
                                       << QVector<double>{1500} << QString() << QByteArray();
    QTest::newRow("A in mV added beside A in V")
        << QByteArray("M: t in s;A in V;A in mV\r\n0,000;1,50;1500\r\n") << "V" << "V" << QVector<double>{1.5}
        << "Spalte „A in mV“ übersprungen" << bom + "M: t in s;A in V\r\n0,000;1,50\r\n";
    QTest::newRow("A in V after A in mV") << QByteArray("M: t in s;A in mV;A in V\r\n0,000;1500;1,50\r\n") << "V"
                                          << "V" << QVector<double>{1.5} << "Spalte „A in mV“ übersprungen"
                                          << bom + "M: t in s;A in V\r\n0,000;1,50\r\n";
}

void TstKeptRuns::otherUnitsReadBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unitA);
    QFETCH(QString, unitB);
    QFETCH(QVector<double>, a);
    QFETCH(QString, note);
    QFETCH(QByteArray, saved);
    const RunsRead read = ReadRuns(bytes, Run::Yt, "Datei");
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.runs.size(), 1);
    const Run& r = read.runs[0];
    QCOMPARE(r.scaleA.unit(), unitA);
    QCOMPARE(r.scaleB.unit(), unitB);
    QCOMPARE(r.a, a);
    QCOMPARE(read.note, note);
    // Rows with an empty saved column must be written back byte for byte as read.
    QCOMPARE(RunsCsv(read.runs), saved.isEmpty() ? bytes : saved);

    // The readout names each value with its unit.
    KeptRuns kept(Run::Yt);
    kept.addOpened(read.runs);
    QCOMPARE(kept.runs().size(), 1);
    const int id = kept.runs()[0].id;
    RunReadout readout(&kept, id, nullptr);
    // The readout text for sample 0 must show A formatted by the scale for that unit and followed
    // by the unit.
    QVERIFY2(readout.readoutText(0).contains("A = " + ChannelScale::ForUnit(unitA).text(a[0]) + " " + unitA),
             qPrintable(readout.readoutText(0)));
}

// A recording saved as CSV and fitted as brovant-cli fit fits a file gives the numbers the
// window shows for the values measured: times in whole but uneven milliseconds, volts in the
// converter's steps on either scale.
void TstKeptRuns::savedCsvFitsAsTheWindow_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("divisor");
    QTest::addColumn<int>("column");
    QTest::newRow("aufladung, A, 5 V") << "aufladung" << kVoltsDivisor5V << 2;
    QTest::newRow("aufladung, A, 3,3 V") << "aufladung" << kVoltsDivisor3V3 << 2;
    QTest::newRow("exponentiell, B, 5 V") << "exponentiell" << kVoltsDivisor5V << 3;
    QTest::newRow("gerade, B, 3,3 V") << "gerade" << kVoltsDivisor3V3 << 3;
}

void TstKeptRuns::savedCsvFitsAsTheWindow()
{
    QFETCH(QString, model);
    QFETCH(double, divisor);
    QFETCH(int, column);
    // top is the full-scale voltage, the volts of count 255 on this divisor.
    const double top = 255 / divisor;
    Run r;
    r.name = "Messung 1";
    FitData raw;
    for (int i = 0; i < 500; ++i) {
        const int ms = i * 20 + (i * 7) % 5;  // a tick now and then a few ms late
        const double t = ms / 1000.0;
        // The noise runs from −1,2 to +1,2 counts, e.g. (0 − 3)·0,4 = −1,2 at i = 0. Clamping
        // keeps every count a converter value from 0 to 255.
        const double noise = ((i * 7919) % 7 - 3) * 0.4;  // counts
        const int a = std::clamp(int(std::lround(0.96 * top * (1 - std::exp(-t / 2.0)) * divisor + noise)), 0, 255);
        const int b = std::clamp(int(std::lround(column == 3 && model == "gerade" ? (0.1 + 0.09 * t) * divisor + noise
                                                                                   : (0.9 * top * std::exp(-t / 1.5) + 0.1) * divisor + noise)),
                                 0, 255);
        r.t << t;
        // The run stores counts over the divisor, and raw takes those same doubles, just as the
        // window would fit them.
        r.a << a / divisor;
        r.b << b / divisor;
        raw.x.push_back(t);
        raw.y.push_back(column == 2 ? r.a.last() : r.b.last());
    }
    const FitModel* m = FitModelByCliName(model);
    QVERIFY(m);
    const FitResult window = FitCurve(*m, raw);
    QVERIFY2(window.ok, qPrintable(window.error));

    // The CSV text is read back through ReadColumns and fitted as the command line does.
    // Parameters, R² and RMSE are compared as their shown texts, so differences below the printed
    // digits do not fail.
    const ColumnsRead read = ReadColumns(RunsCsv({r}), column);
    QVERIFY2(read.ok, qPrintable(read.error));
    const FitResult cli = FitCurve(*m, read.data);
    QVERIFY2(cli.ok, qPrintable(cli.error));
    for (int k = 0; k < m->paramCount(); ++k)
        QCOMPARE(MeasuredText(cli.params[k], cli.sd[k]), MeasuredText(window.params[k], window.sd[k]));
    QCOMPARE(DeterminationText(cli.r2), DeterminationText(window.r2));
    QCOMPARE(SignificantText(cli.rmse, 2), SignificantText(window.rmse, 2));
    QCOMPARE(cli.n, window.n);
}

void TstKeptRuns::opensOnlyPlainFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("error");
    QTest::newRow("a FIFO") << "fifo" << "das ist keine gewöhnliche Datei";
    QTest::newRow("a link to a FIFO") << "link" << "das ist keine gewöhnliche Datei";
    QTest::newRow("a folder") << "folder" << "das ist keine gewöhnliche Datei";
    QTest::newRow("a device") << "device" << "das ist keine gewöhnliche Datei";
    QTest::newRow("missing") << "missing" << "die Datei gibt es nicht";
    QTest::newRow("31 MB") << "large" << "die Datei ist mit 31,0 MB zu groß für Messungen (höchstens 4 MB)";
}

// Opening a pipe waits for a writer, reading a device may never end: neither reaches open().
void TstKeptRuns::opensOnlyPlainFiles()
{
    QFETCH(QString, what);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath("Messungen.csv");
    if (what == "fifo" || what == "link") {
        // A FIFO in the temporary folder, readable only by its owner; the link case points a
        // symbolic link at it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (what == "link") {
            QVERIFY(QFile::link(path, dir.filePath("Verweis.csv")));
            path = dir.filePath("Verweis.csv");
        }
    } else if (what == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("Messungen.csv"));
    } else if (what == "device") {
        // A device whose reads never run out.
        path = "/dev/zero";
    } else if (what == "large") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(31 * 1024 * 1024));  // sparse: nothing is written
    }
    const RunsRead read = ReadRunsFile(path, Run::Yt);
    QCOMPARE(read.error, error);
    QVERIFY(read.runs.isEmpty());
}

// A refused file reaches the runs only through addOpened, which a refusal never calls: the page
// opens a file with this order. The runs before stay as they were, names and samples.
void TstKeptRuns::refusedFileLeavesRunsUnchanged()
{
    KeptRuns kept(Run::Yt);
    // An empty name makes keepRecording name the run itself, "Messung 1" here.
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
    // The same order the page follows: runs are added only when the error is empty.
    if (read.error.isEmpty())
        kept.addOpened(read.runs);
    // No changed signal, and the same runs with the same ids and samples, so nothing was touched.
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
    // storeRun is the id of the latest recording, the one the recorder's store still holds.
    QCOMPARE(kept.storeRun(), kept.runs().last().id);
    // The eleventh recording drops the oldest one and says so; the remark starts with a space.
    QCOMPARE(kept.keepRecording(ytRun("", 11)), QString(" Höchstens 10 Messungen: Messung 1 entfernt"));
    QCOMPARE(kept.runs().size(), 10);
    QCOMPARE(kept.runs().first().name, QString("Messung 2"));
    QCOMPARE(kept.runs().last().name, QString("Messung 11"));
    QCOMPARE(kept.runs().last().size(), 11);
    // A file never pushes out a recording: what finds no room is not opened.
    QSignalSpy changed(&kept, &KeptRuns::changed);
    // With ten recordings kept, no opened run finds room. Both are named, nothing is added and no
    // signal fires.
    const KeptRuns::Opened opened = kept.addOpened({ytRun("a", 1, true, 50), ytRun("b", 1, true, 51)});
    QCOMPARE(opened.added, 0);
    QCOMPARE(opened.remarks, QString("Höchstens 10 Messungen: a, b nicht geöffnet"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(kept.runs().size(), 10);
    QCOMPARE(kept.runs().first().name, QString("Messung 2"));
}

QStringList names(const KeptRuns& kept)
{
    QStringList out;
    for (const Run& r : kept.runs())
        out << r.name;
    return out;
}

// Opened runs go first: a recording drops the oldest opened run, a file drops older opened runs
// and then opens only what finds room.
void TstKeptRuns::openedRunsGoFirst()
{
    KeptRuns kept(Run::Yt);
    // Three recordings, then seven opened runs, fill all ten places.
    for (int i = 1; i <= 3; ++i)
        kept.keepRecording(ytRun("", 10 + i));
    QVector<Run> file;
    for (int i = 1; i <= 7; ++i)
        file << ytRun(QString("Datei %1").arg(i), 5, true, 100 + i);
    KeptRuns::Opened opened = kept.addOpened(file);
    QCOMPARE(opened.added, 7);
    QCOMPARE(opened.remarks, QString());
    QVERIFY(kept.runs().last().opened);
    QVERIFY(!kept.runs().first().opened);

    // The recording drops the oldest opened run, not a recording, and is appended as Messung 4.
    QCOMPARE(kept.keepRecording(ytRun("", 20)), QString(" Höchstens 10 Messungen: Datei 1 entfernt"));
    QCOMPARE(names(kept), (QStringList{"Messung 1", "Messung 2", "Messung 3", "Datei 2", "Datei 3", "Datei 4",
                                       "Datei 5", "Datei 6", "Datei 7", "Messung 4"}));

    // Two opened runs need two places, so the two oldest opened runs go.
    opened = kept.addOpened({ytRun("Vorhersage", 3, true, 200), ytRun("Modell", 3, true, 201)});
    QCOMPARE(opened.added, 2);
    QCOMPARE(opened.remarks, QString("Höchstens 10 Messungen: Datei 2, Datei 3 entfernt"));
    QCOMPARE(names(kept).mid(7), (QStringList{"Messung 4", "Vorhersage", "Modell"}));

    // More opened at once than there is room beside the recordings: the first ones are opened.
    for (int i = 5; i <= 8; ++i)
        kept.keepRecording(ytRun("", 20 + i));
    QCOMPARE(names(kept), (QStringList{"Messung 1", "Messung 2", "Messung 3", "Messung 4", "Vorhersage", "Modell",
                                       "Messung 5", "Messung 6", "Messung 7", "Messung 8"}));
    QCOMPARE(kept.keepRecording(ytRun("", 29)), QString(" Höchstens 10 Messungen: Vorhersage entfernt"));
    // Only Modell is left to drop, so one place frees and just x is opened. Both remarks are
    // joined with "; ".
    opened = kept.addOpened({ytRun("x", 2, true, 300), ytRun("y", 2, true, 301), ytRun("z", 2, true, 302)});
    QCOMPARE(opened.added, 1);
    QCOMPARE(opened.remarks, QString("Höchstens 10 Messungen: Modell entfernt; Höchstens 10 Messungen: y, z nicht geöffnet"));
    QCOMPARE(names(kept).last(), QString("x"));
    QCOMPARE(kept.runs().size(), 10);
}

// A run whose samples are kept already is not added again, whatever its name: the same file
// opened twice, a saved file of the session's recordings, a run twice in one file.
void TstKeptRuns::copiesAreNotAdded()
{
    KeptRuns kept(Run::Yt);
    // Two recordings are saved and read back, so each read run matches a kept one sample for
    // sample.
    kept.keepRecording(converterRun("", 300, kVoltsDivisor5V));
    kept.keepRecording(converterRun("", 200, kVoltsDivisor3V3));
    QTemporaryDir dir;
    const QString path = dir.filePath("Messungen.csv");
    QVERIFY(SaveRunsFile(path, kept.runs()));
    RunsRead read = ReadRunsFile(path, Run::Yt);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QSignalSpy changed(&kept, &KeptRuns::changed);
    KeptRuns::Opened opened = kept.addOpened(read.runs);
    QCOMPARE(opened.added, 0);
    QCOMPARE(opened.remarks, QString("schon da: Messung 1, Messung 2"));
    QCOMPARE(changed.size(), 0);

    const Run prediction = ytRun("Vorhersage", 40, false, 9);
    // The file holds the same run twice: the first is added and the second is reported as already
    // there.
    const QString other = writeFile(dir, "Vorhersage.csv", RunsCsv({prediction, prediction}));
    read = ReadRunsFile(other, Run::Yt);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    opened = kept.addOpened(read.runs);
    QCOMPARE(opened.added, 1);
    QCOMPARE(opened.remarks, QString("schon da: Vorhersage"));
    opened = kept.addOpened(ReadRunsFile(other, Run::Yt).runs);
    QCOMPARE(opened.added, 0);
    Run renamed = kept.runs().first();
    renamed.name = "Kopie";
    // A renamed copy is still refused, because a copy is recognized by its samples, not its name.
    QCOMPARE(kept.addOpened({renamed}).added, 0);
    QCOMPARE(names(kept), (QStringList{"Messung 1", "Messung 2", "Vorhersage"}));
}

void TstKeptRuns::renameDeleteAndSelection()
{
    KeptRuns kept(Run::Yt);
    kept.keepRecording(ytRun("", 5));
    kept.keepRecording(ytRun("", 6));
    const int first = kept.runs()[0].id, second = kept.runs()[1].id;
    QCOMPARE(kept.storeRun(), second);
    // Blanks and line ends around a name are trimmed; a name that trims to nothing is refused and
    // leaves the old one.
    QVERIFY(kept.rename(first, "  10 kΩ\n "));
    QCOMPARE(kept.runs()[0].name, QString("10 kΩ"));
    QVERIFY(!kept.rename(first, "   "));  // a name stays a name
    QCOMPARE(kept.runs()[0].name, QString("10 kΩ"));

    QSignalSpy selected(&kept, &KeptRuns::selectedChanged);
    kept.select(first);
    QCOMPARE(kept.selected(), first);
    // Selecting the run the store still holds leaves the selection at −1.
    kept.select(second);  // the store's own run: the store is the source
    QCOMPARE(kept.selected(), -1);
    kept.select(first);
    // Removing the selected run clears the selection. With select, select, select and remove that
    // makes four selectedChanged signals.
    kept.remove(first);
    QCOMPARE(kept.selected(), -1);
    QCOMPARE(selected.size(), 4);
    QCOMPARE(kept.runs().size(), 1);
    // The next recording's name counts on.
    kept.storeOverwritten();
    // Once the store is overwritten it holds no kept run. The next recording is still numbered
    // after the two before, as Messung 3.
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
        // The size limit holds only inside this block; set just above the saved size, it makes the
        // 1500-sample write fail part-way.
        const FileSizeLimit limit(saved.size() + 5);
        QVERIFY(limit.active());
        QVERIFY(!SaveRunsFile(path, {ytRun("Messung 1", 1500)}));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    // After the failed save the old bytes are intact and no other file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Messungen.csv"});
}

QTEST_GUILESS_MAIN(TstKeptRuns)
#include "tst_keptruns.moc"
