// How long the game takes to show its first frame, against a minimal host on
// the capture library: the same demo camera, at the same size, opened with
// an empty filter stack. Each side is a process of its own, started in
// alternating turns in one run, without a display and with one (the run's
// DISPLAY, an Xvfb server for instance); a process's time is from just
// before it is started to the moment its renderer showed the first frame
// (the renderer's own reading of the monotonic clock). The game runs with
// ORVEX_STARTUP_TIMES set, and its steps (see game/common/startup_times.h)
// are printed as medians from its start, beside the host's.
//
//   bench_startup [TURNS]        (7 turns by default)
//   bench_startup --host [--window]   (the host, run by the above)
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_registry.h"
#include "child_process.h"
#include "orvex.h"

namespace {

namespace fs = std::filesystem;

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// ---- the host (child) -----------------------------------------------------------

char g_noWindow;

int RunHost(bool window)
{
    const double mainAt = NowMs();
    GtkWidget* top = nullptr;
    if (window) {
        if (!gtk_init_check(nullptr, nullptr)) {
            std::fprintf(stderr, "bench_startup: no display\n");
            return 1;
        }
        top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), 352, 288);
        gtk_widget_show(top);
    }
    orvexKeepPathStats(1);
    orvexSetResolution(352, 288);
    if (FAILED(orvexInitialize(top ? reinterpret_cast<HWND>(top)
                                   : reinterpret_cast<HWND>(&g_noWindow))) ||
        FAILED(orvexSetSource(0)))
        return 1;
    const double upAt = NowMs();
    if (FAILED(orvexStartCapture()))
        return 1;
    const double startedAt = NowMs();
    const double giveUp = NowMs() + 20000;
    while (orvexGetPathStats().firstShownAt < 0 && NowMs() < giveUp) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(1000);
    }
    const long long shown = orvexGetPathStats().firstShownAt;
    orvexFinalize();
    if (top)
        gtk_widget_destroy(top);
    if (shown < 0)
        return 1;
    std::fprintf(stderr,
                 "orvex: start-up: main %.3f capture-up %.3f capture-started %.3f "
                 "first-frame %.3f\n",
                 mainAt, upAt, startedAt, static_cast<double>(shown) / 1e6);
    return 0;
}

// ---- the run --------------------------------------------------------------------

// The steps of a "orvex: start-up:" line in the child's output, as ms from
// `start`; empty when there is none.
std::map<std::string, double> ReadSteps(const fs::path& log, double start)
{
    std::ifstream in(log);
    std::string line;
    std::map<std::string, double> steps;
    while (std::getline(in, line)) {
        const std::string mark = "orvex: start-up:";
        if (line.compare(0, mark.size(), mark) != 0)
            continue;
        std::istringstream words(line.substr(mark.size()));
        std::string name;
        double at = 0;
        while (words >> name >> at) steps[name] = at - start;
    }
    return steps;
}

std::map<std::string, double> RunChild(const std::vector<std::string>& args,
                                       const std::vector<std::string>& env, const fs::path& log)
{
    fs::remove(log);
    const double start = NowMs();
    const pid_t pid = StartLogged(args, env, log);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ReadSteps(log, start);
}

const char* const kGameSteps[] = {"preinit",         "main",       "display",  "window",
                                  "capture-up",      "sound",      "pictures", "filter-started",
                                  "capture-started", "first-frame"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--host") == 0)
        return RunHost(argc >= 3 && std::strcmp(argv[2], "--window") == 0);
    const int turns = argc > 1 ? std::atoi(argv[1]) : 7;
    if (turns < 1) {
        std::fprintf(stderr, "usage: bench_startup [TURNS (>= 1)]\n");
        return 2;
    }
    RegisterFrameTapModule(PROXY_MODULE);  // inherited through ORVEX_REGISTRY
    std::string pattern = (fs::temp_directory_path() / "orvex-startup-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    for (const char* folder : {"images", "sounds", "demo"})
        fs::create_directory_symlink(fs::path(ORVEX_ASSET_DIR) / folder, dir / folder);
    fs::current_path(dir);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* display = std::getenv("DISPLAY");
    const bool windowed = display != nullptr && *display != '\0';
    std::printf("%d turns; logs in %s%s\n", turns, dir.c_str(),
                windowed ? "" : "; no DISPLAY: headless only");

    const std::string self = fs::canonical("/proc/self/exe").string();
    // The host sees what --demo gives the game: the demo camera alone.
    const std::vector<std::string> demoEnv = {"ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"};
    struct Side {
        std::string name;
        std::vector<std::string> args, env;
        std::map<std::string, std::vector<double>> steps;
        int failures = 0;
    };
    std::vector<Side> sides;
    for (bool window : {false, true}) {
        if (window && !windowed)
            continue;
        const std::string how = window ? "windowed" : "headless";
        std::vector<std::string> env = {"ORVEX_STARTUP_TIMES=1"};
        if (!window)
            env.push_back("DISPLAY");  // unset
        std::vector<std::string> game = {ORVEX_GAME, "--demo", "--frames", "15"};
        if (!window)
            game.push_back("--headless");
        sides.push_back({"game " + how, game, env, {}, 0});
        std::vector<std::string> host = {self, "--host"};
        if (window)
            host.push_back("--window");
        std::vector<std::string> hostEnv = env;
        hostEnv.insert(hostEnv.end(), demoEnv.begin(), demoEnv.end());
        sides.push_back({"host " + how, host, hostEnv, {}, 0});
    }
    for (int turn = 1; turn <= turns; ++turn) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // Game and host take turns at going first.
            const std::size_t i = turn % 2 ? k : k ^ 1;
            Side& side = sides[i];
            const auto steps = RunChild(side.args, side.env, dir / "child.log");
            const auto shown = steps.find("first-frame");
            if (shown == steps.end()) {
                ++side.failures;
                std::printf("turn %d %-13s: FAILED (see %s)\n", turn, side.name.c_str(),
                            (dir / "child.log").c_str());
                fs::copy_file(dir / "child.log", dir / ("failed-" + std::to_string(turn) + ".log"),
                              fs::copy_options::overwrite_existing);
                continue;
            }
            for (const auto& [name, at] : steps) side.steps[name].push_back(at);
            std::printf("turn %d %-13s: first frame %7.1f ms\n", turn, side.name.c_str(),
                        shown->second);
            std::fflush(stdout);
        }
    }
    std::printf("\nmedians, ms from the start of the process:\n");
    int failures = 0;
    for (std::size_t i = 0; i < sides.size(); i += 2) {
        Side& game = sides[i];
        Side& host = sides[i + 1];
        failures += game.failures + host.failures;
        std::printf("%s:", game.name.c_str());
        for (const char* step : kGameSteps)
            if (!game.steps[step].empty())
                std::printf(" %s %.1f", step, Median(game.steps[step], -1));
        std::printf("\n%s:", host.name.c_str());
        for (const char* step : {"main", "capture-up", "capture-started", "first-frame"})
            if (!host.steps[step].empty())
                std::printf(" %s %.1f", step, Median(host.steps[step], -1));
        const double g = Median(game.steps["first-frame"], -1);
        const double h = Median(host.steps["first-frame"], -1);
        std::printf("\n%s: the game shows its first frame %.1f ms after the host\n\n",
                    game.name.substr(5).c_str(), g - h);
    }
    return failures == 0 ? 0 : 1;
}
