// The watch for a changed light and the settle test, on pictures made here:
// a room with a gradient and a dark figure that may stand in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vision/light_watch.h"
#include "vision/picture_settle.h"

namespace {

constexpr int kW = 352, kH = 288;

// The room's luminance: a gradient from 40 to 200, times the light, with a
// figure of the given size (share of the width and height) standing in the
// middle, at luminance 20.
std::vector<std::uint8_t> Room(double light, double figure = 0)
{
    std::vector<std::uint8_t> y(kW * kH);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c) {
            double v = (40 + 160.0 * c / kW) * light;
            if (std::abs(c - kW / 2) < figure * kW / 2 && std::abs(r - kH / 2) < figure * kH / 2)
                v = 20;
            y[r * kW + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    return y;
}

TEST(LightWatch, JudgesTheWholeRoomApartFromAPlayer)
{
    const std::vector<std::uint8_t> room = Room(1);
    struct Case {
        const char* what;
        double light, figure;
        LightWatch::Seen seen;
    };
    const Case cases[] = {
        {"the room as taken", 1, 0, LightWatch::Seen::Same},
        {"a player in it", 1, 0.4, LightWatch::Seen::Same},
        {"a light switched on", 1.6, 0, LightWatch::Seen::WholeRoomLike},
        {"a light switched off", 0.6, 0, LightWatch::Seen::WholeRoomLike},
        {"a slight change", 1.05, 0, LightWatch::Seen::Same},
        {"a light switched on over a player", 1.6, 0.4, LightWatch::Seen::Changed},
        {"a player filling the picture", 1, 0.9, LightWatch::Seen::Changed},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> now = Room(c.light, c.figure);
        EXPECT_EQ(LightWatch::Judge({now.data(), room.data(), kW, kW, kH}), c.seen) << c.what;
    }
}

// A change is said once, on the frame it has lasted kFrames; a shorter one
// (a flash) is not, and one after the picture matched the room again is.
TEST(LightWatch, AChangeMustLastAndIsSaidOnce)
{
    const std::vector<std::uint8_t> room = Room(1), lit = Room(1.6), player = Room(1.6, 0.4);
    LightWatch watch;
    const auto look = [&](const std::vector<std::uint8_t>& now) {
        return watch.Look({now.data(), room.data(), kW, kW, kH});
    };
    for (int i = 0; i < LightWatch::kFrames - 1; ++i) EXPECT_FALSE(look(lit).changed);
    EXPECT_FALSE(look(room).changed);  // a flash
    std::vector<int> changed, whole;
    for (int i = 1; i <= 3 * LightWatch::kFrames; ++i) {
        const LightWatch::Verdict v = look(i <= LightWatch::kFrames ? player : lit);
        if (v.changed)
            changed.push_back(i);
        if (v.wholeRoom)
            whole.push_back(i);
    }
    // The player left after kFrames: the whole room's change counts from then.
    EXPECT_EQ(changed, std::vector<int>{LightWatch::kFrames});
    EXPECT_EQ(whole, std::vector<int>{2 * LightWatch::kFrames});
    look(room);
    for (int i = 0; i < LightWatch::kFrames - 1; ++i) look(lit);
    EXPECT_TRUE(look(lit).wholeRoom);
}

// Settled: kSteadyFrames frames within the band in every colour, not before.
TEST(PictureSettle, SteadyFramesInEveryColour)
{
    PictureSettle settle;
    // An exposure moving 30 % of the way each frame from 160 to 120.
    double level = 160;
    int settledAt = 0;
    for (int frame = 1; frame <= 40 && settledAt == 0; ++frame) {
        level += (120 - level) * 0.3;
        if (settle.Add({level, level, level}))
            settledAt = frame;
    }
    EXPECT_GE(settledAt, PictureSettle::kSteadyFrames);
    EXPECT_LE(settledAt, 15);
    // Still in two colours, moving in the third: not settled.
    settle.Restart();
    bool settled = false;
    for (int frame = 0; frame < 20; ++frame) settled = settle.Add({100, 100, 100.0 + frame});
    EXPECT_FALSE(settled);
    EXPECT_EQ(settle.Frames(), 20);
}

}  // namespace
