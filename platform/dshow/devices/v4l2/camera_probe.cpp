// Real cameras over GStreamer's device monitor.
#include "dshow/devices/v4l2/camera_probe.h"

#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "dshow/base/gst_support.h"
#include "dshow/devices/v4l2/camera_backend.h"

namespace {

// ORVEX_REAL_DEVICES=0: the machine's own cameras are neither listed nor
// watched.
bool RealDevicesHidden()
{
    const char* real = std::getenv("ORVEX_REAL_DEVICES");
    return real && std::strcmp(real, "0") == 0;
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

void AddCameras(std::vector<DevicePtr>* cameras)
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
        gchar* name = gst_device_get_display_name(device);
        auto camera = std::make_shared<CameraBackend>(
            name ? name : "", device, caps,
            CameraFormatsOfNode(v4l2::Node(CameraNodePath(device))));
        g_free(name);
        gst_caps_unref(caps);
        cameras->push_back(std::move(camera));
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
