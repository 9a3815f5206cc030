// What a webcam's Motion-JPEG costs the game: JPEG pictures, made once from
// the demo camera and delivered unchanged at 30 frames a second by a virtual
// device of kind mjpeg. Two comparisons:
//   game against bare, at 640 x 480:
//     game: orvex --headless --size 640x480, the game filter on the stack,
//           the device decoded by the capture graph as a camera's
//           Motion-JPEG is, and
//     bare: a plain pipeline, the same source ! jpegdec ! videoconvert !
//           fakesink (synchronised, as the headless renderer's is);
//   --fit: a camera that offers only 1280 x 720 against one of 640 x 480,
//     the game asking for its usual 352 x 288 of both: the first is brought
//     to that size by the graph (decoded at 1/2, cut and scaled), the second
//     plays at 640 x 480, one of the sizes tried.
// Each side runs in a process of its own, in alternating turns, in one run.
// A turn's figure is the process's CPU time (every thread's, from the
// scheduler's statistics in /proc) over a window of its steady state,
// divided by the frames of that window (30 a second); the whole run's CPU
// time per frame (start-up and exit included, from wait4) is printed beside
// it, and for games their median delay from capture to the renderer (from
// --stats). Then the medians, and the first side's over the second's.
//
//   bench_mjpeg [--fit] [FRAMES [TURNS]]  (450 frames a turn, 5 turns)
//   bench_mjpeg --bare FILE FRAMES        (the bare pipeline, run by the above)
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
constexpr int kWideWidth = 1280, kWideHeight = 720;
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

