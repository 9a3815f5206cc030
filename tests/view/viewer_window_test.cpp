// orvex-view's window over the real capture library on a virtual display,
// with two virtual devices: the SMPTE test picture and a one-pixel
// checkerboard. Keys and menu items are given to it as a user gives them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "capture_graph.h"
#include "capture_internal.h"
#include "property_sheet.h"
#include "screenshot.h"
#include "sources.h"
#include "status_line.h"
#include "temp_registry.h"
#include "viewer_window.h"

namespace fs = std::filesystem;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        ASSERT_EQ(CallRegistration(registry_.CopyModule(PROXY_MODULE, "OrvexProxy.ax"), true),
                  S_OK);
        previous_ = fs::current_path();
        fs::current_path(registry_.Folder());
        std::ofstream("devices") << "name=Bars; kind=pattern; pattern=smpte\n"
                                    "name=Lines; kind=pattern; pattern=checkers-1; "
                                    "crossbar=Camera,Composite\n"
                                    "name=Webcam; kind=demo; controls=all\n";
        setenv("ORVEX_VIRTUAL_DEVICES", (registry_.Folder() / "devices").c_str(), 1);
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        orvexEnumerateSources();
        SetErrorBoxHook([](const char* caption, const char* text) {
            ADD_FAILURE() << caption << ": " << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        viewer.reset();
        g_hWnd = nullptr;  // a new load of the library, as far as the tests go
        SetErrorBoxHook({});
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        if (!previous_.empty())
            fs::current_path(previous_);
    }

    void Open(int device)
    {
        viewer = std::make_unique<ViewerWindow>(device, 352, 288);
        ASSERT_TRUE(WaitFor([] { return orvexIsRunning() == 1; }));
    }

    static bool WaitFor(const std::function<bool()>& done, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

public:  // also for timers' callbacks
    void Key(guint keyval, GdkModifierType state = GdkModifierType(0))
    {
        GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(viewer->Widget())));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = keyval;
        e->key.state = state;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
        gtk_main_do_event(e);
        gdk_event_free(e);
    }

protected:
    // The item of the context menu (or of one of its submenus) with this
    // label, mnemonic included.
    static GtkWidget* Item(GtkWidget* menu, const std::string& label)
    {
        GtkWidget* found = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
            if (!GTK_IS_MENU_ITEM(l->data))
                continue;
            GtkMenuItem* item = GTK_MENU_ITEM(l->data);
            const char* text = gtk_menu_item_get_label(item);
            if (text != nullptr && label == text)
                found = GTK_WIDGET(item);
            else if (GtkWidget* sub = gtk_menu_item_get_submenu(item))
                found = Item(sub, label);
        }
        g_list_free(children);
        return found;
    }

    void Choose(const std::string& label)
    {
        GtkWidget* item = Item(viewer->Menu(), label);
        ASSERT_NE(item, nullptr) << label;
        ASSERT_TRUE(gtk_widget_is_sensitive(item)) << label;
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
    }

    // Presses S and waits for the snapshot that the next frame writes.
    cv::Mat Snapshot()
    {
        fs::remove("capture.bmp");
        Key(GDK_KEY_s);
        const std::uintmax_t size = 54 + 352 * 3 * 288;
        EXPECT_TRUE(WaitFor([&] {
            std::error_code ignored;
            return fs::file_size("capture.bmp", ignored) == size;
        }));
        return cv::imread("capture.bmp", cv::IMREAD_COLOR);
    }

    TempRegistry registry_;
    fs::path previous_;
    std::unique_ptr<ViewerWindow> viewer;
};

}  // namespace

