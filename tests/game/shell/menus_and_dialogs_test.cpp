// The main window over the real capture library on a virtual display: every
// menu item, key and dialog opened and closed again and again, also while
// another command is still waiting for the display (a key typed while the
// video goes full screen, Exit chosen while it comes back). The test runs
// with critical warnings fatal (see CMakeLists.txt), so a window used after
// it was destroyed fails it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "library_shell_fixture.h"
#include "property_sheet.h"
#include "recorded_video.h"
#include "shell/commands.h"
#include "shell/setup_dialog.h"

namespace {

class MenusAndDialogs : public LibraryShellTest {
protected:
    // Chooses a menu item as a click on it does: the menu opened by a right
    // click closes (and lets go of the keyboard), then the item acts.
    void Choose(int command)
    {
        Mouse(GDK_BUTTON_PRESS, 3, 30, 30);
        GtkWidget* item = window->Menu().Item(command);
        ASSERT_NE(item, nullptr) << command;
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(window->Menu().Menu()));
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(gtk_widget_get_parent(item)), item, TRUE);
    }

    // Runs `act` at the main loop's next turn, ahead of everything else:
    // inside the next call that waits for the display.
    static void During(std::function<void()> act)
    {
        auto* held = new std::function<void()>(std::move(act));
        g_timeout_add_full(
            G_PRIORITY_HIGH, 0,
            [](gpointer data) {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    void LeaveFullScreen()
    {
        if (orvexIsFullScreen() == 1)
            Key(GDK_KEY_Escape);
        EXPECT_EQ(orvexIsFullScreen(), 0);
    }

    static void CloseWindow(GtkWidget* w)
    {
        GdkEvent* close = gdk_event_new(GDK_DELETE);
        close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
        gtk_main_do_event(close);
        gdk_event_free(close);
    }

    static void Click(GtkWidget* button) { gtk_button_clicked(GTK_BUTTON(button)); }
};

TEST_F(MenusAndDialogs, EveryItemAndDialogOpensAndClosesAgainAndAgain)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));

        // The devices, and the device's sheets: closed with Cancel, then
        // the format sheet with OK (the graph is built again).
        Choose(kCmdFirstDevice + 1);
        Choose(kCmdFirstDevice);
        int sheets = 0;
        for (int command : {kCmdProperties, kCmdResolution, kCmdResolution}) {
            const char* button = sheets == 2 ? "OK" : "Cancel";
            AnswerSheet([&sheets, button](GtkWidget* sheet) {
                ++sheets;
                PressButton(sheet, button);
            });
            Choose(command);
            EXPECT_EQ(OpenPropertyFrame(), nullptr);
        }
        EXPECT_EQ(sheets, 3);
        EXPECT_EQ(orvexIsRunning(), 1);

        // Full screen from the menu and the keys, and back.
        Choose(kCmdFullScreen);
        EXPECT_EQ(orvexIsFullScreen(), 1);
        Key(GDK_KEY_Escape);
        EXPECT_EQ(orvexIsFullScreen(), 0);
        Key(GDK_KEY_f);
        EXPECT_EQ(orvexIsFullScreen(), 1);
        Key(GDK_KEY_F, GDK_SHIFT_MASK);
        EXPECT_EQ(orvexIsFullScreen(), 0);

        // A key typed while the video is still going full screen leaves it
        // again, destroying the window being waited on; and one typed while
        // it is coming back enters it again.
        During([this] { Key(GDK_KEY_f); });
        Choose(kCmdFullScreen);
        Pump();
        LeaveFullScreen();
        Key(GDK_KEY_f);
        ASSERT_EQ(orvexIsFullScreen(), 1);
        During([this] { Key(GDK_KEY_f); });
        Choose(kCmdFullScreen);
        Pump();
        LeaveFullScreen();
        EXPECT_EQ(orvexIsRunning(), 1);

        // The setup dialog: its buttons, then Cancel; again with OK.
        Soon([this] {
            SetupDialog& setup = window->Setup();
            Click(setup.Control(kSetupApply));
            Click(setup.Control(kSetupReset));
            Click(setup.Control(kSetupSave));
            Click(setup.Control(kSetupCancel));
        });
        Choose(kCmdSetup);
        Soon([this] { Click(window->Setup().Control(kSetupOk)); });
        Choose(kCmdSetup);
        EXPECT_FALSE(gtk_widget_get_visible(window->Setup().Window()));

        // The About box, closed with OK and by the window manager.
        Soon([this] { Click(window->About().OkButton()); });
        Choose(kCmdAbout);
        Soon([this] { CloseWindow(window->About().Window()); });
        Choose(kCmdAbout);
        EXPECT_FALSE(gtk_widget_get_visible(window->About().Window()));

        // The performance dialog leaves the main window taking input: full
        // screen on and off while it is open, T again, then closed.
        bool opened = false;
        Soon([&] {
            GtkWidget* dialog = orvexPerformanceDialogWindow();
            opened = dialog != nullptr;
            if (dialog == nullptr)
                return;
            Key(GDK_KEY_t);
            Key(GDK_KEY_f);
            Key(GDK_KEY_r);
            Key(GDK_KEY_Escape);
            Pump();
            CloseWindow(dialog);
        });
        Key(GDK_KEY_t);  // returns once the dialog is closed
        EXPECT_TRUE(opened);
        EXPECT_EQ(orvexPerformanceDialogWindow(), nullptr);
        LeaveFullScreen();
        EXPECT_EQ(orvexIsRunning(), 1);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Exit chosen while the video comes back from full screen destroys the
    // window being waited on.
    Key(GDK_KEY_f);
    ASSERT_EQ(orvexIsFullScreen(), 1);
    During([this] { Choose(kCmdExit); });
    Choose(kCmdFullScreen);
    Pump();
    EXPECT_EQ(window->Widget(), nullptr);
}

