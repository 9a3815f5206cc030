// The device dialogs over real pipelines on a virtual display: the texts for
// what a device lacks, the format rebuild with its fallback, the removal of
// what lies behind the source, and controls and inputs changed while
// capture runs. The sheets are answered from the main loop as a person
// would, after setting their widgets.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_graph.h"
#include "capture_internal.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "property_sheet.h"
#include "screenshot.h"
#include "sources.h"
#include "status_line.h"
#include "temp_registry.h"
#include "win/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records its starts and stops with the geometry they saw, and the size and
// mean brightness of the frames.
class RecordingFilter : public COrvexFilter {
public:
    std::vector<std::string> calls;  // UI thread only
    std::atomic<int> frames{0};
    std::atomic<int> width{0}, height{0};
    std::atomic<double> mean{0};
    std::atomic<double> firstMean{-1};  // of the first frame the filter saw

protected:
    void FilterStart() override
    {
        calls.push_back("start " + std::to_string(OrvexFilterAccess::Width()) + "x" +
                        std::to_string(OrvexFilterAccess::Height()));
    }
    void FilterStop() override { calls.push_back("stop"); }
    void Transform(unsigned char* frame) override
    {
        const int w = OrvexFilterAccess::Width(), h = OrvexFilterAccess::Height();
        const int step = OrvexFilterAccess::WidthStep();
        double sum = 0;
        long n = 0;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < 3 * w; x += 3, ++n) sum += frame[std::size_t(y) * step + x + 1];
        mean = n ? sum / n : 0;
        if (frames == 0)
            firstMean = mean.load();
        width = w;
        height = h;
        ++frames;
    }
};

class DeviceDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        registry_ = std::make_unique<TempRegistry>();
        const std::string module = registry_->CopyModule(PROXY_MODULE, "OrvexProxy.ax");
        ASSERT_EQ(CallRegistration(module, true), S_OK);
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        // What "OK" on a device's pages saves stays in the test's folder.
        setenv("XDG_CONFIG_HOME", (registry_->Folder() / "config").c_str(), 1);
        SetErrorBoxHook([this](const char*, const char* text) {
            boxes_.push_back(text);
            return IDOK;
        });
        VirtualHardware::ForgetAll();
        orvexSetResolution(320, 240);
        orvexSetImageGeometry(0, 0);
        g_nFrameWidth = g_nFrameHeight = 0;
        g_nCurrentSource = 0;
        host_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(host_), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(host_), 320, 240);
        gtk_window_move(GTK_WINDOW(host_), 100, 100);
        ShowWindow(Host(), SW_SHOW);
    }
    void TearDown() override
    {
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
        SetErrorBoxHook(nullptr);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        unsetenv("XDG_CONFIG_HOME");
        if (host_)
            gtk_widget_destroy(host_);
    }

    // Declares the devices, builds the graph on the first one with a filter
    // pushed, and starts capture.
    RecordingFilter& Start(const std::string& lines, bool run = true)
    {
        const auto devices = registry_->Folder() / "devices";
        std::ofstream(devices) << lines;
        setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
        orvexEnumerateSources();
        EXPECT_EQ(orvexInitialize(Host()), S_OK);
        filters_.push_back(std::make_unique<RecordingFilter>());
        orvexPushFilter(filters_.back().get());
        if (run) {
            EXPECT_EQ(orvexStartCapture(), S_OK);
            EXPECT_TRUE(RunUntil([&] { return filters_.back()->frames > 2; }));
        }
        return *filters_.back();
    }

    HWND Host() const { return HwndFromWidget(host_); }

    template <class Done>
    // The limit only counts when something never comes: generous, since
    // under ThreadSanitizer beside other tests a graph's first frames after
    // a start take seconds.
    static bool RunUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        while (!done() && Clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Frames that arrive from now on.
    static bool NewFrames(RecordingFilter& f, int count = 5)
    {
        const int from = f.frames;
        return RunUntil([&] { return f.frames >= from + count; });
    }

    static bool HasFilter(const char* name)
    {
        IBaseFilter* f = nullptr;
        if (g_pGraphBuilder == nullptr || FAILED(g_pGraphBuilder->FindFilterByName(name, &f)))
            return false;
        f->Release();
        return true;
    }

    static std::string Text(const char* format, HRESULT hr)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(hr));
        return text;
    }

    std::unique_ptr<TempRegistry> registry_;
    std::vector<std::unique_ptr<RecordingFilter>> filters_;
    std::vector<std::string> boxes_;
    GtkWidget* host_ = nullptr;
};