TEST_F(ViewerTest, ASnapshotThroughSIsThePictureShown)
{
    Open(0);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(viewer->Widget())), "Orvex View - Bars");
    // A source without a crossbar offers none.
    for (const char* label : {"Camera _Properties...", "Camera _Resolution..."})
        EXPECT_TRUE(gtk_widget_is_sensitive(Item(viewer->Menu(), label))) << label;
    EXPECT_FALSE(gtk_widget_is_sensitive(Item(viewer->Menu(), "Video _Crossbar...")));

    cv::Mat picture = Snapshot();
    ASSERT_EQ(picture.cols, 352);
    ASSERT_EQ(picture.rows, 288);
    // The screen shows the same picture in the window: its bars, above the
    // test picture's bottom part (whose noise block changes from frame to
    // frame).
    GdkWindow* surface = gtk_widget_get_window(viewer->Widget());
    ASSERT_EQ(gdk_window_get_width(surface), 352);
    ASSERT_GE(gdk_window_get_height(surface), 288);
    WaitFor([] { return false; }, 1);  // the window draws the frames meanwhile
    int left = 0, top = 0;
    gdk_window_get_origin(surface, &left, &top);

    GdkPixbuf* shown =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, top, 352, 192);
    ASSERT_NE(shown, nullptr);
    cv::Mat rgb(192, 352, CV_8UC3, gdk_pixbuf_get_pixels(shown), gdk_pixbuf_get_rowstride(shown));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const cv::Scalar difference = cv::mean(cv::abs(bgr - picture(cv::Rect(0, 0, 352, 192))));
    EXPECT_LT(difference[0] + difference[1] + difference[2], 6.0);
    if (const char* folder = std::getenv("ORVEX_SCREENSHOTS")) {
        cv::imwrite(std::string(folder) + "/viewer-snapshot.png", picture);
        gdk_pixbuf_save(shown, (std::string(folder) + "/viewer-shown.png").c_str(), "png", nullptr,
                        nullptr);
    }
    g_object_unref(shown);
    const cv::Vec3b topLeft = picture.at<cv::Vec3b>(0, 0);
    const cv::Vec3b bottomLeft = picture.at<cv::Vec3b>(287, 0);
    EXPECT_GT(topLeft[0] + topLeft[1] + topLeft[2], 3 * 150);
    EXPECT_LT(bottomLeft[0] + bottomLeft[1] + bottomLeft[2], 3 * 100);

    // Ctrl+S asks for the file first.
    bool asked = false;
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            GList* toplevels = gtk_window_list_toplevels();
            for (GList* l = toplevels; l != nullptr; l = l->next)
                if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) &&
                    gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
                    *static_cast<bool*>(data) = true;
                    gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
                }
            g_list_free(toplevels);
            return *static_cast<bool*>(data) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        &asked);
    Key(GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_TRUE(asked);
}

// Without any device: the library's two boxes, then what to do over the
// black window, and the Devices menu offers the demo camera, which starts
// the viewer again on it.
TEST_F(ViewerTest, WithoutDevicesTheDemoCameraIsOffered)
{
    std::ofstream("devices") << "";
    orvexEnumerateSources();
    std::vector<std::string> boxes;
    SetErrorBoxHook([&](const char*, const char* text) {
        boxes.emplace_back(text);
        return IDOK;
    });
    int restarts = 0;
    testing::internal::CaptureStderr();
    viewer = std::make_unique<ViewerWindow>(0, 352, 288, [&] { ++restarts; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("orvex: ") + kNoCameraHint + "\n");
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"No Capture Devices Found!", "Incorrect Capture Device!"}));
    EXPECT_EQ(orvexStatusLineText(), orvexStatusLineFor(kNoCameraHint));
    SaveScreenshot(viewer->Widget(), "viewer-no-camera.png");
    Choose("Demo Camera");
    EXPECT_EQ(restarts, 1);
}

// S says in the title where the snapshot went, or that it could not be
// written there, and once on standard error; the title comes back after.
TEST_F(ViewerTest, ASnapshotSaysWhereItWent)
{
    Open(0);
    const std::string path = (fs::current_path() / "capture.bmp").string();
    struct Case {
        bool writable;
        std::string title, line;
    };
    const Case cases[] = {
        {true, "Orvex View - Saved " + path, "orvex-view: snapshot saved to " + path + "\n"},
        {false, "Orvex View - Could not save " + path,
         "orvex-view: could not save the snapshot to " + path + "\n"},
    };
    GtkWindow* window = GTK_WINDOW(viewer->Widget());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all("capture.bmp");
        if (!c.writable)
            fs::create_directory("capture.bmp");  // no file can be written in its place
        testing::internal::CaptureStderr();
        Key(GDK_KEY_s);
        EXPECT_TRUE(WaitFor([&] { return c.title == gtk_window_get_title(window); }))
            << gtk_window_get_title(window);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.line);
        EXPECT_EQ(fs::is_regular_file("capture.bmp"), c.writable);
        EXPECT_TRUE(WaitFor(
            [&] { return std::string("Orvex View - Bars") == gtk_window_get_title(window); }));
    }
    fs::remove_all("capture.bmp");
}

