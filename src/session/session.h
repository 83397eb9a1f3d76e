#pragma once
#include "connectionstate.h"
#include "interfacelink.h"
#include "latestreads.h"
#include "voltsdivisor.h"

// One measuring session: the device link with its connection state, the latest reads and the
// voltage scale its counts are read on. Made once by the program's entry (the window's and the
// command line's) and handed to whoever works with the device; nobody reaches these through a
// global. A test makes its own session, which starts as the program does: no port, simulation,
// output bytes 0, simulation factor 1.0, the 5-V scale, nothing read yet.
class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    InterfaceLink& link() { return m_link; }
    const InterfaceLink& link() const { return m_link; }
    ConnectionState& connectionState() { return m_connection; }
    const ConnectionState& connectionState() const { return m_connection; }
    LatestReads& latestReads() { return m_latestReads; }
    const LatestReads& latestReads() const { return m_latestReads; }
    // The 5-V/3.3-V switch's one owner.
    VoltageScale& voltageScale() { return m_voltageScale; }
    const VoltageScale& voltageScale() const { return m_voltageScale; }

private:
    // In the order they depend on each other: the link reports to the state and the reads, the
    // state passes the scale's changes on; destroyed in reverse, the link (closing its port) first.
    VoltageScale m_voltageScale;
    ConnectionState m_connection;
    LatestReads m_latestReads;
    InterfaceLink m_link;
};
