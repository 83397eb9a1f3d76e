#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>
#include "programhost.h"
#include "stopwatch.h"

// Interval of the step timer for the positions 0..7 of the delay slider, in milliseconds.
inline constexpr std::array<int, 8> RunDelayTable = {1, 10, 20, 50, 100, 200, 500, 1000};
inline constexpr int RunDelayStartPosition = 5;  // 200 ms
int RunDelayMs(int sliderPosition);              // clamps the position to 0..7

struct LoopEntry {
    int32_t returnLine;  // the line after "Wiederhole"
    int32_t passes;      // current pass, from 1
};

struct CondEntry {
    bool result;    // the Wenn condition's value
    int32_t level;  // TAB count of the Wenn line
};

struct InterpreterState {
    int32_t ProgramCounter = 0;  // line the next step executes
    int32_t MarkedLine = 0;      // line executed by the previous step
    bool Markiert = true;        // highlight the executing line
    int32_t Zahl = 0;            // the number register, 0..255 after every Calculate
    int32_t WaitMs = 0;          // pending pause in milliseconds; 0 = none
    bool ClockRunning = false;
    double ClockStart = 0;       // tick count (ms) at the last "Uhr Start"
    double KeptTime = 0.0;       // seconds measured by the last "Uhr Stop"
    std::vector<LoopEntry> LoopStack;
    std::vector<CondEntry> CondStack;
};

// Works on a base value bit by bit: the last letter is bit 0; I sets, O clears, T inverts and
// X keeps a bit. Only the last eight letters matter. -1 if `pattern` holds any other byte.
int32_t ApplyBitPattern(int32_t base, QByteArrayView pattern);

// The interpreter of the statement language: one program line per RunStep. It reaches the device
// only through the interface link its ProgramHost hands it, and the window only through the host.
class Interpreter {
public:
    // Stack depth at which a run is stopped: a Wiederhole or Wenn without its closing line, run
    // in a loop, would otherwise eat memory without end.
    static constexpr std::size_t MaxStackEntries = 100000;

    explicit Interpreter(ProgramHost& host);

    InterpreterState& State() { return m_state; }
    const InterpreterState& State() const { return m_state; }

    // Runs at most one line; false when the run has ended.
    bool RunStep();

    // Start of a run (the start button): from line 0, status " Programm gestartet".
    void Start();
    // End of a run (stop button or RunStep returned false): status " Programm beendet", or the
    // reason if the run was cut off. The state is kept.
    void Finish();
    // The program text was replaced (load, new): the run, if any, goes on from its first line.
    void ResetProgramCounter();

    // Why the last run was cut off; empty when it ended normally.
    QString AbortReason() const { return m_abortReason; }
    // Milliseconds still to go of a pending Warte pause; 0 when none is pending.
    int32_t PendingWaitMs() const;

    // Value of an upper-case term; -1 when it names nothing. Reseeds the random generator.
    int32_t TermValue(QByteArrayView term);
    // Value of an upper-case condition text.
    bool EvalCondition(QByteArrayView text);

    // The clock of "Uhr Start" and "Uhr Stop" in seconds.
    double ClockSeconds() const;

    // Locale of the decimal separator written for "Zeit"; the user's regional settings by default.
    void setLocale(const QLocale& locale) { m_locale = locale; }

private:
    QByteArray lineBytes(int index) const;  // upper-cased line, empty if it does not exist
    int randomBelow(int n);
    void seedRandom(uint32_t seed) { m_random = seed; }

    void setOneOutput(QByteArrayView n);
    void setAllOutputs(QByteArrayView n);
    void calculate(QByteArrayView n);
    void wait(QByteArrayView n);
    void write(QByteArrayView n);
    QString formatSeconds(double seconds) const;
    bool loopStart();  // false when the run has to stop
    void loopEnd(QByteArrayView n);
    bool branchStart(QByteArrayView n);  // false when the run has to stop
    void elsePart();
    QByteArray currentOrOtherLine(int32_t index) const;
    bool compare(int32_t a, QByteArrayView op, QByteArrayView term);
    void jumpTo(int32_t line) { m_state.ProgramCounter = line - 1; }
    int32_t scanForward(int32_t from, int level, bool stopAtSonst) const;
    void abort(const QString& reason);

    ProgramHost& m_host;
    InterpreterState m_state;
    StopWatch m_waitWatch;  // the interpreter's own stopwatch, used for pauses only
    uint32_t m_random;
    QLocale m_locale = QLocale::system();
    QString m_abortReason;
    int32_t m_stepLine = -1;  // the line of the current step and its upper-cased bytes
    QByteArray m_stepUpper;
};
