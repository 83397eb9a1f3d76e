#pragma once

// When the I/O polling (Timer2) runs. The window's own rule: while the I/O tab is shown and
// "Messungen Stop" is not ticked. While the projector view is open it also runs on the other
// tabs, as if the I/O tab were shown, but only while nothing else reads the device (no recording,
// no program running, no X-Y cursor); the view then shows those reads and the device never
// gets a second stream of exchanges.
struct PollingSituation {
    bool ioTabShown = false;
    bool measurementsStopped = false;  // "Messungen Stop" ticked
    bool projectorOpen = false;
    bool othersReading = false;        // a recorder or a running program reads the device
};

bool PollingRuns(const PollingSituation& s);
