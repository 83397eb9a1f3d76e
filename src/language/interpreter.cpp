/*
 * Runs a stored program one line per RunStep call. Each step upper-cases the line, asks
 * RecognizeActions which actions it holds, and carries them out in a fixed order against
 * InterpreterState and the host's interface link. Loops push their return line and jump back from
 * the Bis line until its condition holds. Wenn blocks push their result and indentation, and reach
 * their Sonst or EndeWenn by scanning forward for the same indentation. A Warte never blocks:
 * steps return at once until its stopwatch has run out. Values come from ApplyBitPattern or
 * TermValue, and Zahl is kept to its low byte.
 */
#include "interpreter.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "interfacelink.h"
#include "statements.h"
#include "textrules.h"

namespace {
// Value words of terms, conditions and Schreibe texts, upper-cased.
constexpr char kZahl[] = "ZAHL";
constexpr char kAEingang[] = "A-EINGANG";
constexpr char kBEingang[] = "B-EINGANG";
constexpr char kZufallswert[] = "ZUFALLSWERT";
// Upper-casing here leaves ä as it is, so words typed with ä and with Ä are listed as two
// spellings.
constexpr char kEingaenge[] = "EINGäNGE";
constexpr char kEingaengeCapital[] = "EINGÄNGE";
constexpr char kAusgaenge[] = "AUSGäNGE";
constexpr char kEingang[] = "EINGANG";
constexpr char kTastendruck[] = "TASTENDRUCK";
constexpr char kZeit[] = "ZEIT";
constexpr char kDurchlaeufe[] = "DURCHLäUFE";
constexpr char kDurchlaeufeCapital[] = "DURCHLÄUFE";
constexpr char kTySchreiber[] = "TY-SCHREIBER";
constexpr char kXySchreiber[] = "XY-SCHREIBER";
constexpr char kBitSchreiber[] = "BIT-SCHREIBER";
// write replaces this with the bare keyword before it reads the words.
constexpr char kSchreibeZero[] = "SCHREIBE 0";

// "EINGANG 0" .. "EINGANG 7": one digital input bit.
QByteArray inputBitWord(int k)
{
    // For example, k = 3 gives "EINGANG 3"; callers pass k from 0 to 7 only.
    QByteArray w(kEingang);
    w += ' ';
    w += char('0' + k);
    return w;
}

int32_t bitOf(int32_t value, int k)
{
    // Shifting the unsigned value keeps the sign bit out. Value 10 (binary 1010) gives 1 for k = 1
    // and 0 for k = 2.
    return int32_t((uint32_t(value) >> k) & 1u);  // a failed read (-1) has every bit set
}

// Milliseconds from a tick count taken as double to now, across one wrap of the 32-bit counter.
double msSince(double startTick)
{
    // Example: a start of 4294967000 and a tick of 200 give -4294966800; adding 2^32 gives 496 ms.
    double diff = double(TickCount()) - startTick;
    if (diff < 0)
        diff += 4294967296.0;
    return diff;
}
}  // namespace

int RunDelayMs(int sliderPosition)
{
    // A slider position outside the table is clamped to its first or last entry.
    return RunDelayTable[std::clamp(sliderPosition, 0, int(RunDelayTable.size()) - 1)];
}

int32_t ApplyBitPattern(int32_t base, QByteArrayView pattern)
{
    // Any character other than O, I, T or X means the term is not a pattern. The result -1 tells
    // callers to evaluate it as a value instead. An empty pattern returns the base's low byte
    // unchanged.
    for (char c : pattern) {
        if (c != 'O' && c != 'I' && c != 'T' && c != 'X')
            return -1;
    }
    uint32_t r = uint32_t(base);
    uint32_t mask = 1;  // doubles per letter; past 32 letters it is 0 and changes nothing
    // The last letter acts on bit 0. Base 5 (101) with "TIO" clears bit 0, sets bit 1 and toggles
    // bit 2, giving 2 (010); an X leaves its bit as it is.
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        switch (pattern[i]) {
        case 'I': r |= mask; break;
        case 'O': r &= ~mask; break;
        case 'T': r ^= mask; break;
        default: break;
        }
        mask <<= 1;
    }
    // Only the low byte is kept, so a pattern result is 0 .. 255 and never the -1 of a
    // non-pattern.
    return int32_t(r & 255u);
}

