// The program's one sound state.
#include "sound/game_sound.h"

void GameSound::Release()
{
    // Clips go before the device they were made on, and nulling each pointer makes a second
    // Release harmless.
    for (CSoundClip*& clip : clips) {
        delete clip;
        clip = nullptr;
    }
    delete device;
    device = nullptr;
    for (std::vector<std::string>& reasons : reported) reasons.clear();
}

GameSound& GameSoundState()
{
    static GameSound sound;
    return sound;
}
