// orvex-view: a camera viewer on the capture library, to set a camera up
// (light, exposure, framing) before playing, and the example of a host with
// filters of its own.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "orvex.h"
#include "view_options.h"
#include "viewer_window.h"

int main(int argc, char** argv)
{
    const ViewOptions options = ParseViewOptions(argc, argv);
    switch (options.action) {
        case ViewOptions::kHelp:
            PrintViewUsage(stdout);
            return 0;
        case ViewOptions::kVersion:
            std::printf("orvex-view %s\n", ORVEX_VIEW_VERSION);
            return 0;
        case ViewOptions::kBad:
            std::fprintf(stderr, "orvex-view: %s\n", options.error.c_str());
            PrintViewUsage(stderr);
            return 2;
        case ViewOptions::kRun:
            break;
    }
    // The devices are read when the capture library is loaded: the demo
    // camera takes a new start of the program.
    if (options.demo)
        orvexRestartWithDemoCamera("orvex-view", argv, environ);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "orvex-view: cannot open a display\n");
        return 1;
    }
    const int devices = orvexGetSourceCount();
    if (devices > 0 && options.device >= devices) {
        std::fprintf(stderr, "orvex-view: there is no device %d (devices 0 to %d)\n",
                     options.device, devices - 1);
        return 2;
    }
    ViewerWindow viewer(options.device, options.width, options.height,
                        [argv] { orvexRestartWithDemoCamera("orvex-view", argv, environ); });
    gtk_main();
    return 0;
}
