#pragma once
#include <QString>
#include <cstdint>

// What the I/O polling (Timer2) reads on a tick, one bit each.
enum PolledValue : int { PollA = 1, PollB = 2, PollInputs = 4, PollAll = PollA | PollB | PollInputs };

// When the I/O polling runs and what it reads. The window's own rule: all three values while the
// I/O tab is shown and "Messungen Stop" is not ticked. While the projector view is open on another
// tab, the polling reads for the view the values that no other reader keeps live, as long as no
// recording or program runs; a recording or a running program reads the device itself, and the
// view adds no exchange beside it (it shows the values they leave unread as old instead).
struct PollingSituation {
    bool ioTabShown = false;
    bool measurementsStopped = false;  // "Messungen Stop" ticked
    bool projectorOpen = false;
    bool recordingOrProgram = false;   // a recording or a running program reads the device
    int cursorIntervalMs = 0;          // the X-Y cursor reads A and B this often (0: it does not run)
};

// The values a tick reads (PolledValue bits); 0: Timer2 does not run.
int PolledValues(const PollingSituation& s);
bool PollingRuns(const PollingSituation& s);

// A value read longer ago than this is no longer shown as live.
constexpr int kLiveMs = 1000;

// How the projector view labels a value read `ageMs` milliseconds ago (-1: never read): empty
// while it is live, else its age ("vor 8 s", "vor 3 min", "vor 2 h"), or "—" if it was never read.
QString ProjectorAgeText(int64_t ageMs);
// The widest age text, for the layout.
QString ProjectorWidestAgeText();
