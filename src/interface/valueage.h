#pragma once
#include <QString>
#include <cstdint>
#include "connectionstate.h"

// How the second views of the values (the projector view and the class view's page) label what
// they show, so that none of them passes an old or simulated value off as live and measured.

// A value read longer ago than this is no longer shown as live.
constexpr int kLiveMs = 1000;

// The label of a value read `ageMs` milliseconds ago (-1: never read): empty while it is live,
// else its age ("vor 8 s", "vor 3 min", "vor 2 h"), or "—" if it was never read. A value with a
// label is shown greyed.
QString ValueAgeText(int64_t ageMs);
// The widest age text, for a layout.
QString WidestValueAgeText();

// The word of the connection state: "Hardware", "SIMULIERT" or "Verbindung verloren".
QString ValueStateText(ConnectionState::Mode mode);
