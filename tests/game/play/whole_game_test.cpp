// One whole game of the shipped demo, headless, through the program's own
// pipeline: the demo camera (faster than a camera, the same frames), the
// capture graph with the registered frame tap, the filter stack with the game
// filter, and the recording renderer. What happened is read from the game's
// own state, frame by frame, by a filter pushed after it; the high-score
// files are read back from the disk.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bound_camera.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "common/background_saver.h"
#include "common/high_score_file.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "game_fixture.h"
#include "sources.h"
#include "temp_registry.h"

#ifndef ORVEX_ASSET_DIR
#error "ORVEX_ASSET_DIR names the assets folder"
#endif

namespace {

// Frames leave the demo camera this many times faster than a camera's:
// as fast as the pipeline takes them.
constexpr int kDemoSpeed = 100;

// ThreadSanitizer checks every access of the game's pixel loops: there a
// 640 x 480 game (4000 frames) alone takes over five minutes. The threads
// meet in the same way at either size, so that flavour plays 352 x 288 only.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

struct Visit {
    GameState state;
    long frame;  // the first frame shown in it
};

// What the game was in after each frame; pushed after the game filter, so it
// sees every finished frame on the streaming thread. Stops watching once the
// game has come back from the name entry.
class GameLog : public COrvexFilter {
public:
    explicit GameLog(const CGameFilter& game) : game_(game) {}

    std::atomic<bool> done{false};