const char* kWebcam =
    "name=Webcam; kind=pattern; pattern=smpte; controls=all; "
    "formats=RGB24 320x240, RGB24 640x480, MJPG 352x288, HEVC 320x240, H264 640x480\n";

// Each function on a device that lacks what it needs: the box, nothing else,
// and capture as it was.
TEST_F(DeviceDialogsTest, WhatADeviceLacksIsReported)
{
    struct Case {
        const char* device;
        const char* call;  // properties, format, crossbar
        std::vector<std::string> boxes;
    };
    const std::string noPages = Text(
        "FAILED(lastHRESULT=0x%x) in g_pSourceFilter->QueryInterface("
        "IID_ISpecifyPropertyPages,(void **)&pSpecProp)\n",
        E_NOINTERFACE);
    const std::string noCrossbarPages = Text(
        "FAILED(lastHRESULT=0x%x) in g_pCrossBar->QueryInterface(IID_ISpecifyPropertyPages, "
        "(void **)&pSpecify)\n",
        E_NOINTERFACE);
    const Case cases[] = {
        {"name=Bare; kind=pattern; stream-config=no", "properties", {"Incorrect Source Device!"}},
        {"name=Bare; kind=pattern; stream-config=no", "format", {"Incorrect Source Device!"}},
        {"name=Cam; kind=pattern", "crossbar", {"Source does not have Cross Bar!"}},
        {"name=Cam; kind=pattern; no-pages=device", "properties", {noPages}},
        {"name=Card; kind=pattern; crossbar=A,B; no-pages=crossbar", "crossbar", {noCrossbarPages}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " / " + c.call);
        RecordingFilter& filter = Start(std::string(c.device) + "\n");
        boxes_.clear();
        const std::string call = c.call;
        if (call == "properties")
            orvexShowPropertiesDlg();
        else if (call == "crossbar")
            orvexShowCrossBarDlg();
        else
            EXPECT_EQ(orvexShowResolutionDlg(), E_FAIL);
        EXPECT_EQ(boxes_, c.boxes);
        EXPECT_EQ(OpenPropertyFrame(), nullptr);
        EXPECT_EQ(orvexIsRunning(), 1);
        EXPECT_EQ(filter.calls, std::vector<std::string>{"start 320x240"});  // never stopped
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
    }
}

// A format control without pages: the box, no sheet, and the graph is
// built again all the same.
TEST_F(DeviceDialogsTest, FormatWithoutPagesRebuildsAllTheSame)
{
    RecordingFilter& filter = Start("name=Cam; kind=pattern; no-pages=format\n");
    EXPECT_EQ(orvexShowResolutionDlg(), S_OK);
    EXPECT_EQ(boxes_, std::vector<std::string>{
                          Text("FAILED(lastHRESULT=0x%x) in g_pStreamConfig->QueryInterface("
                               "IID_ISpecifyPropertyPages, (void **)&pSpecify)\n",
                               E_NOINTERFACE)});
    EXPECT_EQ(orvexIsRunning(), 1);
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"start 320x240", "stop", "start 320x240"}));
    EXPECT_TRUE(NewFrames(filter));
}

