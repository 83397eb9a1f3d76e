/*
 * Tests the byte-level helpers the language code relies on: ASCII-only upper-casing, collapsing of
 * leading whitespace, two ways of splitting a line into words, parsing of whole and decimal
 * numbers, and TAB counting. The helpers work on raw bytes, so the UTF-8 bytes of umlauts pass
 * through unchanged; in these tests only ASCII letters, blanks and TABs change a result. Most
 * slots are data-driven: a _data function lists inputs with expected results and its paired slot
 * compares them. The parsers are checked through has_value first and compared by value only when
 * valid.
 */
#include <QtTest>
#include "textrules.h"

class TstTextRules : public QObject {
    Q_OBJECT
private slots:
    void upperAsciiLeavesUmlauts();
    void normalizeLine_data();
    void normalizeLine();
    void splitAtBlanks_data();
    void splitAtBlanks();
    void splitWords_data();
    void splitWords();
    void wholeNumber_data();
    void wholeNumber();
    void decimal_data();
    void decimal();
    void tabCountCountsEveryTab();
};

void TstTextRules::upperAsciiLeavesUmlauts()
{
    // Only a to z change; the bytes of ä, Ö, ß and ü stay, so "Öl" becomes "ÖL".
    QCOMPARE(UpperAscii("Ausgänge = oioi"), QByteArray("AUSGäNGE = OIOI"));
    QCOMPARE(UpperAscii("Öl ß ü"), QByteArray("ÖL ß ü"));
    // The ASCII bytes next to the letter ranges, such as { ` and @, stay as they are.
    QCOMPARE(UpperAscii("az{`@AZ"), QByteArray("AZ{`@AZ"));
}

void TstTextRules::normalizeLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("normalized");
    QTest::newRow("top level") << QByteArray(" ZAHL = 5") << QByteArray(" ZAHL = 5");
    // The leading whitespace run becomes one TAB if it holds a TAB, otherwise one blank.
    QTest::newRow("nested keeps one TAB") << QByteArray(" \t\tZAHL = 5") << QByteArray("\tZAHL = 5");
    // Bytes 0x01 to 0x1f in the leading run count as whitespace; with no TAB among them, they
    // collapse to a blank.
    QTest::newRow("control bytes count as blanks") << QByteArray("\x01\x1f\x20X") << QByteArray(" X");
    QTest::newRow("no leading byte") << QByteArray("ZAHL") << QByteArray("ZAHL");
    // A line of whitespace only keeps one blank; only an empty line stays empty.
    QTest::newRow("only blanks") << QByteArray("  \t ") << QByteArray(" ");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Only the leading run changes; blanks inside the line stay.
    QTest::newRow("inner blanks stay") << QByteArray("  A  B") << QByteArray(" A  B");
}

void TstTextRules::normalizeLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, normalized);
    QCOMPARE(NormalizeLine(line).toByteArray(), normalized);
}

void TstTextRules::splitAtBlanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("words");
    // SplitAtBlanks splits at every single blank, so leading, doubled and trailing blanks each
    // give an empty word, and TABs stay inside words.
    QTest::newRow("leading blank gives an empty first word")
        << QByteArray(" WARTE 2 SEKUNDEN") << QList<QByteArray>{"", "WARTE", "2", "SEKUNDEN"};
    QTest::newRow("double blank gives an empty word") << QByteArray("A  B") << QList<QByteArray>{"A", "", "B"};
    QTest::newRow("trailing blank gives an empty last word") << QByteArray("A ") << QList<QByteArray>{"A", ""};
    QTest::newRow("TAB is no separator") << QByteArray("\tA\tB C") << QList<QByteArray>{"\tA\tB", "C"};
}

void TstTextRules::splitAtBlanks()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, words);
    QList<QByteArray> got;
    for (QByteArrayView w : SplitAtBlanks(text))
        got.append(w.toByteArray());
    QCOMPARE(got, words);
}

void TstTextRules::splitWords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("words");
    // In every row SplitWords gives four words: runs of blanks separate them, missing words are
    // empty, and words from the fifth on are dropped.
    QTest::newRow("condition") << QByteArray(" ZAHL = 5") << QList<QByteArray>{"ZAHL", "=", "5", ""};
    QTest::newRow("runs of blanks") << QByteArray("   A   B  C D") << QList<QByteArray>{"A", "B", "C", "D"};
    QTest::newRow("fifth word ignored") << QByteArray("A B C D E F") << QList<QByteArray>{"A", "B", "C", "D"};
    QTest::newRow("TAB stays in the word") << QByteArray("\tZEIT > 3") << QList<QByteArray>{"\tZEIT", ">", "3", ""};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{"", "", "", ""};
}

void TstTextRules::splitWords()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, words);
    QList<QByteArray> got;
    for (QByteArrayView w : SplitWords(text))
        got.append(w.toByteArray());
    QCOMPARE(got, words);
}