// The device dialogs open from the menu, each a sheet over the viewer, and
// capture runs after each; the crossbar item follows the device chosen.
TEST_F(ViewerTest, DeviceDialogItemsOpenTheirSheets)
{
    Open(0);
    Choose("Lines");
    ASSERT_TRUE(WaitFor([] { return orvexIsRunning() == 1 && orvexGetCurrentSource() == 1; }));
    std::vector<std::string> opened;
    for (const char* label :
         {"Camera _Properties...", "Camera _Resolution...", "Video _Crossbar..."}) {
        SCOPED_TRACE(label);
        AnswerSheet([&](GtkWidget* sheet) {
            GtkWidget* pages = FindNamed(sheet, "pages");
            opened.push_back(gtk_notebook_get_tab_label_text(
                GTK_NOTEBOOK(pages), gtk_notebook_get_nth_page(GTK_NOTEBOOK(pages), 0)));
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(sheet)),
                      GTK_WINDOW(viewer->Widget()));
            PressButton(sheet, "Cancel");
        });
        Choose(label);
        EXPECT_EQ(orvexIsRunning(), 1);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Device Controls", "Stream Format", "Crossbar"}));
    Choose("Bars");
    ASSERT_TRUE(WaitFor([] { return orvexGetCurrentSource() == 0; }));
    EXPECT_FALSE(gtk_widget_is_sensitive(Item(viewer->Menu(), "Video _Crossbar...")));
}

// "Hold Camera" holds the webcam's automatic modes and gives them back; the
// item shows the hold as it stands when the menu opens, after a device
// change gave it back too.
TEST_F(ViewerTest, HoldCameraHoldsAndGivesBack)
{
    Open(2);
    GtkWidget* hold = Item(viewer->Menu(), "_Hold Camera");
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(hold)));
    EXPECT_EQ(orvexCameraAdjusts(), 1);
    Choose("_Hold Camera");
    EXPECT_EQ(orvexIsCameraHeld(), 1);
    EXPECT_EQ(orvexCameraAdjusts(), 0);
    Choose("_Hold Camera");
    EXPECT_EQ(orvexIsCameraHeld(), 0);
    EXPECT_EQ(orvexCameraAdjusts(), 1);

    Choose("_Hold Camera");
    Choose("Bars");
    ASSERT_TRUE(WaitFor([] { return orvexGetCurrentSource() == 0; }));
    EXPECT_EQ(orvexIsCameraHeld(), 0);
    gtk_widget_show(viewer->Menu());
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(hold)));
    gtk_widget_hide(viewer->Menu());
}

