// Real cameras over GStreamer's device monitor, and what each offers.
#include "dshow/devices/camera_probe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "dshow/base/gst_support.h"
#include "dshow/devices/v4l2/v4l2_node.h"
#include "dshow/dshow.h"

namespace {

// ORVEX_REAL_DEVICES=0: the machine's own cameras are neither listed nor
// watched.
bool RealDevicesHidden()
{
    const char* real = std::getenv("ORVEX_REAL_DEVICES");
    return real && std::strcmp(real, "0") == 0;
}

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

bool IsVideoCapture(GstCaps* caps)
{
    if (caps == nullptr)
        return false;
    // Metadata and output nodes offer no frames of a size.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        if ((gst_structure_has_name(s, "video/x-raw") || gst_structure_has_name(s, "image/jpeg")) &&
            gst_structure_has_field(s, "width") && gst_structure_has_field(s, "height"))
            return true;
    }
    return false;
}

// The camera's V4L2 node, as the V4L2 provider ("device.path") or the
// PipeWire one ("api.v4l2.path") names it.
std::string V4l2Path(GstDevice* device)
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

// The node a device stands for, so that a camera listed by two providers
// (or twice by one) is listed once.
std::string NodeKey(GstDevice* device)
{
    GstStructure* props = gst_device_get_properties(device);
    std::string key;
    if (props) {
        for (const char* field : {"api.v4l2.path", "device.path", "object.path"}) {
            const char* v = gst_structure_get_string(props, field);
            if (v && *v) {
                key = v;
                break;
            }
        }
        gst_structure_free(props);
    }
    if (key.empty()) {
        gchar* name = gst_device_get_display_name(device);
        key = name ? name : "";
        g_free(name);
    }
    return key;
}

// Every format the camera's node lists that its source element can
// deliver; none when the node cannot be read.
std::vector<CameraFormat> NodeFormats(const std::string& node)
{
    std::vector<CameraFormat> formats;
    std::vector<v4l2::Format> listed;
    if (node.empty() || FAILED(v4l2::Node(node).Formats(&listed)))
        return formats;
    for (const v4l2::Format& f : listed) {
        CameraFormat c;
        if (!v4l2::CapsOfPixelFormat(f.pixelformat, &c.media, &c.rawFormat))
            continue;
        c.type = f.type;
        c.size = f.size;
        c.rateNumerator = f.rate.numerator;
        c.rateDenominator = f.rate.denominator;
        formats.push_back(std::move(c));
    }
    return formats;
}

struct ArrivalWatch {
    GstDeviceMonitor* monitor = nullptr;
    guint busWatch = 0;
    HWND window = nullptr;
    UINT message = 0;
};
ArrivalWatch g_arrivals;  // UI thread only

gboolean OnMonitorMessage(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED && g_arrivals.window)
        PostMessage(g_arrivals.window, g_arrivals.message, DBT_DEVICEARRIVAL, 0);
    return G_SOURCE_CONTINUE;
}

}  // namespace

DeviceEntry::~DeviceEntry()
{
    if (device)
        gst_object_unref(device);
    if (caps)
        gst_caps_unref(caps);
}

bool DeviceEntry::CompressedOnly() const
{
    if (device == nullptr)
        return virt.compressedOnly;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i)
        if (gst_structure_has_name(gst_caps_get_structure(caps, i), "video/x-raw"))
            return false;
    return true;
}

bool DeviceEntry::Accepts(int width, int height) const
{
    if (device == nullptr)
        return virt.Accepts(width, height);
    for (const char* media : {"video/x-raw", "image/jpeg"}) {
        GstCaps* want = gst_caps_new_simple(media, "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                                            height, nullptr);
        const bool ok = gst_caps_can_intersect(want, caps);
        gst_caps_unref(want);
        if (ok)
            return true;
    }
    return false;
}

bool DeviceEntry::PrefersMjpeg(FrameSize size) const
{
    if (device == nullptr)
        return virt.compressedOnly;
    const double raw = BestRate(caps, "video/x-raw", size);
    const double jpeg = BestRate(caps, "image/jpeg", size);
    return jpeg > 0 && raw < kWantedRate && jpeg > raw;
}

FrameSize DeviceEntry::DefaultSize() const
{
    if (device == nullptr && !virt.formats.empty())
        return virt.formats.front().size;
    if (device == nullptr)
        return virt.sizes.empty() ? FrameSize{320, 240} : virt.sizes.front();
    for (FrameSize s : {FrameSize{640, 480}, FrameSize{320, 240}})
        if (Accepts(s.width, s.height))
            return s;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* st = gst_caps_get_structure(caps, i);
        FrameSize s;
        if (gst_structure_get_int(st, "width", &s.width) &&
            gst_structure_get_int(st, "height", &s.height))
            return s;
    }
    return {320, 240};
}

