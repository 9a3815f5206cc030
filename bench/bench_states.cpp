// The game filter's whole frame in each game state, with a player in view,
// on the project's own pictures.
//
// Reported per frame: real time, and cycles per pixel from the time-stamp
// counter. Each iteration restores the camera picture first (a frame copy,
// measured alone in bench_game) and puts the game back into its state.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "capture_internal.h"
#include "demo/synthetic_scene.h"
#include "play/game_filter.h"

namespace {

const bool kSingleThreaded = (cv::setNumThreads(1), true);

// Runs in a scratch folder whose images/ leads to the project's pictures.
void EnterScratchFolder()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "orvex-bench";
        std::filesystem::create_directories(d);
        std::error_code ignored;
        std::filesystem::remove(d / "images", ignored);
        std::filesystem::create_directory_symlink(ORVEX_ASSET_DIR "/images", d / "images");
        return d;
    }();
    std::filesystem::current_path(dir);
}

struct StateSetup {
    const char* name;
    std::function<void(CGameFilter&)> enter;  // run before every frame
};

void PlaceSprites(CGameFilter& g)
{
    // Three sprites over the player (a damaging one already spent).
    const int x = g.frameImage.cols / 2 + 40;
    g.sprites[0] = {10, x, 60, 0};
    g.sprites[1] = {10, x + 10, 120, 0};
    g.sprites[2] = {10, x - 20, 180, 0};
    g.activeSpriteCount = 3;
    g.energy = 100;
}

const StateSetup kStates[] = {
    {"title",
     [](CGameFilter& g) {
         g.SetState(kAttract);
         CGameFilter::attractCycle = 0;
         CGameFilter::idleFrames = 0;
     }},
    {"list",
     [](CGameFilter& g) {
         g.SetState(kAttract);
         CGameFilter::attractCycle = 150;
         CGameFilter::idleFrames = 0;
     }},
    {"start", [](CGameFilter& g) { g.SetState(kStartScreen); }},
    {"levels", [](CGameFilter& g) { g.SetState(kLevelChoice); }},
    {"play",
     [](CGameFilter& g) {
         g.SetState(kPlay);
         PlaceSprites(g);
     }},
    {"shrink",
     [](CGameFilter& g) {
         g.SetState(kShrinkOut);
         CGameFilter::shrinkRect = {};
     }},
    {"tally",
     [](CGameFilter& g) {
         g.SetState(kBonusTally);
         CGameFilter::screens.tallyFrames = 0;
     }},
    {"names", [](CGameFilter& g) { g.SetState(kNameEntry); }},
};

// A started game whose background is the empty room, and the frame with a
// player in view.
struct PlayerInView {
    PlayerInView(int w, int h) : scene(w, h), frame(scene.Frame())
    {
        EnterScratchFolder();
        orvexSetImageGeometry(w, h);
        game = std::make_unique<CGameFilter>();
        game->FilterStart();
        game->Transform(frame.data());  // the empty room becomes the background
        Figure player{.x = w / 2, .footRow = h - h / 16, .height = h * 3 / 4, .armRaise = 100};
        withPlayer = scene.Frame({player});
        std::memcpy(frame.data(), withPlayer.data(), frame.size());
        game->frameImage = cv::Mat(h, w, CV_8UC3, frame.data(), scene.Step());
    }
    ~PlayerInView() { game->FilterStop(); }

    SyntheticScene scene;
    std::vector<std::uint8_t> frame, withPlayer;
    std::unique_ptr<CGameFilter> game;
};

void BM_State(benchmark::State& state)
{
    const StateSetup& setup = kStates[state.range(0)];
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    state.SetLabel(setup.name);
    PlayerInView view(w, h);
    auto& frame = view.frame;
    const auto& withPlayer = view.withPlayer;
    CGameFilter* game = view.game.get();

    const std::uint64_t start = ReadCycleCounter();
    for (auto _ : state) {
        std::memcpy(frame.data(), withPlayer.data(), frame.size());
        setup.enter(*game);
        game->Transform(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["cycles/px"] = benchmark::Counter(
        static_cast<double>(ReadCycleCounter() - start) / state.iterations() / (w * h));
}

void AllStates(benchmark::internal::Benchmark* b)
{
    for (int s = 0; s < static_cast<int>(std::size(kStates)); ++s)
        for (auto [w, h] : {std::pair{352, 288}, std::pair{640, 480}}) b->Args({s, w, h});
}

BENCHMARK(BM_State)->Apply(AllStates)->Unit(benchmark::kMicrosecond);

// What the room's watch adds to a frame of the game, on the attract frame
// with the player in view: the light watch on the frame's luminance (every
// frame while nobody plays and the room is not being taken) and the settle
// test's means (every frame while it is). Compared with BM_State's title at
// the same size, which includes the light watch.
void BM_RoomWatch(benchmark::State& state)
{
    const bool settle = state.range(0) == 1;
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    state.SetLabel(settle ? "settle test" : "light watch");
    PlayerInView view(w, h);
    CGameFilter* game = view.game.get();
    game->SetState(kAttract);
    game->Transform(view.frame.data());  // the frame's planes, as the watch sees them
    const LightWatch::Planes planes{game->yuvPlanes[0], game->backgroundPlanes[0], game->planeStep,
                                    w, h};
    PictureSettle test;
    for (auto _ : state) {
        if (settle)
            benchmark::DoNotOptimize(
                test.Add(MeanOfPicture(view.withPlayer.data(), w, h, view.scene.Step())));
        else
            benchmark::DoNotOptimize(LightWatch::Judge(planes));
    }
}
BENCHMARK(BM_RoomWatch)
    ->Args({0, 352, 288})
    ->Args({0, 640, 480})
    ->Args({1, 352, 288})
    ->Args({1, 640, 480})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
