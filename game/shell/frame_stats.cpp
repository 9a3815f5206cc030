#include "shell/frame_stats.h"

#include <time.h>

namespace {

std::int64_t Now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

double Ms(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The states in the order a game passes through them.
constexpr GameState kReportOrder[] = {kAttract,   kStartScreen, kLevelChoice, kPlay,
                                      kShrinkOut, kBonusTally,  kNameEntry};

}  // namespace

CFrameStats::CFrameStats(const CGameFilter& game)
    : game_(game), times_(std::make_unique<StateTimes[]>(kStates))
{
    begin_.SetEnable(1);
    end_.SetEnable(1);
}

void CFrameStats::BeginFilter::Transform(unsigned char*)
{
    // The state first: reading the clocks is the last thing before the
    // filters run. The wall clock's span holds the CPU clock's (read inside
    // it), so a frame's CPU time never exceeds its wall time.
    stats_.start_.state = stats_.game_.State();
    stats_.start_.wall = Now(CLOCK_MONOTONIC);
    stats_.start_.cpu = Now(CLOCK_THREAD_CPUTIME_ID);
}

void CFrameStats::EndFilter::Transform(unsigned char*)
{
    const std::int64_t cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    const std::int64_t wall = Now(CLOCK_MONOTONIC);
    Stamp& start = stats_.start_;
    if (start.state < 0 || start.state >= kStates)
        return;
    StateTimes& times = stats_.times_[start.state];
    times.wall.Add(wall - start.wall);
    times.cpu.Add(cpu - start.cpu);
    start.state = -1;
}

void CFrameStats::Print(std::FILE* out, const OrvexPathStats& path, const char* heldModes,
                        const char* mains) const
{
    std::fprintf(out,
                 "Frames: %ld shown, %ld dropped (%ld missing from the source's sequence, "
                 "%ld dropped by the renderer)\n",
                 path.shown, path.sequenceGaps + path.sinkDropped, path.sequenceGaps,
                 path.sinkDropped);
    std::fprintf(out, "Filter time per frame in ms, by the state the frame began in:\n");
    std::fprintf(out, "  %-13s %7s  %22s  %22s\n", "", "", "wall clock", "streaming thread CPU");
    std::fprintf(out, "  %-13s %7s  %6s %7s %7s  %6s %7s %7s\n", "state", "frames", "median", "p99",
                 "max", "median", "p99", "max");
    for (GameState state : kReportOrder) {
        const StateTimes& t = times_[state];
        if (t.wall.Count() == 0)
            continue;
        std::fprintf(out, "  %-13s %7llu  %6.3f %7.3f %7.3f  %6.3f %7.3f %7.3f\n",
                     GameStateName(state), static_cast<unsigned long long>(t.wall.Count()),
                     Ms(t.wall.Quantile(0.5)), Ms(t.wall.Quantile(0.99)), Ms(t.wall.Max()),
                     Ms(t.cpu.Quantile(0.5)), Ms(t.cpu.Quantile(0.99)), Ms(t.cpu.Max()));
    }
    if (path.arrived > 0)
        std::fprintf(out,
                     "Delay from capture to the renderer in ms: median %.3f, p99 %.3f, "
                     "max %.3f (%ld frames)\n",
                     Ms(path.delayMedian), Ms(path.delayP99), Ms(path.delayMax), path.arrived);
    if (path.latency >= 0)
        std::fprintf(out, "Configured latency of the pipeline in ms: %.3f\n", Ms(path.latency));
    else
        std::fprintf(out, "Configured latency of the pipeline: not known\n");
    if (path.painted > 0)
        std::fprintf(out,
                     "Capture to paint in the window in ms: median %.3f, p99 %.3f "
                     "(%ld frames painted)\n",
                     Ms(path.paintMedian), Ms(path.paintP99), path.painted);
    PrintRoom(out, heldModes, mains);
}

void CFrameStats::PrintRoom(std::FILE* out, const char* heldModes, const char* mains) const
{
    const std::vector<RoomTaking> rooms = game_.RoomTakings();
    std::string list;
    for (const RoomTaking& r : rooms) {
        char item[96];
        std::snprintf(item, sizeof item, "%s%s (%s %d frame%s)", list.empty() ? "" : ", ",
                      RoomReasonName(r.reason), r.settled ? "settled in" : "not settled in",
                      r.frames, r.frames == 1 ? "" : "s");
        list += item;
    }
    std::fprintf(out, "Empty room taken %zu time%s%s%s\n", rooms.size(),
                 rooms.size() == 1 ? "" : "s", list.empty() ? "" : ": ", list.c_str());
    std::fprintf(out, "Light changes during games: %d\n", game_.lightChangesInPlay.load());
    std::fprintf(out, "Camera modes held: %s\n",
                 heldModes == nullptr || *heldModes == '\0' ? "none" : heldModes);
    std::fprintf(out, "Power line frequency chosen: %s\n",
                 mains == nullptr || *mains == '\0' ? "none" : mains);
}