    // Once capture has stopped.
    std::vector<Visit> visits;
    long frames = 0;
    int levelAtPlay = -1;
    int finalScore = -1;    // when the name entry came
    std::string typedName;  // the name spelled when "ENTER" was pressed
    int energyAtGameOver = -1;
    bool heldInPlay = false;  // the camera was held on every frame of play
    int playFrames = 0;

protected:
    void Transform(unsigned char*) override
    {
        if (done)
            return;
        const GameState state = game_.State();
        if (visits.empty() || visits.back().state != state) {
            const GameState before = visits.empty() ? state : visits.back().state;
            visits.push_back({state, frames});
            if (state == kPlay)
                levelAtPlay = game_.levelIndex;
            if (state == kShrinkOut)
                energyAtGameOver = game_.energy;
            if (state == kNameEntry)
                finalScore = game_.score;
            if (before == kNameEntry)
                typedName = nameBeforeEnter_;
        }
        if (state == kNameEntry)
            nameBeforeEnter_ = CGameFilter::screens.typedName;
        if (state == kPlay) {
            heldInPlay = (playFrames == 0 || heldInPlay) && orvexIsCameraHeld() == 1;
            ++playFrames;
        }
        ++frames;
        // Back in the attract loop after the name entry: the game is over.
        if (visits.size() >= 2 && state == kAttract &&
            visits[visits.size() - 2].state == kNameEntry)
            done = true;
    }

private:
    const CGameFilter& game_;
    std::string nameBeforeEnter_;
};

std::string Describe(const std::vector<Visit>& visits)
{
    std::ostringstream text;
    for (const Visit& v : visits)
        text << "frame " << v.frame << ": " << GameStateName(v.state) << "; ";
    return text.str();
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WholeGameTest : public ::testing::TestWithParam<cv::Size> {
protected:
    void SetUp() override
    {
        registry_ = std::make_unique<TempRegistry>();
        const std::string module = registry_->CopyModule(PROXY_MODULE, "OrvexProxy.ax");
        ASSERT_EQ(CallRegistration(module, true), S_OK);
        for (const char* folder : {"images", "sounds"})
            std::filesystem::create_directory_symlink(
                std::filesystem::path(ORVEX_ASSET_DIR) / folder, scratch_.Path() / folder);
        devices_ = scratch_.Path() / "devices";
        std::ofstream(devices_) << "name=Demo Camera; kind=demo; script=" ORVEX_ASSET_DIR
                                   "/demo/walk.script; speed="
                                << kDemoSpeed << "\n";
        setenv("ORVEX_VIRTUAL_DEVICES", devices_.c_str(), 1);
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        orvexEnumerateSources();
        SetHeadless(true);
        // As at the program's start.
        CGameFilter::idleFrames = 100;
        CGameFilter::attractCycle = 0;
        CGameFilter::screens = ScreenState{};
        CGameFilter::shrinkRect = {};
    }
    void TearDown() override
    {
        orvexFinalize();
        orvexRecordVideo(nullptr);
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;  // a new load of the library, as far as the tests go
        unsetenv("ORVEX_VIRTUAL_DEVICES");
    }

    // Plays until the log is done or the time is up; the UI thread's loop
    // runs meanwhile, as the program's would.
    bool Play(GameLog& log, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!log.done && orvexIsRunning() && std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return log.done;
    }

    // Starts capture on the first device at 352 x 288, the game and its log
    // on the stack.
    void StartGame(CGameFilter& game, GameLog& log)
    {
        orvexSetResolution(352, 288);
        ASSERT_EQ(orvexInitialize(reinterpret_cast<HWND>(&window_)), S_OK);
        ASSERT_EQ(orvexPushFilter(&game), 1);
        ASSERT_EQ(orvexPushFilter(&log), 2);
        ASSERT_EQ(orvexStartCapture(), S_OK);
    }

    // A control's value on the virtual device of that name, as its hardware
    // keeps it; -1 without such a control.
    static long HardwareControl(const char* device, long id)
    {
        VirtualDevice d;
        d.name = device;
        for (const OrvexControlInfo& c : VirtualHardware::For(d)->Controls())
            if (c.id == id)
                return c.value;
        return -1;
    }

    ScratchDirectory scratch_;  // the working directory
    std::unique_ptr<TempRegistry> registry_;
    std::filesystem::path devices_;
    char window_ = 0;
};

TEST_P(WholeGameTest, DemoPlaysEveryStateInOrderAndListsItsScore)
{
    const cv::Size size = GetParam();
    if (kThreadSanitizer && size != cv::Size(352, 288))
        GTEST_SKIP() << "too slow under ThreadSanitizer; the 352 x 288 game is played there";
    // A player's list, which the demo must leave alone, and the demo's list
    // from an earlier run, which it starts afresh.
    const std::string playerList = "900 Mira\n500 Oskar\n300 Ada\n200 Lin\n100 Bo\n";
    std::ofstream(kHighScoreFile) << playerList;
    std::ofstream(kDemoHighScoreFile) << "99999 OLD\n88888 OLD\n77777 OLD\n66666 OLD\n55555 OLD\n";

    auto game = std::make_unique<CGameFilter>();
    game->PlayAsDemo();
    GameLog log(*game);
    // ORVEX_WHOLE_GAME_VIDEOS names a folder to keep the recordings in, to be
    // looked at (their time stamps run at the demo camera's speed).
    const char* keep = std::getenv("ORVEX_WHOLE_GAME_VIDEOS");
    const std::string video =
        (std::filesystem::path(keep && *keep ? keep : scratch_.Path().c_str()) /
         ("whole-game-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".mkv"))
            .string();
    orvexRecordVideo(video.c_str());
    orvexSetResolution(size.width, size.height);
    ASSERT_EQ(orvexInitialize(reinterpret_cast<HWND>(&window_)), S_OK);
    ASSERT_EQ(orvexSetSource(0), S_OK);
    ASSERT_EQ(orvexPushFilter(game.get()), 1);
    ASSERT_EQ(orvexPushFilter(&log), 2);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    const bool finished = Play(log, std::chrono::seconds(270));
    orvexFinalize();  // capture stops: the log is ours to read
    background_saver::Flush();

    const std::string seen = Describe(log.visits);
    RecordProperty("states", seen);
    EXPECT_TRUE(finished) << "the game did not come back from the name entry in time: " << seen;
    const std::vector<GameState> expected = {kAttract,   kStartScreen, kLevelChoice, kPlay,
                                             kShrinkOut, kBonusTally,  kNameEntry,   kAttract};
    std::vector<GameState> states;
    for (const Visit& v : log.visits) states.push_back(v.state);
    EXPECT_EQ(states, expected) << seen;
    EXPECT_GE(log.levelAtPlay, 2) << "a few targets are flipped through before the choice";
    EXPECT_EQ(log.energyAtGameOver, 0) << "play ends when the energy is gone";
    EXPECT_EQ(log.typedName, "ACE");
    ASSERT_GT(log.finalScore, 0);

    // The demo's list: the defaults it was reset to, with the new entry
    // above every entry it beats or ties.
    std::vector<std::pair<int, std::string>> list(5, {0, kDefaultHighScoreName});
    std::size_t rank = 0;
    while (rank < list.size() && list[rank].first > log.finalScore) ++rank;
    list.insert(list.begin() + static_cast<long>(rank), {log.finalScore, "ACE"});
    list.pop_back();
    std::string listed;
    for (const auto& [score, name] : list) listed += std::to_string(score) + ' ' + name + '\n';
    EXPECT_EQ(ReadAll(kDemoHighScoreFile), listed);
    EXPECT_EQ(ReadAll(kHighScoreFile), playerList);
    EXPECT_FALSE(std::filesystem::exists(std::string(kHighScoreFile) + ".bak"));

    // The demo camera has no automatic modes: its first frame is the room.
    const std::vector<RoomTaking> rooms = game->RoomTakings();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].reason, RoomReason::Start);
    EXPECT_EQ(rooms[0].frames, 1);

    // The renderer recorded what was shown.
    EXPECT_GT(orvexRecordedFrames(), log.frames / 2);
    std::printf("%s at %d x %d: %ld frames, score %d\n", seen.c_str(), size.width, size.height,
                log.frames, log.finalScore);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeGameTest,
                         ::testing::Values(cv::Size(352, 288), cv::Size(640, 480)),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A webcam with every control at its defaults (automatic exposure and white
// balance) plays the whole demo game as the demo camera does: the game takes
// the empty room once the picture has settled and holds the camera while it
// plays, so the room stays empty until the player walks in, and the game
// comes back to attract after the name entry. Afterwards the camera's modes
// are automatic again.
TEST_F(WholeGameTest, AWebcamAtItsDefaultsPlaysAsTheDemoCameraDoes)
{
    if (kThreadSanitizer)
        GTEST_SKIP() << "too slow under ThreadSanitizer; the start through a webcam is played "
                        "there (ExposureTest)";
    // The person enters the picture 1.5 s into the walk.
    constexpr long kPersonEnters = 45;
    setenv("XDG_CONFIG_HOME", (scratch_.Path() / "config").c_str(), 1);
    std::ofstream(devices_) << "name=Webcam; kind=demo; script=" ORVEX_ASSET_DIR
                               "/demo/walk.script; speed="
                            << kDemoSpeed << "; usb=046d:0825; serial=DEFAULTS1; controls=all\n";
    VirtualHardware::ForgetAll();
    orvexEnumerateSources();

    auto game = std::make_unique<CGameFilter>();
    game->PlayAsDemo();
    GameLog log(*game);
    StartGame(*game, log);
    const bool finished = Play(log, std::chrono::seconds(270));
    orvexFinalize();
    background_saver::Flush();

    const std::string seen = Describe(log.visits);
    RecordProperty("states", seen);
    EXPECT_TRUE(finished) << "the game did not come back from the name entry in time: " << seen;
    std::vector<GameState> states;
    for (const Visit& v : log.visits) states.push_back(v.state);
    EXPECT_EQ(states, (std::vector<GameState>{kAttract, kStartScreen, kLevelChoice, kPlay,
                                              kShrinkOut, kBonusTally, kNameEntry, kAttract}))
        << seen;
    ASSERT_GE(log.visits.size(), 2u);
    EXPECT_GE(log.visits[1].frame, kPersonEnters) << "a player seen in the empty room: " << seen;
    EXPECT_TRUE(log.heldInPlay);
    EXPECT_EQ(log.typedName, "ACE");
    // Once, at the start, within the wait's bound.
    const std::vector<RoomTaking> rooms = game->RoomTakings();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].reason, RoomReason::Start);
    EXPECT_TRUE(rooms[0].settled);
    EXPECT_GT(rooms[0].frames, 1);

    EXPECT_EQ(HardwareControl("Webcam", kControlExposureAuto), kExposureAperturePriority);
    EXPECT_EQ(HardwareControl("Webcam", kControlWhiteBalanceAuto), 1);
    EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / "config/orvex/held"
                                                           "/usb-046d-0825-DEFAULTS1"));
    std::printf("webcam at its defaults: %s; the room settled in %d frames\n", seen.c_str(),
                rooms[0].frames);
    unsetenv("XDG_CONFIG_HOME");
}

