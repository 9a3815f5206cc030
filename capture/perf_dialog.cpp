// The performance dialog: frame rate, processing time and cycles of the
// filter stack, averaged over the last 100 frames; the camera's modes the
// library holds now and the power-line frequency it chose; and below them
// the host's own rows (orvexSetPerformanceNote). The dispatch records the
// counters on the streaming thread and posts WM_PERF_FRAME; each message
// becomes one sample here, on the UI thread.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "camera_hold.h"
#include "capture_internal.h"
#include "capture_record.h"

namespace {

constexpr int kRing = 100;

// Value fields by their control ids.
enum PerfField : int {
    kProcessingTime = 1001,
    kFps = 1002,
    kCyclesPerFrame = 1003,
    kFilters = 1004,
    kFrames = 1005,
    kCyclesPerElement = 1006,
    kResolution = 1007,
    kFrameDuration = 1008,
    kProcessingShare = 1009,
    kCameraHeld = 1010,
    kPowerLine = 1011,
};

struct PerfRow {
    const char* label;
    PerfField field;
};
constexpr PerfRow kRows[] = {
    {"FPS:", kFps},
    {"Frame Duration:", kFrameDuration},
    {"Processing Time:", kProcessingTime},
    {"Processing %:", kProcessingShare},
    {"Image Resolution:", kResolution},
    {"Cycles Per Frame:", kCyclesPerFrame},
    {"Cycles Per Element:", kCyclesPerElement},
    {"No. of Filters:", kFilters},
    {"No. of Frames:", kFrames},
    {"Camera Held:", kCameraHeld},
    {"Power Line:", kPowerLine},
};

// The host's rows, any thread.
constexpr std::size_t kMostNotes = 4;
constexpr std::size_t kMostNoteLabel = 40;
constexpr std::size_t kMostNoteText = 200;
constexpr int kFirstNoteField = 1100;
struct Note {
    std::string label, text;
};
std::mutex g_notesLock;
std::vector<Note> g_notes;

struct PerfDialogState {
    GtkWidget* window = nullptr;
    GMainLoop* loop = nullptr;
    GtkWidget* grid = nullptr;
    GtkWidget* values[std::size(kRows)] = {};
    GtkWidget* noteLabels[kMostNotes] = {};
    GtkWidget* noteValues[kMostNotes] = {};
    std::int64_t frequency = 0;
};
PerfDialogState g_perf;

// Text a row can show: UTF-8 without control characters.
bool Showable(const char* text, std::size_t most)
{
    const std::size_t n = std::strlen(text);
    if (n > most || !g_utf8_validate(text, static_cast<gssize>(n), nullptr))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)
            return false;
    return true;
}

GtkWidget* RowLabel(const char* text, float align)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), align);
    return label;
}

// The host's rows as they are now: made as they come, emptied as they go.
void ShowNotes()
{
    std::vector<Note> notes;
    {
        std::lock_guard lock(g_notesLock);
        notes = g_notes;
    }
    for (std::size_t i = 0; i < kMostNotes; ++i) {
        const bool shown = i < notes.size();
        if (shown && g_perf.noteLabels[i] == nullptr) {
            const int row = static_cast<int>(std::size(kRows) + i);
            g_perf.noteLabels[i] = RowLabel("", 0.0f);
            g_perf.noteValues[i] = RowLabel("", 1.0f);
            gtk_grid_attach(GTK_GRID(g_perf.grid), g_perf.noteLabels[i], 0, row, 1, 1);
            gtk_grid_attach(GTK_GRID(g_perf.grid), g_perf.noteValues[i], 1, row, 1, 1);
        }
        if (g_perf.noteLabels[i] == nullptr)
            continue;
        gtk_label_set_text(GTK_LABEL(g_perf.noteLabels[i]), shown ? notes[i].label.c_str() : "");
        gtk_label_set_text(GTK_LABEL(g_perf.noteValues[i]), shown ? notes[i].text.c_str() : "");
        gtk_widget_set_visible(g_perf.noteLabels[i], shown);
        gtk_widget_set_visible(g_perf.noteValues[i], shown);
    }
}

}  // namespace

float g_fProcTimeMs[kRing];
float g_fFps[kRing];
int g_nCyclesPerElement[kRing];

namespace {

void SetField(PerfField field, const char* text)
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].field == field)
            gtk_label_set_text(GTK_LABEL(g_perf.values[i]), text);
}

