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
