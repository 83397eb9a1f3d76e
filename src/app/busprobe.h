#pragma once

// Whether the session message bus at a D-Bus address answers at all. The toolkit connects to it
// without a time limit: a bus that accepts connections and then stays silent (or answers with
// something that is not D-Bus) would keep the window from ever appearing.
enum class BusProbe {
    Answered,     // the bus answered the authentication request
    NotProbed,    // no address, or a kind of address this check does not handle: left to the toolkit
    Unreachable,  // nothing listens there; the toolkit finds that out at once by itself
    Silent,       // connected, but no answer within the time limit, a closed line or no D-Bus answer
};

// Connects to the first address of `address` (a D-Bus address list such as
// "unix:path=/run/user/1000/bus") when it is a local socket, asks to authenticate as this user and
// waits at most `timeoutMs` for the answer line. Nothing is registered on the bus.
BusProbe ProbeSessionBus(const char* address, int timeoutMs);