std::string DeviceEntry::NodePath() const
{
    return device ? V4l2Path(device) : std::string();
}

long long CameraFormat::FrameTime() const
{
    return rateNumerator == 0 ? 0 : 10000000LL * rateDenominator / rateNumerator;
}

std::string CameraFormat::Caps() const
{
    std::string caps = media;
    if (!rawFormat.empty())
        caps += ",format=" + rawFormat;
    caps += ",width=" + std::to_string(size.width) + ",height=" + std::to_string(size.height);
    if (rateNumerator > 0)
        caps +=
            ",framerate=" + std::to_string(rateNumerator) + "/" + std::to_string(rateDenominator);
    return caps;
}

VirtualFormat CameraFormat::AsVirtual() const
{
    VirtualFormat f;
    f.type = type;
    f.size = size;
    f.fps = rateNumerator == 0
                ? 30
                : static_cast<int>((rateNumerator + rateDenominator / 2) / rateDenominator);
    return f;
}

std::vector<VirtualFormat> DeviceEntry::Offered() const
{
    if (device == nullptr && !virt.formats.empty())
        return virt.formats;
    if (device && !cameraFormats.empty()) {
        std::vector<VirtualFormat> formats;
        for (const CameraFormat& c : cameraFormats) formats.push_back(c.AsVirtual());
        return formats;
    }
    std::vector<FrameSize> sizes;
    if (device == nullptr) {
        sizes = virt.sizes;
        if (sizes.empty())
            sizes = {{640, 480}, {352, 288}, {320, 240}, {160, 120}, {80, 60}};
    } else {
        for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
            const GstStructure* st = gst_caps_get_structure(caps, i);
            FrameSize s;
            if (gst_structure_get_int(st, "width", &s.width) &&
                gst_structure_get_int(st, "height", &s.height) &&
                std::find(sizes.begin(), sizes.end(), s) == sizes.end())
                sizes.push_back(s);
        }
    }
    std::vector<VirtualFormat> formats;
    for (FrameSize s : sizes) {
        VirtualFormat f;
        f.size = s;
        f.type = DeliversDV() ? "dvsd" : (CompressedOnly() || PrefersMjpeg(s)) ? "MJPG" : "RGB24";
        formats.push_back(f);
    }
    return formats;
}

void AddCameras(std::vector<EntryPtr>* entries)
{
    if (RealDevicesHidden() || !EnsureGstreamer())
        return;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    std::set<std::string> seen;
    for (GList* l = devices; l != nullptr; l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        GstCaps* caps = gst_device_get_caps(device);
        if (!IsVideoCapture(caps) || !seen.insert(NodeKey(device)).second) {
            if (caps)
                gst_caps_unref(caps);
            continue;
        }
        auto e = std::make_shared<DeviceEntry>();
        gchar* name = gst_device_get_display_name(device);
        e->name = name ? name : "";
        g_free(name);
        e->device = GST_DEVICE(gst_object_ref(device));
        e->caps = caps;
        e->cameraFormats = NodeFormats(e->NodePath());
        entries->push_back(std::move(e));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
}

void WatchVideoDeviceArrivals(HWND window, UINT message)
{
    g_arrivals.window = window;
    g_arrivals.message = message;
    const bool wanted = window != nullptr && !RealDevicesHidden();
    if (wanted == (g_arrivals.monitor != nullptr) || (wanted && !EnsureGstreamer()))
        return;
    if (wanted) {
        g_arrivals.monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(g_arrivals.monitor, "Video/Source", nullptr);
        GstBus* bus = gst_device_monitor_get_bus(g_arrivals.monitor);
        g_arrivals.busWatch = gst_bus_add_watch(bus, OnMonitorMessage, nullptr);
        gst_object_unref(bus);
        gst_device_monitor_start(g_arrivals.monitor);
    } else {
        gst_device_monitor_stop(g_arrivals.monitor);
        g_source_remove(g_arrivals.busWatch);
        gst_object_unref(g_arrivals.monitor);
        g_arrivals = {};
    }
}