// One sample from the performance record, then the means of this opening's
// samples.
void TakeSample()
{
    constexpr auto relaxed = std::memory_order_relaxed;
    ++g_nPerfFrames;
    if (g_nPerfSamples < kRing)
        ++g_nPerfSamples;
    const int n = g_nPerfSamples, p = g_nPerfPos;
    const double frequency = static_cast<double>(g_perf.frequency);
    const std::int64_t busy = g_qpcFrameEnd.load(relaxed) - g_qpcFrameStart.load(relaxed);
    const std::int64_t period = g_qpcFrameStart.load(relaxed) - g_qpcPrevFrameStart.load(relaxed);
    const std::int64_t cycles = g_tscFrameEnd.load(relaxed) - g_tscFrameStart.load(relaxed);
    const std::int64_t pixels = static_cast<std::int64_t>(g_nFrameWidth) * g_nFrameHeight;
    g_fProcTimeMs[p] = static_cast<float>(static_cast<double>(busy) / frequency * 1000.0);
    g_fFps[p] = static_cast<float>(frequency / static_cast<double>(period));
    // Without a known frame size there is no per-pixel figure: 0, shown "n/a".
    g_nCyclesPerElement[p] = pixels > 0 ? static_cast<int>(cycles / pixels) : 0;

    float procSum = 0.0f, fpsSum = 0.0f;
    int cycleSum = 0;
    for (int i = 0; i < n; ++i) {
        procSum += g_fProcTimeMs[i];
        fpsSum += g_fFps[i];
        cycleSum += g_nCyclesPerElement[i];
    }
    const float meanProc = procSum * (1.0f / static_cast<float>(n));
    const float meanFps = fpsSum * (1.0f / static_cast<float>(n));
    const int meanCycles = cycleSum / n;

    int enabled = 0;
    const int count = orvexGetFilterCount();
    for (int i = 0; i < count; ++i)
        if (COrvexFilter* f = orvexFilterAt(i); f != nullptr && f->IsEnabled())
            ++enabled;
    g_nPerfPos = (p + 1) % kRing;

    char text[200];
    std::snprintf(text, sizeof text, "%.2f", meanFps);
    SetField(kFps, text);
    std::snprintf(text, sizeof text, "%.2fms", 1000.0f / meanFps);
    SetField(kFrameDuration, text);
    std::snprintf(text, sizeof text, "%.2fms", meanProc);
    SetField(kProcessingTime, text);
    std::snprintf(text, sizeof text, "%.2f", meanFps * meanProc * 0.1f);
    SetField(kProcessingShare, text);
    std::snprintf(text, sizeof text, "%d x %d", g_nFrameWidth, g_nFrameHeight);
    SetField(kResolution, text);
    if (pixels > 0) {
        std::snprintf(text, sizeof text, "%d", meanCycles * g_nFrameHeight * g_nFrameWidth);
        SetField(kCyclesPerFrame, text);
        std::snprintf(text, sizeof text, "%d", meanCycles);
        SetField(kCyclesPerElement, text);
    } else {
        SetField(kCyclesPerFrame, "n/a");
        SetField(kCyclesPerElement, "n/a");
    }
    std::snprintf(text, sizeof text, "%d(%d)", enabled, count);
    SetField(kFilters, text);
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(g_nPerfFrames));
    SetField(kFrames, text);
    const std::string held = orvexHeldModesNow();
    SetField(kCameraHeld, held.empty() ? "none" : held.c_str());
    SetField(kPowerLine, *orvexMainsChosen() ? orvexMainsChosen() : "not chosen");
    ShowNotes();
}

void Close()
{
    if (g_perf.window == nullptr)
        return;
    // Recording stops before the window goes; a message still queued for it
    // finds no procedure and is dropped.
    HWND handle = g_hPerfDlg.exchange(nullptr);
    UnregisterWindowProc(handle);
    gtk_widget_destroy(g_perf.window);
    g_perf.window = nullptr;
    g_perf.grid = nullptr;
    std::fill(std::begin(g_perf.noteLabels), std::end(g_perf.noteLabels), nullptr);
    std::fill(std::begin(g_perf.noteValues), std::end(g_perf.noteValues), nullptr);
    if (g_perf.loop)
        g_main_loop_quit(g_perf.loop);
}

