#include <gtest/gtest.h>

#include "common/game_clock.h"
#include "common/game_random.h"

TEST(GameRandom, FollowsTheLinearCongruentialSequence)
{
    GameRandom rng;
    rng.Seed(1);
    // The well-known first values of this generator for seed 1.
    EXPECT_EQ(rng.Next(), 41);
    EXPECT_EQ(rng.Next(), 18467);
    EXPECT_EQ(rng.Next(), 6334);
    EXPECT_EQ(rng.Next(), 26500);

    // The same seed replays the same sequence; results stay in 0..32767.
    rng.Seed(0xDEADBEEF);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) first.push_back(rng.Next());
    rng.Seed(0xDEADBEEF);
    for (int v : first) {
        EXPECT_EQ(rng.Next(), v);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, GameRandom::kMax);
    }
}

TEST(GameClock, FixedReadingsAdvanceTogetherAndRelease)
{
    game_clock::SetFixed(1700000000, 5000);
    EXPECT_EQ(game_clock::CalendarSeconds(), 1700000000);
    EXPECT_EQ(game_clock::TickMilliseconds(), 5000u);
    game_clock::Advance(1500);
    EXPECT_EQ(game_clock::CalendarSeconds(), 1700000001);
    EXPECT_EQ(game_clock::TickMilliseconds(), 6500u);
    game_clock::ReleaseFixed();
    EXPECT_GT(game_clock::CalendarSeconds(), 1700000001);
}
