/*
 * Checks the composer functions that turn the fields of a statement page into program lines and
 * read lines back into page and fields. Data-driven slots feed page numbers and field texts into
 * ComposeIntoProgram and compare the resulting lines and current line. They also check which terms
 * IsValidTerm accepts and which page and words ComposerFillForLine finds in a line. One slot
 * composes lines and reads them back, to see that both directions agree. The last pair checks how
 * many selected lines SelectedRunLength lets a deletion take from the current line.
 */
#include <QtTest>
#include "composer.h"

using Lines = QList<QByteArray>;

class TstComposer : public QObject {
    Q_OBJECT
private slots:
    void compose_data();
    void compose();
    void validTerm_data();
    void validTerm();
    void fillFromLine_data();
    void fillFromLine();
    void composedLinesFillBack();
    void deletionRun_data();
    void deletionRun();
};

namespace {
// The smallest program; composed lines go in between these two lines.
const Lines kNew{"PROGRAMM", "ENDE."};
}

void TstComposer::compose_data()
{
    QTest::addColumn<Lines>("program");
    // Index of the current line, or -1 for none; new lines go in above it.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("page");
    // Chooses the condition of a loop or branch page; -1 where the page has no condition.
    QTest::addColumn<int>("conditionPage");
    QTest::addColumn<QString>("field1");
    QTest::addColumn<QString>("field2");
    QTest::addColumn<Lines>("expected");
    // Current line after composing. For a block it lands on the Bis or Sonst line, so the next
    // insert goes into the block's body.
    QTest::addColumn<int>("expectedCurrent");

    QTest::newRow("Zahl = 255 into a new program")
        << kNew << 1 << int(PageZahl) << -1 << "=" << "255" << Lines{"PROGRAMM", " Zahl = 255", "ENDE."} << 2;
    QTest::newRow("line 0 current inserts at line 1")
        << kNew << 0 << int(PageUhrStart) << -1 << "" << "" << Lines{"PROGRAMM", " Uhr Start", "ENDE."} << 2;
    // With -1 the line goes above the last line, and that line, now at 3, becomes current.
    QTest::newRow("no current line inserts above the last")
        << Lines{"PROGRAMM", " Zahl + 1", "ENDE."} << -1 << int(PageSignalTon) << -1 << "" << ""
        << Lines{"PROGRAMM", " Zahl + 1", " SignalTon", "ENDE."} << 3;
    // Condition page 7 gives Durchläufe here. Both lines go in at once, and current 2 is the Bis
    // line, inside the loop.
    QTest::newRow("loop Durchläufe > 10 above ENDE.")
        << kNew << 1 << int(PageLoop) << 7 << ">" << "10"
        << Lines{"PROGRAMM", " Wiederhole", " Bis Durchläufe > 10", "ENDE."} << 2;
    // Inserting above the Bis line adds one tab, so the line lands in the loop body.
    QTest::newRow("Schreibe Zahl into the loop body")
        << Lines{"PROGRAMM", " Wiederhole", " Bis Durchläufe > 10", "ENDE."} << 2 << int(PageSchreibe) << -1 << "Zahl"
        << "" << Lines{"PROGRAMM", " Wiederhole", " \tSchreibe Zahl", " Bis Durchläufe > 10", "ENDE."} << 3;
    // Above a level-1 Sonst, the whole block goes in at level 2, in the then part of the outer
    // Wenn; current 4 is the inner Sonst.
    QTest::newRow("branch at a level-1 Sonst goes to level 2")
        << Lines{"PROGRAMM", " Wiederhole", " \tWenn Tastendruck Dann", " \tSonst", " \tEndeWenn", " Bis Tastendruck",
                 "ENDE."}
        << 3 << int(PageBranch) << 1 << "=" << "5"
        << Lines{"PROGRAMM", " Wiederhole", " \tWenn Tastendruck Dann", " \t\tWenn Zahl = 5 Dann", " \t\tSonst",
                 " \t\tEndeWenn", " \tSonst", " \tEndeWenn", " Bis Tastendruck", "ENDE."}
        << 4;
    // Above EndeWenn, the line joins the else part one tab deeper.
    QTest::newRow("above EndeWenn goes into the else part")
        << Lines{"PROGRAMM", " Wenn Tastendruck Dann", " Sonst", " EndeWenn", "ENDE."} << 3 << int(PageAusgang) << -1
        << "5" << "T" << Lines{"PROGRAMM", " Wenn Tastendruck Dann", " Sonst", " \tAusgang 5 = T", " EndeWenn", "ENDE."}
        << 4;
    // The current line ENDE. lies below the finished loop, so the new line gets no tab.
    QTest::newRow("below the block stays at its level")
        << Lines{"PROGRAMM", " Wiederhole", " Bis Tastendruck", "ENDE."} << 3 << int(PageNeuesBlatt) << -1 << "" << ""
        << Lines{"PROGRAMM", " Wiederhole", " Bis Tastendruck", " Neues Blatt", "ENDE."} << 4;
    QTest::newRow("Ausgänge = Eingang 3") << kNew << 1 << int(PageAusgaenge) << -1 << "Eingang 3" << ""
                                          << Lines{"PROGRAMM", " Ausgänge = Eingang 3", "ENDE."} << 2;
    QTest::newRow("Ausgänge = IOXX") << kNew << 1 << int(PageAusgaenge) << -1 << "IOXX" << ""
                                     << Lines{"PROGRAMM", " Ausgänge = IOXX", "ENDE."} << 2;
    // Out-of-range, signed, decimal and plain-text values fail the term check; program and current
    // line stay as they were.
    for (const char* bad : {"300", "-5", "2.5", "Hallo", "2,5"})
        QTest::addRow("Ausgänge = %s inserts nothing", bad) << kNew << 1 << int(PageAusgaenge) << -1 << bad << "" << kNew << 1;
    // The term 256 is out of range, so the whole statement is refused.
    QTest::newRow("Zahl with an invalid term inserts nothing")
        << kNew << 1 << int(PageZahl) << -1 << "+" << "256" << kNew << 1;
    // The decimal comma is stored as a point.
    QTest::newRow("Warte 2,5 becomes 2.5") << kNew << 1 << int(PageWarte) << -1 << "2,5" << ""
                                           << Lines{"PROGRAMM", " Warte 2.5 Sekunden", "ENDE."} << 2;
    QTest::newRow("Schreibe keeps the typed text")
        << kNew << 1 << int(PageSchreibe) << -1 << "Es geht mir sehr gut!" << ""
        << Lines{"PROGRAMM", " Schreibe Es geht mir sehr gut!", "ENDE."} << 2;
    // Condition page 5 takes an input number and a level.
    QTest::newRow("loop on Eingang 3 = I") << kNew << 1 << int(PageLoop) << 5 << "3" << "I"
                                           << Lines{"PROGRAMM", " Wiederhole", " Bis Eingang 3 = I", "ENDE."} << 2;
    QTest::newRow("branch on Zeit > 4 Sekunden")
        << kNew << 1 << int(PageBranch) << 6 << ">" << "4"
        << Lines{"PROGRAMM", " Wenn Zeit > 4 Sekunden Dann", " Sonst", " EndeWenn", "ENDE."} << 2;
    // Condition page 0 needs no fields at all.
    QTest::newRow("branch on Tastendruck") << kNew << 1 << int(PageBranch) << 0 << "" << ""
                                           << Lines{"PROGRAMM", " Wenn Tastendruck Dann", " Sonst", " EndeWenn", "ENDE."}
                                           << 2;
    // The term 1000 is out of range, so no block is inserted.
    QTest::newRow("branch with an invalid term inserts nothing")
        << kNew << 1 << int(PageBranch) << 2 << "<" << "1000" << kNew << 1;
    // A page without a statement leaves the program unchanged.
    QTest::newRow("the RUN page inserts nothing") << kNew << 1 << int(PageRun) << -1 << "" << "" << kNew << 1;
}