// The format sheet closed in each way, from running and from stopped
// capture: where capture runs afterwards, at which size, what the filters
// and the host window were told, and the boxes.
TEST_F(DeviceDialogsTest, FormatRebuild)
{
    const std::string renderStream = Text(
        "FAILED(lastHRESULT=0x%x) in g_pCaptureGraph->RenderStream(&PIN_CATEGORY_CAPTURE, "
        "&MEDIATYPE_Video, g_pSourceFilter, g_pOrvexProxyFilter, pVideo)\n",
        E_FAIL);
    struct Case {
        const char* what;
        bool running;  // capture ran when the dialog was called
        int row;       // the format chosen; -1: closed with Cancel
        HRESULT result;
        int width, height;  // of the frames afterwards
        std::vector<std::string> boxes;
        const char* decoder = nullptr;  // the filter the frames then pass
        const char* told = "";          // the line after the boxes
    };
    const Case cases[] = {
        {"closed without change", true, -1, S_OK, 320, 240, {}},
        {"another size", true, 1, S_OK, 640, 480, {}},
        {"Motion-JPEG through the decoder", true, 2, S_OK, 352, 288, {}, "MJPEG Decompressor"},
        {"H.264 through its decoder", true, 4, S_OK, 640, 480, {}, "H.264 Decoder"},
        {"a format with no converter",
         true,
         3,
         E_FAIL,
         320,
         240,
         {renderStream, Text("FAILED(lastHRESULT=0x%x) in orvexCreateGraph()\n", E_FAIL),
          "Incompatible source format and resolution!"},
         nullptr,
         "capture cannot run in the format chosen (HEVC 320 x 240): it needs a decoder that is "
         "not installed; capture went back to RGB24 320 x 240"},
        {"called while stopped", false, 1, S_OK, 640, 480, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFilter& filter = Start(kWebcam, c.running);
        RecordingFilter second;
        if (!c.running)
            orvexPushFilter(&second);
        filter.calls.clear();
        boxes_.clear();
        bool shown = false;
        AnswerSheet([&](GtkWidget* sheet) {
            shown = true;
            EXPECT_EQ(orvexIsRunning(), 0);  // stopped and taken apart meanwhile
            EXPECT_FALSE(HasFilter("OrvexProxy Filter"));
            if (c.row >= 0) {
                SelectRow(sheet, "formats", c.row);
                PressButton(sheet, "OK");
            } else {
                PressButton(sheet, "Cancel");
            }
        });
        testing::internal::CaptureStderr();
        EXPECT_EQ(orvexShowResolutionDlg(), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(shown);
        EXPECT_EQ(boxes_, c.boxes);
        // Once on standard error, and in the window's status line.
        EXPECT_EQ(said, *c.told ? "orvex: " + std::string(c.told) + "\n" : "");
        EXPECT_EQ(orvexStatusLineText(), *c.told ? orvexStatusLineFor(c.told) : "");
        EXPECT_EQ(orvexIsRunning(), 1);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        // Every pushed filter is stopped (also when capture was), then
        // started with the geometry of the frames that follow.
        const std::vector<std::string> stopThenStart{"stop", "start " + size};
        EXPECT_EQ(filter.calls, stopThenStart);
        if (!c.running) {
            EXPECT_EQ(second.calls, stopThenStart);
        }
        ASSERT_TRUE(NewFrames(filter));
        EXPECT_EQ(filter.width, c.width);
        EXPECT_EQ(filter.height, c.height);
        EXPECT_EQ(g_nFrameWidth, c.width);
        EXPECT_EQ(g_nFrameHeight, c.height);
        if (c.decoder) {
            EXPECT_TRUE(HasFilter(c.decoder));
        }
        RECT client{};
        ASSERT_TRUE(GetClientRect(Host(), &client));
        EXPECT_EQ(client.right - client.left, c.width);
        EXPECT_EQ(client.bottom - client.top, c.height + 1);
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
        orvexSetImageGeometry(0, 0);
    }
}

// After the boxes a player cannot act on, one line of what to do, on
// standard error and over the window's picture (or its black) until capture
// runs again: no camera at all, and a camera pulled out while it ran.
TEST_F(DeviceDialogsTest, WhatToDoFollowsTheBoxes)
{
    const auto devices = registry_->Folder() / "devices";
    std::ofstream(devices) << "";
    setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
    orvexEnumerateSources();
    EXPECT_EQ(orvexInitialize(Host()), E_FAIL);
    testing::internal::CaptureStderr();
    EXPECT_EQ(orvexStartCapture(), E_FAIL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvex: " + std::string(kNoCameraHint) + "\n");
    EXPECT_EQ(boxes_,
              (std::vector<std::string>{"No Capture Devices Found!", "Incorrect Capture Device!"}));
    EXPECT_EQ(orvexStatusLineText(), orvexStatusLineFor(kNoCameraHint));
    RunUntil([] { return false; }, std::chrono::milliseconds(300));  // drawn
    SaveScreenshot(host_, "status-no-camera.png");
    orvexFinalize();
    EXPECT_EQ(orvexStatusLineText(), "");
    g_hWnd = nullptr;

    boxes_.clear();
    Start("name=Loose; kind=pattern; fail-after=15\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunUntil([&] { return !boxes_.empty(); }));
    const std::string said = testing::internal::GetCapturedStderr();
    const char* stopped =
        "capture has stopped: plug the camera in again, or choose a camera in the Devices menu";
    EXPECT_NE(said.find("orvex: " + std::string(stopped) + "\n"), std::string::npos) << said;
    EXPECT_EQ(orvexStatusLineText(), orvexStatusLineFor(stopped));
    RunUntil([] { return false; }, std::chrono::milliseconds(300));
    SaveScreenshot(host_, "status-camera-gone.png");
    // Chosen again: capture runs, and the line goes.
    EXPECT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(orvexIsRunning(), 1);
    EXPECT_EQ(orvexStatusLineText(), "");
}

// Every path behind the source goes: converters, the frame-tap filter, the
// renderers, the overlay path and a DV decoder; the source stays, with no
// connection.
TEST_F(DeviceDialogsTest, RemoveDownstreamLeavesExactlyTheSource)
{
    const char* behind[] = {"OrvexProxy Filter", "Video Renderer",     "Frame Converter",
                            "Display Converter", "Overlay Mixer",      "Overlay Video Renderer",
                            "DV Video Decoder",  "MJPEG Decompressor", "H.264 Decoder"};
    for (const char* device :
         {"name=Plain; kind=pattern\n", "name=Port; kind=pattern; video-port=yes\n",
          "name=DV; kind=pattern; dv-decoder=yes\n",
          "name=Jpeg; kind=pattern; compressed-only=yes\n",
          "name=Avc; kind=pattern; formats=H264 320x240\n"}) {
        SCOPED_TRACE(device);
        Start(device, false);
        int before = 0;
        for (const char* name : behind) before += HasFilter(name);
        EXPECT_GE(before, 3);
        orvexRemoveDownstream(g_pSourceFilter);
        EXPECT_TRUE(HasFilter("Video Capture"));
        for (const char* name : behind) EXPECT_FALSE(HasFilter(name)) << name;
        IEnumPins* pins = nullptr;
        ASSERT_EQ(g_pSourceFilter->EnumPins(&pins), S_OK);
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            IPin* peer = nullptr;
            EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
            pin->Release();
        }
        pins->Release();
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
    }
}

// A camera without the sizes tried, brought to the requested size: the
// format sheet closed without a change keeps it so; a format chosen on the
// sheet is taken as it comes.
TEST_F(DeviceDialogsTest, AFittedCameraStaysFittedUntilAFormatIsChosen)
{
    testing::internal::CaptureStderr();  // the line that says how it is fitted
    RecordingFilter& filter = Start("name=Wide; kind=demo; formats=YUY2 640x360, MJPG 1280x720\n");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(filter.calls, std::vector<std::string>{"start 320x240"});
    struct Step {
        const char* what;
        int row;  // the format chosen; -1: closed with Cancel
        int width, height;
    };
    const Step steps[] = {
        {"closed without change", -1, 320, 240},
        {"the same format again", 0, 320, 240},
        {"another format", 1, 1280, 720},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        filter.calls.clear();
        AnswerSheet([&](GtkWidget* sheet) {
            if (step.row >= 0) {
                SelectRow(sheet, "formats", step.row);
                PressButton(sheet, "OK");
            } else {
                PressButton(sheet, "Cancel");
            }
        });
        EXPECT_EQ(orvexShowResolutionDlg(), S_OK);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
        EXPECT_EQ(filter.calls, (std::vector<std::string>{"stop", "start " + size}));
        EXPECT_EQ(g_nFrameWidth, step.width);
        EXPECT_EQ(g_nFrameHeight, step.height);
        const int seen = filter.frames;
        ASSERT_TRUE(RunUntil([&] { return filter.frames > seen + 2; }));
        EXPECT_EQ(filter.width, step.width);
        EXPECT_EQ(filter.height, step.height);
    }
}

// The DV decoder's sheet replaces the format sheet; its display size
// outlives the rebuild and goes with a change of device.
// The DV decoder's display size is the frame size from the rebuild on: the
// filters' geometry, the frame size and the frames the renderer gets all
// shrink with it. It lasts over rebuilds behind the source, not over a
// device change.
TEST_F(DeviceDialogsTest, DvDisplaySizeIsTheFrameSizeUntilADeviceChange)
{
    RecordingFilter& filter = Start("name=DV; kind=pattern; dv-decoder=yes\n");
    ASSERT_NE(g_pDVDecoder, nullptr);
    const int fullWidth = g_nFrameWidth, fullHeight = g_nFrameHeight;
    AnswerSheet([&](GtkWidget* sheet) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindNamed(sheet, "Half")), TRUE);
        SaveScreenshot(sheet, "dialog-dv-decoder.png");
        PressButton(sheet, "OK");
    });
    EXPECT_EQ(orvexShowResolutionDlg(), S_OK);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(g_nDVResolution, DVRESOLUTION_HALF);
    int display = 0;
    ASSERT_NE(g_pDVDecoder, nullptr);
    ASSERT_EQ(g_pDVDecoder->get_IPDisplay(&display), S_OK);
    EXPECT_EQ(display, DVRESOLUTION_HALF);  // the new graph's decoder
    EXPECT_EQ(orvexIsRunning(), 1);

    const int seen = filter.frames;
    ASSERT_TRUE(RunUntil([&] { return filter.frames > seen + 2; }));
    EXPECT_EQ(g_nFrameWidth, fullWidth / 2);
    EXPECT_EQ(g_nFrameHeight, fullHeight / 2);
    EXPECT_EQ(filter.width, fullWidth / 2);
    EXPECT_EQ(filter.height, fullHeight / 2);
    long width = 0, height = 0;
    ASSERT_EQ(g_pBasicVideo->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, fullWidth / 2);
    EXPECT_EQ(height, fullHeight / 2);

    ASSERT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(g_nDVResolution, 0);
    EXPECT_EQ(g_nFrameWidth, fullWidth);
    EXPECT_EQ(g_nFrameHeight, fullHeight);
}

