// Device identity: declared for virtual devices, read for cameras.
#include "dshow/devices/device_identity.h"

#include <gst/gst.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dshow/devices/camera_probe.h"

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

DeviceIdentity IdentifyCamera(const DeviceEntry& entry)
{
    DeviceIdentity identity;
    const std::string node = entry.NodePath();
    if (node.rfind("/dev/", 0) == 0)
        identity = IdentifyUsbNode("/sys", fs::path(node).filename().string());
    if (GstStructure* props = gst_device_get_properties(entry.device)) {
        const std::string busPath = FirstProperty(props, {"device.bus_path", "device.bus-path"});
        if (!busPath.empty())
            identity.busPath = busPath;
        gst_structure_free(props);
    }
    return identity;
}

}  // namespace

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

DeviceIdentity IdentifyDevice(const DeviceEntry& entry)
{
    if (entry.device)
        return IdentifyCamera(entry);
    return {entry.virt.vendorId, entry.virt.productId, entry.virt.serial, entry.virt.busPath};
}

bool IdentityProperty(const DeviceIdentity& identity, const char* name, std::string* value)
{
    const struct {
        const char* name;
        const std::string& value;
    } properties[] = {
        {"VendorId", identity.vendorId},
        {"ProductId", identity.productId},
        {"SerialNumber", identity.serial},
        {"BusPath", identity.busPath},
    };
    for (const auto& p : properties)
        if (std::strcmp(name, p.name) == 0 && !p.value.empty()) {
            *value = p.value;
            return true;
        }
    return false;
}
