/*
 * Tests statement recognition and field extraction on single program lines. Each row is turned
 * into UTF-8 and upper-cased with UpperAscii, then passed through NormalizeLine. The slot then
 * checks either the action bits from RecognizeActions or the fields an Extract function cuts from
 * the normalized bytes. Many rows pin down position-based behavior: the expected fields show what
 * comes out when a leading blank is missing, blanks are doubled or Schreibe text holds keywords.
 * Expected values are upper-cased, because the extractors only ever see upper-cased bytes.
 */
#include <QtTest>
#include "statements.h"
#include "textrules.h"

namespace {
// Going through UTF-8 turns umlauts into two-byte sequences that UpperAscii leaves alone, which is
// why "ausgänge" is recognised below but "AUSGÄNGE" is not.
QByteArray upper(const QString& line)
{
    return UpperAscii(line.toUtf8());
}
}  // namespace

class TstStatements : public QObject {
    Q_OBJECT
private slots:
    void recognition_data();
    void recognition();
    void setOneOutputFields_data();
    void setOneOutputFields();
    void setAllOutputsTerm_data();
    void setAllOutputsTerm();
    void calculateFields_data();
    void calculateFields();
    void waitSeconds_data();
    void waitSeconds();
    void conditions_data();
    void conditions();
};

void TstStatements::recognition_data()
{
    QTest::addColumn<QString>("line");
    // Actions form a bitmask, and one line can set several bits, as the Schreibe rows show.
    QTest::addColumn<uint>("actions");
    QTest::newRow("set one output") << " Ausgang 3 = T" << uint(SetOneOutput);
    QTest::newRow("lower case set all") << " ausgänge = oioi" << uint(SetAllOutputs);
    QTest::newRow("capital umlaut is not recognised") << " AUSGÄNGE = 5" << 0u;
    // Calculate needs ZAHL as the statement's first word; ZAHL as a level, term, condition or
    // text, or the word ZAHLEN, adds no Calculate bit.
    QTest::newRow("Zahl as level does not calculate") << " Ausgang 3 = Zahl" << uint(SetOneOutput);
    QTest::newRow("Zahl as term does not calculate") << " Ausgänge = Zahl" << uint(SetAllOutputs);
    QTest::newRow("Zahl in a condition does not calculate") << " Wenn Zahl = 1 Dann" << uint(BranchStart);
    QTest::newRow("Zahl in a text does not calculate") << " Schreibe Zahl" << uint(Write);
    QTest::newRow("calculate") << " Zahl + 5" << uint(Calculate);
    QTest::newRow("nested calculate") << " \t\tZahl * 2" << uint(Calculate);
    QTest::newRow("calculate without leading blank") << "Zahl + 5" << uint(Calculate);
    QTest::newRow("Zahlen is no Zahl statement") << " Zahlen + 5" << 0u;
    QTest::newRow("wait") << " Warte 2.0 Sekunden" << uint(Wait);
    QTest::newRow("clock start") << " Uhr Start" << uint(StartClock);
    QTest::newRow("clock stop") << " Uhr Stop" << uint(StopClock);
    QTest::newRow("clear") << " Neues Blatt" << uint(ClearOutput);
    QTest::newRow("beep") << " SignalTon" << uint(Beep);
    QTest::newRow("loop") << " Wiederhole" << uint(LoopStart);
    QTest::newRow("loop end") << " Bis Durchläufe > 10" << uint(LoopEnd);
    QTest::newRow("else") << " Sonst" << uint(ElsePart);
    // ENDEWENN sets BranchEnd only; the program end needs "ENDE." with its point.
    QTest::newRow("branch end is not the program end") << " EndeWenn" << uint(BranchEnd);
    QTest::newRow("program end") << "ENDE." << uint(EndOfProgram);
    QTest::newRow("header does nothing") << "PROGRAMM" << 0u;
    QTest::newRow("empty statement does nothing") << " \t" << 0u;
    // Write needs "SCHREIBE" followed by a blank; the bare word sets nothing.
    QTest::newRow("Schreibe needs its blank") << " Schreibe" << 0u;
    // Keywords inside a Schreibe text still count, so DANN, ENDE. and BIS set their bits next to
    // Write.
    QTest::newRow("text with Dann branches") << " Schreibe Dann" << uint(Write | BranchStart);
    QTest::newRow("text with Ende. ends") << " Schreibe ende." << uint(Write | EndOfProgram);
    QTest::newRow("text with Bis ends a loop") << " Schreibe Bis bald" << uint(Write | LoopEnd);
    QTest::newRow("text that switches an output") << " Schreibe Ausgang 3 = I" << uint(SetOneOutput | Write);
    QTest::newRow("text with several keywords")
        << " Schreibe Warte, Uhr Start, SignalTon" << uint(Wait | StartClock | Beep | Write);
}

