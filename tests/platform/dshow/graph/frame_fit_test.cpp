// A device's picture brought to the size asked for: the plan as a table of
// sizes, and the Motion-JPEG decoder reducing a picture by its own
// transform in a real pipeline.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "dshow/graph/element_filters.h"
#include "dshow/graph/frame_fit.h"

namespace {

TEST(FrameFit, DecodedSmallerCutToTheAspectAroundTheCentre)
{
    struct Case {
        FrameSize source;
        bool jpeg;
        FrameSize target;
        int scale;
        FrameSize decoded;
        int left, right, top, bottom;
        const char* said;
    };
    const Case cases[] = {
        {{1280, 720},
         true,
         {352, 288},
         2,
         {640, 360},
         100,
         100,
         0,
         0,
         "MJPG 1280 x 720 taken, decoded at 1/2 to 640 x 360, cut to 440 x 360 and scaled to "
         "352 x 288"},
        {{1920, 1080}, true, {352, 288}, 2, {960, 540}, 150, 150, 0, 0, nullptr},
        {{2592, 1944},
         true,
         {320, 240},
         8,
         {324, 243},
         0,
         0,
         0,
         0,
         "MJPG 2592 x 1944 taken, decoded at 1/8 to 324 x 243, scaled to 320 x 240"},
        // Below twice the size: decoded whole.
        {{640, 480}, true, {352, 288}, 1, {640, 480}, 26, 27, 0, 0, nullptr},
        // Raw frames are never reduced; a taller picture loses rows.
        {{1280, 720},
         false,
         {352, 288},
         1,
         {1280, 720},
         200,
         200,
         0,
         0,
         "YUY2 1280 x 720 taken, cut to 880 x 720 and scaled to 352 x 288"},
        {{100, 80},
         false,
         {320, 240},
         1,
         {100, 80},
         0,
         0,
         2,
         3,
         "YUY2 100 x 80 taken, cut to 100 x 75 and scaled to 320 x 240"},
        {{350, 288}, true, {350, 288}, 1, {350, 288}, 0, 0, 0, 0, "MJPG 350 x 288 taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " to "
                                        << c.target.width << "x" << c.target.height);
        const FrameFit fit = PlanFrameFit(c.source, c.jpeg, c.target);
        EXPECT_EQ(fit.jpegScale, c.scale);
        EXPECT_EQ(fit.decoded, c.decoded);
        EXPECT_EQ(fit.left, c.left);
        EXPECT_EQ(fit.right, c.right);
        EXPECT_EQ(fit.top, c.top);
        EXPECT_EQ(fit.bottom, c.bottom);
        // Never cut to nothing, and the target's aspect within a pixel.
        const FrameSize cut = fit.Cut();
        EXPECT_GT(cut.width, 0);
        EXPECT_GT(cut.height, 0);
        EXPECT_NEAR(double(cut.width) * c.target.height / c.target.width, cut.height, 1.0);
        if (c.said) {
            EXPECT_EQ(DescribeFrameFit(fit, c.jpeg ? "MJPG" : "YUY2"), c.said);
        }
    }
}

// A 1280 x 720 picture, encoded, decoded at 1/2 by the graph's decoder: a
// 640 x 360 frame, its colours those of the picture.
TEST(FrameFit, TheDecoderReducesByItsOwnTransform)
{
    gst_init(nullptr, nullptr);
    RegisterJpegDecoder();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=1 pattern=red ! video/x-raw,width=1280,height=720 ! jpegenc ! "
        "orvexjpegdec scale=2 ! appsink name=out",
        &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0, height = 0;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ));
    const std::size_t middle = (180 * GST_ROUND_UP_4(640 * 3)) + 320 * 3;
    ASSERT_GT(map.size, middle + 2);
    EXPECT_LT(map.data[middle], 40);       // blue
    EXPECT_LT(map.data[middle + 1], 40);   // green
    EXPECT_GT(map.data[middle + 2], 200);  // red
    gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    gst_sample_unref(sample);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

}  // namespace
