/*
 * Records the monotonic-clock time, in nanoseconds, at which each start-up step is first reached,
 * and prints the reached steps in milliseconds on one line when the environment variable is set.
 */
#include "common/startup_times.h"

#include <time.h>

#include <cstdlib>
#include <iterator>

namespace {

constexpr const char* kNames[] = {"preinit",  "main",           "display",
                                  "window",   "capture-up",     "sound",
                                  "pictures", "filter-started", "capture-started"};
// Adding a step without a name here fails to compile.
static_assert(std::size(kNames) == static_cast<std::size_t>(StartupStep::kCount));

// Static storage starts zeroed, so a step never noted stays 0 and is skipped when printing.
long long g_times[static_cast<int>(StartupStep::kCount)];  // ns; 0: not reached

}  // namespace

void NoteStartupStep(StartupStep step)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long& t = g_times[static_cast<int>(step)];
    // Only the first note of a step counts.
    if (t == 0)
        t = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool StartupTimesKept()
{
    const char* v = std::getenv("ORVEX_STARTUP_TIMES");
    return v != nullptr && *v != '\0';
}

void PrintStartupTimes(std::FILE* out, long long firstShownAt)
{
    if (!StartupTimesKept())
        return;
    std::fprintf(out, "orvex: start-up:");
    // Dividing nanoseconds by 1e6 gives milliseconds, e.g. 1500000000 prints 1500.000.
    for (int i = 0; i < static_cast<int>(StartupStep::kCount); ++i)
        if (g_times[i] != 0)
            std::fprintf(out, " %s %.3f", kNames[i], static_cast<double>(g_times[i]) / 1e6);
    if (firstShownAt >= 0)
        std::fprintf(out, " first-frame %.3f", static_cast<double>(firstShownAt) / 1e6);
    std::fprintf(out, "\n");
    std::fflush(out);
}
