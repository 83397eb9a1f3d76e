/*
 * Describes the statement composer as data and turns its choices into program text. Static page
 * tables give each page its lists, its start values and the texts around them. BuildStatement and
 * BuildCondition join field values into one line, and give an empty line when the tested term
 * fails IsValidTerm. ComposeIntoProgram sends a line to InsertStatement, or wraps a condition into
 * a loop or branch through InsertBlock; both put text above the current line with IndentFor's
 * indentation and move the current index so it still names the same line. ComposerFillForLine and
 * MatchingItem go the other way, from a shown line back to a page and its list entries.
 */
#include "composer.h"
#include <algorithm>
#include "textrules.h"

namespace {
const QStringList kPins{"0", "1", "2", "3", "4", "5", "6", "7"};
const QStringList kCompare{"=", "<", ">"};
const QStringList kValues{"Zufallswert", "A-Eingang", "B-Eingang", "Eingänge"};
// The term lists of the input comparison pages add C- and D-Eingang, which the Zahl pages do not
// offer.
const QStringList kInputValues{"Zufallswert", "A-Eingang", "B-Eingang", "C-Eingang", "D-Eingang", "Eingänge"};

// A pick list starts at its first item; an empty item list gives an empty start text.
ComposerList pick(const char* name, int tag, const QStringList& items)
{
    return {QLatin1String(name), tag, items, false, items.value(0)};
}

// The start text is given separately because it need not be one of the items, as with "255" or
// "1".
ComposerList editable(const char* name, int tag, const QStringList& items, const QString& start)
{
    return {QLatin1String(name), tag, items, true, start};
}

// The condition pages of both blocks; they differ only in list names and start values.
struct ConditionNames {
    // Both condition tables fill this positionally, so their twelve list names and then their five
    // start texts must come in exactly this order.
    const char *zahlOp, *zahlTerm, *aOp, *aTerm, *bOp, *bTerm, *inputsOp, *inputsTerm, *pin, *state, *timeOp,
        *timeValue;
    const char *zahlStart, *aStart, *bStart, *inputsStart, *timeStart;
};

// The page order is fixed, from Tastendruck at 0 to Zeit at 6, because BuildCondition picks its
// case by these indices. The Tastendruck page has no lists and only shows its prefix.
QList<ComposerPage> conditionPages(const ConditionNames& n)
{
    const QString tastendruck = QStringLiteral("Tastendruck (Strg)");
    return {
        {"Tastendruck", {}, tastendruck, {}, {}, {}},
        {"Zahl",
         {pick(n.zahlOp, 1, {"=", "<", ">", "&", "|", "~"}), editable(n.zahlTerm, 2, kValues, n.zahlStart)},
         "Zahl", {}, {}, {}},
        {"A-Eingang", {pick(n.aOp, 1, kCompare), editable(n.aTerm, 2, kInputValues, n.aStart)}, "A-Eingang", {}, {}, {}},
        {"B-Eingang", {pick(n.bOp, 1, kCompare), editable(n.bTerm, 2, kInputValues, n.bStart)}, "B-Eingang", {}, {}, {}},
        {"Eingänge",
         {pick(n.inputsOp, 1, kCompare), editable(n.inputsTerm, 2, kInputValues, n.inputsStart)},
         "Eingänge", {}, {}, {}},
        {"Eingang", {pick(n.pin, 1, kPins), pick(n.state, 2, {"O", "I"})}, "Eingang", "=", {}, {}},
        {"Zeit",
         {pick(n.timeOp, 1, {"=", ">", "<"}), editable(n.timeValue, 2, {"3", "4", "5"}, n.timeStart)},
         "Zeit", {}, "Sekunden", {}},
    };
}

// Upper-cased the same way as the line in ComposerFillForLine and the word in MatchingItem, so
// both sides compare byte for byte.
QByteArray upper(const QString& text)
{
    return UpperAscii(text.toUtf8());
}

// The line of a page whose line reads: caption-like prefix, field 1, [" = " or " "], field 2.
QString joined(const char* keyword, const QString& f1, const char* between, const QString& f2)
{
    return QLatin1String(keyword) + f1 + QLatin1String(between) + f2;
}
}  // namespace

