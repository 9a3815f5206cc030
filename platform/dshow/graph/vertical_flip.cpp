// "orvexflip": turns packed RGB frames upside down in place by swapping rows,
// the cheap way to give the frame tap bottom-up rows and the renderer the
// picture upright again. (The stock flip element moves packed 24-bit pixels
// one at a time, several times slower.)
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>

#include "dshow/graph/element_filters.h"

namespace {

struct OrvexVerticalFlip {
    GstVideoFilter parent;
};
struct OrvexVerticalFlipClass {
    GstVideoFilterClass parent;
};
G_DEFINE_TYPE(OrvexVerticalFlip, orvex_vertical_flip, GST_TYPE_VIDEO_FILTER)

#define FLIP_FORMATS "{ BGR, RGB, BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR, GRAY8 }"
GstStaticPadTemplate g_sink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(FLIP_FORMATS)));
GstStaticPadTemplate g_src = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(FLIP_FORMATS)));

void SwapRows(guint8* a, guint8* b, int bytes)
{
    guint8 spare[4096];
    for (int done = 0; done < bytes; done += int(sizeof spare)) {
        const int n = std::min(int(sizeof spare), bytes - done);
        std::memcpy(spare, a + done, n);
        std::memcpy(a + done, b + done, n);
        std::memcpy(b + done, spare, n);
    }
}

GstFlowReturn FlipInPlace(GstVideoFilter*, GstVideoFrame* frame)
{
    auto* pixels = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    const int height = GST_VIDEO_FRAME_HEIGHT(frame);
    const int rowBytes = GST_VIDEO_FRAME_WIDTH(frame) * GST_VIDEO_FRAME_COMP_PSTRIDE(frame, 0);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        SwapRows(pixels + std::ptrdiff_t(top) * stride, pixels + std::ptrdiff_t(bottom) * stride,
                 rowBytes);
    return GST_FLOW_OK;
}

void orvex_vertical_flip_class_init(OrvexVerticalFlipClass* klass)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &g_sink);
    gst_element_class_add_static_pad_template(element, &g_src);
    gst_element_class_set_static_metadata(element, "Orvex vertical flip", "Filter/Effect/Video",
                                          "Turns packed RGB frames upside down, in place", "Orvex");
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = FlipInPlace;
}

// Every frame is turned, late or not: frames dropped here for lateness
// would be missing from the filters and the recording (see the converters
// in element_filters.cpp).
void orvex_vertical_flip_init(OrvexVerticalFlip* self)
{
    gst_base_transform_set_qos_enabled(GST_BASE_TRANSFORM(self), FALSE);
}

}  // namespace

void RegisterVerticalFlip()
{
    static const bool registered =
        gst_element_register(nullptr, "orvexflip", GST_RANK_NONE, orvex_vertical_flip_get_type());
    (void)registered;
}
