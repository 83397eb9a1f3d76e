#include "statements.h"
#include "textrules.h"

namespace {
// Byte positions (1-based) and field lengths of the composed statement forms. They count the one
// leading byte that NormalizeLine leaves in front of the statement text.
constexpr qsizetype kPinPosition = 10;          // " AUSGANG 3 = T": the 3
constexpr qsizetype kLevelLength = 10;
constexpr qsizetype kSetAllTermPosition = 14;   // " AUSGäNGE = ": 13 bytes, the ä counting two
constexpr qsizetype kTermLength = 11;           // "ZUFALLSWERT" just fits
constexpr qsizetype kOperatorPosition = 7;      // " ZAHL +"
constexpr qsizetype kConditionPosition = 6;     // " BIS " and " WENN"
constexpr qsizetype kConditionLength = 255;
constexpr qsizetype kDannLength = 5;            // " DANN" at the end of a Wenn condition
}  // namespace

unsigned RecognizeActions(QByteArrayView upper, QByteArrayView normalized)
{
    unsigned actions = 0;
    auto test = [&](const char* keyword, Action action) {
        if (upper.contains(QByteArrayView(keyword)))
            actions |= action;
    };
    test(Keyword::Ausgang, SetOneOutput);
    test(Keyword::Ausgaenge, SetAllOutputs);
    // Only a Zahl statement calculates; a line that merely mentions Zahl leaves the register alone.
    if (upper.contains(QByteArrayView(Keyword::Zahl))
        && SkipLeadingControls(normalized).startsWith(QByteArrayView(Keyword::ZahlStatement)))
        actions |= Calculate;
    test(Keyword::Warte, Wait);
    test(Keyword::UhrStart, StartClock);
    test(Keyword::UhrStop, StopClock);
    test(Keyword::NeuesBlatt, ClearOutput);
    test(Keyword::SignalTon, Beep);
    test(Keyword::Schreibe, Write);
    test(Keyword::Wiederhole, LoopStart);
    test(Keyword::Bis, LoopEnd);
    test(Keyword::Dann, BranchStart);
    test(Keyword::Sonst, ElsePart);
    test(Keyword::EndeWenn, BranchEnd);
    test(Keyword::Ende, EndOfProgram);
    return actions;
}

std::optional<SetOneOutputFields> ExtractSetOneOutput(QByteArrayView normalized)
{
    const QByteArrayView pin = BytesAt(normalized, kPinPosition, 1);
    // 1-based position of the first "=", 0 when there is none: then the level is read from
    // position 2, the first byte of the statement text (" AUSGANG 3 I" sets the analog output).
    const qsizetype eq = normalized.indexOf('=') + 1;
    const QByteArrayView level = BytesAt(normalized, eq + 2, kLevelLength);
    if (pin.isEmpty() || level.isEmpty())
        return std::nullopt;
    return SetOneOutputFields{pin[0], level[0]};
}

QByteArrayView ExtractSetAllOutputsTerm(QByteArrayView normalized)
{
    return NormalizeLine(BytesAt(normalized, kSetAllTermPosition, kTermLength));
}

std::optional<CalculateFields> ExtractCalculate(QByteArrayView normalized)
{
    const QByteArrayView op = BytesAt(normalized, kOperatorPosition, 1);
    if (op.isEmpty())
        return std::nullopt;
    const qsizetype p = normalized.indexOf(op[0]) + 1;  // found: at position 7 or earlier
    return CalculateFields{op[0], BytesAt(normalized, p + 2, kTermLength)};
}

std::optional<QByteArray> ExtractWaitSeconds(QByteArrayView normalized)
{
    const QList<QByteArrayView> words = SplitAtBlanks(normalized);
    if (words.size() < 3)
        return std::nullopt;
    QByteArray seconds = words.at(words.size() - 2).toByteArray();
    seconds.replace(',', '.');
    return seconds;
}

QByteArrayView ExtractLoopEndCondition(QByteArrayView normalized)
{
    return BytesAt(normalized, kConditionPosition, kConditionLength);
}

QByteArrayView ExtractBranchCondition(QByteArrayView normalized)
{
    const QByteArrayView t = BytesAt(normalized, kConditionPosition, kConditionLength);
    return t.size() > kDannLength ? t.first(t.size() - kDannLength) : QByteArrayView();
}
