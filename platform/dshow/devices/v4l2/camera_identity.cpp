// A camera's identity, read from the kernel and the device properties.
#include "dshow/devices/v4l2/camera_identity.h"

#include <gst/gst.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The first line of a small sysfs attribute, without its line end.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line.size() <= 126 ? line : std::string();
}

// The first of the named string properties that is set.
std::string FirstProperty(const GstStructure* props, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const char* v = gst_structure_get_string(props, name); v && *v)
            return v;
    return {};
}

}  // namespace

DeviceIdentity IdentifyCamera(GstDevice* device, const std::string& node)
{
    DeviceIdentity identity;
    if (node.rfind("/dev/", 0) == 0)
        identity = IdentifyUsbNode("/sys", fs::path(node).filename().string());
    if (GstStructure* props = gst_device_get_properties(device)) {
        const std::string busPath = FirstProperty(props, {"device.bus_path", "device.bus-path"});
        if (!busPath.empty())
            identity.busPath = busPath;
        gst_structure_free(props);
    }
    return identity;
}

DeviceIdentity IdentifyUsbNode(const std::string& sysfsRoot, const std::string& node)
{
    if (node.empty() || node.find('/') != std::string::npos || node == "." || node == "..")
        return {};
    std::error_code error;
    const fs::path interface =
        fs::canonical(fs::path(sysfsRoot) / "class" / "video4linux" / node / "device", error);
    if (error)
        return {};
    const fs::path usbDevice = interface.parent_path();
    DeviceIdentity identity;
    identity.vendorId = ReadAttribute(usbDevice / "idVendor");
    identity.productId = ReadAttribute(usbDevice / "idProduct");
    if (identity.vendorId.empty() || identity.productId.empty())
        return {};  // not a USB camera
    identity.serial = ReadAttribute(usbDevice / "serial");
    const fs::path devices = fs::canonical(fs::path(sysfsRoot) / "devices", error);
    if (!error)
        identity.busPath = usbDevice.lexically_relative(devices).string();
    return identity;
}
