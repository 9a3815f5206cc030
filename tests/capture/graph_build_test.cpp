// Building the capture graph: the path it holds for each kind of device, the
// frame size it chooses and the geometry it gives the filters.
#include "capture_graph_fixture.h"

namespace {

TEST_F(CaptureGraphTest, IndexPastTheDevicesFailsInCreateGraph)
{
    Devices(kPattern);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    for (int index : {1, 7}) {
        boxes_.clear();
        EXPECT_EQ(orvexSetSource(index), E_FAIL);
        EXPECT_EQ(
            boxes_,
            (std::vector<std::string>{"FAILED(lastHRESULT=0x80004005) in orvexCreateGraph()\n"}));
        EXPECT_EQ(g_nCaptureState, kCaptureNoGraph);
        // Without a graph nothing may run.
        EXPECT_EQ(orvexStartCapture(), E_FAIL);
    }
    // A device that is there can be chosen again.
    boxes_.clear();
    EXPECT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(g_nCaptureState, kCaptureReady);
    EXPECT_TRUE(boxes_.empty());
}

// Without the frame-tap module no device can be built on: the three boxes of
// a failed start, once, and choosing a device again does not repeat them.
TEST_F(CaptureGraphTest, WithoutTheFrameTapModuleThreeBoxes)
{
    ASSERT_EQ(CallRegistration((registry_->Folder() / "OrvexProxy.ax").string(), false), S_OK);
    Devices(kPattern);
    EXPECT_NE(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(orvexStartCapture(), E_FAIL);
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(
        boxes_[0].rfind("FAILED(lastHRESULT=0x80040154) in CoCreateInstance(CLSID_OrvexProxy", 0),
        0u)
        << boxes_[0];
    EXPECT_EQ(boxes_[1], "FAILED(lastHRESULT=0x80040154) in orvexInitDirectShow()\n");
    EXPECT_EQ(boxes_[2], "Incorrect Capture Device!");
    EXPECT_EQ(g_pGraphBuilder, nullptr);
    EXPECT_EQ(orvexIsRunning(), 0);
}

TEST_F(CaptureGraphTest, GraphHoldsTheCapturePathByName)
{
    Devices(kPattern);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    for (const char* name : {"Video Capture", "OrvexProxy Filter", "Video Renderer"})
        EXPECT_TRUE(HasFilter(name)) << name;
    EXPECT_FALSE(HasFilter("Overlay Mixer"));
    EXPECT_EQ(g_bOverlay, 0);
    EXPECT_EQ(orvexIsSourceCrossBar(), 0);
    EXPECT_EQ(g_pDVDecoder, nullptr);
    EXPECT_NE(g_pMediaControl, nullptr);
    EXPECT_NE(g_pVideoWindow, nullptr);
    EXPECT_NE(g_pBasicVideo, nullptr);
}

TEST_F(CaptureGraphTest, VideoPortGoesToAnOverlayRendererNeverShown)
{
    Devices("name=Port; kind=pattern; video-port=yes\n");
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(g_bOverlay, 1);
    EXPECT_TRUE(HasFilter("Overlay Mixer"));
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(g_pGraphBuilder->FindFilterByName("Overlay Video Renderer", &renderer), S_OK);
    IVideoWindow* window = nullptr;
    ASSERT_EQ(renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
    long visible = OATRUE;
    OAHWND owner = Window();
    window->get_Visible(&visible);
    window->get_Owner(&owner);
    EXPECT_EQ(visible, OAFALSE);
    EXPECT_EQ(owner, nullptr);
    window->Release();
    renderer->Release();
    // The capture path still reaches the filters.
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    EXPECT_TRUE(RunUntil([&] { return filter.frames > 2; }));
    orvexStopCapture();
}

TEST_F(CaptureGraphTest, CrossbarAndDvDecoderAreFound)
{
    Devices(
        "name=Board; kind=pattern; crossbar=Composite,S-Video\n"
        "name=Camcorder; kind=pattern; dv-decoder=yes\n");
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(orvexIsSourceCrossBar(), 1);
    EXPECT_EQ(g_pDVDecoder, nullptr);
    ASSERT_EQ(orvexSetSource(1), S_OK);
    EXPECT_EQ(orvexIsSourceCrossBar(), 0);
    ASSERT_NE(g_pDVDecoder, nullptr);
    EXPECT_TRUE(HasFilter("DV Video Decoder"));
}

TEST_F(CaptureGraphTest, SizeFallbackDescribesTheFrames)
{
    Devices("name=Board; kind=pattern; sizes=320x240,160x120\n");
    orvexSetResolution(352, 288);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(g_nRequestedWidth, 320);
    EXPECT_EQ(g_nRequestedHeight, 240);
    EXPECT_EQ(OrvexFilterAccess::WidthStep(), 960);
    EXPECT_EQ(OrvexFilterAccess::Size(), 230400);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    EXPECT_TRUE(RunUntil([&] { return filter.frames > 0; }));
    EXPECT_EQ(filter.width, 320);
    EXPECT_EQ(filter.height, 240);
}

// A device that takes none of the sizes tried: its format nearest above the
// requested size is taken and the graph brings its picture to the requested
// size, the geometry the filters run with. A format block of another kind
// is left as it was (the build cannot read its size); filters still never
// run with a geometry that does not describe their frames.
TEST_F(CaptureGraphTest, DeviceRefusingEverySizeIsBroughtToTheRequestedSize)
{
    struct Size {
        int width, height;
    };
    struct Case {
        const char* line;
        int setFormatCalls;  // the five sizes tried, then the one taken
        int geometry;        // the width the build gives the filters
        Size frames;
        Size taken;  // the device's format
    };
    const Case cases[] = {
        {"name=Odd; kind=pattern; sizes=100x80\n", 6, 320, {320, 240}, {100, 80}},
        {"name=Wide; kind=demo; formats=MJPG 640x360, MJPG 1280x720, MJPG 1920x1080\n",
         6,
         320,
         {320, 240},
         {640, 360}},
        {"name=Large; kind=demo; formats=MJPG 1920x1080, YUY2 1280x720\n",
         6,
         320,
         {320, 240},
         {1280, 720}},
        {"name=Other; kind=pattern; sizes=100x80; format=other\n", 0, 0, {100, 80}, {100, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Devices(c.line);
        orvexSetImageGeometry(0, 0);
        g_nFrameWidth = g_nFrameHeight = 0;
        orvexSetResolution(320, 240);
        testing::internal::CaptureStderr();
        ASSERT_EQ(orvexInitialize(Window()), S_OK);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_nCaptureState, kCaptureReady);
        EXPECT_EQ(OrvexFilterAccess::Width(), c.geometry);
        EXPECT_EQ(g_nFrameWidth, c.geometry);
        EXPECT_EQ(g_nRequestedWidth, 320);
        EXPECT_EQ(said.find("the camera offers none of the sizes tried") != std::string::npos,
                  c.geometry != 0)
            << said;
        IOrvexFormatLog* log = nullptr;
        ASSERT_EQ(
            g_pStreamConfig->QueryInterface(IID_IOrvexFormatLog, reinterpret_cast<void**>(&log)),
            S_OK);
        EXPECT_EQ(log->SetFormatCalls(), c.setFormatCalls);
        log->Release();
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(g_pStreamConfig->GetFormat(&mt), S_OK);
        if (mt->formattype == FORMAT_VideoInfo) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            EXPECT_EQ(vih->bmiHeader.biWidth, c.taken.width);
            EXPECT_EQ(std::abs(vih->bmiHeader.biHeight), c.taken.height);
        }
        DeleteMediaType(mt);

        RecordingFilter& filter = NewFilter();
        orvexPushFilter(&filter);
        ASSERT_EQ(orvexStartCapture(), S_OK);
        EXPECT_TRUE(RunUntil([&] { return filter.frames > 0; }));
        EXPECT_EQ(filter.width, c.frames.width);
        EXPECT_EQ(filter.height, c.frames.height);
        orvexFinalize();
        orvexPopFilter();
        g_hWnd = nullptr;
    }
}

TEST_F(CaptureGraphTest, FramesArriveBottomUp)
{
    // The test picture's top rows are bars from white on the left; its bottom
    // row starts dark. A camera's Motion-JPEG is decoded on the way.
    for (const char* device : {"name=Bars; kind=pattern; pattern=smpte\n",
                               "name=Jpeg; kind=pattern; pattern=smpte; compressed-only=yes\n"}) {
        SCOPED_TRACE(device);
        Devices(device);
        orvexSetResolution(352, 288);
        ASSERT_EQ(orvexInitialize(Window()), S_OK);
        RecordingFilter& filter = NewFilter();
        orvexPushFilter(&filter);
        ASSERT_EQ(orvexStartCapture(), S_OK);
        ASSERT_TRUE(RunUntil([&] { return filter.frames > 2; }));
        EXPECT_EQ(HasFilter("MJPEG Decompressor"),
                  std::string(device).find("compressed") != std::string::npos);
        orvexFinalize();
        orvexPopFilter();
        g_hWnd = nullptr;
        EXPECT_EQ(filter.width, 352);
        EXPECT_EQ(filter.height, 288);
        std::lock_guard lock(filter.rowsLock);
        const unsigned char* top = filter.lastRow.data();  // the last row in memory
        const unsigned char* bottom = filter.firstRow.data();
        EXPECT_GT(top[0] + top[1] + top[2], 3 * 150);
        EXPECT_LT(bottom[0] + bottom[1] + bottom[2], 3 * 100);
    }
}

}  // namespace