Interpreter::Interpreter(ProgramHost& host)
    : m_host(host), m_random(TickCount())
{
}

void Interpreter::Start()
{
    m_state.ProgramCounter = 0;
    m_state.MarkedLine = 0;
    m_abortReason.clear();
    m_host.setStatus(QStringLiteral(" Programm gestartet"));
}

void Interpreter::Finish()
{
    // An abort reason set during the run replaces the normal end message.
    m_host.setStatus(m_abortReason.isEmpty() ? QStringLiteral(" Programm beendet") : m_abortReason);
}

void Interpreter::ResetProgramCounter()
{
    m_state.ProgramCounter = 0;
    m_state.MarkedLine = 0;
}

int32_t Interpreter::PendingWaitMs() const
{
    // WaitMs 0 means no pause. The rest is clamped to 0 .. INT32_MAX, so a pause that has run out
    // shows 0.
    if (m_state.WaitMs == 0)
        return 0;
    const int64_t left = int64_t(m_state.WaitMs) - m_waitWatch.Elapsed();
    return int32_t(std::clamp<int64_t>(left, 0, std::numeric_limits<int32_t>::max()));
}

double Interpreter::ClockSeconds() const
{
    // A running clock is measured live; a stopped one shows the time kept at Uhr Stop, which is 0
    // after a fresh pass.
    return m_state.ClockRunning ? msSince(m_state.ClockStart) / 1000.0 : m_state.KeptTime;
}

QByteArray Interpreter::lineBytes(int index) const
{
    // An index outside the program gives an empty line and no call to the host.
    if (index < 0 || index >= m_host.lineCount())
        return {};
    QByteArray bytes = m_host.line(index);
    UpperAsciiInPlace(bytes);
    return bytes;
}

int Interpreter::randomBelow(int n)
{
    // A well-mixed counter generator: seeds one apart (consecutive tick counts) give unrelated values.
    m_random += 0x9E3779B9u;
    uint32_t z = m_random;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    // Multiplying by n and keeping the high 32 bits maps z to 0 .. n - 1; for n = 256, this is the
    // top byte of z.
    return int((uint64_t(z) * uint64_t(n)) >> 32);
}

void Interpreter::abort(const QString& reason)
{
    // Stored so that Finish shows the reason again instead of the normal end message.
    m_abortReason = reason;
    m_host.setStatus(reason);
}

bool Interpreter::RunStep()
{
    InterpreterState& s = m_state;
    // A pending pause only watches the time; the line after the Warte runs in the next step.
    if (s.WaitMs != 0) {
        if (m_waitWatch.Elapsed() >= s.WaitMs)
            s.WaitMs = 0;
        return true;
    }
    // Counter 0 marks a new pass, also after ResetProgramCounter, so every pass starts with Zahl
    // 0, a stopped clock at 0, and no open loops or blocks.
    if (s.ProgramCounter == 0) {
        s.Zahl = 0;
        s.KeptTime = 0.0;
        s.ClockRunning = false;
        s.LoopStack.clear();
        s.CondStack.clear();
        m_abortReason.clear();
    }
    const int count = m_host.lineCount();
    // Lines deleted during the run can leave the counter past the end: the run is over.
    if (s.ProgramCounter < 0 || s.ProgramCounter >= count)
        return false;

    // The step's line and its upper-cased copy are cached for currentOrOtherLine.
    m_stepLine = s.ProgramCounter;
    m_stepUpper = m_host.line(s.ProgramCounter);
    UpperAsciiInPlace(m_stepUpper);

    // With marking on, the new line is marked before the previous one is unmarked. The previous
    // one is left alone when it is the same line or no longer exists.
    if (s.Markiert) {
        m_host.setLineMarked(s.ProgramCounter, true);
        if (s.MarkedLine != s.ProgramCounter && s.MarkedLine >= 0 && s.MarkedLine < count)
            m_host.setLineMarked(s.MarkedLine, false);
    }
    s.MarkedLine = s.ProgramCounter;

    const QByteArrayView n = NormalizeLine(m_stepUpper);
    // One line can carry several actions, and they run in the order below; for example, a
    // calculation happens before a Write on the same line.
    const unsigned actions = RecognizeActions(m_stepUpper, n);
    if (actions & SetOneOutput)
        setOneOutput(n);
    if (actions & SetAllOutputs)
        setAllOutputs(n);
    if (actions & Calculate)
        calculate(n);
    if (actions & Wait)
        wait(n);
    if (actions & StartClock) {
        s.ClockStart = double(TickCount());
        s.ClockRunning = true;
    }
    if (actions & StopClock) {
        // Measures again from the same start if the clock was already stopped.
        s.ClockRunning = false;
        s.KeptTime = msSince(s.ClockStart) / 1000.0;
    }
    if (actions & ClearOutput)
        m_host.clearOutput();
    if (actions & Beep)
        m_host.beep();
    if (actions & Write)
        write(n);
    if (actions & LoopStart) {
        // A failed loop or branch start has already set the abort reason; returning false ends the
        // run.
        if (!loopStart())
            return false;
    }
    if (actions & LoopEnd)
        loopEnd(n);
    if (actions & BranchStart) {
        if (!branchStart(n))
            return false;
    }
    if (actions & ElsePart)
        elsePart();
    // EndeWenn closes the innermost Wenn; with none open, it does nothing.
    if (actions & BranchEnd) {
        if (!s.CondStack.empty())
            s.CondStack.pop_back();
    }
    // The counter moves past the line even after a jump. The run ends on an end-of-program action,
    // or when the counter passes the current last line.
    ++s.ProgramCounter;
    return !(actions & EndOfProgram) && s.ProgramCounter < m_host.lineCount();
}