// The device sheet leaves capture running; the brightness set there shows in
// the frames at once, and "Cancel" puts it back.
TEST_F(DeviceDialogsTest, ControlsChangeTheFramesWhileCaptureRuns)
{
    RecordingFilter& filter = Start(kWebcam);
    ASSERT_TRUE(NewFrames(filter, 10));  // the exposure has settled
    IOrvexDeviceControls* controls = nullptr;
    ASSERT_EQ(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                              reinterpret_cast<void**>(&controls)),
              S_OK);
    ASSERT_EQ(controls->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_TRUE(NewFrames(filter));
    const double before = filter.mean;
    for (const char* closing : {"OK", "Cancel"}) {
        SCOPED_TRACE(closing);
        controls->SetControl(kControlBrightness, 0);
        double during = 0;
        AnswerSheet([&](GtkWidget* sheet) {
            EXPECT_EQ(orvexIsRunning(), 1);
            gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Brightness")), 40);
            EXPECT_TRUE(NewFrames(filter, 8));  // frames go on under the sheet
            during = filter.mean;
            SaveScreenshot(sheet, "dialog-device-properties.png");
            PressButton(sheet, closing);
        });
        orvexShowPropertiesDlg();
        EXPECT_GT(during, before + 40);
        ASSERT_TRUE(NewFrames(filter, 8));
        if (std::string(closing) == "OK")
            EXPECT_GT(filter.mean, before + 40);
        else
            EXPECT_NEAR(filter.mean, before, 3.0);
    }
    EXPECT_EQ(filter.calls, std::vector<std::string>{"start 320x240"});
    EXPECT_TRUE(boxes_.empty());
    controls->Release();
}