void TstComposer::compose()
{
    QFETCH(Lines, program);
    QFETCH(int, current);
    QFETCH(int, page);
    QFETCH(int, conditionPage);
    QFETCH(QString, field1);
    QFETCH(QString, field2);
    QFETCH(Lines, expected);
    QFETCH(int, expectedCurrent);
    ProgramText text{program, current};
    // Changes `text` in place, both its lines and its current index.
    ComposeIntoProgram(text, page, conditionPage, field1, field2);
    QCOMPARE(text.lines, expected);
    QCOMPARE(text.current, expectedCurrent);
}

void TstComposer::validTerm_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("255") << "255" << true;
    // Whole numbers pass only from 0 to 255.
    QTest::newRow("256") << "256" << false;
    QTest::newRow("negative") << "-5" << false;
    QTest::newRow("decimal") << "2.5" << false;
    QTest::newRow("decimal comma") << "2,5" << false;
    QTest::newRow("hex 0x") << "0x1F" << true;  // upper-cased to 0X1F, a whole number
    QTest::newRow("00") << "00" << false;       // value 0, but only "0" itself passes
    // Value names match in any case.
    QTest::newRow("value name any case") << "zufallswert" << true;
    QTest::newRow("C-Eingang") << "C-Eingang" << true;
    QTest::newRow("Eingang 3") << "Eingang 3" << true;
    QTest::newRow("Ausgänge") << "Ausgänge" << true;
    // Any text containing eing passes, whatever else it holds.
    QTest::newRow("text with eing") << "Meingott" << true;
    QTest::newRow("bit pattern") << "ioxx" << true;
    // An empty term counts as a bit pattern with no letters, and it passes.
    QTest::newRow("empty is a bit pattern") << "" << true;
    // Text that is neither a number, a value name nor a pattern fails.
    QTest::newRow("other text") << "Hallo" << false;
}

void TstComposer::validTerm()
{
    QFETCH(QString, term);
    QFETCH(bool, valid);
    QCOMPARE(IsValidTerm(term), valid);
}

