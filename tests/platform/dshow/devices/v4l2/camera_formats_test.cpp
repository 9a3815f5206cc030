// The formats of a camera whose node listed them, over a stand-in camera
// device (a test pattern behind GStreamer's device object): the format
// control hands them out with their exact frame times, a listed format
// chosen is what the source element then delivers, and a size asked for
// otherwise is taken in the usual format.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "com/com.h"
#include "dshow/devices/source_filter.h"
#include "dshow/devices/v4l2/camera_backend.h"
#include "dshow/dshow.h"

namespace {

// A camera device whose element is a live test pattern.
struct StandInCamera {
    GstDevice parent;
};
struct StandInCameraClass {
    GstDeviceClass parent_class;
};
G_DEFINE_TYPE(StandInCamera, stand_in_camera, GST_TYPE_DEVICE)

void stand_in_camera_class_init(StandInCameraClass* klass)
{
    GST_DEVICE_CLASS(klass)->create_element = [](GstDevice*, const gchar* name) {
        GstElement* src = gst_element_factory_make("videotestsrc", name);
        g_object_set(src, "is-live", TRUE, nullptr);
        return src;
    };
}
void stand_in_camera_init(StandInCamera*) {}

class CameraFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gst_init(nullptr, nullptr);
        CoInitialize(nullptr);
        GstCaps* caps = gst_caps_from_string(
            "video/x-raw,format=YUY2,width=320,height=240,framerate={30/1,15/1};"
            "video/x-raw,format=I420,width=640,height=480,framerate=30000/1001");
        GstDevice* device = GST_DEVICE(gst_object_ref_sink(
            g_object_new(stand_in_camera_get_type(), "display-name", "Stand-in camera",
                         "device-class", "Video/Source", "caps", caps, nullptr)));
        auto camera = std::make_shared<CameraBackend>(
            "Stand-in camera", device, caps,
            std::vector<CameraFormat>{
                {"YUY2", {320, 240}, {30, 1}, "video/x-raw", "YUY2"},
                {"YUY2", {320, 240}, {15, 1}, "video/x-raw", "YUY2"},
                {"I420", {640, 480}, {30000, 1001}, "video/x-raw", "I420"},
            });
        gst_object_unref(device);
        gst_caps_unref(caps);
        ASSERT_EQ(
            CreateDeviceSourceFilter(camera, IID_IBaseFilter, reinterpret_cast<void**>(&source_)),
            S_OK);
        ASSERT_EQ(source_->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_)),
                  S_OK);
    }
    void TearDown() override
    {
        SafeRelease(config_);
        SafeRelease(source_);
        CoUninitialize();
    }

    struct Shown {
        GUID subtype;
        int width, height;
        REFERENCE_TIME frameTime;
    };
    static Shown Describe(AM_MEDIA_TYPE* mt)
    {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        Shown s{mt->subtype, vih->bmiHeader.biWidth, vih->bmiHeader.biHeight, vih->AvgTimePerFrame};
        DeleteMediaType(mt);
        return s;
    }
    Shown Current()
    {
        AM_MEDIA_TYPE* mt = nullptr;
        EXPECT_EQ(config_->GetFormat(&mt), S_OK);
        return Describe(mt);
    }

    // What the source element delivers: the caps of its first buffer.
    std::string Delivered()
    {
        auto* element = static_cast<GstElement*>(source_->GetElement());
        if (element == nullptr)
            return "no element";
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add_many(GST_BIN(pipeline), element, sink, nullptr);
        gst_element_link(element, sink);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        GstCaps* caps = gst_pad_get_current_caps(pad);
        std::string text = "none";
        if (caps) {
            gchar* s = gst_caps_to_string(caps);
            text = s;
            g_free(s);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), element);  // the filter keeps it
        gst_object_unref(pipeline);
        return text;
    }

    IBaseFilter* source_ = nullptr;
    IAMStreamConfig* config_ = nullptr;
};

bool Has(const std::string& caps, const std::string& part)
{
    return caps.find(part) != std::string::npos;
}