// The camera is pulled out while its properties sheet is open: the sheet
// closes by itself, and the device-fault box follows.
TEST_F(DeviceDialogsTest, DeviceGoneWhileItsSheetIsOpen)
{
    RecordingFilter& filter =
        Start("name=Webcam; kind=pattern; controls=brightness,contrast; fail-after=60\n");
    ASSERT_GT(filter.frames, 0);
    bool answered = false;
    AnswerSheet([&](GtkWidget* sheet) {
        gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Brightness")), 30);
        answered = true;  // and left open: the device goes
    });
    // Were it left open, this cancels it (and the test fails).
    bool cancelled = false;
    const guint guard = g_timeout_add_seconds(
        20,
        [](gpointer data) -> gboolean {
            if (auto* sheet = static_cast<GtkWidget*>(OpenPropertyFrame())) {
                *static_cast<bool*>(data) = true;
                PressButton(sheet, "Cancel");
            }
            return G_SOURCE_CONTINUE;
        },
        &cancelled);
    orvexShowPropertiesDlg();
    g_source_remove(guard);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(OpenPropertyFrame(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("The capture device stopped", 0), 0u) << boxes_[0];
    EXPECT_EQ(orvexIsRunning(), 0);
}

// The input chosen on the crossbar page is routed at once, the picture
// changing while the sheet is open; "OK" keeps it, "Cancel" routes the input
// of before again, and the picture comes back.
TEST_F(DeviceDialogsTest, CrossbarInputSwitchChangesThePictureUntilCancelled)
{
    RecordingFilter& filter =
        Start("name=Card; kind=pattern; pattern=smpte; crossbar=Composite,S-Video:s-video\n");
    EXPECT_EQ(orvexIsSourceCrossBar(), 1);
    ASSERT_TRUE(NewFrames(filter));
    const double bars = filter.mean;
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        double during = 0;
        AnswerSheet([&](GtkWidget* sheet) {
            SelectRow(sheet, "inputs", 1);
            EXPECT_TRUE(NewFrames(filter, 8));
            during = filter.mean;
            PressButton(sheet, button);
        });
        orvexShowCrossBarDlg();
        EXPECT_NEAR(during, VirtualInputGrey(1), 1.0);
        EXPECT_GT(std::abs(bars - during), 20.0);
        const bool kept = std::string(button) == "OK";
        long routed = -1;
        g_pCrossBar->get_IsRoutedTo(0, &routed);
        EXPECT_EQ(routed, kept ? 1 : 0);
        ASSERT_TRUE(NewFrames(filter, 8));
        EXPECT_NEAR(filter.mean, kept ? during : bars, 1.0);
        EXPECT_EQ(orvexIsRunning(), 1);
    }
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace

namespace {

// The files in folder (none when it does not exist).
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files.push_back(entry.path());
    return files;
}

std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// What the user keeps on a camera's pages is that camera's from then on:
// saved by "OK" (never by "Cancel"), and applied when the camera is opened
// again, before its first frame. A line for a control the camera lacks is
// skipped with one line on standard error; the rest still applies.
TEST_F(DeviceDialogsTest, CameraSettingsAreKeptAndAppliedOnTheNextOpen)
{
    const std::string camera =
        "name=Webcam; kind=pattern; pattern=smpte; controls=all; usb=046d:0825; "
        "serial=9A3F21B0\n";
    const auto folder = registry_->Folder() / "config" / "orvex" / "cameras";
    RecordingFilter& first = Start(camera);
    const double defaultFirst = first.firstMean;

    for (const char* closing : {"Cancel", "OK"}) {
        SCOPED_TRACE(closing);
        AnswerSheet([&](GtkWidget* sheet) {
            gtk_combo_box_set_active_id(GTK_COMBO_BOX(FindNamed(sheet, "Auto Exposure")),
                                        std::to_string(kExposureManual).c_str());
            gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Exposure Time, Absolute")), 300);
            gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Brightness")), 40);
            PressButton(sheet, closing);
        });
        orvexShowPropertiesDlg();
        if (std::string(closing) == "Cancel") {
            EXPECT_TRUE(FilesIn(folder).empty());
        }
    }
    // One file, named after the camera's USB ids and serial number, written
    // whole (no temporary file left beside it).
    const std::vector<std::filesystem::path> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_NE(name.find("046d"), std::string::npos) << name;
    EXPECT_NE(name.find("9A3F21B0"), std::string::npos) << name;
    const std::string saved = Contents(files[0]);
    EXPECT_NE(saved.find("0x00980900 40 Brightness\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("0x009a0901 1 Auto Exposure\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("0x009a0902 300 Exposure Time, Absolute\n"), std::string::npos) << saved;

    // The camera unplugged and plugged in again: back at its defaults, until
    // the file is applied.
    orvexFinalize();
    g_hWnd = nullptr;
    VirtualHardware::ForgetAll();
    std::ofstream(files[0], std::ios::app) << "0x00980913 5 Gain\n";
    testing::internal::CaptureStderr();
    RecordingFilter& again = Start(camera);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(again.firstMean, defaultFirst + 40);
    // The power line set for the region again (the file does not hold it:
    // it was the region's when saved) was said at the first open already.
    EXPECT_EQ(said, "orvex: " + files[0].string() +
                        ": control 0x00980913 (Gain): the camera has no such control; skipped\n");
    ASSERT_NE(g_pSourceFilter, nullptr);
    IOrvexDeviceControls* controls = nullptr;
    ASSERT_EQ(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                              reinterpret_cast<void**>(&controls)),
              S_OK);
    std::vector<OrvexControlInfo> now;
    controls->GetControls(&now);
    controls->Release();
    for (const OrvexControlInfo& c : now) {
        if (c.id == kControlExposureAuto) {
            EXPECT_EQ(c.value, kExposureManual);
        }
        if (c.id == kControlExposureAbsolute) {
            EXPECT_EQ(c.value, 300);
        }
    }
}

namespace {

long ControlValue(long id)
{
    IOrvexDeviceControls* controls = nullptr;
    if (g_pSourceFilter == nullptr ||
        FAILED(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                               reinterpret_cast<void**>(&controls))))
        return -1;
    std::vector<OrvexControlInfo> now;
    controls->GetControls(&now);
    controls->Release();
    for (const OrvexControlInfo& c : now)
        if (c.id == id)
            return c.value;
    return -1;
}

}  // namespace

