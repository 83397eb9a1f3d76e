#pragma once
#include <QString>
#include <functional>

class InterfaceLink;

// Identifies the connected device and returns its display name. May switch the analog command
// bytes (Kerbo: 48/49, Talvex: 60/58); such a change stays in force for the rest of the run.
QString DetectDevice(InterfaceLink& link);

struct ConnectResult {
    bool connected = false;  // the link's state right after the input read of the last attempt
    QString status;          // the status line text, with its leading space
    QString device;          // the device as identified; empty when none answered
    QString openFailure;     // why the port could not be opened (PortOpenFailureReason); empty when it was
};

// The connect sequence of "Seriell verbinden" without the window: first attempt with the settings
// file's line parameters (or 19200 8N2 with Ctrl held, after `showParameters` was shown the port and
// parameters), a second attempt at 9600 8N1 with DTR on for a Pi Pico, identification, and closing
// the port again when nothing answered. The caller re-sends the outputs afterwards.
// The link's connection state (Hardware or Simulation) follows the result.
// Without Ctrl, a first attempt that gets no answer asks again a few times on the same port
// before it gives up, so that a board which resets on open (an Arduino Uno) is found once its
// firmware runs; this costs a silent port about 0.9 s more.
ConnectResult ConnectAndIdentify(InterfaceLink& link, const QString& port, bool ctrlHeld,
                                 const std::function<void(const QString&)>& showParameters = {});
