// A replayed camera as a device.
#include "dshow/devices/replay/replay_backend.h"

#include <gst/gst.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

#include "dshow/base/gst_support.h"
#include "dshow/devices/virtual/source_elements.h"
#include "win/regular_file.h"

namespace replay {

namespace {

struct Made {
    bool read = false;
    std::string file;
    std::shared_ptr<ReplayDriver> driver;  // null: the file is no description
};
std::mutex g_madeLock;
std::map<std::string, Made>& TheMade()
{
    static auto* made = new std::map<std::string, Made>;  // lives until the process ends
    return *made;
}

void Say(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The description of the declaration's file, its notes said; null when it
// is none.
std::shared_ptr<ReplayDriver> ReadDriver(const VirtualDevice& device)
{
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(device.path, kMaxDescriptionBytes, &text, &error);
    if (read != FileRead::Ok) {
        Say(device.path + ": " + DescribeFileRead(read, error, kMaxDescriptionBytes) +
            "; no replayed camera");
        return nullptr;
    }
    CameraDescription description;
    std::vector<std::string> notes;
    std::string fault;
    if (!ParseCameraDescription(text, device.path, &description, &notes, &fault)) {
        Say(fault + "; no replayed camera");
        return nullptr;
    }
    for (const std::string& note : notes) Say(note);
    if (description.driver.empty() && description.card.empty())
        Say(device.path + ": no driver or card named; it answers as \"" + device.name +
            "\" of the driver replay");
    if (description.formats.empty())
        Say(device.path + ": no formats listed; it offers YUYV 640 x 480 at 30 frames a second");
    if (description.controls.empty())
        Say(device.path + ": no controls listed; it has none");
    return std::make_shared<ReplayDriver>(std::move(description), device.name);
}

// "(vvvv:pppp)" in a card name, as the USB camera driver names a camera
// that gives no product name.
bool UsbIdsOfCard(const std::string& card, std::string* vendor, std::string* product)
{
    const auto hex = [](const std::string& s) {
        for (char c : s)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    const std::size_t open = card.rfind('(');
    if (open == std::string::npos || card.size() < open + 11 || card[open + 5] != ':' ||
        card[open + 10] != ')')
        return false;
    const std::string v = card.substr(open + 1, 4), p = card.substr(open + 6, 4);
    if (!hex(v) || !hex(p))
        return false;
    *vendor = v;
    *product = p;
    for (std::string* s : {vendor, product})
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

// The driver counts the element as streaming while its pad has caps: from
// its first negotiation until it is stopped.
struct StreamWatch {
    std::shared_ptr<ReplayDriver> driver;
    std::atomic<bool> on{false};
};

void OnCaps(GstPad* pad, GParamSpec*, gpointer data)
{
    auto* watch = static_cast<StreamWatch*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool now = caps != nullptr;
    if (caps)
        gst_caps_unref(caps);
    if (watch->on.exchange(now) != now)
        watch->driver->Streaming(now);
}

void ForgetWatch(gpointer data, GClosure*)
{
    auto* watch = static_cast<StreamWatch*>(data);
    if (watch->on.exchange(false))
        watch->driver->Streaming(false);
    delete watch;
}

}  // namespace

std::string ReplayNodePath(const std::string& name)
{
    return "replay:" + name;
}

std::shared_ptr<ReplayBackend> ReplayBackend::Make(const VirtualDevice& device)
{
    if (!EnsureGstreamer())
        return nullptr;
    std::shared_ptr<ReplayDriver> driver;
    {
        const std::lock_guard<std::mutex> hold(g_madeLock);
        Made& made = TheMade()[device.name];
        if (!made.read || made.file != device.path) {
            made = {true, device.path, ReadDriver(device)};
            v4l2::AttachDriver(ReplayNodePath(device.name), made.driver);
        }
        driver = made.driver;
    }
    if (driver == nullptr)
        return nullptr;
    const std::vector<CameraFormat> formats =
        CameraFormatsOfNode(v4l2::Node(ReplayNodePath(device.name)));
    GstCaps* caps = CapsOfCameraFormats(formats);
    auto backend = std::make_shared<ReplayBackend>(device, driver, caps, formats);
    gst_caps_unref(caps);
    return backend;
}

ReplayBackend::ReplayBackend(const VirtualDevice& device, std::shared_ptr<ReplayDriver> driver,
                             GstCaps* caps, std::vector<CameraFormat> formats)
    : CameraBackend(device.name, caps, std::move(formats), ReplayNodePath(device.name)),
      m_device(device),
      m_driver(std::move(driver))
{
}

DeviceIdentity ReplayBackend::Identity() const
{
    const CameraDescription& described = m_driver->Description();
    DeviceIdentity identity{m_device.vendorId, m_device.productId, m_device.serial,
                            m_device.busPath};
    if (identity.vendorId.empty())
        UsbIdsOfCard(described.card, &identity.vendorId, &identity.productId);
    if (identity.serial.empty())
        identity.serial = described.serial;
    if (identity.busPath.empty())
        identity.busPath = described.busInfo;
    return identity;
}

GstElement* ReplayBackend::MakeSource(const DeviceFormat& format)
{
    // The demo scene, made as a demo device makes it, then brought to the
    // format the filter after it asks for: encoded as the camera encodes,
    // or converted to its raw layout.
    VirtualDevice scene = m_device;
    scene.kind = VirtualKind::Demo;
    scene.path = m_device.script;
    const std::string media = CapsOf(format);
    const bool jpeg = media.rfind("image/jpeg", 0) == 0;
    const bool h264 = media.rfind("video/x-h264", 0) == 0;
    DeviceFormat made = format;
    made.type = jpeg ? "MJPG" : h264 ? "H264" : "RGB24";
    GstElement* source = MakeVirtualSourceElement(scene, made, nullptr);
    if (source == nullptr)
        return nullptr;
    GstElement* element = source;
    if (!jpeg && !h264) {
        GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
        GstElement* bin = gst_bin_new(nullptr);
        if (convert == nullptr) {
            gst_object_unref(gst_object_ref_sink(source));
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        gst_bin_add_many(GST_BIN(bin), source, convert, nullptr);
        gst_element_link(source, convert);
        GstPad* pad = gst_element_get_static_pad(convert, "src");
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        element = bin;
    }
    GstPad* pad = gst_element_get_static_pad(element, "src");
    g_signal_connect_data(pad, "notify::caps", G_CALLBACK(OnCaps),
                          new StreamWatch{m_driver, {false}}, ForgetWatch, GConnectFlags(0));
    gst_object_unref(pad);
    return element;
}

std::shared_ptr<ReplayDriver> ReplayedCamera(const std::string& name)
{
    const std::lock_guard<std::mutex> hold(g_madeLock);
    const auto it = TheMade().find(name);
    return it == TheMade().end() ? nullptr : it->second.driver;
}

void ForgetReplayedCameras()
{
    const std::lock_guard<std::mutex> hold(g_madeLock);
    for (const auto& [name, made] : TheMade()) v4l2::AttachDriver(ReplayNodePath(name), nullptr);
    TheMade().clear();
}

}  // namespace replay