// Built once, on first use. The entries must stay in ComposerPageIndex order, because
// BuildStatement reads captions by page index and ComposerFillForLine takes the first page whose
// caption starts the line.
const QList<ComposerPage>& StatementPages()
{
    static const QList<ComposerPage> pages{
        {"Ausgang",
         {pick("CC0001", 1, kPins + QStringList{"Zufallswert"}), pick("CC0002", 2, {"O", "I", "T", "A", "P", "Zahl"})},
         "Ausgang", "=", {}, "Ausgang 0 = O\nAusgang Zufallswert = T"},
        {"Ausgänge",
         {editable("CC0101", 1, {"OIOI", "Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"}, "OIOI")},
         "Ausgänge =", {}, {}, "Ausgänge = OIOI\nAusgänge = 15\nAusgänge = Zahl"},
        {"Zahl",
         {pick("CC0301", 1, {"=", "+", "-", "/", "*", "&", "|", "~", "!", ">", "<"}),
          editable("ComboBox2p", 2, kValues, "1")},
         "Zahl", {}, {}, "Zahl = 255\nZahl + 5\nZahl / 2"},
        {"Warte", {editable("ComboBox1p", 1, {"1.0", "1.5", "2.0", "2.5", "3.0"}, "2.0")}, "Warte", {}, "Sekunden",
         "Warte 5 Sekunden"},
        {"Uhr Start", {}, "Uhr Start", {}, {}, {}},
        {"Uhr Stop", {}, "Uhr Stop", {}, {}, {}},
        {"Neues Blatt", {}, "Neues Blatt", {}, {}, {}},
        {"SignalTon", {}, "SignalTon", {}, {}, {}},
        {"Schreibe",
         {editable("ComboBox3", 1, {"Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"}, "Zahl")},
         "Schreibe", {}, {}, "Schreibe Zeit\nSchreibe A-Eingang\nSchreibe Es geht mir sehr gut!"},
        {"Wiederhole ... Bis", {}, "Wiederhole ... Bis", {}, {}, "Bis Durchläufe > 10"},
        {"Wenn ... Dann", {}, "Wenn ... Dann", {}, {}, "Wenn A-Eingang < 100 Dann"},
        {"RUN", {}, {}, {}, {}, {}},
    };
    return pages;
}

const QList<ComposerPage>& LoopConditionPages()
{
    static const QList<ComposerPage> pages = [] {
        // The seven shared pages get the loop's list names and start texts; Durchläufe is appended
        // as index 7, the extra case of BuildCondition.
        QList<ComposerPage> p = conditionPages({"cf0101", "ComboBox5", "CF0201", "ComboBox7", "CF0301", "ComboBox9",
                                                "CF0601", "ComboBox15", "CF0701", "CF0702", "CF1001", "CF1002",
                                                "255", "255", "255", "255", "3"});
        p.append({"Durchläufe",
                  {pick("CF1101", 1, {"=", ">", "<"}),
                   editable("ComboBox25", 2, {"1", "2", "3", "4", "5", "6", "10"}, "10")},
                  "Durchläufe", {}, {}, {}});
        return p;
    }();
    return pages;
}

const QList<ComposerPage>& BranchConditionPages()
{
    // The same shared pages with the branch's names and start texts, without Durchläufe, so
    // indices 0 to 6 mean the same as in the loop table.
    static const QList<ComposerPage> pages =
        conditionPages({"CF01", "ComboBox6", "CF02", "ComboBox10", "CF03", "ComboBox14", "CF06", "ComboBox21", "CF07",
                        "CF11", "CF10", "ComboBox28", "128", "255", "128", "255", "2"});
    return pages;
}

bool IsValidTerm(const QString& term)
{
    // The comma becomes a point before any test. The tests run on an upper-cased copy, so "zahl"
    // and "ZAHL" are both accepted.
    QByteArray t = term.toUtf8();
    t.replace(',', '.');
    UpperAsciiInPlace(t);
    for (const char* name : {"ZUFALLSWERT", "ZAHL", "A-EINGANG", "B-EINGANG", "C-EINGANG", "D-EINGANG"}) {
        if (t == name)
            return true;
    }
    // Any term holding EING or AUSG passes, such as "Eingang 3" or "Ausgänge". "0" is accepted
    // only as this literal, because the number range below starts at 1.
    if (t.contains("EING") || t.contains("AUSG") || t == "0")
        return true;
    // A whole number decides the result at once: "12" passes, and "300" fails without reaching the
    // pattern test.
    if (const auto n = ParseWholeNumber(t))
        return *n >= 1 && *n <= 255;
    // Otherwise every character must be O, I, T or X, as in "OIOI" or "XXXT".
    return std::all_of(t.cbegin(), t.cend(), [](char c) { return c == 'O' || c == 'I' || c == 'T' || c == 'X'; });
}

