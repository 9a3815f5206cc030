#include "viewer_window.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// How long a snapshot's note stays in the title, and how long a snapshot
// is waited for (no frame comes while capture is stopped).
constexpr guint kNoteMs = 3000;
constexpr gint64 kSnapshotWaitUs = 5 * G_USEC_PER_SEC;

// The snapshot's name as the library writes it: relative names are taken
// from the working folder.
std::string AbsolutePath(const char* name)
{
    if (g_path_is_absolute(name))
        return name;
    gchar* folder = g_get_current_dir();
    gchar* path = g_build_filename(folder, name, nullptr);
    std::string result = path;
    g_free(path);
    g_free(folder);
    return result;
}

// The file holds a whole snapshot written since `since` (microseconds of
// the real-time clock): a regular file of the frame's size, changed then
// (to the second, for file systems that keep no finer times).
bool WrittenSince(const std::string& path, gint64 since, long long size)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
        return false;
    const gint64 changed = gint64(st.st_mtim.tv_sec) * G_USEC_PER_SEC + st.st_mtim.tv_nsec / 1000;
    return changed >= since - G_USEC_PER_SEC;
}

// A menu item that runs `act` when chosen; the item owns it.
GtkWidget* Add(GtkWidget* menu, GtkWidget* item, std::function<void()> act)
{
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (act) {
        auto* held = new std::function<void()>(std::move(act));
        g_signal_connect_data(
            item, GTK_IS_RADIO_MENU_ITEM(item) ? "toggled" : "activate",
            G_CALLBACK(+[](GtkMenuItem* self, gpointer data) {
                if (!GTK_IS_CHECK_MENU_ITEM(self) ||
                    gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(self)))
                    (*static_cast<std::function<void()>*>(data))();
            }),
            held,
            [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
            GConnectFlags(0));
    }
    return item;
}

void OnHoldToggled(GtkCheckMenuItem* item, gpointer)
{
    orvexHoldCamera(gtk_check_menu_item_get_active(item));
}

GtkWidget* Add(GtkWidget* menu, const char* label, std::function<void()> act)
{
    return Add(menu, gtk_menu_item_new_with_mnemonic(label), std::move(act));
}

GtkWidget* Submenu(GtkWidget* menu, const char* label)
{
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(Add(menu, label, nullptr)), sub);
    return sub;
}

void Separator(GtkWidget* menu)
{
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

}  // namespace

ViewerWindow::ViewerWindow(int device, int width, int height, std::function<void()> restartOnDemo)
    : restartOnDemo_(std::move(restartOnDemo))
{
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    // The library's video view goes into the window; the events it does not
    // take (keys, clicks) come up to the window.
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(window_, "configure-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         orvexResizeVideoWindow();
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer self) -> gboolean {
                         return static_cast<ViewerWindow*>(self)->OnKey(e);
                     }),
                     this);
    g_signal_connect(window_, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer self) -> gboolean {
                         if (e->button != GDK_BUTTON_SECONDARY)
                             return FALSE;
                         gtk_menu_popup_at_pointer(
                             GTK_MENU(static_cast<ViewerWindow*>(self)->menu_),
                             reinterpret_cast<GdkEvent*>(e));
                         return TRUE;
                     }),
                     this);
    // Closing ends the main loop; the window goes only once capture has
    // stopped (in the destructor), since the video is drawn into it.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         Quit();
                         return TRUE;
                     }),
                     nullptr);
    gtk_widget_show(window_);

    // The frame size before the device: the library fits the one to the
    // other when it builds the graph.
    orvexSetResolution(width, height);
    orvexSetSource(device);
    orvexInitialize(reinterpret_cast<HWND>(window_));
    deinterlace_.SetEnable(0);
    orvexPushFilter(&deinterlace_);
    orvexPushFilter(&snapshot_);
    orvexStartCapture();
    BuildMenu();
    ShowTitle();
}

void ViewerSnapshot::Transform(unsigned char* frame)
{
    const bool asked = Pending();
    CSaveBitmapFilter::Transform(frame);
    // The request was taken by this frame: its file is written, or given up.
    if (asked && !Pending())
        attempts_.fetch_add(1, std::memory_order_release);
}

