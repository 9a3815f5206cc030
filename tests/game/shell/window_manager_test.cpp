// The main window under a window manager, as on a desktop: maximised by the
// manager and restored again, the video fills the window each time (not a
// corner of a screen-sized picture).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "library_shell_fixture.h"

// Last: the X headers define words such as None that others use.
#include <gdk/gdkx.h>

namespace {

class UnderAWindowManager : public LibraryShellTest {
protected:
    static bool Until(const std::function<bool()>& done) { return WaitFor(done, 10); }

    // The renderer's view: the one child of the window's client area.
    GtkWidget* Video() const
    {
        GtkWidget* area = gtk_bin_get_child(GTK_BIN(window->Widget()));
        if (area == nullptr || !GTK_IS_CONTAINER(area))
            return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(area));
        GtkWidget* video = children ? GTK_WIDGET(children->data) : nullptr;
        g_list_free(children);
        return video;
    }

    // The window's size as the display has it.
    GdkRectangle WindowSize() const
    {
        GdkWindow* w = gtk_widget_get_window(window->Widget());
        return {0, 0, gdk_window_get_width(w), gdk_window_get_height(w)};
    }

    bool Maximised() const
    {
        GdkWindow* w = gtk_widget_get_window(window->Widget());
        return (gdk_window_get_state(w) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    }

    // The video covers the window exactly.
    bool VideoFillsWindow() const
    {
        GtkWidget* video = Video();
        if (video == nullptr || !gtk_widget_get_visible(video))
            return false;
        GtkAllocation a;
        gtk_widget_get_allocation(video, &a);
        const GdkRectangle w = WindowSize();
        return a.x == 0 && a.y == 0 && a.width == w.width && a.height == w.height;
    }

    std::string Describe() const
    {
        GtkAllocation a{};
        if (GtkWidget* video = Video())
            gtk_widget_get_allocation(video, &a);
        const GdkRectangle w = WindowSize();
        return "window " + std::to_string(w.width) + "x" + std::to_string(w.height) + ", video " +
               std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) +
               "x" + std::to_string(a.height);
    }
};

TEST_F(UnderAWindowManager, MaximisedAndRestoredTheVideoFillsTheWindow)
{
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(Until([screen] {
        return std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
    })) << "no window manager came up";
    ASSERT_TRUE(Until([this] { return VideoFillsWindow(); })) << Describe();
    const GdkRectangle restored = WindowSize();
    GtkWindow* w = GTK_WINDOW(window->Widget());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        gtk_window_maximize(w);
        ASSERT_TRUE(Until([&] {
            return Maximised() && WindowSize().width > restored.width && VideoFillsWindow();
        })) << Describe();
        gtk_window_unmaximize(w);
        ASSERT_TRUE(Until([&] {
            return !Maximised() && WindowSize().width == restored.width &&
                   WindowSize().height == restored.height && VideoFillsWindow();
        })) << Describe();
    }
    EXPECT_EQ(orvexIsRunning(), 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
