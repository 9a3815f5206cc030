// What identifies a video input device across replugging and reboots, as
// its property bag answers it: "VendorId" and "ProductId" (USB ids, four
// lower-case hexadecimal digits), "SerialNumber" and "BusPath" (the port it
// is plugged into). Never included by the system's own code.
#pragma once

#include <string>

#include "com/guid.h"

struct DeviceEntry;

struct DeviceIdentity {
    std::string vendorId, productId, serial, busPath;  // empty where unknown
};

// A virtual device's declared identity; a camera's from GStreamer's device
// properties and, for a USB camera, the kernel's description of its node.
DeviceIdentity IdentifyDevice(const DeviceEntry& entry);

// A camera node's identity from the kernel's device tree under sysfsRoot
// ("/sys" but in tests): the node's class entry
// <sysfsRoot>/class/video4linux/<node> links to its device, a USB
// interface whose parent holds idVendor, idProduct and serial. The bus path
// is the USB device's place under <sysfsRoot>/devices. Empty when the node
// is not a USB device's.
COM_API DeviceIdentity IdentifyUsbNode(const std::string& sysfsRoot, const std::string& node);

// The value of a property bag name, false for a name it does not hold or
// an empty value.
bool IdentityProperty(const DeviceIdentity& identity, const char* name, std::string* value);
