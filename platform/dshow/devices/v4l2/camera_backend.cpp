// A camera behind GStreamer's device object and its V4L2 node.
#include "dshow/devices/v4l2/camera_backend.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstring>

#include "dshow/devices/v4l2/camera_identity.h"

namespace {

constexpr double kWantedRate = 30.0;

// The highest frame rate of a framerate field: a fraction, a range or a list.
double MaxRate(const GValue* v)
{
    if (v == nullptr)
        return 0;
    if (GST_VALUE_HOLDS_FRACTION(v))
        return gst_value_get_fraction_denominator(v) == 0
                   ? 0
                   : double(gst_value_get_fraction_numerator(v)) /
                         gst_value_get_fraction_denominator(v);
    if (GST_VALUE_HOLDS_FRACTION_RANGE(v))
        return MaxRate(gst_value_get_fraction_range_max(v));
    if (GST_VALUE_HOLDS_LIST(v)) {
        double best = 0;
        for (guint i = 0; i < gst_value_list_get_size(v); ++i)
            best = std::max(best, MaxRate(gst_value_list_get_value(v, i)));
        return best;
    }
    return 0;
}

// The best frame rate caps offer for media at size; 0 when none.
double BestRate(GstCaps* caps, const char* media, FrameSize size)
{
    double best = 0;
    GstCaps* want = gst_caps_new_simple(media, "width", G_TYPE_INT, size.width, "height",
                                        G_TYPE_INT, size.height, nullptr);
    GstCaps* both = gst_caps_intersect(want, caps);
    for (guint i = 0; i < gst_caps_get_size(both); ++i) {
        const GstStructure* st = gst_caps_get_structure(both, i);
        const GValue* rate = gst_structure_get_value(st, "framerate");
        // A node that names no rate delivers what it can; take it as enough.
        best = std::max(best, rate ? MaxRate(rate) : kWantedRate);
    }
    gst_caps_unref(both);
    gst_caps_unref(want);
    return best;
}

const char* MediaOfType(const std::string& type)
{
    if (type == "MJPG")
        return "image/jpeg";
    return type == "H264" ? "video/x-h264" : "video/x-raw";
}

// The caps hold frames of the media at any size.
bool HasMedia(GstCaps* caps, const char* media)
{
    for (guint i = 0; i < gst_caps_get_size(caps); ++i)
        if (gst_structure_has_name(gst_caps_get_structure(caps, i), media))
            return true;
    return false;
}

// src ! capsfilter, in a bin whose pad "src" is the filter's.
GstElement* WithCaps(GstElement* src, GstCaps* caps)
{
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (filter == nullptr) {
        gst_caps_unref(caps);
        gst_object_unref(gst_object_ref_sink(src));
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), src, filter, nullptr);
    gst_element_link(src, filter);
    GstPad* pad = gst_element_get_static_pad(filter, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    return bin;
}

}  // namespace

std::string CameraNodePath(GstDevice* device)
{
    GstStructure* props = gst_device_get_properties(device);
    std::string path;
    if (props) {
        for (const char* field : {"api.v4l2.path", "device.path"}) {
            const char* v = gst_structure_get_string(props, field);
            if (v && std::strncmp(v, "/dev/", 5) == 0) {
                path = v;
                break;
            }
        }
        gst_structure_free(props);
    }
    return path;
}

std::vector<CameraFormat> CameraFormatsOfNode(const v4l2::Node& node)
{
    std::vector<CameraFormat> formats;
    std::vector<v4l2::Format> listed;
    if (node.Path().empty() || FAILED(node.Formats(&listed)))
        return formats;
    for (const v4l2::Format& f : listed) {
        CameraFormat c;
        if (!v4l2::CapsOfPixelFormat(f.pixelformat, &c.media, &c.rawFormat))
            continue;
        c.type = f.type;
        c.size = f.size;
        c.rate = f.rate;
        formats.push_back(std::move(c));
    }
    return formats;
}

GstCaps* CapsOfCameraFormats(const std::vector<CameraFormat>& formats)
{
    GstCaps* caps = gst_caps_new_empty();
    for (const CameraFormat& f : formats)
        if (GstCaps* one = gst_caps_from_string(f.Caps().c_str()))
            caps = gst_caps_merge(caps, one);
    return caps;
}

std::string CameraFormat::Caps() const
{
    std::string caps = media;
    if (!rawFormat.empty())
        caps += ",format=" + rawFormat;
    caps += ",width=" + std::to_string(size.width) + ",height=" + std::to_string(size.height);
    if (rate.numerator > 0)
        caps +=
            ",framerate=" + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
    return caps;
}

CameraBackend::CameraBackend(std::string name, GstDevice* device, GstCaps* caps,
                             std::vector<CameraFormat> formats)
    : m_name(std::move(name)),
      m_device(GST_DEVICE(gst_object_ref(device))),
      m_caps(gst_caps_ref(caps)),
      m_formats(std::move(formats)),
      m_node(CameraNodePath(device))
{
}

CameraBackend::CameraBackend(std::string name, GstCaps* caps, std::vector<CameraFormat> formats,
                             std::string nodePath)
    : m_name(std::move(name)),
      m_device(nullptr),
      m_caps(gst_caps_ref(caps)),
      m_formats(std::move(formats)),
      m_node(std::move(nodePath))
{
}

CameraBackend::~CameraBackend()
{
    if (m_device)
        gst_object_unref(m_device);
    gst_caps_unref(m_caps);
}

DeviceIdentity CameraBackend::Identity() const
{
    return IdentifyCamera(m_device, m_node.Path());
}

