/*
 * Windows-style timers read from one monotonic clock; the performance counter counts nanoseconds,
 * hence its fixed frequency.
 */
#include <time.h>

#include "win/win.h"

namespace {

std::int64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

std::uint32_t GetTickCount()
{
    // Milliseconds cut to 32 bits, so the count wraps to zero after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

std::int64_t QueryPerformanceCounter()
{
    return MonotonicNanoseconds();
}

std::int64_t QueryPerformanceFrequency()
{
    return 1000000000;
}
