// The program's run with a window over stand-in capture calls, ended by
// SIGTERM while a modal dialog is open over it (argument: "setup", "about",
// "error", or "window" for none). Prints "exit CODE after MS ms", the time
// from the signal to the end of the run; the program's own deadline ends it
// with status 1 if the dialog kept it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_capture.h"
#include "play/game_filter.h"
#include "shell/commands.h"
#include "shell/main_window.h"
#include "shell/shell_app.h"
#include "win/win.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_signalled;
const char* g_dialog = "window";
MainWindow* g_window = nullptr;

gboolean OpenDialog(gpointer)
{
    if (std::strcmp(g_dialog, "setup") == 0)
        g_window->Command(kCmdSetup);
    else if (std::strcmp(g_dialog, "about") == 0)
        g_window->Command(kCmdAbout);
    else if (std::strcmp(g_dialog, "error") == 0)
        ShowErrorBox("Orvex - ERROR", "A box that waits for its OK.");
    return G_SOURCE_REMOVE;
}

gboolean Signal(gpointer)
{
    g_signalled = Clock::now();
    std::raise(SIGTERM);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_dialog = argv[1];
    setenv("ORVEX_REAL_DEVICES", "0", 1);
    Capture() = FakeCapture::Calls();
    CGameFilter game;
    ShellEvents events;
    events.started = [](MainWindow& w) {
        g_window = &w;
        g_timeout_add(200, OpenDialog, nullptr);
        g_timeout_add(1000, Signal, nullptr);
    };
    const int code = RunShell(CommandLine{}, game, events);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_signalled).count();
    std::printf("exit %d after %lld ms, %d finalized\n", code, static_cast<long long>(ms),
                FakeCapture::finalized);
    return code;
}