void TstComposer::fillFromLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("page");
    // Field words as the page's lists would show them: letters upper-cased, numbers kept as
    // written.
    QTest::addColumn<Lines>("words");
    QTest::newRow("Ausgang 5 = T") << QByteArray(" Ausgang 5 = T") << int(PageAusgang) << Lines{"5", "T"};
    QTest::newRow("Zahl + A-Eingang") << QByteArray(" Zahl + A-Eingang") << int(PageZahl) << Lines{"+", "A-EINGANG"};
    QTest::newRow("Warte takes the number") << QByteArray(" Warte 2.5 Sekunden") << int(PageWarte) << Lines{"2.5"};
    // Leading blanks of any depth are skipped, and the pattern comes back upper-cased.
    QTest::newRow("Ausgänge, nested") << QByteArray("     Ausgänge = oioi") << int(PageAusgaenge) << Lines{"OIOI"};
    // Only the last word fills the single Schreibe field.
    QTest::newRow("Schreibe takes the last word") << QByteArray(" Schreibe Hallo Welt") << int(PageSchreibe)
                                                   << Lines{"WELT"};
    // A statement without its fields still gives one empty word per field of its page.
    QTest::newRow("Ausgang without fields") << QByteArray(" Ausgang") << int(PageAusgang) << Lines{"", ""};
    QTest::newRow("Uhr Start has no lists") << QByteArray(" Uhr Start") << int(PageUhrStart) << Lines{};
    // Block lines, PROGRAMM and ENDE. belong to no page and give -1.
    QTest::newRow("Wiederhole matches no page") << QByteArray(" Wiederhole") << -1 << Lines{};
    QTest::newRow("Wenn matches no page") << QByteArray(" Wenn Tastendruck Dann") << -1 << Lines{};
    QTest::newRow("PROGRAMM matches no page") << QByteArray("PROGRAMM") << -1 << Lines{};
    QTest::newRow("ENDE. matches no page") << QByteArray("ENDE.") << -1 << Lines{};
}

void TstComposer::fillFromLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, page);
    QFETCH(Lines, words);
    const ComposerFill fill = ComposerFillForLine(line);
    QCOMPARE(fill.page, page);
    QCOMPARE(fill.words, words);
}

// A line composed from field values gives the same values back (as the lists would show them).
void TstComposer::composedLinesFillBack()
{
    ProgramText text{kNew, 1};
    ComposeIntoProgram(text, PageWarte, -1, "2,5", {});
    // The stored line is turned into visible text before it is read back.
    ComposerFill fill = ComposerFillForLine(VisibleLine(text.lines.at(1)).toUtf8());
    QCOMPARE(fill.page, int(PageWarte));
    QCOMPARE(fill.words, Lines{"2.5"});

    // Current moved to 2 with the first insert, so this line goes in at index 2.
    ComposeIntoProgram(text, PageAusgang, -1, "Zufallswert", "Zahl");
    fill = ComposerFillForLine(VisibleLine(text.lines.at(2)).toUtf8());
    QCOMPARE(fill.page, int(PageAusgang));
    const QList<ComposerList>& lists = StatementPages().at(PageAusgang).lists;
    // The words come back upper-cased, so MatchingItem maps each one to the list entry as written
    // before it is compared.
    QCOMPARE(lists.at(0).items.value(MatchingItem(lists.at(0).items, fill.words.at(0))), QString("Zufallswert"));
    QCOMPARE(lists.at(1).items.value(MatchingItem(lists.at(1).items, fill.words.at(1))), QString("Zahl"));
    // A word missing from a list gives -1.
    QCOMPARE(MatchingItem(lists.at(1).items, "Q"), -1);
}

void TstComposer::deletionRun_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("selected");
    // Number of lines a deletion takes: the unbroken run of selected lines starting at the current
    // one.
    QTest::addColumn<int>("run");
    QTest::newRow("lines 2..4 from 2") << 7 << 2 << QList<int>{2, 3, 4} << 3;
    QTest::newRow("lines 2..4 from 4") << 7 << 4 << QList<int>{2, 3, 4} << 1;
    QTest::newRow("gap ends the run") << 7 << 2 << QList<int>{2, 4, 5} << 1;
    QTest::newRow("never the last line") << 5 << 2 << QList<int>{2, 3, 4} << 2;
    // The run must start at a selected current line; otherwise it is empty.
    QTest::newRow("current not selected") << 5 << 2 << QList<int>{3} << 0;
    QTest::newRow("line 0 current") << 5 << 0 << QList<int>{0, 1, 2} << 0;
    QTest::newRow("last line current") << 5 << 4 << QList<int>{4} << 0;
    QTest::newRow("two-line program") << 2 << 1 << QList<int>{1} << 0;
    QTest::newRow("no current line") << 5 << -1 << QList<int>{1, 2} << 0;
}

void TstComposer::deletionRun()
{
    QFETCH(int, lineCount);
    QFETCH(int, current);
    QFETCH(QList<int>, selected);
    QFETCH(int, run);
    // The selection is passed as a predicate on line indices.
    QCOMPARE(SelectedRunLength(lineCount, current, [&](int i) { return selected.contains(i); }), run);
}

QTEST_APPLESS_MAIN(TstComposer)
#include "tst_composer.moc"