FormatListing CameraBackend::Listing() const
{
    return m_formats.empty() ? FormatListing::Sizes : FormatListing::Listed;
}

std::vector<FrameSize> CameraBackend::CapsSizes() const
{
    std::vector<FrameSize> sizes;
    for (guint i = 0; i < gst_caps_get_size(m_caps); ++i) {
        const GstStructure* st = gst_caps_get_structure(m_caps, i);
        FrameSize s;
        if (gst_structure_get_int(st, "width", &s.width) &&
            gst_structure_get_int(st, "height", &s.height) &&
            std::find(sizes.begin(), sizes.end(), s) == sizes.end())
            sizes.push_back(s);
    }
    return sizes;
}

std::vector<DeviceFormat> CameraBackend::Formats() const
{
    std::vector<DeviceFormat> formats;
    if (!m_formats.empty()) {
        for (const CameraFormat& c : m_formats) formats.push_back(c.AsFormat());
        return formats;
    }
    // Each size in the type it is read in.
    for (FrameSize s : CapsSizes()) {
        DeviceFormat f;
        f.size = s;
        f.type = UsualType(s);
        formats.push_back(f);
    }
    return formats;
}

FrameSize CameraBackend::DefaultSize() const
{
    for (FrameSize s : {FrameSize{640, 480}, FrameSize{320, 240}})
        if (Accepts(s))
            return s;
    const std::vector<FrameSize> sizes = CapsSizes();
    return sizes.empty() ? FrameSize{320, 240} : sizes.front();
}

bool CameraBackend::Accepts(FrameSize size) const
{
    for (const char* media : {"video/x-raw", "image/jpeg", "video/x-h264"}) {
        GstCaps* want = gst_caps_new_simple(media, "width", G_TYPE_INT, size.width, "height",
                                            G_TYPE_INT, size.height, nullptr);
        const bool ok = gst_caps_can_intersect(want, m_caps);
        gst_caps_unref(want);
        if (ok)
            return true;
    }
    return false;
}

bool CameraBackend::CompressedOnly() const
{
    return !HasMedia(m_caps, "video/x-raw");
}

bool CameraBackend::PrefersMjpeg(FrameSize size) const
{
    const double raw = BestRate(m_caps, "video/x-raw", size);
    const double jpeg = BestRate(m_caps, "image/jpeg", size);
    return jpeg > 0 && raw < kWantedRate && jpeg > raw;
}

std::string CameraBackend::UsualType(FrameSize size) const
{
    if (PrefersMjpeg(size))
        return "MJPG";
    if (BestRate(m_caps, "video/x-raw", size) > 0)
        return "RGB24";
    if (BestRate(m_caps, "video/x-h264", size) > 0)
        return "H264";
    // A size listed in no form: the camera's kind of frames.
    if (!CompressedOnly())
        return "RGB24";
    return HasMedia(m_caps, "image/jpeg") || !HasMedia(m_caps, "video/x-h264") ? "MJPG" : "H264";
}

DeviceFormat CameraBackend::UsualFormat(FrameSize size) const
{
    DeviceFormat f;
    f.size = size;
    f.rate = {0, 1};  // whatever rate the camera gives at that size
    f.type = UsualType(size);
    // The first of the node's formats of that size in that kind of frames.
    const char* media = MediaOfType(f.type);
    for (const CameraFormat& c : m_formats)
        if (c.size == size && c.media == media) {
            f.type = c.type;
            break;
        }
    return f;
}

std::string CameraBackend::CapsOf(const DeviceFormat& format) const
{
    for (const CameraFormat& c : m_formats)
        if (c.AsFormat() == format)
            return c.Caps();
    CameraFormat usual;
    usual.media = MediaOfType(format.type);
    usual.size = format.size;
    for (const CameraFormat& c : m_formats)
        if (c.type == format.type && c.size == format.size) {
            usual.media = c.media;
            usual.rawFormat = c.rawFormat;
            break;
        }
    return usual.Caps();
}

GstElement* CameraBackend::MakeElement(const DeviceFormat& format)
{
    GstCaps* caps = gst_caps_from_string(CapsOf(format).c_str());
    if (caps == nullptr)
        return nullptr;
    if (!AsksForRate())
        for (guint i = 0; i < gst_caps_get_size(caps); ++i)
            gst_structure_remove_field(gst_caps_get_structure(caps, i), "framerate");
    GstElement* src = MakeSource(format);
    if (src == nullptr) {
        gst_caps_unref(caps);
        return nullptr;
    }
    return WithCaps(src, caps);
}

GstElement* CameraBackend::MakeSource(const DeviceFormat&)
{
    return m_device ? gst_device_create_element(m_device, nullptr) : nullptr;
}

HRESULT CameraBackend::Controls(std::vector<OrvexControlInfo>* controls)
{
    controls->clear();
    return m_node.Path().empty() ? S_OK : m_node.Controls(controls);
}

HRESULT CameraBackend::SetControl(long id, long value)
{
    return m_node.Path().empty() ? E_INVALIDARG : m_node.SetControl(id, value);
}

std::vector<DeviceInput> CameraBackend::Inputs()
{
    // One input is no choice: the camera then has no crossbar.
    std::vector<DeviceInput> inputs;
    if (m_node.Path().empty() || FAILED(m_node.Inputs(&inputs)) || inputs.size() < 2)
        inputs.clear();
    return inputs;
}

HRESULT CameraBackend::CurrentInput(long* index)
{
    return m_node.CurrentInput(index);
}

HRESULT CameraBackend::SetInput(long index)
{
    return m_node.SetInput(index);
}
