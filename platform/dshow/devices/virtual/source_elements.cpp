// Source elements of the virtual devices.
#include "dshow/devices/virtual/source_elements.h"

#include <atomic>

#include "dshow/base/gst_support.h"
#include "dshow/devices/virtual/virtual_hardware.h"

namespace {

// bgr: frames of BGR bytes, which the hardware's controls act on.
GstCaps* RawCaps(int width, int height, int fps = 30, bool bgr = false)
{
    GstCaps* caps =
        gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                            "framerate", GST_TYPE_FRACTION, fps, 1, nullptr);
    if (bgr)
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, "BGR", nullptr);
    return caps;
}

// A bin of the given elements linked in a row, its last one's source pad
// ghosted as "src". Null (and everything released) when one is missing.
GstElement* Chain(std::initializer_list<GstElement*> elements)
{
    bool all = true;
    for (GstElement* e : elements) all = all && e != nullptr;
    if (!all) {
        for (GstElement* e : elements)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* previous = nullptr;
    for (GstElement* e : elements) {
        gst_bin_add(GST_BIN(bin), e);
        // decodebin has no source pad yet: it links from pad-added.
        if (previous)
            gst_element_link(previous, e);
        previous = e;
    }
    GstPad* pad = gst_element_get_static_pad(previous, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    return bin;
}

void LinkDecoded(GstElement*, GstPad* pad, gpointer convert)
{
    GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(convert), "sink");
    if (!gst_pad_is_linked(sink)) {
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (caps == nullptr)
            caps = gst_pad_query_caps(pad, nullptr);
        const bool video =
            caps && gst_caps_get_size(caps) > 0 &&
            g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
        if (caps)
            gst_caps_unref(caps);
        if (video)
            gst_pad_link(pad, sink);
    }
    gst_object_unref(sink);
}

GstElement* Capsfilter(GstCaps* caps)
{
    GstElement* f = gst_element_factory_make("capsfilter", nullptr);
    if (f)
        g_object_set(f, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return f;
}

// A device told to fail: after its last frame it reports, once, that it
// has gone, as a camera pulled from its socket does, and delivers nothing
// more.
struct Vanishing {
    std::atomic<int> framesLeft;
    bool silent = false;                        // stalls without a word instead
    std::shared_ptr<VirtualHardware> hardware;  // may be null; gone with the device
    std::atomic<bool> reported{false};
};

GstPadProbeReturn CountDown(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto* v = static_cast<Vanishing*>(data);
    int left = v->framesLeft.load();
    while (left > 0 && !v->framesLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0)
        return GST_PAD_PROBE_OK;
    if (!v->silent && !v->reported.exchange(true)) {
        if (v->hardware)
            v->hardware->SetGone(true);
        if (GstElement* element = gst_pad_get_parent_element(pad)) {
            GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND,
                                                "The video capture device has been removed.");
            gst_element_post_message(element,
                                     gst_message_new_error(GST_OBJECT(element), error, nullptr));
            g_error_free(error);
            gst_object_unref(element);
        }
    }
    return GST_PAD_PROBE_DROP;
}

GstElement* MakeElement(const VirtualDevice& device, int width, int height, int fps = 30,
                        bool bgr = false)
{
    switch (device.kind) {
        case VirtualKind::Pattern: {
            GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
            if (src) {
                gst_util_set_object_arg(G_OBJECT(src), "pattern", device.pattern.c_str());
                g_object_set(src, "is-live", TRUE, nullptr);
            }
            return Chain({src, Capsfilter(RawCaps(width, height, fps, bgr))});
        }
        case VirtualKind::File: {
            GstElement* src = gst_element_factory_make("filesrc", nullptr);
            GstElement* decode = gst_element_factory_make("decodebin", nullptr);
            GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
            GstElement* scale = gst_element_factory_make("videoscale", nullptr);
            GstElement* rate = gst_element_factory_make("videorate", nullptr);
            if (src)
                g_object_set(src, "location", device.path.c_str(), nullptr);
            if (decode && convert)
                g_signal_connect(decode, "pad-added", G_CALLBACK(LinkDecoded), convert);
            return Chain(
                {src, decode, convert, scale, rate, Capsfilter(RawCaps(width, height, fps, bgr))});
        }
        case VirtualKind::Demo:
            return MakeDemoCameraElement(device.path, width, height, true, device.speed);
        case VirtualKind::Mjpeg:
            return MakeMjpegFileElement(device.path, width, height, fps);
        case VirtualKind::Replay:
            break;  // its backend makes the demo scene in the camera's format
    }
    return nullptr;
}

// Wraps a source so that its picture leaves on two pads: "src" (the capture
// pin) and "vp" (the video port).
GstElement* WithVideoPort(GstElement* source)
{
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* tee = gst_element_factory_make("tee", nullptr);
    GstElement* capture = gst_element_factory_make("queue", nullptr);
    GstElement* port = gst_element_factory_make("queue", nullptr);
    if (tee == nullptr || capture == nullptr || port == nullptr) {
        for (GstElement* e : {source, bin, tee, capture, port})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(bin), source, tee, capture, port, nullptr);
    gst_element_link_many(source, tee, capture, nullptr);
    gst_element_link(tee, port);
    for (auto [element, name] : {std::pair{capture, "src"}, std::pair{port, "vp"}}) {
        GstPad* pad = gst_element_get_static_pad(element, "src");
        gst_element_add_pad(bin, gst_ghost_pad_new(name, pad));
        gst_object_unref(pad);
    }
    return bin;
}

struct FrameWork {
    std::shared_ptr<VirtualHardware> hardware;
    int width, height;
};

GstPadProbeReturn ActOnFrame(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* work = static_cast<FrameWork*>(data);
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    const int stride = GST_ROUND_UP_4(work->width * 3);
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        if (map.size >= std::size_t(stride) * work->height)
            work->hardware->Process(map.data, work->width, work->height, stride);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

// A live source offering frames of a type nothing here decodes.
GstElement* UndecodableSource(const DeviceFormat& format)
{
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    if (src == nullptr)
        return nullptr;
    // The caps are the capsfilter's: a bare appsrc answers any caps when
    // asked before it runs.
    const std::string media = "video/x-orvex-" + format.type;
    GstCaps* caps = gst_caps_new_simple(media.c_str(), "width", G_TYPE_INT, format.size.width,
                                        "height", G_TYPE_INT, format.size.height, "framerate",
                                        GST_TYPE_FRACTION, format.Fps(), 1, nullptr);
    g_object_set(src, "is-live", TRUE, "format", GST_FORMAT_TIME, nullptr);
    return Chain({src, Capsfilter(caps)});
}

bool Decodable(const std::string& type)
{
    if (type == "H264") {
        GstElementFactory* encoder = gst_element_factory_find("x264enc");
        if (encoder)
            gst_object_unref(encoder);
        return encoder != nullptr;
    }
    return type == "RGB24" || type == "YUY2" || type == "MJPG" || type == "dvsd";
}

GstElement* MakeSource(const VirtualDevice& device, const DeviceFormat& format,
                       const std::shared_ptr<VirtualHardware>& hardware)
{
    const int width = format.size.width, height = format.size.height;
    if (width < 1 || height < 1 || width > kMaxVirtualFrameSide || height > kMaxVirtualFrameSide ||
        !EnsureGstreamer())
        return nullptr;
    if (hardware)
        hardware->SetGone(false);  // plugged in again
    if (!Decodable(format.type))
        return UndecodableSource(format);
    // Controls and inputs act on pictures the device makes; a Motion-JPEG
    // file's pictures leave as they are.
    const bool passesOn = device.kind == VirtualKind::Mjpeg;
    const bool acts = hardware && hardware->ActsOnFrames() && !passesOn;
    GstElement* element = MakeElement(device, width, height, format.Fps(), acts);
    if (element && acts) {
        GstPad* pad = gst_element_get_static_pad(element, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, ActOnFrame,
                          new FrameWork{hardware, width, height},
                          [](gpointer data) { delete static_cast<FrameWork*>(data); });
        gst_object_unref(pad);
    }
    const int lastFrame = device.failAfter > 0 ? device.failAfter : device.stallAfter;
    if (element && lastFrame > 0) {
        GstPad* pad = gst_element_get_static_pad(element, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, CountDown,
                          new Vanishing{lastFrame, device.failAfter == 0, hardware},
                          [](gpointer data) { delete static_cast<Vanishing*>(data); });
        gst_object_unref(pad);
    }
    if (element && format.type == "YUY2")
        element = Chain({element, gst_element_factory_make("videoconvert", nullptr),
                         Capsfilter(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                                                        "YUY2", nullptr))});
    // A camera that offers Motion-JPEG, or H.264.
    if (element && format.type == "MJPG" && !passesOn)
        element = Chain({element, gst_element_factory_make("jpegenc", nullptr)});
    if (element && format.type == "H264")
        element = Chain({element, MakeH264Encoder(format.Fps())});
    if (element && device.videoPort)
        element = WithVideoPort(element);
    return element;
}

}  // namespace

GstElement* MakeH264Encoder(int fps)
{
    GstElement* encoder = gst_element_factory_make("x264enc", nullptr);
    if (encoder) {
        // No look-ahead and no pictures out of order: a camera's encoder
        // hands each picture on as it is taken.
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "ultrafast");
        g_object_set(encoder, "key-int-max", guint(fps > 0 ? fps : 30), nullptr);
    }
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* bin = Chain(
        {convert, encoder,
         Capsfilter(gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au"))});
    if (bin) {
        GstPad* pad = gst_element_get_static_pad(convert, "sink");
        gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
        gst_object_unref(pad);
    }
    return bin;
}

GstElement* MakeVirtualSourceElement(const VirtualDevice& device, int width, int height)
{
    DeviceFormat format;
    format.size = {width, height};
    format.type = device.compressedOnly || device.kind == VirtualKind::Mjpeg ? "MJPG" : "RGB24";
    return MakeSource(device, format, nullptr);
}

GstElement* MakeVirtualSourceElement(const VirtualDevice& device, const DeviceFormat& format,
                                     std::shared_ptr<VirtualHardware> hardware)
{
    return MakeSource(device, format, hardware);
}
