/*
 * Drives the tool's fit command against small data files written into one shared temporary
 * directory. These are recorder exports with tabs and decimal commas, a semicolon CSV with a
 * header line, malformed and degenerate sets, and oversized or out-of-range inputs. initTestCase
 * must run first, because every other test reads its files by name from m_dir. exportFile checks
 * certified values digit for digit. The other tests check line counts, the selected range, and the
 * exit code and German message for each class of failure.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Unlike the runCli of the other tests, this one inherits the environment and working directory
// unchanged; a run longer than 20 s leaves exitCode at -1.
Run runCli(const QStringList& args)
{
    QProcess p;
    p.start(BROVANT_CLI_PATH, args);
    Run r;
    if (!p.waitForFinished(20000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// NIST's Misra1a (x, y) in the recorders' export form: TAB, decimal comma, CR LF.
const char* kMisra1a =
    "77,6\t10,07\r\n114,9\t14,73\r\n141,1\t17,94\r\n190,8\t23,93\r\n239,9\t29,61\r\n289,0\t35,18\r\n"
    "332,8\t40,02\r\n378,4\t44,82\r\n434,8\t50,76\r\n477,3\t55,05\r\n536,8\t61,01\r\n593,1\t66,40\r\n"
    "689,1\t75,47\r\n760,0\t81,78\r\n";
}  // namespace

class TstCliFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportFile();
    void csvWithHeader();
    void range();
    void exitCodes_data();
    void exitCodes();

private:
    // Writes bytes to name inside m_dir and returns the full path. Any failure aborts the whole
    // run with qFatal, since the later tests would otherwise fail for an unrelated reason.
    QString write(const QString& name, const QByteArray& bytes);
    // Lives as long as the test object, so each file from initTestCase is still there for every
    // test.
    QTemporaryDir m_dir;
};

QString TstCliFit::write(const QString& name, const QByteArray& bytes)
{
    QFile f(m_dir.filePath(name));
    // A short write also counts as a failure, not only a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

void TstCliFit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    write("misra1a.txt", kMisra1a);
    // Builds ten rows of y = 2x + 1,5 for x = 0…9, with a decimal comma in y, under a header line.
    // For example, i = 3 gives "3;7,5". csvWithHeader expects slope 2 and intercept 1,5 from these
    // rows.
    QByteArray line = "x;y\n";
    for (int i = 0; i < 10; ++i)
        line += QByteArray::number(i) + ";" + QByteArray::number(2 * i + 1) + ",5\n";
    write("line.csv", line);
    write("bad.txt", "1\t2\r\n2\t3\r\n3\tdrei\r\n");
    // The exponential fit of this constant y and the line fit of the two-point file are both
    // expected to end with exit code 4.
    write("constant.txt", "1\t2\r\n2\t2\r\n3\t2\r\n4\t2\r\n");
    write("two.txt", "1\t2\r\n2\t3\r\n");
    // Hostile files: a line of a megabyte, values near the largest double, tiny values whose
    // squares underflow, a file larger than a fit reads.
    write("longline.csv", "0;1\n" + QByteArray(1 << 20, '7') + ";2\n");
    // Values this close to the largest double, and in tiny.csv values whose squares underflow,
    // must be refused with exit code 4 rather than produce a fit.
    write("huge.csv", "1e308;1\n9.9e307;2\n9.8e307;3\n9.7e307;4\n");
    write("tiny.csv", "1e-300;1e-310\n2e-300;2e-310\n3e-300;4e-310\n4e-300;5e-310\n");
    QFile big(m_dir.filePath("big.csv"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    const QByteArray block(1 << 20, '\n');
    // The loop runs 65 times (i = 0…64), so big.csv holds 65 MiB of newlines. That is one block
    // beyond the 64 MB that exitCodes expects the tool to refuse.
    for (int i = 0; i <= 64; ++i)
        QVERIFY(big.write(block) == block.size());
}

// The export form in, ten significant digits in German notation out: the certified values of
// NIST's Misra1a (b1 = a; b2 = 1/τ, so τ = 1817,6…, SD(τ) = SD(b2)/b2²) to the last digit shown.
void TstCliFit::exportFile()
{
    const Run r = runCli({"fit", "aufladung", m_dir.filePath("misra1a.txt")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("a = 2,389421292e+02 ± 2,707007524e+00"));
    // 1/5.5015643181E-04 and 7.2668688436E-06/(5.5015643181E-04)²
    QCOMPARE(lines[1], QStringLiteral("τ = 1,817664835e+03 ± 2,400904760e+01"));
    // One digit, a comma, nine digits, then "e", a sign and a two-digit exponent: ten significant
    // digits.
    const QRegularExpression number(QStringLiteral("^-?\\d,\\d{9}e[+-]\\d\\d$"));
    QVERIFY(lines[2].startsWith(QStringLiteral("R² = ")));
    // R² is checked only for its format, not its value.
    QVERIFY(number.match(lines[2].mid(5)).hasMatch());
    QVERIFY(lines[3].startsWith(QStringLiteral("RMSE = ")));
    // RMSE = √(RSS/N), RSS certified 1.2455138894E-01
    QVERIFY(number.match(lines[3].mid(7)).hasMatch());
    const double rmse = lines[3].mid(7).replace(',', '.').toDouble();
    QVERIFY(std::fabs(rmse - std::sqrt(1.2455138894E-01 / 14)) < 1e-9);
    QCOMPARE(lines[4], QStringLiteral("N = 14"));
}

void TstCliFit::csvWithHeader()
{
    const Run r = runCli({"fit", "gerade", m_dir.filePath("line.csv")});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    // Exact data: the uncertainties are rounding noise.
    QVERIFY2(lines[0].startsWith(QStringLiteral("m = 2,000000000e+00 ± ")), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("b = 1,500000000e+00 ± ")), qPrintable(lines[1]));
    // Surrounding the text with newlines makes it match a whole line, so a count such as "N = 100"
    // could not pass.
    QVERIFY(r.out.contains(QStringLiteral("\nN = 10\n")));
}

void TstCliFit::range()
{
    // --from 2 and --to "5,0" keep x = 2, 3, 4 and 5 of line.csv, so N = 4. The upper bound is
    // given with a decimal comma.
    const Run r = runCli({"fit", "ursprungsgerade", m_dir.filePath("line.csv"), "--from", "2", "--to", "5,0"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.endsWith(QStringLiteral("N = 4\n")), qPrintable(r.out));
    const Run column = runCli({"fit", "gerade", m_dir.filePath("misra1a.txt"), "--column", "3"});
    QCOMPARE(column.exitCode, 1);
    QVERIFY2(column.err.contains(QStringLiteral("Zeile 1: Spalte 3 fehlt")), qPrintable(column.err));
}

// Across the rows, exit code 2 marks a usage error, 1 unreadable or malformed input, and 4 a fit
// that cannot be done. message only has to appear somewhere in stderr.
void TstCliFit::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no model") << QStringList{"fit"} << 2 << "kein Modell angegeben";
    QTest::newRow("unknown model") << QStringList{"fit", "kreis", "misra1a.txt"} << 2 << "unbekanntes Modell 'kreis'";
    QTest::newRow("no file") << QStringList{"fit", "sinus"} << 2 << "keine Datei angegeben";
    // Column 1 is refused as a usage error; the message only has to mention the option.
    QTest::newRow("column 1") << QStringList{"fit", "gerade", "misra1a.txt", "--column", "1"} << 2 << "--column";
    QTest::newRow("unknown option") << QStringList{"fit", "gerade", "misra1a.txt", "--span", "3"} << 2 << "unbekannte Option '--span'";
    QTest::newRow("from without value") << QStringList{"fit", "gerade", "misra1a.txt", "--from"} << 2 << "--from braucht einen Wert";
    QTest::newRow("missing file") << QStringList{"fit", "gerade", "fehlt.txt"} << 1 << "ist nicht lesbar";
    QTest::newRow("bad line") << QStringList{"fit", "gerade", "bad.txt"} << 1 << "Zeile 3: „drei“ ist keine Zahl";
    QTest::newRow("constant") << QStringList{"fit", "exponentiell", "constant.txt"} << 4 << "konstant";
    QTest::newRow("too few") << QStringList{"fit", "gerade", "two.txt"} << 4 << "Zu wenige Messwerte";
    QTest::newRow("no oscillation") << QStringList{"fit", "sinus", "line.csv"} << 4 << "Keine Anpassung gefunden";
    QTest::newRow("a line of a megabyte") << QStringList{"fit", "gerade", "longline.csv"} << 1
                                          << "longline.csv: Zeile 2: länger als 65536 Zeichen";
    QTest::newRow("a file over 64 MB") << QStringList{"fit", "gerade", "big.csv"} << 1 << "big.csv ist größer als 64 MB";
    QTest::newRow("x near the largest double") << QStringList{"fit", "ursprungsgerade", "huge.csv"} << 4
                                               << "außerhalb des Zahlenbereichs der Anpassung";
    QTest::newRow("tiny values") << QStringList{"fit", "exponentiell", "tiny.csv"} << 4
                                 << "außerhalb des Zahlenbereichs der Anpassung";
}

void TstCliFit::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The rows hold bare file names, which become paths in m_dir here. fehlt.txt is never written,
    // so its path stays missing.
    for (QString& a : args)
        if (a.endsWith(QLatin1String(".txt")) || a.endsWith(QLatin1String(".csv")))
            a = m_dir.filePath(a);
    const Run r = runCli(args);
    QCOMPARE(r.exitCode, code);
    // Every failure must leave stdout empty, so no partial output can be taken for a result.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TstCliFit)
#include "tst_cli_fit.moc"
