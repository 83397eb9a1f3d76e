/*
 * Checks whether a D-Bus session bus on a local socket answers, without going through the toolkit.
 * ProbeSessionBus takes the first address of the list and builds a socket address from its path or
 * abstract name with UnixAddressValue. It then opens a non-blocking stream socket, and Converse
 * sends the zero byte and an EXTERNAL AUTH line and reads one reply line. Every wait goes through
 * WaitFor against one monotonic deadline computed before connecting, so writing and reading
 * together stay within timeoutMs. The socket is closed before any result is returned.
 */
#include "busprobe.h"
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The value of `key` in the first address of a D-Bus address list, %-escapes decoded; empty when
// the first address is not a unix socket or lacks the key.
bool UnixAddressValue(const std::string& list, const char* key, std::string* value)
{
    // Only the text before the first ';' counts; later addresses in the list are never tried.
    const std::string first = list.substr(0, list.find(';'));
    // Returns false, leaving *value untouched, when the first address is not a unix one or no pair
    // carries the key.
    if (first.compare(0, 5, "unix:") != 0)
        return false;
    // Key=value pairs separated by ',' begin right after "unix:"; the first pair whose key matches
    // wins.
    size_t at = 5;
    while (at < first.size()) {
        size_t end = first.find(',', at);
        if (end == std::string::npos)
            end = first.size();
        const std::string pair = first.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.compare(0, eq, key) == 0) {
            value->clear();
            for (size_t i = eq + 1; i < pair.size(); ++i) {
                // A '%' with two hex digits after it becomes one byte, e.g. "%2c" gives ','; a '%'
                // without two hex digits after it is copied as it is.
                if (pair[i] == '%' && i + 2 < pair.size() && std::isxdigit(static_cast<unsigned char>(pair[i + 1]))
                    && std::isxdigit(static_cast<unsigned char>(pair[i + 2]))) {
                    *value += char(std::strtol(pair.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    *value += pair[i];
                }
            }
            return true;
        }
        at = end + 1;
    }
    return false;
}

long MsLeft(const timespec& deadline)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Negative once the deadline has passed; nanoseconds are truncated to whole milliseconds, so
    // less than 1 ms left counts as 0 and ends the wait.
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, const timespec& deadline)
{
    for (;;) {
        const long left = MsLeft(deadline);
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(left));
        if (r > 0)
            return true;
        // A signal interrupting poll retries with the time still left; a timeout or any other
        // error gives false. poll also returns above 0 for an error or hang-up on fd, which the
        // following send or recv then reports.
        if (r == 0 || errno != EINTR)
            return false;
    }
}

bool AnswerLine(const std::string& line)
{
    // The server's answers to an AUTH command.
    for (const char* start : {"OK ", "REJECTED", "DATA", "ERROR"}) {
        // Only the start of the line is compared, so the text after the keyword and the trailing
        // CRLF do not matter.
        if (line.compare(0, std::strlen(start), start) == 0)
            return true;
    }
    return false;
}

BusProbe Converse(int fd, const timespec& deadline)
{
    // The first byte of every D-Bus connection is a zero; then EXTERNAL authentication with the
    // user id as decimal text, hex-encoded.
    std::string request("\0AUTH EXTERNAL ", 15);
    char id[32];
    // Example: uid 1000 is the text "1000", sent as the hex digits 31303030.
    std::snprintf(id, sizeof id, "%u", unsigned(getuid()));
    for (const char* c = id; *c; ++c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(*c)));
        request += hex;
    }
    request += "\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return BusProbe::Silent;
        // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE; EAGAIN and EINTR go back
        // to WaitFor, and a partial send advances `sent`.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return BusProbe::Silent;
        if (n > 0)
            sent += size_t(n);
    }
    std::string line;
    while (line.find("\r\n") == std::string::npos) {
        // The 512-byte cap stops a peer that sends data without a CRLF from growing the buffer
        // until the deadline.
        if (line.size() > 512 || !WaitFor(fd, POLLIN, deadline))
            return BusProbe::Silent;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return BusProbe::Silent;  // closed without an answer
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return BusProbe::Silent;
        if (n > 0)
            line.append(buffer, size_t(n));
    }
    return AnswerLine(line) ? BusProbe::Answered : BusProbe::Silent;
}
}  // namespace

BusProbe ProbeSessionBus(const char* address, int timeoutMs)
{
    if (!address || !*address)
        return BusProbe::NotProbed;
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::string name;
    socklen_t length = 0;
    if (UnixAddressValue(address, "path", &name)) {
        // A path needs room for its terminating zero inside sun_path, which `where{}` has zeroed,
        // and the length counts that zero.
        if (name.empty() || name.size() >= sizeof where.sun_path)
            return BusProbe::NotProbed;
        std::memcpy(where.sun_path, name.data(), name.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    } else if (UnixAddressValue(address, "abstract", &name)) {
        if (name.size() + 1 > sizeof where.sun_path)
            return BusProbe::NotProbed;
        // sun_path[0] stays zero from `where{}`, which selects the abstract namespace; the length
        // covers that byte and the name but no trailing zero.
        std::memcpy(where.sun_path + 1, name.data(), name.size());  // a leading zero byte
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    } else {
        return BusProbe::NotProbed;
    }

    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Example: timeoutMs 2500 with the clock at 10 s 800 ms gives 12 s and 1300 ms, normalised
    // below to 13 s 300 ms.
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }

    // Non-blocking so that connect cannot hang; close-on-exec keeps the descriptor out of child
    // processes.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return BusProbe::NotProbed;
    BusProbe result;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0) {
        result = Converse(fd, deadline);
    } else if (errno == EAGAIN || errno == EINPROGRESS) {
        // The socket's queue of waiting connections is full: nobody takes them.
        result = BusProbe::Silent;
    } else {
        // Any other failure, such as no socket file at the path or no listener, is one the toolkit
        // detects at once by itself.
        result = BusProbe::Unreachable;
    }
    close(fd);
    return result;
}
