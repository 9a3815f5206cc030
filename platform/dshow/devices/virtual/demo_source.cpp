// The demo camera as a GStreamer source: a push source whose every buffer is
// one DemoCamera frame. As a live source it waits for each frame's time on
// the pipeline clock (the base source does this from get_times), so it
// delivers 30 frames a second as a camera would, or `speed` times as many:
// the same frames, stamped closer together.
#include <gst/base/gstpushsrc.h>
#include <gst/video/video.h>

#include <memory>

#include "demo/demo_camera.h"
#include "dshow/base/gst_support.h"
#include "dshow/devices/virtual/source_elements.h"

namespace {

struct OrvexDemoSrc {
    GstPushSrc parent;
    DemoCamera* camera;  // owned; made before the element joins a pipeline
    guint64 frame;
    int speed;  // frames leave at speed * 30 a second
};

struct OrvexDemoSrcClass {
    GstPushSrcClass parent;
};

G_DEFINE_TYPE(OrvexDemoSrc, orvex_demo_src, GST_TYPE_PUSH_SRC)

OrvexDemoSrc* Self(gpointer p)
{
    return reinterpret_cast<OrvexDemoSrc*>(p);
}

GstCaps* DemoCaps(OrvexDemoSrc* self)
{
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT,
                               self->camera->Width(), "height", G_TYPE_INT, self->camera->Height(),
                               "framerate", GST_TYPE_FRACTION, DemoCamera::kFps * self->speed, 1,
                               "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
}

GstCaps* GetCaps(GstBaseSrc* src, GstCaps* filter)
{
    // Without a camera (an element not made by MakeDemoCameraElement) the
    // template's caps, and no frame.
    if (Self(src)->camera == nullptr)
        return gst_pad_get_pad_template_caps(GST_BASE_SRC_PAD(src));
    return NarrowToFilter(DemoCaps(Self(src)), filter);
}

gboolean Start(GstBaseSrc* src)
{
    Self(src)->frame = 0;
    return TRUE;
}

GstFlowReturn Create(GstPushSrc* src, GstBuffer** out)
{
    OrvexDemoSrc* self = Self(src);
    if (self->camera == nullptr)
        return GST_FLOW_NOT_NEGOTIATED;
    DemoCamera& camera = *self->camera;
    // GStreamer's BGR rows are padded to 4 bytes, like the frames the game
    // sees.
    const int stride = GST_ROUND_UP_4(camera.Width() * 3);
    GstBuffer* buffer =
        gst_buffer_new_allocate(nullptr, static_cast<gsize>(stride) * camera.Height(), nullptr);
    if (buffer == nullptr)
        return GST_FLOW_ERROR;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_ERROR;
    }
    camera.RenderTopDown(static_cast<std::int64_t>(self->frame), map.data, stride);
    gst_buffer_unmap(buffer, &map);
    const guint64 rate = static_cast<guint64>(DemoCamera::kFps) * self->speed;
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(self->frame, GST_SECOND, rate);
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(self->frame + 1, GST_SECOND, rate) - GST_BUFFER_PTS(buffer);
    GST_BUFFER_OFFSET(buffer) = self->frame;
    GST_BUFFER_OFFSET_END(buffer) = self->frame + 1;
    ++self->frame;
    *out = buffer;
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    delete Self(object)->camera;
    Self(object)->camera = nullptr;
    G_OBJECT_CLASS(orvex_demo_src_parent_class)->finalize(object);
}

void orvex_demo_src_class_init(OrvexDemoSrcClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Demo camera", "Source/Video",
                                          "A person moving in a room, by a keyframe script",
                                          "Orvex");
    static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
        "src", GST_PAD_SRC, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("video/x-raw, format=BGR, width=[1,4096], height=[1,4096], "
                        "framerate=[30/1,30000/1]"));
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->get_caps = GetCaps;
    base->start = Start;
    base->get_times = LiveSourceTimes;
    GST_PUSH_SRC_CLASS(klass)->create = Create;
}

void orvex_demo_src_init(OrvexDemoSrc* self)
{
    self->camera = nullptr;
    self->frame = 0;
    self->speed = 1;
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

}  // namespace

GstElement* MakeDemoCameraElement(const std::string& scriptPath, int width, int height, bool live,
                                  int speed)
{
    if (width < 1 || height < 1 || width > kMaxVirtualFrameSide || height > kMaxVirtualFrameSide ||
        speed < 1 || speed > kMaxDemoSpeed || !EnsureGstreamer())
        return nullptr;
    DemoScript script;
    if (scriptPath.empty() || !LoadDemoScript(scriptPath, &script, width, height))
        script = DefaultDemoScript();
    GstElement* element = GST_ELEMENT(g_object_new(orvex_demo_src_get_type(), nullptr));
    Self(element)->camera = new DemoCamera(width, height, std::move(script));
    Self(element)->speed = speed;
    gst_base_src_set_live(GST_BASE_SRC(element), live);
    return element;
}
