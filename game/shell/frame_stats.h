// The --stats report. Two filters pushed around the others time the filter
// stack on every frame (the wall clock, which is the pipeline's, and the
// streaming thread's CPU time, so that a frame that lost its core shows as
// such), each frame under the game state it began in; the video renderer's
// side (frames shown and dropped, a frame's delay, the configured latency,
// the time to the screen) comes from the capture library.
#pragma once

#include <cstdio>
#include <memory>

#include "dshow/renderer/time_histogram.h"
#include "orvex.h"
#include "play/game_filter.h"

class CFrameStats {
public:
    static constexpr int kStates = 9;  // GameState values are 0..8

    struct StateTimes {
        CTimeHistogram wall, cpu;
    };

    explicit CFrameStats(const CGameFilter& game);

    // Pushed before every other filter, and after every other.
    COrvexFilter* Begin() { return &begin_; }
    COrvexFilter* End() { return &end_; }

    // Once capture has stopped. heldModes: the camera modes the capture
    // library held during the run, by name; mains: the power-line frequency
    // it chose for the region, and why.
    const StateTimes& Times(GameState state) const { return times_[state]; }
    void Print(std::FILE* out, const OrvexPathStats& path, const char* heldModes,
               const char* mains) const;

private:
    // How often the empty room was taken and why, the light changes during
    // games, the modes held, the power-line frequency chosen.
    void PrintRoom(std::FILE* out, const char* heldModes, const char* mains) const;

    struct Stamp {
        std::int64_t wall = 0, cpu = 0;
        int state = -1;
    };
    class BeginFilter : public COrvexFilter {
    public:
        explicit BeginFilter(CFrameStats& stats) : stats_(stats) {}
        void Transform(unsigned char*) override;

    private:
        CFrameStats& stats_;
    };
    class EndFilter : public COrvexFilter {
    public:
        explicit EndFilter(CFrameStats& stats) : stats_(stats) {}
        void Transform(unsigned char*) override;

    private:
        CFrameStats& stats_;
    };

    const CGameFilter& game_;
    BeginFilter begin_{*this};
    EndFilter end_{*this};
    Stamp start_;  // streaming thread only
    std::unique_ptr<StateTimes[]> times_;
};
