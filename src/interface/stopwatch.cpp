#include "stopwatch.h"
#include <ctime>

namespace {
uint32_t systemTicks()
{
    // Milliseconds since system start on the monotonic clock, which never jumps.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
TickSource g_source = nullptr;
}  // namespace

uint32_t TickCount()
{
    return g_source ? g_source() : systemTicks();
}

void SetTickSource(TickSource source)
{
    g_source = source;
}