void TstStatements::recognition()
{
    QFETCH(QString, line);
    QFETCH(uint, actions);
    const QByteArray u = upper(line);
    QCOMPARE(RecognizeActions(u, NormalizeLine(u)), actions);
}

void TstStatements::setOneOutputFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("pinLevel");  // the pin byte and the level byte
    QTest::newRow("composed") << " Ausgang 3 = T" << true << "3T";
    QTest::newRow("random pin") << " Ausgang Zufallswert = T" << true << "ZT";
    QTest::newRow("level Zahl") << " Ausgang 0 = Zahl" << true << "0Z";
    QTest::newRow("nested") << " \tAusgang 7 = I" << true << "7I";
    // The pin is the tenth byte of the normalized line; after " SCHREIBE" that byte is a blank,
    // yet the fields are still returned.
    QTest::newRow("text: byte 10 is no digit") << " Schreibe Ausgang 3 = I" << true << " I";
    // Without the leading blank, the tenth byte of "AUSGANG 3 = T" is the blank before 3, so the
    // pin is a blank.
    QTest::newRow("no leading blank shifts the pin") << "Ausgang 3 = T" << true << " T";
    // A line that ends before its pin or level gives no fields at all.
    QTest::newRow("no level") << " Ausgang 3 =" << false << "";
    QTest::newRow("no pin") << " Ausgang" << false << "";
    // With no equals sign the level is the normalized line's second byte: 'A' after a blank or
    // TAB, 'U' when the line starts with the A.
    QTest::newRow("no equals sign: level from position 2") << " Ausgang 3 I" << true << "3A";
    QTest::newRow("no equals sign, nested") << "\tAusgang 3 T" << true << "3A";
    QTest::newRow("no equals sign, no leading blank") << "Ausgang 3 I" << true << " U";
}

void TstStatements::setOneOutputFields()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, pinLevel);
    const QByteArray u = upper(line);
    const auto f = ExtractSetOneOutput(NormalizeLine(u));
    QCOMPARE(f.has_value(), valid);
    if (valid)
        QCOMPARE(QString(QLatin1Char(f->pin)) + QLatin1Char(f->level), pinLevel);
}

void TstStatements::setAllOutputsTerm_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("term");
    QTest::newRow("pattern") << " Ausgänge = OIOI" << QByteArray("OIOI");
    // The term is capped at 11 bytes: "ZUFALLSWERT" fits exactly, and anything longer is cut
    // there.
    QTest::newRow("11 bytes fit") << " Ausgänge = Zufallswert" << QByteArray("ZUFALLSWERT");
    QTest::newRow("cut after 11 bytes") << " Ausgänge = ZufallswertXY" << QByteArray("ZUFALLSWERT");
    QTest::newRow("nested") << " \t\tAusgänge = 7" << QByteArray("7");
    QTest::newRow("extra blanks cut to one") << " Ausgänge =   5" << QByteArray(" 5");
    // Nothing after the equals sign gives an empty term, not a failure.
    QTest::newRow("empty") << " Ausgänge =" << QByteArray();
}

void TstStatements::setAllOutputsTerm()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, term);
    const QByteArray u = upper(line);
    QCOMPARE(ExtractSetAllOutputsTerm(NormalizeLine(u)).toByteArray(), term);
}

