// What a webcam's Motion-JPEG costs the game: the same JPEG pictures, made
// once from the demo camera at 640 x 480 and delivered unchanged at 30
// frames a second by a virtual device of kind mjpeg, read by
//   game: orvex --headless, the game filter on the stack, the device decoded
//         by the capture graph as a camera's Motion-JPEG is, and
//   bare: a plain pipeline, the same source ! jpegdec ! videoconvert !
//         fakesink (synchronised, as the headless renderer's is),
// each in a process of its own, in alternating turns, in one run. A turn's
// figure is the process's CPU time (every thread's, from the scheduler's
// statistics in /proc) over a window of its steady state, divided by the frames of that
// window (30 a second); the whole run's CPU time per frame (start-up and
// exit included, from wait4) is printed beside it. Then the medians, and the
// game's cost over the bare pipeline's.
//
//   bench_mjpeg [FRAMES [TURNS]]   (450 frames a turn, 5 turns by default)
//   bench_mjpeg --bare FILE FRAMES (the bare pipeline, run by the above)
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_registry.h"
#include "child_process.h"
#include "dshow/devices/virtual/source_elements.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFps = 30;
constexpr int kPictures = 150;  // five seconds of the walk, played in a loop
// The window over which CPU time is taken: from kSkipSeconds after the
// process starts (libraries loaded, pictures read, the pipeline running)
// until kTailSeconds before its last frame.
constexpr double kSkipSeconds = 3.0;
constexpr double kTailSeconds = 1.0;

const std::string kScript = ORVEX_ASSET_DIR "/demo/walk.script";

// ---- the bare pipeline (child) ------------------------------------------------

