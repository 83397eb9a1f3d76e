#include "projectorpolling.h"

int PolledValues(const PollingSituation& s)
{
    if (s.measurementsStopped)
        return 0;
    if (s.ioTabShown)
        return PollAll;
    if (!s.projectorOpen || s.recordingOrProgram)
        return 0;
    // The X-Y cursor reads A and B; when it does so often enough, only the inputs are left.
    if (s.cursorIntervalMs > 0 && s.cursorIntervalMs < kLiveMs)
        return PollInputs;
    return PollAll;
}

bool PollingRuns(const PollingSituation& s)
{
    return PolledValues(s) != 0;
}