void Interpreter::setOneOutput(QByteArrayView n)
{
    const auto fields = ExtractSetOneOutput(n);
    if (!fields)
        return;
    // Single-output changes start from the last written outputs, so the other seven bits keep
    // their state.
    const uint8_t out = m_host.link().LastOutputs();
    // A pin outside '0' .. '7', such as the Zufallswert choice, is replaced by a random pin 0 ..
    // 7.
    const int pin = fields->pin >= '0' && fields->pin <= '7' ? fields->pin - '0' : randomBelow(8);
    const uint8_t bit = uint8_t(1u << pin);
    // For example, outputs 5 (101) with pin 1 and T give 7 (111). A and P ignore the pin and write
    // Zahl to the analog output.
    switch (fields->level) {
    case 'O':
    case '0':
        m_host.link().WriteOutputs(out & ~bit);
        break;
    case 'I':
    case '1':
        m_host.link().WriteOutputs(out | bit);
        break;
    case 'T':
        m_host.link().WriteOutputs(out ^ bit);
        break;
    case 'A':
    case 'P':
        m_host.link().WriteAnalogOut(uint8_t(m_state.Zahl));
        break;
    case 'Z':  // the output follows bit 0 of Zahl
        m_host.link().WriteOutputs((m_state.Zahl & 1) ? (out | bit) : (out & ~bit));
        break;
    default:
        break;
    }
}

void Interpreter::setAllOutputs(QByteArrayView n)
{
    const QByteArrayView term = ExtractSetAllOutputsTerm(n);
    // The term is first tried as a pattern on the current outputs: outputs 255 with "OIOI" give
    // 245, leaving the upper four bits untouched. Otherwise it is read as a value, and the -1 of
    // an unknown term writes nothing.
    int32_t c = ApplyBitPattern(m_host.link().LastOutputs(), term);
    if (c < 0)
        c = TermValue(term);
    if (c >= 0)
        m_host.link().WriteOutputs(uint8_t(c & 255));
}

void Interpreter::calculate(QByteArrayView n)
{
    const auto fields = ExtractCalculate(n);
    if (!fields)
        return;
    // The term is evaluated for every operator, "!" included, so its device reads always happen.
    int32_t v = ApplyBitPattern(m_state.Zahl, fields->term);
    // A pattern applies to Zahl itself: with Zahl 0, "XXXI" gives 1.
    if (v < 0)
        v = TermValue(fields->term);
    // Signed 32-bit arithmetic that wraps; only the low 8 bits are kept.
    const uint32_t d = uint32_t(m_state.Zahl);
    const uint32_t uv = uint32_t(v);
    uint32_t r = d;
    switch (fields->op) {
    case '=': r = uv; break;
    // For example, Zahl 250 + 10 is 260, kept as 4; Zahl 2 - 5 wraps to 253.
    case '+': r = d + uv; break;
    case '-': r = d - uv; break;
    case '*': r = d * uv; break;
    case '/':  // truncated toward zero; division by zero leaves Zahl as it is
        if (v != 0)
            r = uint32_t(int64_t(int32_t(d)) / int64_t(v));
        break;
    case '&': r = d & uv; break;
    case '|': r = d | uv; break;
    case '~': r = d ^ uv; break;
    case '!': r = ~d; break;
    // Only the low five bits of the term count as the shift: Zahl 3 < 2 gives 12.
    case '<': r = d << (uv & 31u); break;
    case '>': r = d >> (uv & 31u); break;  // zeros enter from the left
    default: break;
    }
    // Only the low byte is kept, so Zahl stays within 0 .. 255 between steps.
    m_state.Zahl = int32_t(r & 255u);
}