void TstStatements::calculateFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<char>("op");
    QTest::addColumn<QByteArray>("term");
    QTest::newRow("composed") << " Zahl + 5" << true << '+' << QByteArray("5");
    QTest::newRow("11-byte term") << " Zahl = Zufallswert" << true << '=' << QByteArray("ZUFALLSWERT");
    QTest::newRow("longer term cut") << " Zahl = ZufallswertE" << true << '=' << QByteArray("ZUFALLSWERT");
    QTest::newRow("minus finds its own sign") << " Zahl - A-Eingang" << true << '-' << QByteArray("A-EINGANG");
    // Operator and term are not cut word by word: without the leading blank the operator comes out
    // as a blank and the term starts with one.
    QTest::newRow("no leading blank: blank is the operator") << "Zahl + 5" << true << ' ' << QByteArray(" 5");
    QTest::newRow("operator found earlier in the line") << " Zahl A" << true << 'A' << QByteArray("L A");
    // When no byte is left for the operator there is no result, while an operator with nothing
    // after it (next row) gives an empty term.
    QTest::newRow("no operator byte") << " Zahl " << false << ' ' << QByteArray();
    QTest::newRow("no term") << " Zahl !" << true << '!' << QByteArray();
}

void TstStatements::calculateFields()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(char, op);
    QFETCH(QByteArray, term);
    const QByteArray u = upper(line);
    const auto f = ExtractCalculate(NormalizeLine(u));
    QCOMPARE(f.has_value(), valid);
    if (valid) {
        QCOMPARE(f->op, op);
        QCOMPARE(f->term.toByteArray(), term);
    }
}

void TstStatements::waitSeconds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("seconds");
    // The seconds are the word before the last after splitting at single blanks, with a comma
    // turned into a point; fewer than three words give no result.
    QTest::newRow("composed") << " Warte 2.0 Sekunden" << true << QByteArray("2.0");
    QTest::newRow("comma becomes point") << " Warte 2,5 Sekunden" << true << QByteArray("2.5");
    // " WARTE SEKUNDEN" splits into an empty word, WARTE and SEKUNDEN, so the keyword itself is
    // returned.
    QTest::newRow("no number: the keyword") << " Warte Sekunden" << true << QByteArray("WARTE");
    QTest::newRow("two words only") << "Warte Sekunden" << false << QByteArray();
    QTest::newRow("double blank") << " Warte  2 Sekunden" << true << QByteArray("2");
}

void TstStatements::waitSeconds()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QByteArray, seconds);
    const QByteArray u = upper(line);
    const auto s = ExtractWaitSeconds(NormalizeLine(u));
    QCOMPARE(s.has_value(), valid);
    if (valid)
        QCOMPARE(*s, seconds);
}

void TstStatements::conditions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("branch");  // Wenn rather than Bis
    QTest::addColumn<QByteArray>("condition");
    // The loop condition is the text after "BIS "; the umlaut stays lower case because UpperAscii
    // leaves it.
    QTest::newRow("loop end") << " Bis Durchläufe > 10" << false << QByteArray("DURCHLäUFE > 10");
    QTest::newRow("nested loop end") << " \tBis Zahl = 1" << false << QByteArray("ZAHL = 1");
    // The branch condition runs from the sixth byte to five bytes before the end, so " SCHREIBE
    // DANN" yields "EIBE" and " WENN" yields nothing.
    QTest::newRow("branch") << " Wenn A-Eingang < 100 Dann" << true << QByteArray(" A-EINGANG < 100");
    QTest::newRow("Schreibe Dann") << " Schreibe Dann" << true << QByteArray("EIBE");
    QTest::newRow("too short for Dann") << " Wenn" << true << QByteArray();
    // Long conditions are capped: the loop condition keeps 255 bytes, and the branch condition
    // here keeps 245 bytes, " ZAHL = 1" plus 236 X.
    QTest::newRow("loop end cut at 255 bytes")
        << " Bis Zahl = 1" + QString(300, 'X') << false << QByteArray("ZAHL = 1") + QByteArray(255 - 8, 'X');
    QTest::newRow("branch: the last 5 of 255 bytes go")
        << " Wenn Zahl = 1" + QString(300, 'X') + " Dann" << true
        << QByteArray(" ZAHL = 1") + QByteArray(255 - 9 - 5, 'X');
}

void TstStatements::conditions()
{
    QFETCH(QString, line);
    QFETCH(bool, branch);
    QFETCH(QByteArray, condition);
    const QByteArray u = upper(line);
    const QByteArrayView n = NormalizeLine(u);
    // Wenn rows go to ExtractBranchCondition and Bis rows to ExtractLoopEndCondition, both on the
    // same normalized view.
    QCOMPARE((branch ? ExtractBranchCondition(n) : ExtractLoopEndCondition(n)).toByteArray(), condition);
}

QTEST_APPLESS_MAIN(TstStatements)
#include "tst_statements.moc"