TEST_F(CameraFormatsTest, ListedFormatsAreWhatTheSourceDelivers)
{
    int count = 0, size = -1;
    ASSERT_EQ(config_->GetNumberOfCapabilities(&count, &size), S_OK);
    ASSERT_EQ(count, 3);
    const GUID yuy2 = MEDIASUBTYPE_YUY2, i420 = MEDIASUBTYPE_I420;
    const Shown expected[] = {
        {yuy2, 320, 240, 333333}, {yuy2, 320, 240, 666666}, {i420, 640, 480, 333666}};
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config_->GetStreamCaps(i, &mt, nullptr), S_OK);
        const Shown s = Describe(mt);
        EXPECT_TRUE(s.subtype == expected[i].subtype) << i;
        EXPECT_EQ(s.width, expected[i].width) << i;
        EXPECT_EQ(s.height, expected[i].height) << i;
        EXPECT_EQ(s.frameTime, expected[i].frameTime) << i;
    }

    // At first the usual format of the default size: the node's raw one
    // there, at whatever rate the camera gives.
    Shown now = Current();
    EXPECT_TRUE(now.subtype == i420);
    EXPECT_EQ(now.width, 640);
    EXPECT_EQ(now.frameTime, 0);
    std::string caps = Delivered();
    EXPECT_TRUE(Has(caps, "format=(string)I420") && Has(caps, "width=(int)640")) << caps;

    // A listed format chosen with its rate is delivered as it is.
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config_->GetStreamCaps(1, &mt, nullptr), S_OK);
    EXPECT_EQ(config_->SetFormat(mt), S_OK);
    DeleteMediaType(mt);
    now = Current();
    EXPECT_TRUE(now.subtype == yuy2);
    EXPECT_EQ(now.width, 320);
    EXPECT_EQ(now.frameTime, 666666);
    caps = Delivered();
    EXPECT_TRUE(Has(caps, "format=(string)YUY2") && Has(caps, "width=(int)320") &&
                Has(caps, "framerate=(fraction)15/1"))
        << caps;

    // A size asked for as the capture library does (its type, no rate): the
    // usual format at that size.
    ASSERT_EQ(config_->GetStreamCaps(2, &mt, nullptr), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    vih->AvgTimePerFrame = 0;
    mt->subtype = MEDIASUBTYPE_RGB24;
    EXPECT_EQ(config_->SetFormat(mt), S_OK);
    DeleteMediaType(mt);
    now = Current();
    EXPECT_TRUE(now.subtype == i420);
    EXPECT_EQ(now.frameTime, 0);
    caps = Delivered();
    EXPECT_TRUE(Has(caps, "format=(string)I420") && Has(caps, "width=(int)640")) << caps;
}

// A camera known by its caps alone, as the node layer's subclasses make it.
struct CapsOnlyCamera : CameraBackend {
    explicit CapsOnlyCamera(GstCaps* caps) : CameraBackend("Caps only", caps, {}, "") {}
};

// The type frames of a size come in when no format is chosen: raw frames
// where they come at 30 a second, Motion-JPEG where raw ones cannot, H.264
// only where neither is offered; a camera of H.264 alone, H.264 at any size.
TEST(CameraUsualType, RawThenMotionJpegThenH264)
{
    gst_init(nullptr, nullptr);
    const char* mixed =
        "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1;"
        "video/x-raw,format=YUY2,width=1280,height=720,framerate=5/1;"
        "image/jpeg,width=1280,height=720,framerate=30/1;"
        "video/x-h264,width=1920,height=1080,framerate=30/1";
    const char* h264Only =
        "video/x-h264,width=1280,height=720,framerate=30/1;"
        "video/x-h264,width=1920,height=1080,framerate=30/1";
    struct Case {
        const char* caps;
        FrameSize size;
        bool accepted;
        const char* type;
    };
    const Case cases[] = {
        {mixed, {640, 480}, true, "RGB24"},    {mixed, {1280, 720}, true, "MJPG"},
        {mixed, {1920, 1080}, true, "H264"},   {mixed, {352, 288}, false, "RGB24"},
        {h264Only, {1280, 720}, true, "H264"}, {h264Only, {352, 288}, false, "H264"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caps == mixed ? "mixed" : "H.264 only") + " at " +
                     std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        GstCaps* caps = gst_caps_from_string(c.caps);
        CapsOnlyCamera camera(caps);
        gst_caps_unref(caps);
        EXPECT_EQ(camera.CompressedOnly(), c.caps == h264Only);
        EXPECT_EQ(camera.Accepts(c.size), c.accepted);
        EXPECT_EQ(camera.UsualFormat(c.size).type, c.type);
    }
}

}  // namespace