QString BuildStatement(int page, const QString& field1, const QString& field2)
{
    // field1 and field2 are the values of the page's tag 1 and tag 2 lists.
    switch (page) {
    case PageAusgang:
        // Both fields come from pick lists and are not checked.
        return joined("Ausgang ", field1, " = ", field2);
    case PageAusgaenge:
        // Here the only field is the tested term. On the Zahl page, field 1 is the operator and
        // field 2 is the term.
        return IsValidTerm(field1) ? QStringLiteral("Ausgänge = ") + field1 : QString();
    case PageZahl:
        return IsValidTerm(field2) ? joined("Zahl ", field1, " ", field2) : QString();
    case PageWarte:
        // A typed comma becomes a point, so "2,5" gives "Warte 2.5 Sekunden".
        return QStringLiteral("Warte ") + QString(field1).replace(QLatin1Char(','), QLatin1Char('.'))
             + QStringLiteral(" Sekunden");
    case PageUhrStart:
    case PageUhrStop:
    case PageNeuesBlatt:
    case PageSignalTon:
        // These pages have no lists, so their line is the caption itself.
        return StatementPages().at(page).caption;
    case PageSchreibe:
        // The text is taken as typed, with no term check.
        return QStringLiteral("Schreibe ") + field1;
    default:
        return {};  // the block pages build conditions, "RUN" builds nothing
    }
}

QString BuildCondition(int page, const QString& field1, const QString& field2)
{
    // The indices are those of the condition-page tables, which loop and branch share.
    switch (page) {
    case 0:
        return QStringLiteral("Tastendruck");
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:  // Zahl, A-Eingang, B-Eingang, Eingänge, Durchläufe: subject, operator, tested term
        if (!IsValidTerm(field2))
            return {};
        // The caption comes from the loop table even for branch pages; this works because the
        // first seven captions of both tables are the same. For example, page 2 with "<" and "100"
        // gives "A-Eingang < 100".
        return LoopConditionPages().at(page).caption + QLatin1Char(' ') + field1 + QLatin1Char(' ') + field2;
    case 5:
        // Pin and state, as in "Eingang 3 = I"; both come from pick lists and are not checked.
        return joined("Eingang ", field1, " = ", field2);
    case 6:
        // For example, ">" and "5" give "Zeit > 5 Sekunden".
        return joined("Zeit ", field1, " ", field2) + QStringLiteral(" Sekunden");
    default:
        return {};
    }
}

QByteArray IndentFor(QByteArrayView current)
{
    // Each closing word found adds one level. So a line inserted above "\t\tBis Zahl = 3" gets one
    // space and three TABs, and lands inside the loop.
    int level = TabCount(current);
    for (const char* closing : {"Bis", "Sonst", "EndeWenn"}) {
        if (current.contains(QByteArrayView(closing)))
            ++level;
    }
    return QByteArray(" ") + QByteArray(level, '\t');
}

namespace {
// The insertion point: the current line, but never line 0; the last line when there is none.
int insertionPoint(const ProgramText& program)
{
    // For example, with five lines a current of -1 or 7 becomes 4, and a current of 0 becomes 1.
    const int count = int(program.lines.size());
    int a = program.current;
    if (a < 0 || a >= count)
        a = count - 1;
    return std::max(a, 1);
}
}  // namespace

void InsertStatement(ProgramText& program, const QByteArray& text)
{
    if (text.isEmpty())
        return;
    const int a = insertionPoint(program);
    // value() gives an empty line when the index is past the end, which means no extra level.
    const QByteArray indent = IndentFor(program.lines.value(a));
    program.lines.insert(a, indent + text);
    // The old current line moved down by one; pointing one further keeps it as the current line.
    program.current = a + 1;
}

