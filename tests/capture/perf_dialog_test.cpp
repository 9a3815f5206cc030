// The performance dialog's real window under a virtual display, fed by the
// frame dispatch.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "capture_internal.h"
#include "screenshot.h"
#include "sources.h"

extern float g_fProcTimeMs[100];
extern int g_nCyclesPerElement[100];

namespace {

class Nop : public COrvexFilter {};

class PerfDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        while (orvexGetFilterCount() > 0) orvexPopFilter();
    }
    void TearDown() override
    {
        while (orvexGetFilterCount() > 0) orvexPopFilter();
    }

    // Opens the dialog (which returns once closed) and runs `act` inside.
    void Open(std::function<void()> act)
    {
        act_ = std::move(act);
        g_idle_add(
            [](gpointer self) {
                static_cast<PerfDialog*>(self)->act_();
                return G_SOURCE_REMOVE;
            },
            this);
        orvexShowPerformanceDlg();
    }
    static void Pump()
    {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    static std::string Value(int field)
    {
        const char* v = orvexPerformanceDialogValue(field);
        return v ? v : "(none)";
    }
    static void Close()
    {
        GtkWidget* w = orvexPerformanceDialogWindow();
        ASSERT_NE(w, nullptr);
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    std::function<void()> act_;
};

}  // namespace

TEST_F(PerfDialog, ShowsTheStackAndTheMeansOfItsSamples)
{
    Nop on, off;
    off.SetEnable(0);
    orvexPushFilter(&on);
    orvexPushFilter(&off);
    g_nFrameWidth = 352;
    g_nFrameHeight = 288;
    unsigned char frame[4] = {};
    Open([&] {
        EXPECT_NE(g_hPerfDlg.load(), nullptr);  // recording from now on
        orvexDispatchFrame(frame);
        Pump();
        EXPECT_EQ(Value(1004), "1(2)");
        EXPECT_EQ(Value(1007), "352 x 288");
        EXPECT_EQ(Value(1005), "1");
        // After one frame every mean is that frame's sample.
        EXPECT_EQ(g_nPerfSamples, 1);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", g_nCyclesPerElement[0]);
        EXPECT_EQ(Value(1006), expected);
        std::snprintf(expected, sizeof expected, "%.2fms", g_fProcTimeMs[0]);
        EXPECT_EQ(Value(1001), expected);

        // Opening again only brings it to the front: still one dialog.
        GtkWidget* first = orvexPerformanceDialogWindow();
        orvexShowPerformanceDlg();
        EXPECT_EQ(orvexPerformanceDialogWindow(), first);

        for (int i = 0; i < 150; ++i) orvexDispatchFrame(frame);
        Pump();
        EXPECT_EQ(Value(1005), "151");
        EXPECT_EQ(g_nPerfSamples, 100);
        EXPECT_EQ(g_nPerfPos, 51);
        SaveScreenshot(orvexPerformanceDialogWindow(), "performance-dialog.png");
        Close();
    });
    EXPECT_EQ(g_hPerfDlg.load(), nullptr);  // closed: recording stops
    EXPECT_EQ(orvexPerformanceDialogWindow(), nullptr);
}

TEST_F(PerfDialog, WithoutAFrameSizeTheCyclesAreNotAvailable)
{
    g_nFrameWidth = g_nFrameHeight = 0;
    unsigned char frame[4] = {};
    Open([&] {
        orvexDispatchFrame(frame);
        Pump();
        EXPECT_EQ(Value(1006), "n/a");
        EXPECT_EQ(Value(1003), "n/a");
        EXPECT_EQ(Value(1004), "0(0)");
        // No camera bound: nothing held, no power line chosen.
        EXPECT_EQ(Value(1010), "none");
        EXPECT_EQ(Value(1011), "not chosen");
        Close();
    });
}

// The host's own rows: shown below the library's from the next frame,
// replaced by label, removed, at most four; bad text refused.
TEST_F(PerfDialog, TheHostsRowsComeChangeAndGo)
{
    const std::string long41(41, 'x'), long201(201, 'x');
    struct Bad {
        const char* label;
        const char* text;
    };
    const Bad bad[] = {
        {nullptr, "text"},           {"", "text"},           {long41.c_str(), "text"},
        {"Label:", long201.c_str()}, {"Tab\there:", "text"}, {"Label:", "line\nbreak"},
        {"Label:", "\xff\xfe"},
    };
    for (const Bad& b : bad) EXPECT_EQ(orvexSetPerformanceNote(b.label, b.text), -1);

    ASSERT_EQ(orvexSetPerformanceNote("Empty Room Taken:", "1 time"), 0);
    unsigned char frame[4] = {};
    g_nFrameWidth = g_nFrameHeight = 0;
    Open([&] {
        EXPECT_EQ(Value(1100), "1 time") << "shown when the dialog opens";
        EXPECT_EQ(orvexSetPerformanceNote("Empty Room Taken:", "2 times"), 0);
        EXPECT_EQ(orvexSetPerformanceNote("Mine:", "a"), 0);
        EXPECT_EQ(Value(1100), "1 time") << "not before the next frame";
        orvexDispatchFrame(frame);
        Pump();
        EXPECT_EQ(Value(1100), "2 times");
        EXPECT_EQ(Value(1101), "a");
        EXPECT_EQ(orvexSetPerformanceNote("Third:", "b"), 0);
        EXPECT_EQ(orvexSetPerformanceNote("Fourth:", "c"), 0);
        EXPECT_EQ(orvexSetPerformanceNote("Fifth:", "d"), -1);
        EXPECT_EQ(orvexSetPerformanceNote("Empty Room Taken:", nullptr), 0);
        orvexDispatchFrame(frame);
        Pump();
        EXPECT_EQ(Value(1100), "a");
        EXPECT_EQ(Value(1102), "c");
        EXPECT_EQ(Value(1103), "(none)") << "hidden";
        SaveScreenshot(orvexPerformanceDialogWindow(), "performance-dialog-notes.png");
        Close();
    });
    for (const char* label : {"Mine:", "Third:", "Fourth:"})
        EXPECT_EQ(orvexSetPerformanceNote(label, nullptr), 0);
}