GtkWidget* BuildDialog()
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Orvex Performance");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window), 10);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_box_pack_start(GTK_BOX(header),
                       gtk_image_new_from_icon_name("video-display", GTK_ICON_SIZE_DIALOG), FALSE,
                       FALSE, 0);
    GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    for (const char* t : {"Orvex - Video Version 1.0", "Processing Performance Metrics"}) {
        GtkWidget* label = gtk_label_new(t);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_box_pack_start(GTK_BOX(titles), label, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(header), titles, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), header, FALSE, FALSE, 0);

    GtkWidget* frame = gtk_frame_new(nullptr);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 16);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 3);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        GtkWidget* label = gtk_label_new(kRows[i].label);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        GtkWidget* value = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(value), 1.0f);
        gtk_label_set_width_chars(GTK_LABEL(value), 14);  // room for the widest value
        gtk_widget_set_hexpand(value, TRUE);
        gtk_grid_attach(GTK_GRID(grid), label, 0, static_cast<int>(i), 1, 1);
        gtk_grid_attach(GTK_GRID(grid), value, 1, static_cast<int>(i), 1, 1);
        g_perf.values[i] = value;
    }
    g_perf.grid = grid;
    ShowNotes();
    gtk_container_add(GTK_CONTAINER(frame), grid);
    gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);

    GtkWidget* ok = gtk_button_new_with_label("OK");
    gtk_widget_set_halign(ok, GTK_ALIGN_CENTER);
    gtk_widget_set_size_request(ok, 80, -1);
    gtk_widget_set_can_default(ok, TRUE);
    g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { Close(); }), nullptr);
    gtk_box_pack_start(GTK_BOX(box), ok, FALSE, FALSE, 0);
    gtk_window_set_default(GTK_WINDOW(window), ok);

    // The window manager's close and Escape act as Cancel.
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         Close();
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(window, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer) -> gboolean {
                         if (key->keyval != GDK_KEY_Escape)
                             return FALSE;
                         Close();
                         return TRUE;
                     }),
                     nullptr);
    return window;
}

}  // namespace

void orvexShowPerformanceDlg()
{
    if (g_perf.window != nullptr) {
        gtk_window_present(GTK_WINDOW(g_perf.window));
        return;
    }
    // Without a display there is nothing to show.
    if (IsHeadless() || gdk_display_get_default() == nullptr)
        return;
    g_perf.window = BuildDialog();
    g_perf.frequency = QueryPerformanceFrequency();
    g_nPerfFrames = g_nPerfPos = g_nPerfSamples = 0;
    gtk_window_move(GTK_WINDOW(g_perf.window), 300, 300);
    gtk_widget_show_all(g_perf.window);

    HWND handle = reinterpret_cast<HWND>(g_perf.window);
    RegisterWindowProc(handle, [](UINT message, WPARAM, LPARAM) {
        if (message == WM_PERF_FRAME && g_perf.window != nullptr)
            TakeSample();
    });
    g_hPerfDlg = handle;  // the dispatch records from the next frame on

    // Modal to the caller, who waits here; the dialog has no owner, so the
    // host's windows go on taking input meanwhile.
    g_perf.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(g_perf.loop);
    g_main_loop_unref(g_perf.loop);
    g_perf.loop = nullptr;
}

GtkWidget* orvexPerformanceDialogWindow()
{
    return g_perf.window;
}
const char* orvexPerformanceDialogValue(int field)
{
    if (g_perf.window == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].field == field && g_perf.values[i] != nullptr)
            return gtk_label_get_text(GTK_LABEL(g_perf.values[i]));
    const std::size_t note = static_cast<std::size_t>(field - kFirstNoteField);
    if (field >= kFirstNoteField && note < kMostNotes && g_perf.noteValues[note] != nullptr &&
        gtk_widget_get_visible(g_perf.noteValues[note]))
        return gtk_label_get_text(GTK_LABEL(g_perf.noteValues[note]));
    return nullptr;
}

int orvexSetPerformanceNote(const char* label, const char* text)
{
    if (label == nullptr || *label == '\0' || !Showable(label, kMostNoteLabel) ||
        (text != nullptr && !Showable(text, kMostNoteText)))
        return -1;
    std::lock_guard lock(g_notesLock);
    auto it = std::find_if(g_notes.begin(), g_notes.end(),
                           [&](const Note& n) { return n.label == label; });
    if (text == nullptr) {
        if (it != g_notes.end())
            g_notes.erase(it);
        return 0;
    }
    if (it != g_notes.end()) {
        it->text = text;
        return 0;
    }
    if (g_notes.size() == kMostNotes)
        return -1;
    g_notes.push_back({label, text});
    return 0;
}
