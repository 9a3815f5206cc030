// The game filter's sound: start-up of the device and the nine clips, and
// playing a clip by its number.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "play/game_filter.h"
#include "sound/game_sound.h"

namespace {

// The flags every clip is made with: volume, pan and frequency control.
constexpr DWORD kClipBufferFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

}  // namespace

// Every start runs the sequence, but what an earlier start made is kept and
// used again: a second device would leave the first one's background loop
// sounding under the new one. Only the steps that have not yet succeeded
// run. Without a device the game goes on silent, and nothing is said. Each
// clip is loaded on its own: one that is refused is named on standard error
// with the reason, once for that reason in the program's run, and the others
// load and play. True when the device and all nine clips are there.
bool CGameFilter::StartSound()
{
    GameSound& sound = GameSoundState();
    if (sound.device == nullptr) {
        auto* device = new CSoundDevice;
        // There is no main window to hand over yet; the level is recorded.
        if (FAILED(device->Initialize(nullptr, DSSCL_PRIORITY)) ||
            FAILED(device->SetPrimaryFormat(2, 44100, 16))) {
            delete device;
            if (!sound.toldNoDevice)
                std::fprintf(stderr, "orvex: no sound device: playing silent\n");
            sound.toldNoDevice = true;
            return false;
        }
        sound.device = device;
    }
    bool all = true;
    for (int n = 1; n <= GameSound::kClipCount; ++n) {
        if (sound.clips[n - 1] != nullptr)
            continue;
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "sounds/sound%d.wav", n);
        std::string problem;
        if (SUCCEEDED(sound.device->CreateClip(&sound.clips[n - 1], fileName, kClipBufferFlags,
                                               GUID_NULL, 1, &problem)))
            continue;
        sound.clips[n - 1] = nullptr;
        all = false;
        if (problem.empty())
            problem = "cannot be loaded";
        std::vector<std::string>& told = sound.reported[n - 1];
        if (std::find(told.begin(), told.end(), problem) != told.end())
            continue;
        told.push_back(problem);
        std::fprintf(stderr, "%s: %s; the game plays without this sound\n", fileName,
                     problem.c_str());
    }
    return all;
}

// A clip that never loaded plays nothing.
void CGameFilter::PlayClip(int clip, int flags, int volume)
{
    if (CSoundClip* c = GameSoundState().Clip(clip))
        c->Play(0, flags, volume, -1, 0);
}