// The light of the room changes twice through a webcam at its defaults: it
// is switched brighter in the empty room during attract, and the game gives
// the camera back, takes the room again once the picture has settled and
// holds the camera anew, so the player who walks in afterwards is found and
// presses start; it goes back to what it was during play, where the game
// only counts the change and plays on with the player it has.
TEST_F(WholeGameTest, ALightSwitchedInTheEmptyRoomIsTakenAgainButNotDuringPlay)
{
    if (kThreadSanitizer)
        GTEST_SKIP() << "too slow under ThreadSanitizer";
    // The walk, 3 s later: the person enters the picture 4.5 s in. The
    // light changes 1 s in, in the empty room, and back 33 s in, in play.
    constexpr long kPersonEnters = 135;
    std::ifstream walk(ORVEX_ASSET_DIR "/demo/walk.script");
    std::string script, line;
    bool seenSize = false, inWalk = false;  // in the script for 352 x 288
    while (std::getline(walk, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const bool keyframe = inWalk && start != std::string::npos &&
                              line.find_first_not_of(" 0123456789.-") == std::string::npos;
        if (line.rfind("size ", 0) == 0) {
            inWalk = !seenSize && line == "size 352 288";
            seenSize = true;
            script += line + (inWalk ? "\nlight 1 1.6\nlight 33 1\n" : "\n");
        } else if (keyframe) {
            const std::size_t end = line.find(' ', start);
            script += std::to_string(std::stod(line.substr(start, end - start)) + 3) +
                      line.substr(end) + "\n";
        } else {
            script += line + "\n";
        }
    }
    std::ofstream(scratch_.Path() / "lights.script") << script;
    setenv("XDG_CONFIG_HOME", (scratch_.Path() / "config").c_str(), 1);
    std::ofstream(devices_) << "name=Webcam; kind=demo; script="
                            << (scratch_.Path() / "lights.script").string()
                            << "; speed=10; controls=all\n";
    VirtualHardware::ForgetAll();
    orvexEnumerateSources();

    auto game = std::make_unique<CGameFilter>();
    game->PlayAsDemo();
    GameLog log(*game);
    testing::internal::CaptureStderr();
    StartGame(*game, log);
    const bool finished = Play(log, std::chrono::seconds(270));
    orvexFinalize();
    background_saver::Flush();
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string seen = Describe(log.visits);
    EXPECT_TRUE(finished) << seen;
    std::vector<GameState> states;
    for (const Visit& v : log.visits) states.push_back(v.state);
    // At most a start screen opened by the change itself before the room
    // was taken again; then the whole game.
    if (states.size() > 2 && states[1] == kStartScreen && states[2] == kAttract)
        states.erase(states.begin() + 1, states.begin() + 3);
    EXPECT_EQ(states, (std::vector<GameState>{kAttract, kStartScreen, kLevelChoice, kPlay,
                                              kShrinkOut, kBonusTally, kNameEntry, kAttract}))
        << seen;
    // The start screen the player opened: the one before the level choice.
    for (std::size_t i = 1; i < log.visits.size(); ++i) {
        if (log.visits[i].state == kLevelChoice) {
            EXPECT_GE(log.visits[i - 1].frame, kPersonEnters) << seen;
        }
    }
    const std::vector<RoomTaking> rooms = game->RoomTakings();
    ASSERT_EQ(rooms.size(), 2u) << seen;
    EXPECT_EQ(rooms[1].reason, RoomReason::LightChange);
    EXPECT_TRUE(rooms[1].settled);
    EXPECT_LE(rooms[1].frames, 60);
    EXPECT_EQ(game->lightChangesInPlay, 1);
    EXPECT_TRUE(log.heldInPlay);
    EXPECT_NE(said.find("orvex: the light in the room changed; the empty room is taken again\n"),
              std::string::npos)
        << said;
    std::printf("lights: %s; the room taken again in %d frames\n", seen.c_str(), rooms[1].frames);
    unsetenv("XDG_CONFIG_HOME");
}

// The start of the walk through a webcam: what the game made of the first
// frames with the camera's automatic exposure running, and with a manual
// exposure the user set and kept for the camera.
class ExposureTest : public WholeGameTest {
protected:
    // What the game made of the first frames: when it first saw a player,
    // how much of the picture was "player" while the room was still empty,
    // and whether the start button was pressed.
    struct Seen {
        long firstPlayerFrame = -1;  // left the attract loop
        double emptyRoomPlayer = 0;  // the largest share, frames 20 to 40 (or as asked)
        bool startPressed = false;   // the level choice came
        bool heldAtStart = false;    // the camera was held when the start button was pressed
    };

    class Watch : public COrvexFilter {
    public:
        Watch(const CGameFilter& game, long from, long to) : game_(game), from_(from), to_(to) {}
        Seen seen;
        std::atomic<long> frames{0};

    protected:
        void Transform(unsigned char*) override
        {
            const long n = frames;
            if (seen.firstPlayerFrame < 0 && game_.State() != kAttract)
                seen.firstPlayerFrame = n;
            if (n >= from_ && n <= to_ && !game_.maskImage.empty())
                seen.emptyRoomPlayer =
                    std::max(seen.emptyRoomPlayer, double(cv::countNonZero(game_.maskImage)) /
                                                       double(game_.maskImage.total()));
            if (game_.State() == kLevelChoice && !seen.startPressed) {
                seen.startPressed = true;
                seen.heldAtStart = orvexIsCameraHeld() == 1;
            }
            frames = n + 1;
        }

    private:
        const CGameFilter& game_;
        const long from_, to_;
    };

    // Plays the first 240 frames (8 s of the walk) on the first device,
    // watching the mask from frame `from` to `to`.
    Seen PlayTheStart(long from = 20, long to = 40)
    {
        auto game = std::make_unique<CGameFilter>();
        game->PlayAsDemo();
        Watch watch(*game, from, to);
        orvexSetResolution(352, 288);
        EXPECT_EQ(orvexInitialize(reinterpret_cast<HWND>(&window_)), S_OK);
        EXPECT_EQ(orvexPushFilter(game.get()), 1);
        EXPECT_EQ(orvexPushFilter(&watch), 2);
        EXPECT_EQ(orvexStartCapture(), S_OK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (watch.frames < 240 && orvexIsRunning() && std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        orvexFinalize();
        g_hWnd = nullptr;
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        EXPECT_GE(watch.frames, 240);
        return watch.seen;
    }

    static long Control(long id) { return HardwareControl("Webcam", id); }
};

TEST_F(ExposureTest, AnAutomaticExposureIsHeldAndARememberedManualOneIsKept)
{
    // The person enters the picture 1.5 s into the walk.
    constexpr long kPersonEnters = 45;
    setenv("XDG_CONFIG_HOME", (scratch_.Path() / "config").c_str(), 1);
    std::ofstream(devices_) << "name=Webcam; kind=demo; script=" ORVEX_ASSET_DIR
                               "/demo/walk.script; speed=10; usb=046d:0825; serial=EXPOSURE1; "
                               "controls=exposure-auto, exposure, brightness\n";
    VirtualHardware::ForgetAll();
    orvexEnumerateSources();

    // The room is taken once the exposure has settled, and held: the empty
    // room stays background while the exposure would go on moving.
    const Seen automatic = PlayTheStart();
    EXPECT_GE(automatic.firstPlayerFrame, kPersonEnters) << "a player seen in the empty room";
    EXPECT_LT(automatic.emptyRoomPlayer, 0.002);
    EXPECT_TRUE(automatic.startPressed);
    EXPECT_TRUE(automatic.heldAtStart);
    EXPECT_EQ(Control(kControlExposureAuto), kExposureAperturePriority) << "given back";

    // The user sets the exposure to manual on the camera's page and keeps it
    // (what "OK" does), then unplugs the camera: it forgets, the file keeps.
    orvexEnumerateSources();
    ASSERT_EQ(orvexInitialize(reinterpret_cast<HWND>(&window_)), S_OK);
    IOrvexDeviceControls* controls = nullptr;
    ASSERT_EQ(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                              reinterpret_cast<void**>(&controls)),
              S_OK);
    ASSERT_EQ(controls->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_EQ(controls->SetControl(kControlExposureAbsolute, 270), S_OK);
    controls->Release();
    orvexSaveCameraSettings(g_pSourceFilter);
    orvexFinalize();
    g_hWnd = nullptr;
    VirtualHardware::ForgetAll();

    // Nothing automatic is left to hold: the first frame is the room, and
    // the user's exposure stays as it was set.
    orvexEnumerateSources();
    const Seen manual = PlayTheStart();
    EXPECT_GE(manual.firstPlayerFrame, kPersonEnters) << "the empty room stays background";
    EXPECT_LT(manual.emptyRoomPlayer, 0.002);
    EXPECT_TRUE(manual.startPressed);
    EXPECT_FALSE(manual.heldAtStart);
    EXPECT_EQ(Control(kControlExposureAuto), kExposureManual);
    EXPECT_EQ(Control(kControlExposureAbsolute), 270);
    unsetenv("XDG_CONFIG_HOME");
}

// Lights on 50 Hz mains: a camera left at 60 Hz shows a band rolling
// through the picture, and the empty room is "player" wherever it passes;
// with the power line chosen for a 50 Hz region the mask of the empty room
// is clean. The hold leaves the power line alone.
TEST_F(ExposureTest, ThePowerLineChosenForTheRegionStopsTheRollingBand)
{
    // Nobody comes: the room stays empty.
    std::ofstream(scratch_.Path() / "empty.script") << "0 -80 270 216 10 10 8 8\n";
    std::ofstream(devices_) << "name=Webcam; kind=demo; speed=10; mains=50; script="
                            << (scratch_.Path() / "empty.script").string()
                            << "; controls=exposure-auto, exposure, power-line-frequency\n";
    struct Case {
        const char* locale;
        bool clean;
    };
    for (const Case& c : {Case{"en_US.UTF-8", false}, Case{"de_DE.UTF-8", true}}) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        VirtualHardware::ForgetAll();
        orvexEnumerateSources();
        // After the wait for a settled picture, which a rolling band never
        // gives.
        const Seen seen = PlayTheStart(70, 200);
        if (c.clean) {
            EXPECT_LT(seen.emptyRoomPlayer, 0.002);
            EXPECT_EQ(seen.firstPlayerFrame, -1);
        } else {
            EXPECT_GT(seen.emptyRoomPlayer, 0.05);
        }
        std::printf("%s: at most %.1f %% of the empty room is player\n", c.locale,
                    100 * seen.emptyRoomPlayer);
    }
    unsetenv("LC_ALL");
}

// What is wrong with the room when it is taken is said on standard error
// and over the picture: too dark, mostly clipped, or a picture that never
// settled within the wait (a light that keeps changing).
TEST_F(WholeGameTest, WhatIsWrongWithTheRoomIsSaid)
{
    struct Case {
        const char* what;
        const char* device;  // after "name=Room; kind=demo; speed=10; script=..."
        std::string lights;
        const char* line;    // begins the line on standard error
        const char* notice;  // over the picture
    };
    std::string flicker;
    for (int i = 1; i <= 40; ++i)
        flicker += "light " + std::to_string(0.1 * i) + (i % 2 ? " 1.4\n" : " 1\n");
    const Case cases[] = {
        {"too dark", "", "light 0 0.15\n", "orvex: the empty room is too dark to find a player in",
         "Too dark: turn on a light"},
        {"too bright", "", "light 0 3\n", "orvex: 100 % of the empty room is white with light",
         "Too bright: dim the light"},
        {"never settled", "; controls=all", flicker,
         "orvex: the camera's picture did not settle within 60 frames",
         "Still adjusting: step out of view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(scratch_.Path() / "room.script") << "size 352 288\n" << c.lights;
        std::ofstream(devices_) << "name=Room; kind=demo; speed=10; script="
                                << (scratch_.Path() / "room.script").string() << c.device << "\n";
        VirtualHardware::ForgetAll();
        orvexEnumerateSources();
        auto game = std::make_unique<CGameFilter>();
        GameLog log(*game);
        testing::internal::CaptureStderr();
        StartGame(*game, log);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (game->RoomTakings().empty() && std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        orvexFinalize();
        g_hWnd = nullptr;
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(("\n" + said).find(std::string("\n") + c.line), std::string::npos) << said;
        EXPECT_EQ(game->roomNotice, c.notice);
    }
}

}  // namespace