ViewerWindow::~ViewerWindow()
{
    for (guint source : {snapshotWatch_, noteTimer_})
        if (source)
            g_source_remove(source);
    orvexFinalize();
    orvexPopFilter();
    orvexPopFilter();
    gtk_widget_destroy(menu_);
    gtk_widget_destroy(window_);
}

void ViewerWindow::SetDeinterlace(int mode)
{
    // The stack cannot change while capture runs; the filter stays on it and
    // is switched instead.
    if (mode != kDeinterlaceOff)
        deinterlace_.SetMode(mode);
    deinterlace_.SetEnable(mode != kDeinterlaceOff);
}

void ViewerWindow::ChooseDevice(int index)
{
    if (index != orvexGetCurrentSource()) {
        orvexSetSource(index);
        ShowTitle();
        if (crossbarItem_)
            gtk_widget_set_sensitive(crossbarItem_, orvexIsSourceCrossBar() == 1);
    }
}

void ViewerWindow::Snapshot()
{
    const int before = snapshot_.Attempts();
    snapshot_.SaveBitmap();
    WatchSnapshot(before);
}

void ViewerWindow::ChooseSnapshotFile()
{
    const int before = snapshot_.Attempts();
    snapshot_.ShowSaveFileDlg();
    // Not cancelled: the next frame is asked for, and may have come already.
    if (snapshot_.Pending() || snapshot_.Attempts() != before)
        WatchSnapshot(before);
}

void ViewerWindow::WatchSnapshot(int attemptsBefore)
{
    char name[CSaveBitmapFilter::kMaxFileName + 1];
    snapshot_.GetFileName(name, sizeof name);
    snapshotPath_ = AbsolutePath(name);
    snapshotAsked_ = g_get_real_time();
    snapshotAttempts_ = attemptsBefore;
    if (snapshotWatch_ == 0)
        snapshotWatch_ = g_timeout_add(
            20,
            +[](gpointer self) -> gboolean {
                return static_cast<ViewerWindow*>(self)->CheckSnapshot() ? G_SOURCE_CONTINUE
                                                                         : G_SOURCE_REMOVE;
            },
            this);
}

bool ViewerWindow::CheckSnapshot()
{
    if (snapshot_.Attempts() == snapshotAttempts_) {
        if (g_get_real_time() - snapshotAsked_ < kSnapshotWaitUs)
            return true;
        snapshotWatch_ = 0;  // no frame came; the file follows with the next one
        return false;
    }
    snapshotWatch_ = 0;
    if (WrittenSince(snapshotPath_, snapshotAsked_, ViewerSnapshot::FileSize())) {
        std::fprintf(stderr, "orvex-view: snapshot saved to %s\n", snapshotPath_.c_str());
        ShowNote("Saved " + snapshotPath_);
    } else {
        std::fprintf(stderr, "orvex-view: could not save the snapshot to %s\n",
                     snapshotPath_.c_str());
        ShowNote("Could not save " + snapshotPath_);
    }
    return false;
}

void ViewerWindow::ShowNote(const std::string& note)
{
    gtk_window_set_title(GTK_WINDOW(window_), ("Orvex View - " + note).c_str());
    if (noteTimer_)
        g_source_remove(noteTimer_);
    noteTimer_ = g_timeout_add(
        kNoteMs,
        +[](gpointer self) -> gboolean {
            auto* window = static_cast<ViewerWindow*>(self);
            window->noteTimer_ = 0;
            window->ShowTitle();
            return G_SOURCE_REMOVE;
        },
        this);
}

void ViewerWindow::ShowHold()
{
    g_signal_handlers_block_by_func(holdItem_, reinterpret_cast<gpointer>(OnHoldToggled), nullptr);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(holdItem_), orvexIsCameraHeld() == 1);
    g_signal_handlers_unblock_by_func(holdItem_, reinterpret_cast<gpointer>(OnHoldToggled),
                                      nullptr);
}

void ViewerWindow::ShowTitle()
{
    const char* name = orvexGetSourceName(orvexGetCurrentSource());
    gtk_window_set_title(GTK_WINDOW(window_),
                         name ? (std::string("Orvex View - ") + name).c_str() : "Orvex View");
}