void Interpreter::wait(QByteArrayView n)
{
    const auto secondsText = ExtractWaitSeconds(n);
    if (!secondsText)
        return;
    // A text that is not a decimal sets no pause.
    const auto seconds = ParseDecimal(*secondsText);
    if (!seconds)
        return;
    // Rounded to the nearest millisecond, ties to even; a pause beyond the 32-bit range is cut to it.
    const double ms = std::nearbyint(*seconds * 1000.0);
    const double lo = double(std::numeric_limits<int32_t>::min());
    const double hi = double(std::numeric_limits<int32_t>::max());
    m_state.WaitMs = int32_t(std::clamp(ms, lo, hi));
    m_waitWatch.Start();
}

void Interpreter::write(QByteArrayView n)
{
    QByteArray l = n.toByteArray();
    l.replace(kSchreibeZero, Keyword::Schreibe);  // "Schreibe 0" writes a single blank
    // Each input bit word is replaced by the bit's current value, read fresh for each bit named:
    // "SCHREIBE EINGANG 3" with input bit 3 on becomes "SCHREIBE 1".
    for (int k = 0; k < 8; ++k) {
        const QByteArray word = inputBitWord(k);
        if (l.contains(word)) {
            const int32_t inputs = m_host.link().ReadInputs();
            l.replace(word, bitOf(inputs, k) ? "1" : "0");
        }
    }
    // The recorder words press their recorder's button and are still written out as words below.
    if (l.contains(kTySchreiber))
        m_host.pressRecorderButton(ProgramHost::Recorder::YT);
    if (l.contains(kXySchreiber))
        m_host.pressRecorderButton(ProgramHost::Recorder::XY);
    if (l.contains(kBitSchreiber))
        m_host.pressRecorderButton(ProgramHost::Recorder::Bit);

    // The words come from the upper-cased line, so plain text is written in capitals.
    const QList<QByteArrayView> words = SplitAtBlanks(l);
    // Word 1 is empty when the line starts with its blank, and then word 2 is the keyword.
    const qsizetype first = l.startsWith(' ') ? 2 : 1;
    QByteArray out;
    // The keyword itself is skipped. Every written word, value or not, is followed by one blank,
    // so the text ends in a blank.
    for (qsizetype i = first; i < words.size(); ++i) {
        const QByteArrayView w = words.at(i);
        if (w == kZahl)
            out += QByteArray::number(m_state.Zahl);
        else if (w == kAEingang)
            out += QByteArray::number(m_host.link().ReadAnalog(1));
        else if (w == kBEingang)
            out += QByteArray::number(m_host.link().ReadAnalog(2));
        else if (w == kEingaenge || w == kEingaengeCapital)
            out += QByteArray::number(m_host.link().ReadInputs());
        else if (w == kZufallswert)
            out += QByteArray::number(randomBelow(256));  // no reseeding here
        else if (w == kZeit)
            out += formatSeconds(ClockSeconds()).toUtf8();
        else if (w == kDurchlaeufe || w == kDurchlaeufeCapital)
            out += QByteArray::number(m_state.LoopStack.empty() ? 0 : m_state.LoopStack.back().passes);
        else
            out += w;
        out += ' ';
    }
    const QString text = DecodeProgramText(out);  // a U+FEFF in front stays in the text
    m_host.appendOutput(text);
    m_host.setStatus(QStringLiteral(">Programm: ") + text);
}

QString Interpreter::formatSeconds(double seconds) const
{
    // General form with up to 15 significant digits. Only the decimal separator is regional: the
    // digits stay ASCII and no group separator is written, whatever the locale's number style.
    return QString::number(seconds, 'g', 15).replace(QLatin1Char('.'), m_locale.decimalPoint());
}

