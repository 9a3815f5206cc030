// The game's sound start-up and its play calls, in a working directory of
// our own: the nine clips load in order, each on its own, a refused clip is
// named once on standard error, a second start uses what the first made, and
// without an audio device the game starts silent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_internal.h"
#include "play/game_filter.h"
#include "sound/game_sound.h"
#include "wave_cases.h"

namespace fs = std::filesystem;

namespace {

bool NoBackend()
{
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    return drivers != nullptr && std::strcmp(drivers, "none") == 0;
}

// The lines of captured standard error that name a sound file.
std::vector<std::string> SoundLines(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("sounds/", 0) == 0)
            lines.push_back(line);
    return lines;
}

// A working directory with sounds/ holding the game's clips but `missing`.
class GameSoundStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        dir = fs::temp_directory_path() / ("orvex_game_sound_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sounds");
        fs::current_path(dir);
    }
    void TearDown() override
    {
        GameSoundState().Release();
        fs::current_path(home);
        fs::remove_all(dir);
    }
    void CopyClips(int missing = 0)
    {
        for (int n = 1; n <= 9; ++n)
            if (n != missing)
                CopyClip(n);
    }
    void CopyClip(int n)
    {
        fs::copy_file(fs::path(ORVEX_SOUNDS_DIR) / ("sound" + std::to_string(n) + ".wav"),
                      dir / "sounds" / ("sound" + std::to_string(n) + ".wav"),
                      fs::copy_options::overwrite_existing);
    }
    void WriteClip(int n, const wav::Bytes& bytes)
    {
        std::ofstream(dir / "sounds" / ("sound" + std::to_string(n) + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static bool Playing(int clip)
    {
        CSoundClip* c = GameSoundState().clips[clip - 1];
        DWORD status = 0;
        return c != nullptr && SUCCEEDED(c->Buffer(0)->GetStatus(&status)) &&
               (status & DSBSTATUS_PLAYING);
    }

    fs::path home, dir;
    CGameFilter game;
};

}  // namespace

TEST_F(GameSoundStart, LoadsTheNineClipsAndLoopsTheBackground)
{
    if (NoBackend())
        GTEST_SKIP() << "no audio device";
    CopyClips();
    ASSERT_TRUE(game.StartSound());
    const GameSound& sound = GameSoundState();
    ASSERT_NE(sound.device, nullptr);
    for (int n = 1; n <= 9; ++n) EXPECT_NE(sound.clips[n - 1], nullptr) << n;
    game.PlayClip(9, DSBPLAY_LOOPING, -1500);
    EXPECT_TRUE(Playing(9));
    game.PlayClip(7, 0, -500);
    EXPECT_TRUE(Playing(7));

    // A second start keeps the device and the clips, and the loop that is
    // sounding goes on alone.
    const CSoundDevice* device = sound.device;
    CSoundClip* loop = sound.clips[8];
    ASSERT_TRUE(game.StartSound());
    EXPECT_EQ(sound.device, device);
    EXPECT_EQ(sound.clips[8], loop);
    game.PlayClip(9, DSBPLAY_LOOPING, -1500);
    EXPECT_TRUE(Playing(9));
}

TEST_F(GameSoundStart, WithSound5MissingTheOtherEightLoad)
{
    if (NoBackend())
        GTEST_SKIP() << "no audio device";
    CopyClips(5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game.StartSound());
    EXPECT_EQ(SoundLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{
                  "sounds/sound5.wav: no such file; the game plays without this sound"});
    const GameSound& sound = GameSoundState();
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(sound.clips[n - 1] != nullptr, n != 5) << n;
    // Playing the clip that never loaded does nothing, nor do numbers out of
    // range; the others play.
    for (int n = -1; n <= 10; ++n) game.PlayClip(n, 0, -500);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(Playing(n), n != 5) << n;

    // Once the file is there, the next start loads the rest.
    fs::copy_file(fs::path(ORVEX_SOUNDS_DIR) / "sound5.wav", dir / "sounds" / "sound5.wav");
    CSoundClip* first = sound.clips[0];
    EXPECT_TRUE(game.StartSound());
    EXPECT_EQ(sound.clips[0], first);
    for (int n = 1; n <= 9; ++n) EXPECT_NE(sound.clips[n - 1], nullptr) << n;
}

// A missing clip, a clip that is no WAV file and a FIFO in a clip's place:
// the game start neither waits nor goes silent, each refusal is told once,
// with its reason, and a later start tells only what is new.
TEST_F(GameSoundStart, EachRefusedClipIsToldOnceAndTheOthersPlay)
{
    if (NoBackend())
        GTEST_SKIP() << "no audio device";
    for (int n : {1, 3, 5, 6, 8, 9}) CopyClip(n);
    WriteClip(4, wav::Ramp(100));
    ASSERT_EQ(mkfifo((dir / "sounds" / "sound7.wav").c_str(), 0600), 0);
    orvexSetImageGeometry(352, 288);

    testing::internal::CaptureStderr();
    game.FilterStart();
    EXPECT_EQ(SoundLines(testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{
                  "sounds/sound2.wav: no such file; the game plays without this sound",
                  "sounds/sound4.wav: not a WAV file (no RIFF/WAVE header); the game plays "
                  "without this sound",
                  "sounds/sound7.wav: not a regular file; the game plays without this sound"}));
    const GameSound& sound = GameSoundState();
    EXPECT_TRUE(Playing(9));  // the start began the background loop
    for (int n = 1; n <= 8; ++n) {
        game.PlayClip(n, 0, -500);
        EXPECT_EQ(Playing(n), n != 2 && n != 4 && n != 7) << n;
    }

    // Starting again, and again, tries the three and says nothing more.
    game.FilterStop();
    const CSoundClip* first = sound.clips[0];
    testing::internal::CaptureStderr();
    game.FilterStart();
    EXPECT_FALSE(game.StartSound());
    EXPECT_EQ(SoundLines(testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    EXPECT_EQ(sound.clips[0], first);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(sound.clips[n - 1] != nullptr, n != 2 && n != 4 && n != 7);

    // A clip refused for a new reason is told again; a mended one loads.
    WriteClip(2, wav::Riff(wav::Chunk("fmt ", wav::FormatRecord({}))));
    CopyClip(4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game.StartSound());
    EXPECT_EQ(SoundLines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"sounds/sound2.wav: not a WAV file (no \"data\" chunk); "
                                       "the game plays without this sound"});
    EXPECT_NE(sound.clips[3], nullptr);
    game.PlayClip(4, 0, -500);
    EXPECT_TRUE(Playing(4));
    game.FilterStop();
}

TEST_F(GameSoundStart, WithoutAnAudioDeviceTheGameStartsSilent)
{
    if (!NoBackend())
        GTEST_SKIP() << "needs OpenAL without backends (ALSOFT_DRIVERS=none)";
    CopyClips(5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game.StartSound());
    // Without a device no clip is tried, so none is reported.
    EXPECT_EQ(SoundLines(testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    EXPECT_EQ(GameSoundState().device, nullptr);
    for (int n = 1; n <= 9; ++n) game.PlayClip(n, 0, -500);

    orvexSetImageGeometry(352, 288);
    game.FilterStart();
    EXPECT_EQ(game.State(), kAttract);
    EXPECT_NE(game.maskPlane, nullptr);  // the start went on past the sound
    game.FilterStop();
}
