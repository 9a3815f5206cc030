// orvex: the game program. It reads its options, then runs the game in its
// window (or, without a display, with none) until the user quits.
#include <glib.h>
#include <opencv2/core/utility.hpp>

#include <cstdio>

#include "common/startup_times.h"
#include "deinterlace_filter.h"
#include "orvex.h"
#include "play/game_filter.h"
#include "shell/command_line.h"
#include "shell/library_calls.h"
#include "shell/shell_app.h"

namespace {

// The game filter lives as long as the program; it is the filter the
// program pushes on the capture library's stack.
CGameFilter g_game;

// The program also keeps a deinterlace filter (line copy) and a snapshot
// filter (to "capture.bmp") from start to exit. Neither is pushed, so neither
// sees a frame.
CDeinterlaceFilter g_deinterlace;
CSaveBitmapFilter g_snapshot;

// The capture library reads its device list when it is loaded, before main
// and before any constructor of ours runs. For --demo to change that list the
// environment must be right earlier still: functions in the executable's
// .preinit_array run before every shared library's initialisers, with the
// program's arguments and environment. A setenv there does not last (the C
// library's own start-up sets the environment back to the one the program
// was started with), so the program starts itself again at once under the
// demo environment; no library has done anything yet.
void ChooseDevicesBeforeLibrariesLoad(int argc, char** argv, char** envp)
{
    NoteStartupStep(StartupStep::kPreinit);
    if (CommandLineAsksForDemo(argc, argv))
        orvexRestartWithDemoCamera("orvex", argv, envp);
}

__attribute__((section(".preinit_array"),
               used)) void (*const g_preinit)(int, char**,
                                              char**) = ChooseDevicesBeforeLibrariesLoad;

}  // namespace

int main(int argc, char** argv)
{
    NoteStartupStep(StartupStep::kMain);
    // The window's class (kragmoor, Kragmoor), which the desktop entry's
    // StartupWMClass names: the program is started as orvex.
    g_set_prgname("kragmoor");
    const CommandLine options = ParseCommandLine(argc, argv);
    switch (options.action) {
        case CommandLine::kHelp:
            PrintUsage(stdout);
            return 0;
        case CommandLine::kVersion:
            PrintVersion(stdout);
            return 0;
        case CommandLine::kBad:
            std::fprintf(stderr, "orvex: %s\n", options.error.c_str());
            PrintUsage(stderr);
            return 2;
        case CommandLine::kRun:
            break;
    }
    // The game filter's work is made for one thread (and timed on one): a
    // pool of OpenCV workers would only spin beside the streaming thread,
    // taking another core's time for nothing.
    cv::setNumThreads(1);
    Capture() = LibraryCaptureCalls(argv);
    return RunShell(options, g_game);
}
