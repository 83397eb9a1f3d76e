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

QString ProjectorAgeText(int64_t ageMs)
{
    if (ageMs < 0)
        return QStringLiteral("—");
    if (ageMs <= kLiveMs)
        return {};
    const int64_t seconds = ageMs / 1000;
    if (seconds < 60)
        return QStringLiteral("vor %1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("vor %1 min").arg(seconds / 60);
    return QStringLiteral("vor %1 h").arg(seconds / 3600);
}

QString ProjectorWidestAgeText()
{
    return QStringLiteral("vor 59 min");
}