// With a file named, the window's video is recorded as it is shown: one
// file over the video going full screen and back and over a change of
// device, its frames in order, at the first device's size.
class WindowRecording : public MenusAndDialogs {
protected:
    void StartCapture() override
    {
        path_ = ::testing::TempDir() + "window-" + std::to_string(getpid()) + ".mkv";
        orvexRecordVideo(path_.c_str());
        MenusAndDialogs::StartCapture();
    }
    void StopCapture() override
    {
        MenusAndDialogs::StopCapture();
        orvexRecordVideo(nullptr);
        std::remove(path_.c_str());
    }

    // Runs the main loop until the file holds `more` frames more (false
    // after about 10 s).
    static bool RecordMore(long more)
    {
        const long until = orvexRecordedFrames() + more;
        return WaitFor([until] { return orvexRecordedFrames() >= until; }, 10);
    }

    std::string path_;
};

TEST_F(WindowRecording, GoesOnOverFullScreenAndADeviceChange)
{
    ASSERT_TRUE(RecordMore(10));
    Key(GDK_KEY_f);
    ASSERT_EQ(orvexIsFullScreen(), 1);
    ASSERT_TRUE(RecordMore(10));
    Key(GDK_KEY_Escape);
    ASSERT_EQ(orvexIsFullScreen(), 0);
    ASSERT_TRUE(RecordMore(10));
    Choose(kCmdFirstDevice + 1);
    ASSERT_EQ(orvexIsRunning(), 1);
    ASSERT_TRUE(RecordMore(10));
    Capture().finalize();
    captureUp_ = false;

    const long counted = orvexRecordedFrames();
    const RecordedVideo video = RecordedVideo::Read(path_);
    EXPECT_TRUE(video.complete) << video.error;
    EXPECT_TRUE(video.increasing);
    EXPECT_EQ(video.frames, counted);
    EXPECT_GE(video.frames, 40);
    EXPECT_EQ(video.width, 352);
    EXPECT_EQ(video.height, 288);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