// On the checkerboard every row differs from the next; line copy, line
// averaging and the four taps rebuild each odd row from the even rows around
// it, which are all alike; the blur mixes every pixel with the rows below it
// into one grey.
TEST_F(ViewerTest, TheDeinterlaceSubmenuChangesTheFrames)
{
    Open(0);
    Choose("Lines");
    ASSERT_TRUE(WaitFor([] { return orvexIsRunning() == 1 && orvexGetCurrentSource() == 1; }));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(viewer->Widget())), "Orvex View - Lines");

    // Rows of the frame are counted from its bottom: decoded row 287 - r.
    auto row = [](const cv::Mat& picture, int r) { return picture.row(287 - r); };
    auto same = [](const cv::Mat& a, const cv::Mat& b) {
        return cv::norm(a, b, cv::NORM_INF) == 0;
    };

    cv::Mat off = Snapshot();
    ASSERT_FALSE(off.empty());
    EXPECT_FALSE(same(row(off, 3), row(off, 2)));
    EXPECT_TRUE(same(row(off, 4), row(off, 2)));

    for (const char* label : {"Line _copy", "Line _averaging", "_Four-tap"}) {
        SCOPED_TRACE(label);
        Choose(label);
        cv::Mat picture = Snapshot();
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(same(row(picture, 3), row(picture, 2)));
        EXPECT_TRUE(same(row(picture, 5), row(picture, 4)));
    }

    Choose("_Blur");
    cv::Mat blurred = Snapshot();
    ASSERT_FALSE(blurred.empty());
    if (const char* folder = std::getenv("ORVEX_SCREENSHOTS")) {
        cv::imwrite(std::string(folder) + "/viewer-lines-off.png", off);
        cv::imwrite(std::string(folder) + "/viewer-lines-blur.png", blurred);
    }
    const cv::Mat grey = row(blurred, 5);
    EXPECT_LE(cv::norm(grey, cv::repeat(grey.col(0), 1, grey.cols), cv::NORM_INF), 1)
        << "the checkerboard is still there";
    EXPECT_TRUE(same(row(blurred, 6), grey));
    EXPECT_TRUE(same(row(blurred, 0), row(off, 0))) << "row 0 is never blurred";

    Choose("_Off");
    cv::Mat again = Snapshot();
    EXPECT_FALSE(same(row(again, 3), row(again, 2)));
}

// The menu and the quit by keyboard alone: the Menu key and Shift+F10 open
// the menu with its first item selected, Ctrl+Q ends the viewer's loop (a
// plain q does not).
TEST_F(ViewerTest, MenuAndQuitByKeyboard)
{
    Open(0);
    GtkWidget* menu = viewer->Menu();
    for (auto [keyval, state] :
         {std::pair{GDK_KEY_Menu, GdkModifierType(0)}, std::pair{GDK_KEY_F10, GDK_SHIFT_MASK}}) {
        Key(keyval, state);
        EXPECT_TRUE(WaitFor([&] { return gtk_widget_get_visible(menu); })) << keyval;
        EXPECT_NE(gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu)), nullptr) << keyval;
        gtk_menu_popdown(GTK_MENU(menu));
        EXPECT_TRUE(WaitFor([&] { return !gtk_widget_get_visible(menu); }));
    }
    Key(GDK_KEY_F10);
    EXPECT_FALSE(gtk_widget_get_visible(menu));

    g_timeout_add(
        100,
        [](gpointer self) -> gboolean {
            static_cast<ViewerTest*>(self)->Key(GDK_KEY_q);
            return G_SOURCE_REMOVE;
        },
        this);
    g_timeout_add(
        300,
        [](gpointer self) -> gboolean {
            static_cast<ViewerTest*>(self)->Key(GDK_KEY_q, GDK_CONTROL_MASK);
            return G_SOURCE_REMOVE;
        },
        this);
    // A guard: the loop ends after ten seconds whatever the keys do.
    const guint guard = g_timeout_add_seconds(
        10,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const auto start = std::chrono::steady_clock::now();
    gtk_main();
    const auto took = std::chrono::steady_clock::now() - start;
    if (took < std::chrono::seconds(9))
        g_source_remove(guard);
    EXPECT_LT(took, std::chrono::seconds(5)) << "Ctrl+Q did not end the loop";
    EXPECT_GE(took, std::chrono::milliseconds(250)) << "a plain q ended the loop";
    EXPECT_EQ(orvexIsRunning(), 1);  // capture stops when the viewer goes
}

TEST_F(ViewerTest, FullScreenOnAndOff)
{
    Open(0);
    Choose("_Full Screen\tF");
    EXPECT_EQ(orvexIsFullScreen(), 1);
    Key(GDK_KEY_Escape);
    EXPECT_EQ(orvexIsFullScreen(), 0);
    Key(GDK_KEY_f);
    EXPECT_EQ(orvexIsFullScreen(), 1);
    Key(GDK_KEY_F, GDK_SHIFT_MASK);
    EXPECT_EQ(orvexIsFullScreen(), 0);
    EXPECT_EQ(orvexIsRunning(), 1);
}
