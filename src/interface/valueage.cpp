/*
 * Turns a value's age into its label by truncating to whole units: 125000 ms gives 125 s, which
 * falls in the minute band and reads "vor 2 min".
 */
#include "valueage.h"

QString ValueAgeText(int64_t ageMs)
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

QString WidestValueAgeText()
{
    return QStringLiteral("vor 59 min");
}

QString ValueStateText(ConnectionState::Mode mode)
{
    return mode == ConnectionState::Mode::Simulation ? QStringLiteral("SIMULIERT") : ConnectionState::modeText(mode);
}
