#include "shell/shell_app.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/background_saver.h"
#include "common/startup_times.h"
#include "play/game_filter.h"
#include "shell/capture_calls.h"
#include "shell/commands.h"
#include "shell/frame_counter.h"
#include "shell/frame_stats.h"
#include "shell/local_instance.h"
#include "shell/main_window.h"
#include "shell/run_progress.h"
#include "win/win.h"

namespace {

// A headless run has no window, yet the capture library takes a non-null
// handle as "initialised". It gets this address, which it never
// dereferences while headless.
char g_headlessWindow;

// With no frame for this long, a headless run that counts frames gives up
// rather than wait forever.
constexpr unsigned kStallSeconds = 10;

// The start-up steps after the window exists, in their order; no result is
// checked: the library reports its own failures.
void BringUpCapture(HWND window, ContextMenu* menu, CGameFilter& game, CFrameCounter* counter,
                    CFrameStats* stats, const CommandLine& options)
{
    // Here, not earlier: a second copy of the program, which only hands over
    // to the running one, must not reset the running demo's list.
    if (options.demo)
        game.PlayAsDemo();
    game.PreparePictures();
    if (!options.record.empty())
        Capture().recordVideo(options.record.c_str());
    if ((stats != nullptr || StartupTimesKept()) && Capture().keepPathStats)
        Capture().keepPathStats(1);
    Capture().setResolution(options.width, options.height);
    Capture().initialize(window);
    if (menu != nullptr)
        menu->BuildDevicesMenu();
    Capture().setSource(0);
    NoteStartupStep(StartupStep::kCaptureUp);
    if (stats != nullptr)
        Capture().pushFilter(stats->Begin());
    Capture().pushFilter(&game);
    game.SetEnable(1);
    if (counter != nullptr)
        Capture().pushFilter(counter);  // after the game: it counts finished frames
    if (stats != nullptr)
        Capture().pushFilter(stats->End());
    Capture().startCapture();
    NoteStartupStep(StartupStep::kCaptureStarted);
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the run the way quitting
// does, so that a recording is finished. The handler only arms a deadline
// and wakes the main loop through a pipe; whatever state the program is in
// (starting, stopping, a filter that does not return), it is gone
// kExitDeadlineSeconds after the first signal, and the recording plays up
// to its last written frame even when its end is cut.
namespace exit_signals {

constexpr unsigned kExitDeadlineSeconds = 3;
int g_wake[2] = {-1, -1};
std::function<void()> g_quit;  // main thread only

void OnSignal(int)
{
    const int saved = errno;
    // Signals come to whichever thread does not block them (the sound
    // device's thread as well as the main thread), so two handlers can run
    // at once: the deadline is armed by the first of them only. A lock-free
    // atomic is safe in a handler.
    static std::atomic<bool> armed{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    if (!armed.exchange(true))
        alarm(kExitDeadlineSeconds);
    const char byte = 1;
    ssize_t ignored = ::write(g_wake[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

void OnDeadline(int)
{
    static const char text[] = "orvex: not ended in time after a signal; leaving now\n";
    ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

gboolean OnWake(gint fd, GIOCondition, gpointer)
{
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (g_quit)
        g_quit();
    return G_SOURCE_CONTINUE;
}

// From the start of the run: a signal that arrives before the main loop
// runs is acted on as soon as it does.
void Install()
{
    if (g_wake[0] >= 0 || ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_unix_fd_add(g_wake[0], G_IO_IN, OnWake, nullptr);
    struct sigaction action {};
    action.sa_handler = OnDeadline;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace exit_signals

// What a signal does while `quit` is in scope.
class SignalQuit {
public:
    explicit SignalQuit(std::function<void()> quit) { exit_signals::g_quit = std::move(quit); }
    ~SignalQuit() { exit_signals::g_quit = nullptr; }
};

// The frames the recording's file holds, once capture has stopped.
void ReportRecording(const CommandLine& options)
{
    if (options.record.empty())
        return;
    const long frames = Capture().recordedFrames();
    if (frames > 0)
        std::printf("Recorded %ld frames to %s\n", frames, options.record.c_str());
    else
        std::fprintf(stderr, "orvex: nothing was recorded to %s\n", options.record.c_str());
    std::fflush(stdout);
}

// The --stats report, once capture has stopped.
void ReportStats(const CFrameStats* stats)
{
    if (stats == nullptr)
        return;
    stats->Print(stdout, Capture().pathStats ? Capture().pathStats() : OrvexPathStats{},
                 Capture().heldModeNames ? Capture().heldModeNames() : "",
                 Capture().mainsChosen ? Capture().mainsChosen() : "");
    std::fflush(stdout);
}

// The start-up times, when they are kept, once capture has stopped.
void ReportStartupTimes()
{
    if (StartupTimesKept())
        PrintStartupTimes(stderr, Capture().pathStats ? Capture().pathStats().firstShownAt : -1);
}

// A recording target that cannot be written is refused before anything
// starts: a regular file that can be created or written.
bool CanRecordTo(const std::string& path, std::string* why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        *why = "not a regular file";
    return regular;
}

// Capture was torn down, but the game has not returned from its frame: the
// library gave up waiting for it and said so. Nothing that the frame may
// still use can be freed, so the program leaves at once, after what it has
// to say and the saves it asked for.
void LeaveIfFrameHeld(const CGameFilter& game)
{
    if (!game.InFrame())
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    background_saver::Flush();
    _exit(1);
}

// ---- without a window ---------------------------------------------------------

int RunHeadless(const CommandLine& options, CGameFilter& game)
{
    SetHeadless(true);
    std::string why;
    if (!options.record.empty() && !CanRecordTo(options.record, &why)) {
        std::fprintf(stderr, "orvex: cannot record to %s: %s\n", options.record.c_str(),
                     why.c_str());
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto quit = [loop] { g_main_loop_quit(loop); };
    std::unique_ptr<CFrameCounter> counter;
    if (options.frames > 0)
        counter = std::make_unique<CFrameCounter>(options.frames, quit);
    std::unique_ptr<CFrameStats> stats;
    if (options.stats)
        stats = std::make_unique<CFrameStats>(game);

    SignalQuit signals(quit);
    BringUpCapture(reinterpret_cast<HWND>(&g_headlessWindow), nullptr, game, counter.get(),
                   stats.get(), options);
    int code = 0;
    if (Capture().isRunning() != 1) {
        std::fprintf(stderr, "orvex: capture did not start\n");
        code = 1;
    } else {
        struct Watch {
            CFrameCounter* counter;
            long seen;
            GMainLoop* loop;
            bool stalled;
        } watch{counter.get(), 0, loop, false};
        guint watchdog = 0;
        if (counter)
            watchdog = g_timeout_add_seconds(
                kStallSeconds,
                [](gpointer data) -> gboolean {
                    auto* w = static_cast<Watch*>(data);
                    if (w->counter->Frames() != w->seen) {
                        w->seen = w->counter->Frames();
                        return G_SOURCE_CONTINUE;
                    }
                    w->stalled = true;
                    g_main_loop_quit(w->loop);
                    return G_SOURCE_REMOVE;
                },
                &watch);
        // Capture that stops on its own (the device failed, went silent or
        // came to its end, or the recording failed) ends the run; the
        // library has said why.
        struct Running {
            GMainLoop* loop;
            bool stopped;
        } running{loop, false};
        const guint poll = g_timeout_add(
            200,
            [](gpointer data) -> gboolean {
                auto* r = static_cast<Running*>(data);
                if (Capture().isRunning() == 1)
                    return G_SOURCE_CONTINUE;
                r->stopped = true;
                g_main_loop_quit(r->loop);
                return G_SOURCE_REMOVE;
            },
            &running);
        {
            RunProgress progress(counter.get(), options.frames, options.record);
            g_main_loop_run(loop);
        }
        if (!running.stopped)
            g_source_remove(poll);
        if (running.stopped) {
            code = 1;
        } else if (watch.stalled) {
            std::fprintf(stderr, "orvex: no frame for %u seconds, stopping\n", kStallSeconds);
            code = 1;
        }
        if (watchdog != 0 && !watch.stalled)
            g_source_remove(watchdog);
    }
    Capture().finalize();
    ReportRecording(options);
    LeaveIfFrameHeld(game);
    ReportStats(stats.get());
    ReportStartupTimes();
    counter.reset();  // capture has stopped: no frame can reach it any more
    g_main_loop_unref(loop);
    return code;
}

// ---- with a window --------------------------------------------------------------

struct WindowedRun {
    const CommandLine& options;
    CGameFilter& game;
    const ShellEvents& events;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<CFrameCounter> counter;
    std::unique_ptr<CFrameStats> stats;
    bool captureUp = false;
    bool quitting = false;

    // Quitting from anywhere, a signal's way out: a modal dialog open over
    // the window (setup, About, an error box) runs a loop of its own, so it
    // is answered as closed and later errors go to standard error instead
    // of new boxes; the window goes once that loop has been left.
    void Quit()
    {
        quitting = true;
        SetErrorBoxHook([](const char* caption, const char* text) {
            const std::size_t n = std::strlen(text);
            std::fprintf(stderr, "%s: %s%s", caption, text, n && text[n - 1] == '\n' ? "" : "\n");
            return IDOK;
        });
        CloseModalDialogs();
        g_idle_add(
            [](gpointer self) -> gboolean {
                auto* run = static_cast<WindowedRun*>(self);
                if (run->window)
                    run->window->Command(kCmdExit);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    static void CloseModalDialogs()
    {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l != nullptr; l = l->next)
            if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
                gtk_window_get_modal(GTK_WINDOW(l->data)))
                gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_DELETE_EVENT);
        g_list_free(toplevels);
    }

    void Activate(GtkApplication* app)
    {
        // A later activation is a second copy of the program asking for us.
        if (window) {
            window->Present();
            if (events.presented)
                events.presented(*window);
            return;
        }
        window = std::make_unique<MainWindow>(game, app);
        NoteStartupStep(StartupStep::kWindow);
        if (options.frames > 0)
            counter = std::make_unique<CFrameCounter>(options.frames, [this] { Quit(); });
        if (options.stats)
            stats = std::make_unique<CFrameStats>(game);
        BringUpCapture(window->Handle(), &window->Menu(), game, counter.get(), stats.get(),
                       options);
        captureUp = true;
        if (events.started && !quitting)
            events.started(*window);
    }
};

// The application, unique per user where a session bus lets it be. Without
// one (or when the bus refuses the name) the copy is not unique on the bus,
// and the local socket alone keeps it single.
GtkApplication* NewApplication()
{
    GtkApplication* app = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (g_application_register(G_APPLICATION(app), nullptr, &error))
        return app;
    std::fprintf(stderr, "orvex: %s; a running copy is looked for on this display only\n",
                 error->message);
    g_error_free(error);
    g_object_unref(app);
    app = gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
    g_application_register(G_APPLICATION(app), nullptr, nullptr);
    return app;
}

int RunWindowed(const CommandLine& options, CGameFilter& game, const ShellEvents& events)
{
    WindowedRun run{options, game, events, nullptr, nullptr, nullptr};
    GtkApplication* app = NewApplication();
    g_signal_connect(app, "activate", G_CALLBACK(+[](GtkApplication* a, gpointer self) {
                         static_cast<WindowedRun*>(self)->Activate(a);
                     }),
                     &run);
    // Beside the bus, for copies started without one (or with another): the
    // copy on this display is asked to present itself, as the bus would.
    std::unique_ptr<LocalInstance> local;
    if (!g_application_get_is_remote(G_APPLICATION(app))) {
        local =
            std::make_unique<LocalInstance>(gdk_display_get_name(gdk_display_get_default()),
                                            [app] { g_application_activate(G_APPLICATION(app)); });
        if (local->Result() == LocalInstance::Claim::kHandedOver) {
            g_object_unref(app);
            return 0;
        }
    }
    // The options were read already; the application sees none of them. A
    // second copy only passes the activation on and returns 0 here.
    static char name[] = "orvex";
    char* argv[] = {name, nullptr};
    int code = 0;
    {
        SignalQuit signals([&run] { run.Quit(); });
        code = g_application_run(G_APPLICATION(app), 1, argv);
    }
    if (run.captureUp) {
        Capture().finalize();
        ReportRecording(options);
        LeaveIfFrameHeld(game);
        ReportStats(run.stats.get());
        ReportStartupTimes();
    }
    local.reset();
    run.counter.reset();
    run.stats.reset();
    run.window.reset();
    g_object_unref(app);
    return code;
}

}  // namespace

bool OpenDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
        return false;
    return gtk_init_check(nullptr, nullptr);
}

int RunShell(const CommandLine& options, CGameFilter& game, const ShellEvents& events)
{
    // Past a file-size limit a write fails (and the recording ends with a
    // message) instead of the signal killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    exit_signals::Install();
    // --headless must keep every display closed, so it is decided first.
    if (options.headless || !OpenDisplay())
        return RunHeadless(options, game);
    NoteStartupStep(StartupStep::kDisplay);
    return RunWindowed(options, game, events);
}
