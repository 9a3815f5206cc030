/*
 * One generator, built on first use and shared by every caller.
 */
#include "common/game_random.h"

GameRandom& GameRng()
{
    static GameRandom generator;
    return generator;
}