void ViewerWindow::BuildMenu()
{
    menu_ = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(menu_), window_, nullptr);

    GtkWidget* devices = Submenu(menu_, "_Devices");
    GSList* group = nullptr;
    for (int i = 0; i < orvexGetSourceCount(); ++i) {
        const char* name = orvexGetSourceName(i);
        GtkWidget* item = gtk_radio_menu_item_new_with_label(group, name ? name : "(no name)");
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), i == orvexGetCurrentSource());
        Add(devices, item, [this, i] { ChooseDevice(i); });
    }
    // Nothing to choose from: the demo camera, which the viewer starts
    // again on.
    if (orvexGetSourceCount() == 0 && restartOnDemo_)
        Add(devices, "Demo Camera", restartOnDemo_);
    Add(menu_, "Camera _Properties...", [] { orvexShowPropertiesDlg(); });
    Add(menu_, "Camera _Resolution...", [this] {
        orvexShowResolutionDlg();
        ShowTitle();
    });
    // Only a source with a crossbar offers one (see ChooseDevice).
    crossbarItem_ = Add(menu_, "Video _Crossbar...", [] { orvexShowCrossBarDlg(); });
    gtk_widget_set_sensitive(crossbarItem_, orvexIsSourceCrossBar() == 1);
    // Whether the camera's automatic modes are held: what the library says
    // each time the menu opens (a stop, another device or format gives them
    // back).
    holdItem_ = gtk_check_menu_item_new_with_mnemonic("_Hold Camera");
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), holdItem_);
    g_signal_connect(holdItem_, "toggled", G_CALLBACK(OnHoldToggled), nullptr);
    g_signal_connect(menu_, "show", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<ViewerWindow*>(self)->ShowHold();
                     }),
                     this);
    ShowHold();
    Add(menu_, "P_erformance...", [] { orvexShowPerformanceDlg(); });
    Separator(menu_);

    GtkWidget* modes = Submenu(menu_, "De_interlace");
    struct Mode {
        const char* label;
        int mode;
    };
    group = nullptr;
    for (Mode m : {Mode{"_Off", kDeinterlaceOff}, Mode{"Line _copy", CDeinterlaceFilter::kLineCopy},
                   Mode{"Line _averaging", CDeinterlaceFilter::kLineAverage},
                   Mode{"_Four-tap", CDeinterlaceFilter::kFourTap},
                   Mode{"_Blur", CDeinterlaceFilter::kBlur}}) {
        GtkWidget* item = gtk_radio_menu_item_new_with_mnemonic(group, m.label);
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        Add(modes, item, [this, mode = m.mode] { SetDeinterlace(mode); });
    }
    Add(menu_, "_Full Screen\tF", [] { orvexToggleFullScreen(); });
    Add(menu_, "_Snapshot\tS", [this] { Snapshot(); });
    Add(menu_, "Snapshot _As...\tCtrl+S", [this] { ChooseSnapshotFile(); });
    Separator(menu_);
    Add(menu_, "_Quit\tCtrl+Q", [] { Quit(); });
    gtk_widget_show_all(menu_);
}

bool ViewerWindow::OnKey(const GdkEventKey* event)
{
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    // The menu by keyboard, where desktops put it: the Menu key, Shift+F10.
    if (event->keyval == GDK_KEY_Menu || (event->keyval == GDK_KEY_F10 && shift)) {
        gtk_menu_popup_at_widget(GTK_MENU(menu_), window_, GDK_GRAVITY_CENTER,
                                 GDK_GRAVITY_NORTH_WEST, reinterpret_cast<const GdkEvent*>(event));
        gtk_menu_shell_select_first(GTK_MENU_SHELL(menu_), TRUE);
        return true;
    }
    switch (gdk_keyval_to_lower(event->keyval)) {
        case GDK_KEY_q:
            if (!ctrl)
                return false;
            Quit();
            return true;
        case GDK_KEY_s:
            ctrl ? ChooseSnapshotFile() : Snapshot();
            return true;
        case GDK_KEY_f:
            orvexToggleFullScreen();
            return true;
        case GDK_KEY_Escape:
            if (orvexIsFullScreen() == 1)
                orvexToggleFullScreen();
            return true;
        default:
            return false;
    }
}

void ViewerWindow::Quit()
{
    if (gtk_main_level() > 0)
        gtk_main_quit();
}
