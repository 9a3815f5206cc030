// The game's sound state: one device and the nine clips, made by the game
// filter's start and kept to the end of the program. Clip n (1 to 9) is
// loaded from sounds/sound<n>.wav below the working directory.
#pragma once

#include <string>
#include <vector>

#include "sound/sound_device.h"

// The nine clips by their file numbers.
enum GameClip : int {
    kClipStep = 1,         // a letter or a level passed over
    kClipChoose = 2,       // a letter or a level chosen
    kClipStart = 3,        // the start button pressed
    kClipGameOver = 4,     // the energy is used up
    kClipNotListed = 5,    // the tally ends below the high scores
    kClipListed = 6,       // the tally ends on the high scores
    kClipScoringHit = 7,   // a sprite that earns points
    kClipDamagingHit = 8,  // a sprite that costs energy
    kClipBackground = 9,   // the background loop
};

struct GameSound {
    static constexpr int kClipCount = 9;

    CSoundDevice* device = nullptr;
    CSoundClip* clips[kClipCount] = {};
    // For each clip, the reasons of refusal already told on standard error:
    // a later start that is refused for the same reason says nothing.
    std::vector<std::string> reported[kClipCount];
    bool toldNoDevice = false;  // that the game plays silent, once

    ~GameSound() { Release(); }
    // Clips first, then the device they were made on; what was reported is
    // forgotten with them.
    void Release();
    // The clip of a number, null when it never loaded or the number is not a clip's.
    CSoundClip* Clip(int clip) const
    {
        return clip >= 1 && clip <= kClipCount ? clips[clip - 1] : nullptr;
    }
};

// The program's one sound state.
GameSound& GameSoundState();
