#pragma once
#include "valueage.h"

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