// The JPEG pictures the sides read: the demo camera's walk at that size,
// encoded once, laid one after another.
bool MakePictures(const fs::path& file, int width, int height)
{
    GstElement* camera = MakeDemoCameraElement(kScript, width, height, false);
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

Result RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const fs::path& log, long frames)
{
    Result r;
    const auto start = Clock::now();
    const pid_t pid = StartLogged(args, env, log);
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

// The last median delay a game's --stats wrote into its log; < 0 for none.
double LastDelayMedian(const fs::path& log)
{
    std::ifstream in(log);
    std::string line;
    double median = -1;
    const std::string lead = "Delay from capture to the renderer in ms: median ";
    while (std::getline(in, line))
        if (line.rfind(lead, 0) == 0)
            median = std::atof(line.c_str() + lead.size());
    return median;
}

// One side of a comparison: its program, its environment, and whether it
// is a game (whose delay is read).
struct Side {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool game;
    std::vector<double> window, whole, delay;
};

// Runs both sides in alternating turns; false when a run failed.
bool Compare(Side sides[2], const fs::path& dir, long frames, int turns)
{
    int failures = 0;
    for (int turn = 1; turn <= turns; ++turn) {
        // Which goes first alternates, so that neither always meets the
        // other's leftovers.
        for (int i = 0; i < 2; ++i) {
            Side& side = sides[(i == 0) == (turn % 2 == 1) ? 0 : 1];
            const fs::path log = dir / (std::string(side.name) + ".log");
            const Result r = RunChild(side.args, side.env, log, frames);
            const double delay = side.game ? LastDelayMedian(log) : -1;
            std::printf("turn %d %-5s: %6.3f ms CPU a frame (steady), %6.3f ms (whole run)", turn,
                        side.name, r.windowMsPerFrame, r.wholeMsPerFrame);
            if (delay >= 0)
                std::printf(", delay median %.3f ms", delay);
            std::printf("%s\n", r.ok ? "" : "  FAILED");
            std::fflush(stdout);
            failures += !r.ok;
            side.window.push_back(r.windowMsPerFrame);
            side.whole.push_back(r.wholeMsPerFrame);
            if (delay >= 0)
                side.delay.push_back(delay);
        }
    }
    const double a = Median(sides[0].window, 0), b = Median(sides[1].window, 0);
    std::printf(
        "medians, steady: %s %.3f ms, %s %.3f ms a frame: %s costs %.3f ms more (%.3fx)\n"
        "medians, whole run: %s %.3f ms, %s %.3f ms a frame\n",
        sides[0].name, a, sides[1].name, b, sides[0].name, a - b, b > 0 ? a / b : 0.0,
        sides[0].name, Median(sides[0].whole, 0), sides[1].name, Median(sides[1].whole, 0));
    if (sides[0].game && sides[1].game) {
        const double da = Median(sides[0].delay, -1), db = Median(sides[1].delay, -1);
        std::printf("medians, delay from capture to the renderer: %s %.3f ms, %s %.3f ms (%.3fx)\n",
                    sides[0].name, da, sides[1].name, db, db > 0 ? da / db : 0.0);
    }
    return failures == 0;
}

// A devices file of one Motion-JPEG camera offering only the pictures' size.
fs::path DevicesFile(const fs::path& dir, const char* name, const fs::path& pictures, int width,
                     int height)
{
    const fs::path file = dir / name;
    std::ofstream(file) << "name=Webcam; kind=mjpeg; file=" << pictures.string()
                        << "; formats=MJPG " << width << "x" << height << "\n";
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc == 4 && std::string(argv[1]) == "--bare")
        return RunBare(argv[2], std::atol(argv[3]));
    const bool fit = argc > 1 && std::string(argv[1]) == "--fit";
    const int first = fit ? 2 : 1;
    const long frames = argc > first ? std::atol(argv[first]) : 450;
    const int turns = argc > first + 1 ? std::atoi(argv[first + 1]) : 5;
    if (frames < 6 * kFps || turns < 1) {
        std::fprintf(stderr, "usage: bench_mjpeg [--fit] [FRAMES (>= 180) [TURNS (>= 1)]]\n");
        return 2;
    }
    RegisterFrameTapModule(PROXY_MODULE);  // inherited through ORVEX_REGISTRY
    std::string pattern = (fs::temp_directory_path() / "orvex-mjpeg-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    for (const char* folder : {"images", "sounds"})
        fs::create_directory_symlink(fs::path(ORVEX_ASSET_DIR) / folder, dir / folder);
    const fs::path pictures = dir / "walk.mjpg";
    const fs::path wide = dir / "walk-wide.mjpg";
    if (!MakePictures(pictures, kWidth, kHeight) ||
        (fit && !MakePictures(wide, kWideWidth, kWideHeight))) {
        std::fprintf(stderr, "bench_mjpeg: cannot make the pictures in %s\n", dir.c_str());
        return 1;
    }
    const fs::path devices = DevicesFile(dir, "devices", pictures, kWidth, kHeight);
    setenv("ORVEX_REAL_DEVICES", "0", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    fs::current_path(dir);
    std::printf("%ld frames a turn of %s (%ld bytes, %d pictures), %d turns; logs in %s\n", frames,
                pictures.c_str(), static_cast<long>(fs::file_size(pictures)), kPictures, turns,
                dir.c_str());

    const std::string count = std::to_string(frames);
    const std::string devicesVar = "ORVEX_VIRTUAL_DEVICES=" + devices.string();
    Side sides[2];
    if (fit) {
        const fs::path wideDevices =
            DevicesFile(dir, "devices-wide", wide, kWideWidth, kWideHeight);
        const std::vector<std::string> game = {ORVEX_GAME, "--headless", "--stats", "--frames",
                                               count};
        sides[0] = {"1280", game, {"ORVEX_VIRTUAL_DEVICES=" + wideDevices.string()}, true, {},
                    {},     {}};
        sides[1] = {"640", game, {devicesVar}, true, {}, {}, {}};
    } else {
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        sides[0] = {"game",
                    {ORVEX_GAME, "--headless", "--stats", "--size", size, "--frames", count},
                    {devicesVar},
                    true,
                    {},
                    {},
                    {}};
        sides[1] = {
            "bare", {fs::canonical("/proc/self/exe").string(), "--bare", pictures.string(), count},
            {},     false,
            {},     {},
            {}};
    }
    return Compare(sides, dir, frames, turns) ? 0 : 1;
}