bool Interpreter::loopStart()
{
    // The open-loop limit is checked before pushing; going past it aborts the whole run.
    if (m_state.LoopStack.size() >= MaxStackEntries) {
        abort(QStringLiteral(" Programm abgebrochen: mehr als %1 offene Wiederhole-Schleifen")
                  .arg(MaxStackEntries));
        return false;
    }
    // The loop returns to the line after Wiederhole, and the pass count is 1 during the first
    // pass.
    m_state.LoopStack.push_back({m_state.ProgramCounter + 1, 1});
    return true;
}

void Interpreter::loopEnd(QByteArrayView n)
{
    // The condition is evaluated before the stack test, so its device reads happen even without an
    // open loop.
    const bool done = EvalCondition(ExtractLoopEndCondition(n));
    if (m_state.LoopStack.empty())
        return;  // no running loop: the run goes on with the next line
    // With "Bis Durchläufe > 10", the test fails for passes 1 to 10 and first holds at 11, so the
    // body runs eleven times.
    if (done) {
        m_state.LoopStack.pop_back();
        return;
    }
    LoopEntry& top = m_state.LoopStack.back();
    // The count stops at INT32_MAX instead of wrapping.
    if (top.passes < std::numeric_limits<int32_t>::max())
        ++top.passes;
    jumpTo(top.returnLine);
}

QByteArray Interpreter::currentOrOtherLine(int32_t index) const
{
    // An earlier action of the same line may have moved the counter to another line.
    return index == m_stepLine ? m_stepUpper : lineBytes(index);
}

bool Interpreter::branchStart(QByteArrayView n)
{
    const int32_t p = m_state.ProgramCounter;
    // The Wenn line's indentation is its block level; its partner lines are found by equal level.
    const int level = TabCount(currentOrOtherLine(p));
    const bool r = EvalCondition(ExtractBranchCondition(n));
    // The condition is evaluated before the depth check, so its device reads happen even when the
    // run is then aborted.
    if (m_state.CondStack.size() >= MaxStackEntries) {
        abort(QStringLiteral(" Programm abgebrochen: mehr als %1 offene Wenn-Blöcke").arg(MaxStackEntries));
        return false;
    }
    m_state.CondStack.push_back({r, level});
    // A false condition goes to the first later Sonst or EndeWenn at the same level. Without one,
    // the counter reaches the end and the run stops.
    if (!r)
        jumpTo(scanForward(p + 1, level, true));
    return true;
}

void Interpreter::elsePart()
{
    if (m_state.CondStack.empty())
        return;  // no open Wenn: the run goes on with the next line
    // A Sonst is reached either by the jump from a false Wenn or after the then part has finished.
    const CondEntry top = m_state.CondStack.back();
    const int32_t p = m_state.ProgramCounter;
    // Only a false condition with this Sonst at the block's level runs the else part. Otherwise
    // the run skips to the same-level EndeWenn, whose step then pops the entry.
    if (!top.result && TabCount(currentOrOtherLine(p)) == top.level)
        return;  // the else part runs
    jumpTo(scanForward(p + 1, top.level, false));
}

int32_t Interpreter::scanForward(int32_t from, int level, bool stopAtSonst) const
{
    const int count = m_host.lineCount();
    // Levels are compared on the upper-cased stored line and keywords on its normalized form; a
    // negative start is raised to 0.
    for (int32_t i = std::max(from, 0); i < count; ++i) {
        const QByteArray u = lineBytes(i);
        const QByteArrayView n = NormalizeLine(u);
        const bool partner = n.contains(QByteArrayView(Keyword::EndeWenn))
            || (stopAtSonst && n.contains(QByteArrayView(Keyword::Sonst)));
        if (partner && TabCount(u) == level)
            return i;
    }
    return count;  // no partner line: the run ends
}