void TstTextRules::wholeNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    // Leading blanks and TABs are accepted, trailing ones are not; an optional sign may precede %
    // (binary), & (octal) or $, x, X, 0x, 0X (hex), and hex digits are case-insensitive.
    QTest::newRow("decimal") << QByteArray("255") << true << 255;
    QTest::newRow("leading blanks and TABs") << QByteArray(" \t 12") << true << 12;
    QTest::newRow("trailing blank") << QByteArray("12 ") << false << 0;
    QTest::newRow("plus") << QByteArray("+7") << true << 7;
    QTest::newRow("minus") << QByteArray("-10") << true << -10;
    QTest::newRow("binary") << QByteArray("%1010") << true << 10;
    QTest::newRow("binary digit 2") << QByteArray("%102") << false << 0;
    QTest::newRow("octal") << QByteArray("&17") << true << 15;
    QTest::newRow("octal digit 8") << QByteArray("&8") << false << 0;
    QTest::newRow("dollar hex") << QByteArray("$fF") << true << 255;
    QTest::newRow("x hex") << QByteArray("x1F") << true << 31;
    QTest::newRow("X hex") << QByteArray("X10") << true << 16;
    QTest::newRow("0x hex") << QByteArray("0x10") << true << 16;
    QTest::newRow("0X hex") << QByteArray("0X1a") << true << 26;
    // The sign goes before the prefix: -$10 is -16.
    QTest::newRow("negative hex") << QByteArray("-$10") << true << -16;
    QTest::newRow("prefix alone") << QByteArray("$") << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("hex digit in decimal") << QByteArray("1A") << false << 0;
    // Decimal input must fit a signed 32-bit int, so 2147483648 fails; hex may use all 32 bits, so
    // $FFFFFFFF is -1, while $100000000 fails.
    QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
    QTest::newRow("smallest") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("decimal overflow") << QByteArray("2147483648") << false << 0;
    QTest::newRow("hex uses all 32 bits") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("hex overflow") << QByteArray("$100000000") << false << 0;
    QTest::newRow("decimal point") << QByteArray("2.5") << false << 0;
    QTest::newRow("word") << QByteArray("ZAHL") << false << 0;
}

void TstTextRules::wholeNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto n = ParseWholeNumber(text);
    QCOMPARE(n.has_value(), valid);
    if (valid)
        QCOMPARE(*n, value);
}

void TstTextRules::decimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    // An optional sign, digits with an optional point and an optional exponent; blanks, a comma,
    // words such as INF and hex are rejected.
    QTest::newRow("integer") << QByteArray("3") << true << 3.0;
    QTest::newRow("point") << QByteArray("2.5") << true << 2.5;
    QTest::newRow("leading point") << QByteArray(".5") << true << 0.5;
    QTest::newRow("trailing point") << QByteArray("1.") << true << 1.0;
    QTest::newRow("exponent") << QByteArray("1.5E3") << true << 1500.0;
    QTest::newRow("signed exponent") << QByteArray("25e-1") << true << 2.5;
    QTest::newRow("plus sign") << QByteArray("+2") << true << 2.0;
    QTest::newRow("minus sign") << QByteArray("-0.25") << true << -0.25;
    QTest::newRow("comma") << QByteArray("2,5") << false << 0.0;
    QTest::newRow("exponent without digits") << QByteArray("1E") << false << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << false << 0.0;
    QTest::newRow("blank") << QByteArray(" 2") << false << 0.0;
    QTest::newRow("infinity word") << QByteArray("INF") << false << 0.0;
    // Values beyond the double range are rejected, but values too small for it become 0.0 and are
    // accepted, even with an exponent too long for an int.
    QTest::newRow("too large for a double") << QByteArray("1E999") << false << 0.0;
    QTest::newRow("too small for a double is zero") << QByteArray("1E-400") << true << 0.0;
    // The check is on the value, not the exponent: 1000E-330 is 1E-327, below the double range, so
    // 0.0; 0.001E312 is 1E309, above it, so rejected.
    QTest::newRow("many digits, too small") << QByteArray("1000E-330") << true << 0.0;
    QTest::newRow("small digits, too large") << QByteArray("0.001E312") << false << 0.0;
    QTest::newRow("huge exponent") << QByteArray("-1E-99999999999999999999999") << true << 0.0;
    QTest::newRow("hex") << QByteArray("0x10") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
}

void TstTextRules::decimal()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto x = ParseDecimal(text);
    QCOMPARE(x.has_value(), valid);
    if (valid)
        QCOMPARE(*x, value);
}

void TstTextRules::tabCountCountsEveryTab()
{
    // The nested Wenn line holds two TABs after its blank, giving 2.
    QCOMPARE(TabCount(" \t\tWENN ZAHL = 1 DANN"), 2);
    QCOMPARE(TabCount(" SCHREIBE A\tB"), 1);  // a TAB anywhere in the line counts
    QCOMPARE(TabCount(" SONST"), 0);
}

QTEST_APPLESS_MAIN(TstTextRules)
#include "tst_textrules.moc"