int RunBare(const char* file, long frames)
{
    GstElement* source = MakeMjpegFileElement(file, kWidth, kHeight, kFps);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* decode = gst_element_factory_make("jpegdec", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (source == nullptr || decode == nullptr || convert == nullptr || sink == nullptr) {
        std::fprintf(stderr, "bench_mjpeg: cannot make the bare pipeline\n");
        return 1;
    }
    g_object_set(sink, "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, decode, convert, sink, nullptr);
    gst_element_link_many(source, decode, convert, sink, nullptr);
    static std::atomic<long> seen{0};
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            ++seen;
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(pad);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    int code = 0;
    while (seen.load() < frames) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND, GST_MESSAGE_ERROR);
        if (m != nullptr) {
            std::fprintf(stderr, "bench_mjpeg: the bare pipeline failed\n");
            gst_message_unref(m);
            code = 1;
            break;
        }
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return code;
}

// ---- the run --------------------------------------------------------------------

// The JPEG pictures both sides read: the demo camera's walk, encoded once,
// laid one after another.
bool MakePictures(const fs::path& file)
{
    GstElement* camera = MakeDemoCameraElement(kScript, kWidth, kHeight, false);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* encode = gst_element_factory_make("jpegenc", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (camera == nullptr || convert == nullptr || encode == nullptr || sink == nullptr)
        return false;
    g_object_set(camera, "num-buffers", kPictures, nullptr);
    g_object_set(sink, "location", file.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), camera, convert, encode, sink, nullptr);
    gst_element_link_many(camera, convert, encode, sink, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m != nullptr && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// The process's CPU time so far, every thread's (their scheduler statistics,
// in ns), in seconds; < 0 once it is gone.
double ProcessCpu(pid_t pid)
{
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double total = 0;
    bool any = false;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) {
            total += static_cast<double>(ns) / 1e9;
            any = true;
        }
    }
    return any ? total : -1;
}

struct Result {
    bool ok = false;
    double windowMsPerFrame = 0;  // steady state
    double wholeMsPerFrame = 0;   // start to exit
};

Result RunChild(const std::vector<std::string>& args, const fs::path& log, long frames)
{
    Result r;
    const auto start = Clock::now();
    const pid_t pid = StartLogged(args, {}, log);
    const auto at = [&](double seconds) {
        return start + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
    };
    const double end = static_cast<double>(frames) / kFps - kTailSeconds;
    std::this_thread::sleep_until(at(kSkipSeconds));
    const double cpu0 = ProcessCpu(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_until(at(end));
    const double cpu1 = ProcessCpu(pid);
    const auto t1 = Clock::now();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    const double total = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && cpu0 >= 0 && cpu1 >= 0;
    r.windowMsPerFrame = (cpu1 - cpu0) * 1000 / (seconds * kFps);
    r.wholeMsPerFrame = total * 1000 / static_cast<double>(frames);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc == 4 && std::string(argv[1]) == "--bare")
        return RunBare(argv[2], std::atol(argv[3]));
    const long frames = argc > 1 ? std::atol(argv[1]) : 450;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 5;
    if (frames < 6 * kFps || turns < 1) {
        std::fprintf(stderr, "usage: bench_mjpeg [FRAMES (>= 180) [TURNS (>= 1)]]\n");
        return 2;
    }
    RegisterFrameTapModule(PROXY_MODULE);  // inherited through ORVEX_REGISTRY
    std::string pattern = (fs::temp_directory_path() / "orvex-mjpeg-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    for (const char* folder : {"images", "sounds"})
        fs::create_directory_symlink(fs::path(ORVEX_ASSET_DIR) / folder, dir / folder);
    const fs::path pictures = dir / "walk.mjpg";
    if (!MakePictures(pictures)) {
        std::fprintf(stderr, "bench_mjpeg: cannot make %s\n", pictures.c_str());
        return 1;
    }
    std::ofstream(dir / "devices") << "name=Webcam; kind=mjpeg; file=" << pictures.string()
                                   << "; formats=MJPG " << kWidth << "x" << kHeight << "\n";
    setenv("ORVEX_VIRTUAL_DEVICES", (dir / "devices").c_str(), 1);
    setenv("ORVEX_REAL_DEVICES", "0", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    fs::current_path(dir);
    std::printf("%ld frames a turn of %s (%ld bytes, %d pictures), %d turns; logs in %s\n", frames,
                pictures.c_str(), static_cast<long>(fs::file_size(pictures)), kPictures, turns,
                dir.c_str());

    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::vector<std::string> game = {ORVEX_GAME, "--headless", "--size",
                                           size,       "--frames",   std::to_string(frames)};
    const std::vector<std::string> bare = {fs::canonical("/proc/self/exe").string(), "--bare",
                                           pictures.string(), std::to_string(frames)};
    std::vector<double> gameWindow, bareWindow, gameWhole, bareWhole;
    int failures = 0;
    for (int turn = 1; turn <= turns; ++turn) {
        // Which goes first alternates, so that neither always meets the
        // other's leftovers.
        for (int side = 0; side < 2; ++side) {
            const bool isGame = (side == 0) == (turn % 2 == 1);
            const Result r =
                RunChild(isGame ? game : bare, dir / (isGame ? "game.log" : "bare.log"), frames);
            std::printf("turn %d %-4s: %6.3f ms CPU a frame (steady), %6.3f ms (whole run)%s\n",
                        turn, isGame ? "game" : "bare", r.windowMsPerFrame, r.wholeMsPerFrame,
                        r.ok ? "" : "  FAILED");
            std::fflush(stdout);
            failures += !r.ok;
            (isGame ? gameWindow : bareWindow).push_back(r.windowMsPerFrame);
            (isGame ? gameWhole : bareWhole).push_back(r.wholeMsPerFrame);
        }
    }
    const double g = Median(gameWindow, 0), b = Median(bareWindow, 0);
    std::printf(
        "medians, steady: game %.3f ms, bare %.3f ms a frame: the game costs %.3f ms more "
        "(%.3fx)\nmedians, whole run: game %.3f ms, bare %.3f ms a frame\n",
        g, b, g - b, b > 0 ? g / b : 0.0, Median(gameWhole, 0), Median(bareWhole, 0));
    return failures == 0 ? 0 : 1;
}
