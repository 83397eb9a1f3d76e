#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Recognition of a statement line and the extraction of its fields. The interpreter does not parse
// a line into a tree: it looks for keywords anywhere in the upper-cased line and reads the fields
// from fixed byte positions of the normalised line, which assume the composer's exact layout.

// Keywords as they appear in an upper-cased line (umlauts stay small).
namespace Keyword {
inline constexpr char Ausgang[] = "AUSGANG";
inline constexpr char Ausgaenge[] = "AUSGäNGE";
inline constexpr char Zahl[] = "ZAHL";
inline constexpr char ZahlStatement[] = "ZAHL ";
inline constexpr char Warte[] = "WARTE";
inline constexpr char UhrStart[] = "UHR START";
inline constexpr char UhrStop[] = "UHR STOP";
inline constexpr char NeuesBlatt[] = "NEUES BLATT";
inline constexpr char SignalTon[] = "SIGNALTON";
inline constexpr char Schreibe[] = "SCHREIBE ";
inline constexpr char Wiederhole[] = "WIEDERHOLE";
inline constexpr char Bis[] = "BIS";
inline constexpr char Dann[] = "DANN";
inline constexpr char Sonst[] = "SONST";
inline constexpr char EndeWenn[] = "ENDEWENN";
inline constexpr char Ende[] = "ENDE.";
}  // namespace Keyword

// The actions of a line, in the order in which they run. A line may run several of them.
enum Action : unsigned {
    SetOneOutput = 1u << 0,
    SetAllOutputs = 1u << 1,
    Calculate = 1u << 2,
    Wait = 1u << 3,
    StartClock = 1u << 4,
    StopClock = 1u << 5,
    ClearOutput = 1u << 6,
    Beep = 1u << 7,
    Write = 1u << 8,
    LoopStart = 1u << 9,
    LoopEnd = 1u << 10,
    BranchStart = 1u << 11,
    ElsePart = 1u << 12,
    BranchEnd = 1u << 13,
    EndOfProgram = 1u << 14,
};

// The actions whose keywords the upper-cased line `upper` contains; `normalized` is
// NormalizeLine(upper). The tests do not exclude each other.
unsigned RecognizeActions(QByteArrayView upper, QByteArrayView normalized);

// Fields of "Ausgang <pin> = <level>": the pin byte at position 10 and the first byte of the level
// (which starts two bytes after the first "=", or at position 2 when the line has no "=").
// Empty when the pin or the level is missing.
struct SetOneOutputFields {
    char pin;
    char level;
};
std::optional<SetOneOutputFields> ExtractSetOneOutput(QByteArrayView normalized);

// Term of "Ausgänge = <term>": NormalizeLine of the 11 bytes from position 14.
QByteArrayView ExtractSetAllOutputsTerm(QByteArrayView normalized);

// Operator (byte 7) and term (up to 11 bytes from two bytes after the operator's first occurrence)
// of "Zahl <op> <term>". Empty when the line has no byte 7.
struct CalculateFields {
    char op;
    QByteArrayView term;
};
std::optional<CalculateFields> ExtractCalculate(QByteArrayView normalized);

// Seconds of "Warte <seconds> Sekunden": the second-last of the words split at blanks, with every
// comma made a point. Empty when the line has fewer than three words.
std::optional<QByteArray> ExtractWaitSeconds(QByteArrayView normalized);

// Condition of "Bis <condition>": up to 255 bytes from position 6.
QByteArrayView ExtractLoopEndCondition(QByteArrayView normalized);

// Condition of "Wenn <condition> Dann": up to 255 bytes from position 6 without the last 5 bytes.
QByteArrayView ExtractBranchCondition(QByteArrayView normalized);
