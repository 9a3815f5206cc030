// orvex-view's command line: which device, which frame size, the demo
// camera.
#pragma once

#include <cstdio>
#include <string>

struct ViewOptions {
    enum Action { kRun, kHelp, kVersion, kBad };
    Action action = kRun;
    int device = 0;
    int width = 352, height = 288;  // asked for; the device may give another
    bool demo = false;
    std::string error;  // for kBad
};

ViewOptions ParseViewOptions(int argc, char** argv);
void PrintViewUsage(std::FILE* out);

// With --demo: the program runs itself again at once with the demo camera as
// its only device (the capture library reads its devices when it is loaded,
// so the environment must say so before the program starts). Returns only
// when that was done already or cannot be done.
void RestartWithDemoCamera(char** argv);