// A held camera's pages show the held values and take the user's changes;
// "OK" keeps, of what the hold set, only what the user changed (the rest as
// it was before the hold). The format rebuild then gives back the modes the
// user left alone, and the user's stay.
TEST_F(DeviceDialogsTest, AHeldCameraOnItsPagesAndThroughAFormatRebuild)
{
    const std::string camera =
        "name=Webcam; kind=demo; sizes=320x240,640x480; controls=all; usb=046d:0825; "
        "serial=HELD1\n";
    RecordingFilter& filter = Start(camera);
    ASSERT_TRUE(NewFrames(filter, 15));
    orvexHoldCamera(1);
    ASSERT_EQ(orvexIsCameraHeld(), 1);

    AnswerSheet([&](GtkWidget* sheet) {
        EXPECT_STREQ(gtk_combo_box_get_active_id(GTK_COMBO_BOX(FindNamed(sheet, "Auto Exposure"))),
                     std::to_string(kExposureManual).c_str());
        EXPECT_FALSE(gtk_toggle_button_get_active(
            GTK_TOGGLE_BUTTON(FindNamed(sheet, "White Balance, Automatic"))));
        gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Exposure Time, Absolute")), 300);
        PressButton(sheet, "OK");
    });
    orvexShowPropertiesDlg();
    const auto file = registry_->Folder() / "config/orvex/cameras/usb-046d-0825-HELD1";
    const std::string saved = Contents(file);
    EXPECT_NE(saved.find("0x009a0901 1 Auto Exposure\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("0x009a0902 300 Exposure Time, Absolute\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("0x0098090c 1 White Balance, Automatic\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("White Balance Temperature"), std::string::npos) << saved;

    AnswerSheet([&](GtkWidget* sheet) { PressButton(sheet, "Cancel"); });
    EXPECT_EQ(orvexShowResolutionDlg(), S_OK);
    EXPECT_EQ(orvexIsCameraHeld(), 0);
    EXPECT_EQ(ControlValue(kControlWhiteBalanceAuto), 1);
    EXPECT_EQ(ControlValue(kControlExposureAuto), kExposureManual);
    EXPECT_EQ(ControlValue(kControlExposureAbsolute), 300);
    // What is left to give back when the camera is released: the power-line
    // frequency chosen for the region, not the modes.
    std::ifstream left(registry_->Folder() / "config/orvex/held/usb-046d-0825-HELD1");
    const std::string kept((std::istreambuf_iterator<char>(left)), {});
    EXPECT_EQ(kept.find("Auto Exposure"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("White Balance"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Power Line Frequency"), std::string::npos) << kept;
}