void InsertBlock(ProgramText& program, BlockKind kind, const QByteArray& condition)
{
    if (condition.isEmpty())
        return;
    const int a = insertionPoint(program);
    const QByteArray indent = IndentFor(program.lines.value(a));
    if (kind == BlockKind::Loop) {
        // Both block lines get the same indentation. Later body lines get one level more, because
        // IndentFor counts the closing word of the current line.
        program.lines.insert(a, indent + "Wiederhole");
        program.lines.insert(a + 1, indent + "Bis " + condition);
    } else {
        program.lines.insert(a, indent + "Wenn " + condition + " Dann");
        program.lines.insert(a + 1, indent + "Sonst");
        program.lines.insert(a + 2, indent + "EndeWenn");
    }
    // For a loop, a + 1 is the Bis line; for a branch, it is the Sonst line. The next insertions
    // therefore go into the loop body or the then part.
    program.current = a + 1;
}

void ComposeIntoProgram(ProgramText& program, int page, int conditionPage, const QString& field1,
                        const QString& field2)
{
    // Pages 0 up to PageSchreibe make one line. An empty result from an invalid term is dropped by
    // InsertStatement's empty check.
    if (page >= 0 && page <= PageSchreibe) {
        InsertStatement(program, BuildStatement(page, field1, field2).toUtf8());
    } else if (page == PageLoop || page == PageBranch) {
        // Here field1 and field2 belong to the shown condition page, not to the block page itself.
        InsertBlock(program, page == PageLoop ? BlockKind::Loop : BlockKind::Branch,
                    BuildCondition(conditionPage, field1, field2).toUtf8());
    }
}

QString VisibleLine(QByteArrayView line)
{
    // A line with two TABs of indentation shows eight spaces before its text.
    return DecodeProgramText(line).replace(QLatin1Char('\t'), QStringLiteral("    "));
}

ComposerFill ComposerFillForLine(QByteArrayView visibleLine)
{
    ComposerFill fill;
    // Leading control characters are skipped before the caption test; after that, everything is
    // compared upper-cased.
    const QByteArray s = UpperAscii(SkipLeadingControls(visibleLine));
    const QList<ComposerPage>& pages = StatementPages();
    for (int i = 0; i < pages.size(); ++i) {
        // The first matching caption wins, so the page order decides between captions that share a
        // start.
        if (s.startsWith(upper(pages.at(i).caption))) {
            fill.page = i;
            break;
        }
    }
    if (fill.page < 0)
        return fill;
    // Words between single blanks; without a blank the line has no last or second word.
    const QList<QByteArrayView> words = SplitAtBlanks(s);
    const auto fromEnd = [&words](qsizetype k) {  // k = 1: the last word, 2: the one before it
        return words.size() > k ? words.at(words.size() - k).toByteArray() : QByteArray();
    };
    // The number of words follows the page's number of lists; pages without lists leave words
    // empty.
    switch (pages.at(fill.page).lists.size()) {
    case 1:
        // For example, "WARTE 2.5 SEKUNDEN" gives "2.5" and "SCHREIBE ZAHL" gives "ZAHL".
        fill.words = {fromEnd(fill.page == PageWarte ? 2 : 1)};  // Warte: the number before "Sekunden"
        break;
    case 2:
        // Word 1 and the last word: "AUSGANG 3 = I" gives "3" and "I", and "ZAHL + 5" gives "+"
        // and "5".
        fill.words = {words.value(1).toByteArray(), fromEnd(1)};
        break;
    default:
        break;
    }
    return fill;
}

int MatchingItem(const QStringList& items, QByteArrayView word)
{
    const QByteArray w = UpperAscii(word);
    for (int i = 0; i < items.size(); ++i) {
        // When items repeat, the first equal item wins.
        if (upper(items.at(i)) == w)
            return i;
    }
    return -1;
}

int SelectedRunLength(int lineCount, int current, const std::function<bool(int)>& isSelected)
{
    if (lineCount == 2 || current <= 0 || current >= lineCount - 1)
        return 0;
    int run = 0;
    while (current + run < lineCount - 1 && isSelected(current + run))
        ++run;
    return run;
}
