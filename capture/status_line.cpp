// The status line: a label on a dark band at the bottom of the host's client
// area (the GtkFixed the video window is placed in), above the video.
#include "status_line.h"

#include <gtk/gtk.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "capture_record.h"
#include "win/window.h"

namespace {

constexpr guint kFewSecondsMs = 10000;
constexpr char kName[] = "orvex-status";

struct StatusLine {
    GtkWidget* band = nullptr;   // in the client area; null until first shown
    GtkWidget* label = nullptr;  // in band
    GtkWidget* fixed = nullptr;  // the client area it was put in (weak)
    guint timer = 0;             // hides a line that lasts a few seconds
    bool lasting = false;
};
StatusLine g_status;

void Forget(gpointer, GObject*)
{
    if (g_status.timer)
        g_source_remove(g_status.timer);
    g_status = {};
}

// The fixed container gives each child its minimum size; the band gets its
// place here, after the container's own layout (as the video window does):
// across the bottom, as tall as its text needs at that width, above the
// video's own window.
void OnFixedAllocate(GtkWidget* fixed, GdkRectangle* allocation, gpointer)
{
    GtkWidget* band = g_status.band;
    if (band == nullptr || fixed != g_status.fixed || !gtk_widget_get_visible(band))
        return;
    const bool own = gtk_widget_get_has_window(fixed);
    int needed = 0;
    gtk_widget_get_preferred_height_for_width(band, allocation->width, nullptr, &needed);
    needed = std::min(needed, allocation->height);
    GtkAllocation a;
    a.x = own ? 0 : allocation->x;
    a.y = (own ? 0 : allocation->y) + allocation->height - needed;
    a.width = allocation->width;
    a.height = needed;
    gtk_widget_size_allocate(band, &a);
    // The video's window is a native one: only another native window can be
    // stacked above it.
    if (GdkWindow* window = gtk_widget_get_window(band)) {
        gdk_window_ensure_native(window);
        gdk_window_raise(window);
    }
}

// The host's client area: the GtkFixed the video window goes in, made as
// the renderer makes it when the host has no child yet; null when the host
// lays out its client area itself, or there is no host window.
GtkWidget* ClientArea()
{
    GtkWidget* host = WidgetFromHwnd(g_hWnd);
    if (host == nullptr)
        return nullptr;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(host));
    if (child == nullptr) {
        child = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(host), child);
        gtk_widget_show(child);
    }
    return GTK_IS_FIXED(child) ? child : nullptr;
}

bool MakeBand()
{
    GtkWidget* fixed = ClientArea();
    if (fixed == nullptr)
        return false;
    if (g_status.band && g_status.fixed == fixed)
        return true;
    if (g_status.band)
        gtk_widget_destroy(g_status.band);
    GtkWidget* band = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(band), TRUE);
    gtk_widget_set_name(band, kName);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "#orvex-status { background-color: rgba(0, 0, 0, 0.8); color: #ffffff; }", -1,
        nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(band), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_widget_set_name(label, kName);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_margin_start(label, 6);
    gtk_widget_set_margin_end(label, 6);
    gtk_widget_set_margin_top(label, 4);
    gtk_widget_set_margin_bottom(label, 4);
    gtk_container_add(GTK_CONTAINER(band), label);
    gtk_widget_show(label);
    gtk_fixed_put(GTK_FIXED(fixed), band, 0, 0);
    g_object_weak_ref(G_OBJECT(band), Forget, nullptr);
    g_signal_connect_after(fixed, "size-allocate", G_CALLBACK(OnFixedAllocate), nullptr);
    g_status.band = band;
    g_status.label = label;
    g_status.fixed = fixed;
    return true;
}

void Hide()
{
    if (g_status.timer)
        g_source_remove(g_status.timer);
    g_status.timer = 0;
    g_status.lasting = false;
    if (g_status.band)
        gtk_widget_hide(g_status.band);
}

// The folder the running program lies in.
std::filesystem::path ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    return std::filesystem::path(path).parent_path();
}

}  // namespace

void orvexTellPlayer(const std::string& text, StatusLasts lasts)
{
    std::fprintf(stderr, "orvex: %s\n", text.c_str());
    std::fflush(stderr);
    if (IsHeadless() || !MakeBand())
        return;
    Hide();
    gtk_label_set_text(GTK_LABEL(g_status.label), orvexStatusLineFor(text).c_str());
    gtk_widget_show(g_status.band);
    gtk_widget_queue_resize(g_status.fixed);
    g_status.lasting = lasts == StatusLasts::UntilCaptureRuns;
    if (!g_status.lasting)
        g_status.timer = g_timeout_add(
            kFewSecondsMs,
            +[](gpointer) -> gboolean {
                g_status.timer = 0;
                Hide();
                return G_SOURCE_REMOVE;
            },
            nullptr);
}

void orvexCaptureRunsAgain()
{
    if (g_status.lasting)
        Hide();
}

void orvexForgetStatus()
{
    Hide();
}

std::string orvexRegisterModuleHint()
{
    const std::filesystem::path folder = ProgramFolder();
    std::error_code ignored;
    if (!folder.empty() && std::filesystem::exists(folder / "orvex-regsvr", ignored) &&
        std::filesystem::exists(folder / "OrvexProxy.ax", ignored))
        return "the frame-tap module is not registered for this user, or cannot be loaded; "
               "register it with: " +
               (folder / "orvex-regsvr").string() + " " + (folder / "OrvexProxy.ax").string();
    return "the frame-tap module is not registered for this user, or cannot be loaded; "
           "register it with orvex-regsvr and the module OrvexProxy.ax (pkg-config "
           "--variable=regsvr orvex and --variable=frametap orvex name them)";
}

std::string orvexStatusLineFor(const std::string& text)
{
    std::string shown = text;
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    return shown;
}

std::string orvexStatusLineText()
{
    if (g_status.band == nullptr || !gtk_widget_get_visible(g_status.band))
        return {};
    return gtk_label_get_text(GTK_LABEL(g_status.label));
}
