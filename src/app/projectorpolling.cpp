#include "projectorpolling.h"

bool PollingRuns(const PollingSituation& s)
{
    if (s.measurementsStopped)
        return false;
    return s.ioTabShown || (s.projectorOpen && !s.othersReading);
}