int32_t Interpreter::TermValue(QByteArrayView t)
{
    // Reseeded from the tick count on every term evaluation.
    seedRandom(TickCount());
    int32_t v = -1;
    // Every test that finds its word replaces the value: the last one found wins.
    if (t.contains(QByteArrayView(kZahl)))
        v = m_state.Zahl;
    if (t.contains(QByteArrayView(kAEingang)))
        v = m_host.link().ReadAnalog(1);
    if (t.contains(QByteArrayView(kBEingang)))
        v = m_host.link().ReadAnalog(2);
    if (t.contains(QByteArrayView(kZufallswert)))
        v = randomBelow(256);
    if (t.contains(QByteArrayView(kEingaenge)))
        v = m_host.link().ReadInputs();
    if (t.contains(QByteArrayView(kAusgaenge)))
        v = m_host.link().LastOutputs();
    // "A-EINGANG" also holds EINGANG but no "EINGANG k", so its analog value stays.
    if (t.contains(QByteArrayView(kEingang))) {
        for (int k = 0; k < 8; ++k) {
            if (t.contains(inputBitWord(k)))
                v = bitOf(m_host.link().ReadInputs(), k);
        }
    }
    // A leading 0 gives 0, and a whole number that parses overrides everything before it: "12"
    // gives 12.
    if (!t.isEmpty() && t[0] == '0')
        v = 0;
    if (const auto number = ParseWholeNumber(t))
        v = *number;
    return v;
}

bool Interpreter::compare(int32_t a, QByteArrayView op, QByteArrayView term)
{
    // A pattern applies to the left value. With a = 5, "XXXI" gives 5, so "Zahl = XXXI" holds
    // whenever bit 0 of Zahl is set.
    int32_t b = ApplyBitPattern(a, term);
    if (b < 0)
        b = TermValue(term);
    // The term is evaluated before the operator is checked, so its reads happen even for an empty
    // operator, which gives false.
    if (op.isEmpty())
        return false;
    switch (op[0]) {
    case '=': return a == b;
    case '<': return a < b;
    case '>': return a > b;
    // The bitwise operators hold when the result is above 0: 6 & 4 gives 4, which is true; 6 & 1
    // gives 0, which is false.
    case '&': return (a & b) > 0;
    case '|': return (a | b) > 0;
    case '~': return (a ^ b) > 0;
    default: return false;
    }
}

namespace {
bool compareTime(double t, QByteArrayView op, QByteArrayView number)
{
    // Both the clock seconds and the pass count are compared as decimals; a term that is not a
    // decimal gives false.
    const auto x = ParseDecimal(number);
    if (!x || op.isEmpty())
        return false;
    switch (op[0]) {
    case '=': return t == *x;
    case '<': return t < *x;
    case '>': return t > *x;
    case '!': return t != *x;
    default: return false;
    }
}
}  // namespace

bool Interpreter::EvalCondition(QByteArrayView text)
{
    // SplitWords gives at most four words: subject, operator and term, or for Eingang the pin, "="
    // and the state.
    const std::array<QByteArrayView, 4> w = SplitWords(NormalizeLine(text));
    const QByteArrayView subject = w[0];
    if (subject == kTastendruck)
        return m_host.ctrlKeyDown();
    if (subject == kZahl)
        return compare(m_state.Zahl, w[1], w[2]);
    if (subject == kAEingang)
        return compare(m_host.link().ReadAnalog(1), w[1], w[2]);
    if (subject == kBEingang)
        return compare(m_host.link().ReadAnalog(2), w[1], w[2]);
    if (subject == kEingaenge)
        return compare(m_host.link().ReadInputs(), w[1], w[2]);
    if (subject == kEingang) {
        const int32_t inputs = m_host.link().ReadInputs();
        // "EINGANG 3 = I" tests whether input bit 3 is on. A pin that does not parse counts as 0,
        // and only the pin's low five bits are used.
        const int32_t pin = ParseWholeNumber(w[1]).value_or(0);
        const bool on = (uint32_t(inputs) & (1u << (uint32_t(pin) & 31u))) != 0;
        // A missing or unknown state gives false.
        const char state = w[3].isEmpty() ? '\0' : w[3][0];
        if (state == 'O' || state == '0')
            return !on;
        if (state == 'I' || state == '1')
            return on;
        return false;
    }
    if (subject == kZeit)
        return compareTime(ClockSeconds(), w[1], w[2]);
    if (subject == kDurchlaeufe) {
        // The innermost loop's pass count; outside any loop, it is 0.
        const int32_t passes = m_state.LoopStack.empty() ? 0 : m_state.LoopStack.back().passes;
        return compareTime(passes, w[1], w[2]);
    }
    // An unknown subject is false: a Bis with it repeats its loop, and a Wenn with it skips to its
    // Sonst or EndeWenn.
    return false;
}
